/*
 * Checks the settings page from the user's side: clicks and keys go in, and results are read from
 * the live settings, the stored preferences, the profile list, the clipboard or the page's
 * widgets. Tests on the shared fixture queue a scripted answer before the click that opens a file
 * picker. The language switch is tested under an application root of its own, because that root
 * applies the language. The language and update tests change state outside the fixture and reset
 * it at their end.
 */
#include "settings_fixture.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/update_check.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/build_settings.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/settings_elements.h"
#include "app/ui/snack_bar.h"
#include "app/ui/top_bar.h"
#include "app/ui/update_dialog.h"
#include "engine/app_log.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "tests/support/loopback_http_server.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <QToolTip>

namespace quorvane::testing {
namespace {

// Sets just the id and the name. The other options keep their defaults, which the export test
// spells out: histogram, moved-block detection on, the ignore options off and no patterns.
DiffProfile profileNamed(const QString &id, const QString &name)
{
    DiffProfile profile;
    profile.id = id;
    profile.name = name;
    return profile;
}

class SettingsScreenTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        openPage();
    }
    QVariant stored(const char *key) const
    {
        // Flushes pending writes and picks up changes from the file, so the value returned is the
        // stored one.
        m_store->sync();
        return m_store->value(QLatin1String(key));
    }
};

TEST_F(SettingsScreenTest, SectionsInPageOrderAndTheBackButtonClosesThePage)
{
    EXPECT_EQ(page()->titleLabel()->text(), QStringLiteral("Settings"));
    EXPECT_EQ(page()->backButton()->toolTip(), QStringLiteral("Back"));
    EXPECT_EQ(page()->sectionTitles(),
              (QStringList{"Appearance", "Language", "External Editor", "Remote Sources",
                           "Ignore Profiles", "System Integration", "Updates", "Misc"}));
    EXPECT_EQ(page()->geometry(), m_window->rect()) << "the page covers the window";
    // The fixture's own page pointer is not cleared when the page dies, so a guarded pointer is
    // needed to see the deletion.
    const QPointer<SettingsScreen> guard(page());
    QTest::mouseClick(page()->backButton(), Qt::LeftButton);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // `processEvents()` does not carry out deletions requested with `deleteLater()`, so those
    // events are sent explicitly. Without this step the page could still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(SettingsScreenTest, ThemeChipsAndSwitchesStoreTheirSettings)
{
    // Listed in chip order, so `i` picks both the chip to click and the mode expected from it.
    const ThemeMode modes[] = {ThemeMode::dark, ThemeMode::light, ThemeMode::system};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(page()->themeChip(i), Qt::LeftButton);
        EXPECT_EQ(m_settings->themeMode(), modes[i]);
        EXPECT_EQ(stored(prefKeys::themeMode).toString(), themeModeName(modes[i]));
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(page()->themeChip(j)->isSelected(), i == j) << i << j;
    }

    struct Case
    {
        SettingSwitchRow *row;
        const char *key;
        // A callback rather than a value, so the setting is read after each click and not when the
        // table is built.
        std::function<bool()> value;
    };
    const Case cases[] = {
        {page()->syntaxHighlightingRow(), prefKeys::syntaxHighlighting,
         [this] { return m_settings->syntaxHighlighting(); }},
        {page()->minimapRow(), prefKeys::showMinimap, [this] { return m_settings->showMinimap(); }},
        {page()->autoUpdateRow(), prefKeys::autoCheckUpdates,
         [this] { return m_settings->autoCheckUpdates(); }},
    };
    for (const Case &c : cases) {
        // The two clicks below expect off and then on, which holds only if the switch starts on.
        ASSERT_TRUE(c.row->toggle()->isChecked()) << c.key << " starts on";
        QTest::mouseClick(c.row->toggle(), Qt::LeftButton);
        EXPECT_FALSE(c.value()) << c.key;
        EXPECT_EQ(stored(c.key), QVariant(false)) << c.key;
        // The label toggles too.
        QTest::mouseClick(c.row, Qt::LeftButton, {}, c.row->label()->geometry().center());
        EXPECT_TRUE(c.value()) << c.key;
        EXPECT_TRUE(c.row->toggle()->isChecked()) << c.key;
    }
}

