/*
 * Runs the application root on a throwaway settings file and checks what theme and language
 * changes do to the screen. Two tests grab the window and compare single pixels with the palette;
 * two others walk the visible widgets after a switch and list those still showing a colour or text
 * of the setting just left. Changes go in through the root's settings, and pending events are
 * processed before such a check, as widgets may update late. Theme, language and viewer
 * registration reach beyond one test, so the fixture resets them at the end. With a screenshot
 * folder set in the environment, some tests also save pictures.
 */
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/file_tab.h"
#include "app/ui/home_window.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/restore_offer.h"
#include "app/ui/settings/settings_screen.h"
#include "app/ui/shortcuts_dialog.h"
#include "app/ui/tab_strip.h"
#include "app/ui/top_bar.h"
#include "app/ui/unsaved_prompt.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "views/text/diff_view.h"
#include "views/text/text_viewer_registration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane::testing {
namespace {

class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // An INI file in the temporary folder keeps the tests away from the settings of the user
        // who runs them.
        m_store = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")),
                                              QSettings::IniFormat);
        // Both flags are stored before the root is created on this store, so that it starts as for
        // a user who is past the first-run steps.
        m_store->setValue(QLatin1String(prefKeys::eulaAccepted), true);
        m_store->setValue(QLatin1String(prefKeys::tutorialCompleted), true);
        m_root = std::make_unique<AppRoot>(m_store.get(), AppLaunch{});
        // Set before load(), so that the session is autosaved inside the temporary folder from the
        // start.
        m_root->tabManager()->setAutosavePath(m_dir.filePath(QStringLiteral("autosave.quorvane")));
        m_root->appState()->load();
        registerSettingsScreen();
    }
    void TearDown() override
    {
        registerSettingsPage({});
        registerFileViewer(FileViewType::text, {});
        // The theme reaches the application palette and the language reaches the default QLocale,
        // both shared by the whole process, so a later test would inherit them.
        m_root->settings()->setThemeMode(ThemeMode::light);
        m_root->settings()->setLocale(std::nullopt);
        // Writes still under way need the root and the temporary folder, so they are waited for
        // before either goes.
        m_root->tabManager()->waitForAutosaveWrites();
        m_root.reset();
    }
    // The root owns one window and hands out the same one on each call, so tabs opened in an
    // earlier loop pass are still there. The fixed size keeps the sampled points and the
    // screenshots comparable, and the wait ensures that the window is on screen before it is
    // grabbed.
    HomeScreen *shownWindow()
    {
        HomeScreen *window = m_root->homeWindow();
        window->resize(1100, 640);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // Saves the window when a screenshot folder is asked for (scripts/screenshots).
    void keep(QWidget *window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // The folder is created on demand, and a picture that cannot be written fails the test.
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    // A text comparison of two small files, shown.
    void openDiffTab(HomeScreen *window)
    {
        // The viewer has to be registered before the files are opened, or the tab would not get
        // the DiffView awaited below.
        registerTextViewer();
        const QString left = m_dir.filePath(QStringLiteral("a.txt"));
        const QString right = m_dir.filePath(QStringLiteral("b.txt"));
        writeSample(left, "one\ntwo\nthree\n");
        writeSample(right, "one\n2\nthree\nfour\n");
        m_root->appState()->openFileComparison(left, right);
        // A fatal check in a helper leaves only the helper, so the calling test goes on after a
        // timeout here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<DiffView *>(); }, 10000));
        QCoreApplication::processEvents();
    }

    static void writeSample(const QString &path, const char *text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Members are destroyed in reverse order: the root goes before the store it was given a raw
    // pointer to, and the store before the folder that holds its file.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<AppRoot> m_root;
};

TEST_F(ThemeTest, ThemeModePaintsTheBarsFromTheMatchingPalette)
{
    for (const bool dark : {false, true}) {
        m_root->settings()->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
        EXPECT_EQ(m_root->isDarkTheme(), dark);
        const AppPalette &pal = AppPalette::forBrightness(dark);
        HomeScreen *window = shownWindow();
        AppState *state = m_root->appState();
        // The dark pass finds the tabs of the light pass still open. They are closed so that both
        // start pictures show the window without tabs.
        while (!state->tabManager().tabs().isEmpty())
            state->closeTab(0);
        keep(window, dark ? QStringLiteral("home_window_start_dark")
                          : QStringLiteral("home_window_start_light"));
        // The file tab shows a real text comparison of two small sources.
        const QString oldPath = m_dir.filePath(QStringLiteral("old_parser.cpp"));
        const QString newPath = m_dir.filePath(QStringLiteral("parser.cpp"));
        writeSample(oldPath, "int parse(const char *s)\n{\n    int n = 0;\n"
                             "    while (*s)\n        n = n * 10 + (*s++ - '0');\n"
                             "    return n;\n}\n");
        writeSample(newPath, "int parse(const char *text)\n{\n    int n = 0;\n"
                             "    while (*text >= '0' && *text <= '9')\n"
                             "        n = n * 10 + (*text++ - '0');\n    return n;\n}\n");
        registerTextViewer();
        state->openFileComparison(oldPath, newPath);
        state->openComparison(QDir::tempPath(), QDir::tempPath());
        state->openThreeWay(QString(), QString(), QString(), QString(),
                            AppLocalizations::current().threeWayMergeTitle());
        // Index 1 is the folder comparison, as the tabs stand in the order they were opened:
        // files, folders, three-way merge.
        state->tabManager().updateTab(state->tabManager().tabs()[1].id,
                                      TabChanges{.identical = true});
        // Opening a tab may select it, so the file tab is chosen explicitly; the pixel checks
        // below take chip 0 as the active one.
        state->selectTab(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window->findChild<DiffView *>() != nullptr; }, 30000));
        // The chips fade to the active look in 100 ms; on a loaded machine the
        // fade's frames can come late, so wait for its end rather than a time.
        TabChip *fading = window->tabStrip()->chip(0);
        // A point near the chip's top left corner, clear of the underline at its bottom edge. The
        // same spot is checked again after the wait.
        const QPoint fadingInside = fading->mapTo(window, QPoint(4, 4));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage shot = window->grab().toImage();
                return shot.pixelColor(
                           (QPointF(fadingInside) * shot.devicePixelRatio()).toPoint()) ==
                       pal.surface;
            },
            30000));
        keep(window, dark ? QStringLiteral("home_window_tabs_dark")
                          : QStringLiteral("home_window_tabs_light"));
        // Other tests of this program expect the placeholder again.
        registerFileViewer(FileViewType::text, {});

        const QImage image = window->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        // Widget positions are in logical units and the image is in device pixels. At a ratio of 2
        // the point (550, 10) is read from pixel (1100, 20).
        auto at = [&](QPoint p) { return image.pixelColor((QPointF(p) * ratio).toPoint()); };
        // Top bar: surface with a border line at its bottom.
        EXPECT_EQ(at(QPoint(window->width() / 2, 10)), pal.surface) << dark;
        // Rows count from 0, so the header's last row is its height minus one; the next row
        // already belongs to the strip.
        EXPECT_EQ(at(QPoint(window->width() / 2, AppHeader::kHeight - 1)), pal.border) << dark;
        // The active chip: surface fill and a 2-pixel accent underline.
        TabChip *active = window->tabStrip()->chip(0);
        // The chip's bottom row, translated to window coordinates because the whole window was
        // grabbed.
        const QPoint chipBottom =
            active->mapTo(window, QPoint(active->width() / 2, active->height() - 1));
        EXPECT_EQ(at(chipBottom), pal.accent) << dark;
        const QPoint chipInside = active->mapTo(window, QPoint(4, 4));
        EXPECT_EQ(at(chipInside), pal.surface) << dark;
        // The strip's own background and its bottom border.
        const QPoint stripEnd(window->width() - 4, AppHeader::kHeight + 4);
        EXPECT_EQ(at(stripEnd), pal.background) << dark;
        EXPECT_EQ(at(QPoint(window->width() - 4, AppHeader::kHeight + TabStrip::kHeight - 1)),
                  pal.border)
            << dark;
    }
}

