// A change of theme or of language reaches every visible widget of a screen
// at once: the tests walk the whole widget tree after the switch.
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/file_tab.h"
#include "app/ui/home_window.h"
#include "app/ui/settings/settings_screen.h"
#include "l10n/app_localizations.h"
#include "views/text/diff_view.h"
#include "views/text/text_viewer_registration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane::testing {
namespace {

// Runs a complete AppRoot on a private settings file and autosave in a temporary folder. SetUp()
// leaves a shown window in the light theme, and openDiffTab() adds a text comparison to it when a
// test needs one.
class SwitchFollowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")),
                                              QSettings::IniFormat);
        // Both flags are stored before AppRoot is created on the same settings, so that it starts
        // as for a user who is past the first run.
        m_store->setValue(QLatin1String(prefKeys::eulaAccepted), true);
        m_store->setValue(QLatin1String(prefKeys::tutorialCompleted), true);
        m_root = std::make_unique<AppRoot>(m_store.get(), AppLaunch{});
        // Set before load(), so that the test neither reads nor overwrites the autosave of a real
        // session.
        m_root->tabManager()->setAutosavePath(m_dir.filePath(QStringLiteral("autosave.quorvane")));
        m_root->appState()->load();
        m_root->settings()->setThemeMode(ThemeMode::light);
        registerSettingsScreen();
        registerTextViewer();
        m_window = m_root->homeWindow();
        m_window->resize(1100, 700);
        m_window->show();
        // The checks look only at visible widgets, so a window that is not on screen yet would let
        // them pass without examining anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }
    void TearDown() override
    {
        // Page and viewer registrations belong to the whole process and would otherwise reach
        // later tests.
        registerSettingsPage({});
        registerFileViewer(FileViewType::text, {});
        // Theme and language go back to their defaults while the settings object still exists.
        m_root->settings()->setThemeMode(ThemeMode::light);
        m_root->settings()->setLocale(std::nullopt);
        // Pending writes use the temporary folder, so they must end before the root and then the
        // folder go away.
        m_root->tabManager()->waitForAutosaveWrites();
        m_root.reset();
    }

    void openDiffTab()
    {
        const QString left = m_dir.filePath(QStringLiteral("a.txt"));
        const QString right = m_dir.filePath(QStringLiteral("b.txt"));
        // The second line differs and the right file has a fourth, so the view has both a changed
        // and an added line to draw.
        for (const auto &[path, text] :
             {std::pair{left, "one\ntwo\nthree\n"}, std::pair{right, "one\n2\nthree\nfour\n"}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        m_root->appState()->openFileComparison(left, right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->findChild<DiffView *>(); }, 10000));
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order: the root goes before the settings store it points
    // to, and the folder that holds the files goes last.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<AppRoot> m_root;
    // Belongs to m_root and is not valid after the root has been reset.
    HomeScreen *m_window = nullptr;
};

QList<QWidget *> visibleWidgets(QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisible() is also false for a child of a hidden parent, so pages that are not showing
        // are left out. Root itself is not part of the result.
        if (w->isVisible() && !w->window()->isHidden())
            out << w;
    }
    return out;
}

// Describes a widget for a failure message by class and object name. A label adds up to 40
// characters of its text, since many labels have no object name of their own.
QString nameOf(const QWidget *w)
{
    QString name =
        QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(w))
        name += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
    return name;
}

// The widgets still drawing their text in a text colour of the theme left.
QStringList staleTextColours(QWidget *root, const AppPalette &from, const AppPalette &to)
{
    const QList<QColor> left = {from.primaryText, from.mutedText, from.dimText};
    // A colour that also occurs in the new theme proves nothing, so it is not reported. The accent
    // is listed only here because it is a valid text colour after the switch.
    const QList<QColor> now = {to.primaryText, to.mutedText, to.dimText, to.accent};
    QStringList stale;
    for (QWidget *w : visibleWidgets(root)) {
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            const QColor c = w->palette().color(role);
            if (left.contains(c) && !now.contains(c))
                stale << nameOf(w) + QLatin1Char(' ') + c.name();
        }
    }
    // A widget can match in several roles with the same colour, which would repeat the same line.
    stale.removeDuplicates();
    return stale;
}