// A stored language wins over the shown one. Without it the shown locale loses its region, as in
// pt_BR to pt, and outdated codes are replaced: iw becomes he, and in_ID becomes id. The result
// need not be a language on offer, as neither he nor id is in the list below.
TEST(LanguageChooser, ShowsTheStoredOrTheShownLanguageWithCurrentCodes)
{
    EXPECT_EQ(shownLanguageCode(QStringLiteral("de"), QStringLiteral("ja")), "de");
    EXPECT_EQ(shownLanguageCode(std::nullopt, QStringLiteral("ja")), "ja");
    EXPECT_EQ(shownLanguageCode(std::nullopt, QStringLiteral("iw")), "he");
    EXPECT_EQ(shownLanguageCode(std::nullopt, QStringLiteral("in_ID")), "id");
    EXPECT_EQ(shownLanguageCode(std::nullopt, QStringLiteral("pt_BR")), "pt");
    QStringList codes;
    for (const LanguageEntry &entry : languageEntries())
        codes << entry.code;
    EXPECT_EQ(codes, (QStringList{"en", "de", "es", "fr", "pt", "zh", "ja"}));
}

TEST_F(SettingsScreenTest, LanguageDropDownShowsTheCurrentLanguageWithoutAStoredOne)
{
    // With nothing stored, the drop-down has to fall back to the language on screen instead of
    // showing a blank choice.
    ASSERT_FALSE(m_settings->locale());
    EXPECT_EQ(page()->languageDropdown()->currentText(), QStringLiteral("English"));
    EXPECT_EQ(page()->languageDropdown()->count(), 7);
}

// A whole window under the application root, which applies the language.
TEST(SettingsLanguage, ChoosingJapaneseStoresJaAndSwitchesTheWholeWindowAtOnce)
{
    // The directory and the store are declared outside the inner block so that they outlive the
    // root, which works on a pointer to the store.
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    // Both flags go in before the root is built, so that it starts with them already set.
    store.setValue(QLatin1String(prefKeys::eulaAccepted), true);
    store.setValue(QLatin1String(prefKeys::tutorialCompleted), true);
    {
        AppRoot root(&store, AppLaunch{});
        // Keeps the autosave inside the temporary directory, away from any real session, and it is
        // removed with it.
        root.tabManager()->setAutosavePath(dir.filePath(QStringLiteral("autosave.quorvane")));
        HomeScreenServices services;
        services.openUrl = [](const QString &) {};
        HomeScreen *window = root.homeWindow(services);
        // Has to come before `openSettingsPage()`. This is the application's own registration, not
        // the scripted one from the fixture.
        registerSettingsScreen();
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->openSettingsPage();
        auto *page = window->findChild<SettingsScreen *>();
        ASSERT_NE(page, nullptr);
        const int ja = page->languageDropdown()->findData(QStringLiteral("ja"));
        ASSERT_EQ(page->languageDropdown()->itemText(ja), QString::fromUtf8("日本語"));
        // Qt emits `activated` for a choice made by the user and not for `setCurrentIndex()`, so
        // the signal is sent by hand.
        emit page->languageDropdown()->activated(ja);
        QCoreApplication::processEvents();

        store.sync();
        EXPECT_EQ(store.value(QLatin1String(prefKeys::locale)).toString(), QStringLiteral("ja"));
        // Expected texts come from the Japanese table itself, so rewording a translation does not
        // break the test.
        const AppLocalizations &japanese = lookupAppLocalizations(QStringLiteral("ja"));
        EXPECT_EQ(window->header()->filesButton()->label(), japanese.files());
        // `page` is still the pointer from before the switch, so an open page has to relabel
        // itself in place. Rebuilding it would leave this pointer dangling.
        EXPECT_EQ(page->titleLabel()->text(), japanese.settings());
        EXPECT_EQ(page->sectionTitles().first(), japanese.appearance());
        EXPECT_EQ(page->languageDropdown()->currentData().toString(), QStringLiteral("ja"));

        // Goes through the settings rather than the drop-down, to show that the window follows the
        // setting whoever changes it.
        root.settings()->setLocale(QStringLiteral("en"));
        QCoreApplication::processEvents();
        EXPECT_EQ(window->header()->filesButton()->label(), QStringLiteral("Files"));
        registerSettingsPage({});
    }
    // The scope is one instance for the whole process and outlives the root, so the language
    // chosen here would otherwise leak into later tests.
    LocalizationScope::instance().setLocalePreference(QString());
}