TEST_F(ThemeTest, SystemModeFollowsThePlatform)
{
    // Starting from dark means that on a light platform the switch to system mode has to change
    // something to pass.
    m_root->settings()->setThemeMode(ThemeMode::dark);
    m_root->settings()->setThemeMode(ThemeMode::system);
    EXPECT_EQ(m_root->isDarkTheme(), systemPrefersDark());
    // The application-wide palette has to follow too, as widgets without a palette of their own
    // take their colours from it.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              AppPalette::forBrightness(systemPrefersDark()).background);
}

TEST_F(ThemeTest, DialogsAndMenusDrawTheirCardOnTheSurface)
{
    for (const bool dark : {false, true}) {
        m_root->settings()->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
        const AppPalette &pal = AppPalette::forBrightness(dark);
        HomeScreen *window = shownWindow();
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // The list holds functions rather than dialogs, so each one is opened only when its turn
        // comes, after the one before was dismissed.
        const QList<std::pair<QString, std::function<OverlayDialog *()>>> dialogs = {
            {QStringLiteral("window_dialog_shortcuts"),
             [&] { return showShortcutsDialog(window); }},
            {QStringLiteral("window_dialog_unsaved"),
             [&] { return showExitUnsavedPrompt(window, 3); }},
            {QStringLiteral("window_dialog_restore"), [&] { return showRestoreOffer(window, 2); }},
        };
        for (const auto &[name, open] : dialogs) {
            OverlayDialog *dialog = open();
            QCoreApplication::processEvents();
            keep(window, name + suffix);
            const QImage image = window->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QRect card = dialog->card()->geometry();
            // Eight pixels below the top edge, which should be padding above the content. The
            // card's geometry is relative to its parent, so the point fits the window image only
            // while that parent starts at the window's top left corner.
            const QPoint inside = card.topLeft() + QPoint(card.width() / 2, 8);
            EXPECT_EQ(image.pixelColor((QPointF(inside) * ratio).toPoint()), pal.surface)
                << name.toStdString();
            // Dismissed before the next opens, so that each grab shows one dialog.
            dialog->done(OverlayDialog::kDismissed);
        }
        QTest::mouseClick(window->header()->workspaceButton(), Qt::LeftButton);
        PopupMenu *menu = window->header()->openMenu();
        ASSERT_NE(menu, nullptr);
        QCoreApplication::processEvents();
        // The menu is grabbed on its own, because a grab of the main window does not include a
        // separate popup window.
        const QImage menuImage = menu->grab().toImage();
        EXPECT_EQ(menuImage.pixelColor(QPoint(menu->width() / 2, menu->height() / 2) *
                                       menuImage.devicePixelRatio()),
                  pal.surface);
        if (!qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR").isEmpty()) {
            // The menu's shadow is translucent: show it over the window it opens on.
            QImage shot = window->grab().toImage();
            // The menu's corner goes through global coordinates, as the two windows share no
            // parent to map through.
            const QPoint at = window->mapFromGlobal(menu->mapToGlobal(QPoint()));
            // The painter is a temporary that ends with this statement, so the drawing is complete
            // before the image is copied.
            QPainter(&shot).drawImage(at, menuImage);
            const QRect around = QRect(at, menu->size()).adjusted(-160, -60, 40, 40);
            shot.copy(around.intersected(shot.rect()))
                .save(QDir(qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR"))
                          .filePath(QStringLiteral("window_menu_workspace") + suffix +
                                    QStringLiteral(".png")));
        }
        // Closed before the next pass changes the theme and clicks the button again.
        menu->close();
    }
}

TEST_F(ThemeTest, LocaleSettingWinsOverTheSystemLanguage)
{
    LocalizationScope &scope = LocalizationScope::instance();
    QSignalSpy changes(&scope, &LocalizationScope::localeChanged);
    QString toolkitLocaleSeen;
    // The lambda runs while the signal is being emitted, so it records the default locale that a
    // listening screen would see. Reading it after setLocale() returns would not show whether the
    // locale was set before the signal.
    const QMetaObject::Connection seen =
        QObject::connect(&scope, &LocalizationScope::localeChanged,
                         [&toolkitLocaleSeen] { toolkitLocaleSeen = QLocale().name(); });
    m_root->settings()->setLocale(QStringLiteral("de"));
    // The scope is a singleton that outlives this test, and the lambda refers to a local string,
    // so the connection must not remain.
    QObject::disconnect(seen);
    EXPECT_EQ(changes.count(), 1) << "one change, so the screens rebuild once";
    EXPECT_TRUE(toolkitLocaleSeen.startsWith(QStringLiteral("de")))
        << "a screen rebuilding on the change formats in the new language";
    EXPECT_EQ(scope.localeName(), QStringLiteral("de"));
    HomeScreen *window = shownWindow();
    EXPECT_EQ(window->header()->filesButton()->label(), AppLocalizations::current().files());
    // Without this the check above would also pass if both sides had stayed English.
    EXPECT_NE(window->header()->filesButton()->label(), QStringLiteral("Files"));
    // No value means following the system language, so the last check counts on that being
    // English.
    m_root->settings()->setLocale(std::nullopt);
    EXPECT_EQ(window->header()->filesButton()->label(), QStringLiteral("Files"));
}

// A change of theme or of language reaches every visible widget of a screen at
// once: the tests walk the whole widget tree after the switch.
QList<QWidget *> visibleWidgets(QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisible() is also false when a parent is hidden, which leaves out pages in background
        // tabs. They are not covered until they are shown.
        if (w->isVisible() && !w->window()->isHidden())
            out << w;
    }
    return out;
}