// The widgets still showing a text of the language left, where the new one words it otherwise.
QStringList staleTexts(QWidget *root, const QString &fromLocale, const QString &toLocale)
{
    // Builds a table of the old language's wording and looks up each visible text in it. A hit
    // means that the widget kept its text through the switch.
    const AppLocalizations &from = lookupAppLocalizations(fromLocale);
    const AppLocalizations &to = lookupAppLocalizations(toLocale);
    QHash<QString, QString> oldTexts; // lower-cased old text -> new text
    for (int i = 0; i < kMessageCount; ++i) {
        const auto id = static_cast<MessageId>(i);
        // Messages with parameters are shown with values filled in, so their raw text would never
        // match what is on screen.
        if (!AppLocalizations::parameterNames(id).isEmpty())
            continue;
        // Wording that is the same in both languages cannot show whether a widget was updated, so
        // it is left out.
        if (from.rawText(id) != to.rawText(id))
            oldTexts.insert(from.rawText(id).toLower(), to.rawText(id));
    }
    QStringList stale;
    for (QWidget *w : visibleWidgets(root)) {
        // The tooltip is collected from each widget, while the other texts depend on its type.
        // Empty ones are skipped further down.
        QStringList shown{w->toolTip()};
        if (const auto *label = qobject_cast<QLabel *>(w))
            shown << label->text();
        if (const auto *button = qobject_cast<QAbstractButton *>(w))
            shown << button->text();
        if (const auto *field = qobject_cast<QLineEdit *>(w))
            shown << field->placeholderText();
        for (const QString &text : shown) {
            // Both sides are lower-cased, so a text that a widget shows in capitals is still
            // recognised.
            if (!text.isEmpty() && oldTexts.contains(text.toLower()))
                stale << nameOf(w) + QStringLiteral(": ") + text;
        }
    }
    stale.removeDuplicates();
    return stale;
}

TEST_F(SwitchFollowTest, AThemeSwitchRepaintsTheSettingsPageAndADiffTab)
{
    for (const bool settingsPage : {true, false}) {
        SCOPED_TRACE(settingsPage ? "settings page" : "diff tab");
        if (settingsPage)
            m_window->openSettingsPage();
        else
            openDiffTab();
        QCoreApplication::processEvents();
        // Going both ways twice also catches a widget that follows the first switch but not a
        // later one. The theme just left is the opposite of the new one, so the first round looks
        // for light colours in the dark window.
        for (const bool dark : {true, false, true, false}) {
            m_root->settings()->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
            QCoreApplication::processEvents();
            const QStringList stale = staleTextColours(m_window, AppPalette::forBrightness(!dark),
                                                       AppPalette::forBrightness(dark));
            EXPECT_TRUE(stale.isEmpty()) << (dark ? "to dark: " : "to light: ")
                                         << stale.join(QLatin1Char('\n')).toStdString();
        }
        // Closes the settings page so that the next round examines the diff tab by itself.
        if (auto *page = m_window->findChild<SettingsScreen *>())
            page->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(SwitchFollowTest, ALanguageSwitchRewritesTheSettingsPageAndADiffTab)
{
    // Chosen before the tab opens, so its widgets are created with Japanese texts and have to be
    // rewritten by the switch to Chinese.
    m_root->settings()->setLocale(QStringLiteral("ja"));
    openDiffTab();
    m_root->settings()->setLocale(QStringLiteral("zh"));
    QCoreApplication::processEvents();
    // GoogleTest evaluates the streamed part only on failure, so the second walk through the
    // widgets costs nothing when the check passes.
    EXPECT_TRUE(staleTexts(m_window, QStringLiteral("ja"), QStringLiteral("zh")).isEmpty())
        << staleTexts(m_window, QStringLiteral("ja"), QStringLiteral("zh"))
               .join(QLatin1Char('\n'))
               .toStdString();
    m_root->settings()->setLocale(QStringLiteral("en"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(staleTexts(m_window, QStringLiteral("zh"), QStringLiteral("en")).isEmpty())
        << staleTexts(m_window, QStringLiteral("zh"), QStringLiteral("en"))
               .join(QLatin1Char('\n'))
               .toStdString();

    // The diff tab stays open below, and the settings page is created in English, so the switch to
    // German has to rewrite texts that were never shown in another language.
    m_window->openSettingsPage();
    QCoreApplication::processEvents();
    m_root->settings()->setLocale(QStringLiteral("de"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(staleTexts(m_window, QStringLiteral("en"), QStringLiteral("de")).isEmpty())
        << staleTexts(m_window, QStringLiteral("en"), QStringLiteral("de"))
               .join(QLatin1Char('\n'))
               .toStdString();
}

} // namespace
} // namespace quorvane::testing