TEST_F(SettingsScreenTest, EditorCommandIsTrimmedOnEveryChangeAndAfterBrowsing)
{
    QLineEdit *field = page()->editorField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("e.g. code, notepad, /usr/bin/vim"));
    field->setFocus();
    // The setting is trimmed at each key but the field must keep its own blanks. If the field were
    // rewritten after "code ", the next keys would give "code-w" instead of "code -w".
    QTest::keyClicks(field, QStringLiteral("  code -w"));
    EXPECT_EQ(m_settings->externalEditor(), QStringLiteral("code -w"));
    QTest::keyClicks(field, QStringLiteral("  "));
    EXPECT_EQ(m_settings->externalEditor(), QStringLiteral("code -w"));
    EXPECT_EQ(stored(prefKeys::externalEditor).toString(), QStringLiteral("code -w"));

    // The click below takes this single answer. The chosen path is trimmed too, and here the field
    // shows the trimmed text as well.
    m_editorAnswers = QStringList{QStringLiteral(" /usr/bin/nano ")};
    QTest::mouseClick(page()->editorBrowseButton(), Qt::LeftButton);
    EXPECT_EQ(m_settings->externalEditor(), QStringLiteral("/usr/bin/nano"));
    EXPECT_EQ(field->text(), QStringLiteral("/usr/bin/nano"));

    // A program path with blanks stays one program for the command line.
    m_editorAnswers = QStringList{QStringLiteral("C:\\Program Files\\Ed\\ed.exe")};
    QTest::mouseClick(page()->editorBrowseButton(), Qt::LeftButton);
    EXPECT_EQ(m_settings->externalEditor(), QStringLiteral("\"C:\\Program Files\\Ed\\ed.exe\""));
    // Unquoted, this path would split at its blank into "C:\Program" and "Files\Ed\ed.exe". The
    // added quotes keep it a single program.
    EXPECT_EQ(QProcess::splitCommand(m_settings->externalEditor()),
              QStringList{QStringLiteral("C:\\Program Files\\Ed\\ed.exe")});

    m_editorAnswers.clear(); // cancelled
    QTest::mouseClick(page()->editorBrowseButton(), Qt::LeftButton);
    EXPECT_EQ(m_settings->externalEditor(), QStringLiteral("\"C:\\Program Files\\Ed\\ed.exe\""));
}

TEST_F(SettingsScreenTest, EmptyProfileListAndTheExportButtonFollowTheList)
{
    EXPECT_TRUE(page()->profileRows().isEmpty());
    EXPECT_TRUE(page()->noProfilesLabel()->isVisible());
    // The cast is not checked at run time and relies on the label being a `RoleLabel`.
    EXPECT_EQ(static_cast<RoleLabel *>(page()->noProfilesLabel())->plainText(),
              QStringLiteral("No profiles yet. Create one to save your ignore settings."));
    EXPECT_FALSE(page()->exportProfilesButton()->isEnabled());
    // Serves as a probe: a picker that was opened would take this answer and leave the list empty.
    m_exportAnswers = QStringList{tempPath(QStringLiteral("never"))};
    QTest::mouseClick(page()->exportProfilesButton(), Qt::LeftButton);
    EXPECT_EQ(m_exportAnswers.size(), 1) << "a disabled export asks for nothing";

    // Added to the state directly and checked without running the event loop, so the page has to
    // update its rows as soon as the state changes.
    m_state->addProfile(profileNamed(QStringLiteral("1"), QStringLiteral("Logs")));
    ASSERT_EQ(page()->profileRows().size(), 1);
    EXPECT_FALSE(page()->noProfilesLabel()->isVisible());
    EXPECT_TRUE(page()->exportProfilesButton()->isEnabled());
}