QString nameOf(const QWidget *w)
{
    // Gives for example QLabel#title "Files". Without an object name nothing follows the hash
    // sign, and label text is cut at 40 characters to keep failure messages readable.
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
    // The new accent counts as a current colour as well, since text may be drawn in it and it
    // could equal a text colour of the old theme.
    const QList<QColor> now = {to.primaryText, to.mutedText, to.dimText, to.accent};
    QStringList stale;
    for (QWidget *w : visibleWidgets(root)) {
        // Palettes are read instead of pixels, so colours that a widget picks while painting go
        // unnoticed.
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            const QColor c = w->palette().color(role);
            // A colour that both themes use says nothing about whether the widget was updated, so
            // it is not reported.
            if (left.contains(c) && !now.contains(c))
                stale << nameOf(w) + QLatin1Char(' ') + c.name();
        }
    }
    // Widgets of one class without a name or text give identical lines, of which one is enough.
    stale.removeDuplicates();
    return stale;
}

// The widgets still showing a text of the language left, where the new one words it otherwise.
QStringList staleTexts(QWidget *root, const QString &fromLocale, const QString &toLocale)
{
    const AppLocalizations &from = lookupAppLocalizations(fromLocale);
    const AppLocalizations &to = lookupAppLocalizations(toLocale);
    // Lower case on both sides lets a text be found even where a widget shows it in capitals. Only
    // the keys are looked up.
    QHash<QString, QString> oldTexts; // lower-cased old text -> new text
    for (int i = 0; i < kMessageCount; ++i) {
        const auto id = static_cast<MessageId>(i);
        // A message with parameters appears on screen with its values filled in, so its raw text
        // would never match.
        if (!AppLocalizations::parameterNames(id).isEmpty())
            continue;
        // Words that are the same in both languages cannot be told apart after the switch and
        // would be false alarms.
        if (from.rawText(id) != to.rawText(id))
            oldTexts.insert(from.rawText(id).toLower(), to.rawText(id));
    }
    QStringList stale;
    for (QWidget *w : visibleWidgets(root)) {
        // Each widget adds its tooltip, plus the text of whichever of the three kinds it is. Text
        // that a widget paints itself is not seen.
        QStringList shown{w->toolTip()};
        if (const auto *label = qobject_cast<QLabel *>(w))
            shown << label->text();
        if (const auto *button = qobject_cast<QAbstractButton *>(w))
            shown << button->text();
        if (const auto *field = qobject_cast<QLineEdit *>(w))
            shown << field->placeholderText();
        for (const QString &text : shown) {
            // The whole text has to match, so an old phrase inside a longer text is missed. A new
            // text that equals the old wording of another message would be reported.
            if (!text.isEmpty() && oldTexts.contains(text.toLower()))
                stale << nameOf(w) + QStringLiteral(": ") + text;
        }
    }
    stale.removeDuplicates();
    return stale;
}

