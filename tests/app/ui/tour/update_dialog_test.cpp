/*
 * Drives the update dialog and the manual update-check button in a real window, with preferences
 * in a temporary INI file. The dialog tests build a ReleaseInfo by hand and pass it to
 * showUpdateDialog; the button tests click and let the replies of a loopback HTTP server lead to a
 * dialog or a notice. Addresses to open go through a callback into a list, so no browser starts.
 * The feed configuration is kept outside the fixtures, so it is set before the button is made and
 * cleared after each test.
 */
#include "app/core/app_settings.h"
#include "app/core/update_check.h"
#include "app/ui/accent_button.h"
#include "app/ui/update_dialog.h"
#include "tests/support/loopback_http_server.h"

#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

class UpdateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
        settings = std::make_unique<AppSettings>(store.get());
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { setUpdateFeedConfig(std::nullopt); }

    // The callback appends to the fixture's list instead of opening the address, so a test can
    // compare exactly what a click asked for.
    UpdateDialog *open(const ReleaseInfo &release)
    {
        return showUpdateDialog(&window, release, settings.get(),
                                [this](const QString &url) { opened << url; });
    }
    // An empty download string means no address, and absent notes make the dialog show its
    // fallback text.
    static ReleaseInfo release(std::optional<QString> notes = std::nullopt,
                               QString download = QStringLiteral("https://dl.example/q.exe"))
    {
        return ReleaseInfo{QStringLiteral("1.2.0"), QString(), download, notes};
    }

    // Members are destroyed in reverse order: the window with its children goes before the
    // settings, the settings before the store they point to, and the store before its directory.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<AppSettings> settings;
    QWidget window;
    QStringList opened;
};

TEST_F(UpdateDialogTest, ShowsVersionsAndNotesAsPlainText)
{
    // Tags and the ampersand must come out exactly as typed, which fails if the label ever treats
    // release notes as rich text.
    UpdateDialog *dialog = open(release(QStringLiteral("<b>bold</b> & <a href=x>link</a>")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->titleLabel()->property("plainText").toString(),
              QStringLiteral("Quorvane 1.2.0 available"));
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("You have 1.1.0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("What's new")));
    EXPECT_EQ(dialog->notesLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->notesLabel()->text(), QStringLiteral("<b>bold</b> & <a href=x>link</a>"));
    EXPECT_LE(dialog->notesArea()->maximumHeight(), 240);
    ASSERT_NE(dialog->downloadButton(), nullptr);

    UpdateDialog *bare = open(release(std::nullopt, QString()));
    EXPECT_EQ(bare->notesLabel()->text(), QStringLiteral("Changelog unavailable"));
    EXPECT_TRUE(bare->notesLabel()->font().italic());
    EXPECT_EQ(bare->downloadButton(), nullptr) << "no address, no Download";
}

TEST_F(UpdateDialogTest, Answers)
{
    struct Row
    {
        const char *label; // null: a click beside the card
        std::optional<QString> skipped;
        QStringList opened;
    };
    const Row rows[] = {
        {"Skip this version", QStringLiteral("1.2.0"), {}},
        {"Remind me later", std::nullopt, {}},
        {"Download", std::nullopt, {QStringLiteral("https://dl.example/q.exe")}},
        {nullptr, std::nullopt, {}},
    };
    for (const Row &r : rows) {
        // The first row stores 1.2.0 as skipped. Without removing the key and making new settings,
        // the later rows would read that value where they expect none.
        store->remove(QLatin1String(prefKeys::skippedUpdateVersion));
        settings = std::make_unique<AppSettings>(store.get());
        opened.clear();
        UpdateDialog *dialog = open(release());
        // An answered dialog may be deleted or merely hidden. The QPointer turns null on deletion,
        // so the check below can accept either.
        const QPointer<UpdateDialog> alive(dialog);
        // The point (3, 3) is in the overlay's corner, outside the card. Download has its own
        // accessor, while the other buttons are found by label.
        if (!r.label)
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        else if (QString::fromUtf8(r.label) == QLatin1String("Download"))
            QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        else
            QTest::mouseClick(dialog->button(QString::fromUtf8(r.label)), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!alive || !alive->isVisible()) << (r.label ? r.label : "outside");
        EXPECT_EQ(settings->skippedUpdateVersion(), r.skipped) << (r.label ? r.label : "outside");
        EXPECT_EQ(opened, r.opened) << (r.label ? r.label : "outside");
    }
}

class UpdateButtonTest : public UpdateDialogTest
{
protected:
    void SetUp() override
    {
        UpdateDialogTest::SetUp();
        UpdateFeedConfig config;
        config.releaseHost = server.base();
        // The short timeout lets a server that never answers fail the check after 300 ms.
        config.timeoutMs = 300;
        config.schemes = QStringList{QStringLiteral("http")};
        setUpdateFeedConfig(config);
        button = new UpdateCheckButton(
            settings.get(), [this](const QString &url) { opened << url; },
            [this](const QString &text, int ms) { notices << qMakePair(text, ms); }, &window);
        button->show();
    }
    // Checking must have begun by the time the click returns, as the state is read with no event
    // loop run in between. The 30 seconds are only an upper bound; the wait ends as soon as the
    // check does.
    void clickAndWait()
    {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->isChecking());
        EXPECT_FALSE(button->isEnabled());
        // A second click while it runs starts nothing.
        button->checkForUpdatesManually();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isChecking(); }, 30000));
        EXPECT_TRUE(button->isEnabled());
    }

    testing::LoopbackHttpServer server;
    UpdateCheckButton *button = nullptr;
    QList<QPair<QString, int>> notices;
};

TEST_F(UpdateButtonTest, FailureSaysUpToDate)
{
    EXPECT_EQ(button->text(), QStringLiteral("Check for updates"));
    server.silent("/latest.json");
    clickAndWait();
    EXPECT_EQ(notices, (QList<QPair<QString, int>>{{QStringLiteral("You're up to date"), 3000}}));
    // One request proves that the second call made in clickAndWait sent nothing.
    EXPECT_EQ(server.requestCount("/latest.json"), 1);
    EXPECT_EQ(OverlayDialog::openDialogOf(&window), nullptr);
}

TEST_F(UpdateButtonTest, OffersEvenASkippedVersionAndRecordsNothing)
{
    // A manual check disregards both the skipped version and the switched-off automatic check, and
    // it leaves the time of the last check unset.
    settings->setSkippedUpdateVersion(QStringLiteral("1.2.0"));
    settings->setAutoCheckUpdates(false);
    // The changelog address points back at the same server, so one click causes two fetches, and
    // the notes must be in the dialog once checking ends.
    server.answer("/latest.json", 200,
                  R"({"version":"1.2.0","changelogUrl":")" + server.url("/n.txt").toUtf8() +
                      R"("})");
    server.answer("/n.txt", 200, "Notes of 1.2.0");
    clickAndWait();
    auto *dialog = qobject_cast<UpdateDialog *>(OverlayDialog::openDialogOf(&window));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->notesLabel()->text(), QStringLiteral("Notes of 1.2.0"));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(settings->lastUpdateCheck().has_value());
}

} // namespace
} // namespace quorvane