TEST_F(SettingsScreenTest, StarTogglesTheDefaultAndDeleteAsksFirst)
{
    m_state->addProfile(profileNamed(QStringLiteral("1"), QStringLiteral("Logs")));
    m_state->addProfile(profileNamed(QStringLiteral("2"), QStringLiteral("Code")));
    QTest::mouseClick(page()->profileRows()[1]->starButton(), Qt::LeftButton);
    EXPECT_EQ(m_state->defaultProfileId(), std::optional<QString>("2"));
    // Rows are fetched again after each change instead of being kept, so the checks do not depend
    // on old row widgets surviving an update.
    ProfileRow *row = page()->profileRows()[1];
    ASSERT_NE(row->defaultLabel(), nullptr);
    EXPECT_EQ(row->defaultLabel()->text(), QStringLiteral("(default)"));
    EXPECT_EQ(row->nameLabel()->font().weight(), QFont::DemiBold);
    // A row that is not the default has no label at all, rather than a hidden one.
    EXPECT_EQ(page()->profileRows()[0]->defaultLabel(), nullptr);

    // A second click on the same star removes the mark and leaves no default. It does not pass to
    // another profile.
    QTest::mouseClick(page()->profileRows()[1]->starButton(), Qt::LeftButton);
    EXPECT_EQ(m_state->defaultProfileId(), std::nullopt);
    for (ProfileRow *r : page()->profileRows()) {
        EXPECT_EQ(r->defaultLabel(), nullptr);
        EXPECT_EQ(r->nameLabel()->font().weight(), QFont::Normal);
    }

    // The same question is answered in three ways: Cancel, Escape and the confirming button. Just
    // the last may remove the profile, so the count stays at 2 until then.
    QTest::mouseClick(page()->profileRows()[0]->deleteButton(), Qt::LeftButton);
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Delete profile?"));
    // The body's wording is read from its `plainText` property and not from `text()`.
    EXPECT_EQ(openDialog()
                  ->findChild<QLabel *>(QStringLiteral("dialogBody"))
                  ->property("plainText")
                  .toString(),
              QStringLiteral("Are you sure you want to delete \"Logs\"?"));
    answerDialog(QStringLiteral("Cancel"));
    EXPECT_EQ(m_state->profiles().size(), 2);
    QTest::mouseClick(page()->profileRows()[0]->deleteButton(), Qt::LeftButton);
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    EXPECT_EQ(m_state->profiles().size(), 2) << "dismissing deletes nothing";
    QTest::mouseClick(page()->profileRows()[0]->deleteButton(), Qt::LeftButton);
    answerDialog(QStringLiteral("Delete profile"));
    ASSERT_EQ(m_state->profiles().size(), 1);
    EXPECT_EQ(m_state->profiles()[0].name, QStringLiteral("Code"));
    EXPECT_EQ(page()->profileRows().size(), 1);
}

TEST_F(SettingsScreenTest, WatchIntervalShowsTheNearestChoiceAndStoresTheChosenOne)
{
    WatchIntervalDropdown *dropdown = page()->watchIntervalDropdown();
    ASSERT_NE(dropdown, nullptr) << "without the remote sources code the section holds it";
    QStringList labels;
    for (int i = 0; i < dropdown->count(); ++i)
        labels << dropdown->itemText(i);
    EXPECT_EQ(labels,
              (QStringList{"15 seconds", "30 seconds", "1 minute", "2 minutes", "5 minutes"}));
    // Nearest is meant by ratio, not by difference. 200 is 80 away from 120 and 100 away from 300,
    // yet 300/200 = 1.5 is less than 200/120 = 1.67, so 5 minutes is shown. The switch from 15 to
    // 30 lies near 21.2, the root of 15 * 30, which puts 21 and 22 on different sides. Values
    // outside the range, such as 5 and 600, take the first or last choice.
    const struct
    {
        int stored;
        const char *shown;
    } cases[] = {{45, "1 minute"},   {200, "5 minutes"}, {120, "2 minutes"}, {5, "15 seconds"},
                 {600, "5 minutes"}, {90, "2 minutes"},  {21, "15 seconds"}, {22, "30 seconds"}};
    for (const auto &c : cases) {
        // The page is already open, so the drop-down has to follow a setting changed from
        // elsewhere. Showing the nearest choice does not alter the stored number.
        m_settings->setRemoteWatchIntervalSeconds(c.stored);
        EXPECT_EQ(dropdown->currentText(), QString::fromUtf8(c.shown)) << c.stored;
    }
    // The last case left 22 stored, for which "30 seconds" is already displayed. Choosing that
    // entry still has to store exactly 30.
    emit dropdown->activated(1);
    EXPECT_EQ(m_settings->remoteWatchIntervalSeconds(), 30);
    EXPECT_EQ(stored(prefKeys::remoteWatchIntervalSeconds).toInt(), 30);
}

TEST_F(SettingsScreenTest, CopyDiagnosticsPutsTheLogOnTheClipboardAndSaysSo)
{
    // Logged before the click, so the copied text has a known record to look for.
    logWarning(QStringLiteral("settings probe"), QStringLiteral("a reason"));
    QTest::mouseClick(page()->copyDiagnosticsButton(), Qt::LeftButton);
    SnackBar *snack = currentSnackBar(page());
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("Diagnostics copied to clipboard"));
    EXPECT_EQ(snack->durationMs(), 4000);
    const QString copied = QGuiApplication::clipboard()->text();
    // Built again after the copy, so the two agree only if nothing was logged in between.
    EXPECT_EQ(copied, diagnosticsText());
    const QList<LogRecord> records = appLog::records();
    ASSERT_FALSE(records.isEmpty());
    EXPECT_TRUE(copied.contains(formatLogRecord(records.last()))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("settings probe")));
}