TEST_F(ThemeTest, AThemeSwitchRepaintsTheSettingsPageAndADiffTab)
{
    m_root->settings()->setThemeMode(ThemeMode::light);
    HomeScreen *window = shownWindow();
    for (const bool settingsPage : {true, false}) {
        SCOPED_TRACE(settingsPage ? "settings page" : "diff tab");
        if (settingsPage)
            window->openSettingsPage();
        else
            openDiffTab(window);
        QCoreApplication::processEvents();
        // Each value differs from the mode before it, and the list ends on light, where the next
        // screen starts. That is why !dark names the theme just left. Going back and forth twice
        // also catches widgets that follow only the first switch.
        for (const bool dark : {true, false, true, false}) {
            m_root->settings()->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
            QCoreApplication::processEvents();
            const QStringList stale = staleTextColours(window, AppPalette::forBrightness(!dark),
                                                       AppPalette::forBrightness(dark));
            EXPECT_TRUE(stale.isEmpty()) << (dark ? "to dark: " : "to light: ")
                                         << stale.join(QLatin1Char('\n')).toStdString();
        }
        // The settings page is closed so that the second pass looks at the diff tab. In that pass
        // there may be no page to close.
        if (auto *page = window->findChild<SettingsScreen *>())
            page->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ThemeTest, ALanguageSwitchRewritesTheSettingsPageAndADiffTab)
{
    HomeScreen *window = shownWindow();
    // Switches the language and lists what still shows the one left.
    QString current = QStringLiteral("ja");
    // Sets a known starting language before any tab is open, so the first comparison is from
    // Japanese to Chinese.
    m_root->settings()->setLocale(current);
    const auto switchTo = [&](const QString &locale) {
        m_root->settings()->setLocale(locale);
        QCoreApplication::processEvents();
        // std::exchange hands over the language just left and stores the new one for the next
        // call, so the pairs run ja to zh, zh to en, en to de.
        const QStringList stale = staleTexts(window, std::exchange(current, locale), locale);
        return stale.join(QLatin1Char('\n')).toStdString();
    };
    openDiffTab(window);
    // Comparing with an empty string instead of testing for emptiness prints the leftover widgets
    // when it fails.
    EXPECT_EQ(switchTo(QStringLiteral("zh")), "");
    EXPECT_EQ(switchTo(QStringLiteral("en")), "");
    // Opened while the language is English, so the switch to German has to rewrite a page built in
    // another language.
    window->openSettingsPage();
    QCoreApplication::processEvents();
    EXPECT_EQ(switchTo(QStringLiteral("de")), "");
}

} // namespace
} // namespace quorvane::testing