// An export over a read-only file asks first, as a save does; "Cancel" writes
// nothing, "Overwrite" writes it with its mode kept.
TEST_F(SettingsScreenTest, ExportOverAReadOnlyFileAsksFirst)
{
    m_state->addProfile(profileNamed(QStringLiteral("11"), QStringLiteral("Logs")));
    const QString target = tempPath(QStringLiteral("profiles.json"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[]");
    }
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(target, readOnly));
    // Reopens the file at each call to see what is on disk now. A file that cannot be opened gives
    // empty bytes, which fail the comparison with "[]".
    const auto fileBytes = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Cancel comes first, so finding "[]" in the second round proves that the cancelled export
    // wrote nothing.
    for (const QString &answer : {QStringLiteral("Cancel"), QStringLiteral("Overwrite")}) {
        // The answer lacks the suffix while the read-only file has it. The check therefore has to
        // use the final name, after ".json" is appended, or no prompt would appear.
        m_exportAnswers = QStringList{tempPath(QStringLiteral("profiles"))};
        QTest::mouseClick(page()->exportProfilesButton(), Qt::LeftButton);
        OverlayDialog *prompt = OverlayDialog::openDialogOf(page()->window());
        ASSERT_TRUE(prompt) << answer.toStdString();
        EXPECT_EQ(prompt->objectName(), QStringLiteral("readOnlyPrompt"));
        EXPECT_EQ(fileBytes(), "[]");
        prompt->button(answer)->click();
    }
    EXPECT_TRUE(fileBytes().contains("\"name\": \"Logs\""));
    // The user bits describe what the current user may do and depend on who runs the test, so they
    // are masked out before the comparison.
    EXPECT_EQ(QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              readOnly);
}

TEST_F(SettingsScreenTest, ExportWritesTheExactLayoutAndImportAddsWithNewIds)
{
    // The quotes in the name and the newline, backslash and tab in the patterns each need an
    // escape in JSON. The second profile takes the non-default algorithm and turns moved-block
    // detection off.
    DiffProfile first = profileNamed(QStringLiteral("11"), QStringLiteral("Logs \"raw\""));
    first.ignoreCase = true;
    first.ignorePatterns = QStringLiteral("^#.*$\n\\d+\t");
    DiffProfile second = profileNamed(QStringLiteral("12"), QStringLiteral("Code"));
    second.diffAlgorithm = DiffAlgorithm::patience;
    second.detectMoves = false;
    m_state->addProfile(first);
    m_state->addProfile(second);

    m_exportAnswers = QStringList{tempPath(QStringLiteral("profiles"))};
    QTest::mouseClick(page()->exportProfilesButton(), Qt::LeftButton);
    QFile file(tempPath(QStringLiteral("profiles.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "\".json\" is appended";
    // Compared byte for byte, so key order, spacing and the line break between entries are fixed
    // as well. Four backslashes here are two in the file and one in the pattern.
    const QByteArray expected =
        "[{\"id\": \"11\", \"name\": \"Logs \\\"raw\\\"\", \"ignoreCase\": true, "
        "\"ignoreLineEndings\": false, \"ignoreTrailingWhitespace\": false, "
        "\"ignoreAllWhitespace\": false, \"diffAlgorithm\": \"histogram\", \"detectMoves\": true, "
        "\"ignorePatterns\": \"^#.*$\\n\\\\d+\\t\"},\n"
        "{\"id\": \"12\", \"name\": \"Code\", \"ignoreCase\": false, \"ignoreLineEndings\": false, "
        "\"ignoreTrailingWhitespace\": false, \"ignoreAllWhitespace\": false, "
        "\"diffAlgorithm\": \"patience\", \"detectMoves\": false, \"ignorePatterns\": \"\"}]";
    EXPECT_EQ(file.readAll(), expected);
    file.close();

    m_importAnswers = QStringList{file.fileName()};
    QTest::mouseClick(page()->importProfilesButton(), Qt::LeftButton);
    // Import appends without merging: two existing profiles and the same two read back make four,
    // even though names and options are equal.
    ASSERT_EQ(m_state->profiles().size(), 4);
    for (int i = 0; i < 2; ++i) {
        // A copy, so its id can be overwritten with the original's. The comparison then covers all
        // the other fields in one step.
        DiffProfile imported = m_state->profiles()[2 + i];
        EXPECT_NE(imported.id, m_state->profiles()[i].id);
        imported.id = m_state->profiles()[i].id;
        EXPECT_EQ(imported, m_state->profiles()[i]);
    }
    ASSERT_NE(currentSnackBar(page()), nullptr);
    EXPECT_EQ(currentSnackBar(page())->text(), QStringLiteral("2 profiles imported"));
    EXPECT_EQ(page()->profileRows().size(), 4);
}

// Adds nothing to the setup and just gives the tests of this block a suite name of their own.
class AboutBlockTest : public SettingsScreenTest
{
};

TEST_F(AboutBlockTest, LinksOpenTheirBuildSettingAddresses)
{
    EXPECT_EQ(page()->versionLabel()->text(), QStringLiteral("Version 1.1.0"));
    EXPECT_EQ(page()->documentationLink()->text(), QStringLiteral("Documentation"));
    EXPECT_EQ(page()->privacyLink()->text(), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(page()->contactLink()->text(), buildSettings::contactEmail());
    QTest::mouseClick(page()->documentationLink(), Qt::LeftButton);
    QTest::mouseClick(page()->privacyLink(), Qt::LeftButton);
    QTest::mouseClick(page()->contactLink(), Qt::LeftButton);
    // Addresses are recorded in click order. The contact link shows the bare address but opens it
    // with the "mailto:" prefix.
    EXPECT_EQ(m_openedUrls,
              (QStringList{buildSettings::documentationSite(), buildSettings::privacyPage(),
                           "mailto:" + buildSettings::contactEmail()}));
    EXPECT_NE(buildSettings::documentationSite(), buildSettings::documentationPage())
        << "the help menu's page is another address";
    // The help menu opens its page from the same place.
    m_window->header()->helpChosen(QStringLiteral("docs"));
    EXPECT_EQ(m_openedUrls.last(), buildSettings::documentationPage());
}

TEST_F(AboutBlockTest, HoverUnderlinesALinkAndShowsItsAddressAfter300Ms)
{
    AboutLink *link = page()->documentationLink();
    // Scrolls the link into view before the pictures are taken and the hover is simulated.
    page()->scrollArea()->ensureWidgetVisible(link);
    QCoreApplication::processEvents();
    const QImage idle = link->grab().toImage();
    // The pointer is not moved, so the enter event is sent by hand, and the leave event below
    // likewise.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(link, &enter);
    const QImage hovered = link->grab().toImage();
    EXPECT_NE(hovered, idle) << "the underline is painted";
    QTest::qWait(120);
    // Checked about 120 ms into the 300 ms delay. Both conditions are needed, since a tooltip left
    // over from something else may be visible without being a fault here.
    EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == link->address());
    // Brings the total wait to at least 420 ms, safely past the delay.
    QTest::qWait(300);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), buildSettings::documentationSite());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    // The picture must match the idle one exactly, so leaving has to remove the underline
    // completely.
    EXPECT_EQ(link->grab().toImage(), idle);
}

TEST_F(SettingsScreenTest, CheckForUpdatesSaysUpToDateWhenTheFeedFails)
{
    LoopbackHttpServer server;
    server.answer("/latest.json", 404, "");
    UpdateFeedConfig config;
    config.releaseHost = server.base();
    // The loopback server speaks plain http, so that scheme has to be allowed for the request to
    // reach it.
    config.schemes = QStringList{QStringLiteral("http")};
    // Must be in place before the click, which starts the check.
    setUpdateFeedConfig(config);
    UpdateCheckButton *button = page()->updateCheckButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Check for updates"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The button stays disabled while a check is running, so a second click cannot start another
    // request.
    EXPECT_FALSE(button->isEnabled());
    QStringList shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The condition is polled many times, so the list is emptied on each pass. Otherwise
            // texts from earlier passes would pile up.
            shown.clear();
            for (const SnackBar *bar : m_window->findChildren<SnackBar *>())
                shown << bar->text();
            return !shown.isEmpty();
        },
        30000));
    // The 404 is not reported as an error: the user sees the same message as when no update
    // exists.
    EXPECT_EQ(shown, QStringList{QStringLiteral("You're up to date")});
    EXPECT_TRUE(button->isEnabled());
    // A failed request is not repeated.
    EXPECT_EQ(server.requestCount("/latest.json"), 1);
    // The local server goes away with this test, so later checks must not be left pointing at it.
    setUpdateFeedConfig(std::nullopt);
}

} // namespace
} // namespace quorvane::testing
