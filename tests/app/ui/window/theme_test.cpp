#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/file_tab.h"
#include "app/ui/home_window.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/restore_offer.h"
#include "app/ui/shortcuts_dialog.h"
#include "app/ui/tab_strip.h"
#include "app/ui/top_bar.h"
#include "app/ui/unsaved_prompt.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "views/text/diff_view.h"
#include "views/text/text_viewer_registration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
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
        m_store = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")),
                                              QSettings::IniFormat);
        m_store->setValue(QLatin1String(prefKeys::eulaAccepted), true);
        m_store->setValue(QLatin1String(prefKeys::tutorialCompleted), true);
        m_root = std::make_unique<AppRoot>(m_store.get(), AppLaunch{});
        m_root->tabManager()->setAutosavePath(m_dir.filePath(QStringLiteral("autosave.quorvane")));
        m_root->appState()->load();
    }
    void TearDown() override
    {
        m_root->settings()->setThemeMode(ThemeMode::light);
        m_root->settings()->setLocale(std::nullopt);
        m_root->tabManager()->waitForAutosaveWrites();
        m_root.reset();
    }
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
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    static void writeSample(const QString &path, const char *text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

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
        state->tabManager().updateTab(state->tabManager().tabs()[1].id,
                                      TabChanges{.identical = true});
        state->selectTab(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window->findChild<DiffView *>() != nullptr; }, 30000));
        // The chips fade to the active look in 100 ms; on a loaded machine the
        // fade's frames can come late, so wait for its end rather than a time.
        TabChip *fading = window->tabStrip()->chip(0);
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
        auto at = [&](QPoint p) { return image.pixelColor((QPointF(p) * ratio).toPoint()); };
        // Top bar: surface with a border line at its bottom.
        EXPECT_EQ(at(QPoint(window->width() / 2, 10)), pal.surface) << dark;
        EXPECT_EQ(at(QPoint(window->width() / 2, AppHeader::kHeight - 1)), pal.border) << dark;
        // The active chip: surface fill and a 2-pixel accent underline.
        TabChip *active = window->tabStrip()->chip(0);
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
    m_root->settings()->setThemeMode(ThemeMode::dark);
    m_root->settings()->setThemeMode(ThemeMode::system);
    EXPECT_EQ(m_root->isDarkTheme(), systemPrefersDark());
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
            const QPoint inside = card.topLeft() + QPoint(card.width() / 2, 8);
            EXPECT_EQ(image.pixelColor((QPointF(inside) * ratio).toPoint()), pal.surface)
                << name.toStdString();
            dialog->done(OverlayDialog::kDismissed);
        }
        QTest::mouseClick(window->header()->workspaceButton(), Qt::LeftButton);
        PopupMenu *menu = window->header()->openMenu();
        ASSERT_NE(menu, nullptr);
        QCoreApplication::processEvents();
        const QImage menuImage = menu->grab().toImage();
        EXPECT_EQ(menuImage.pixelColor(QPoint(menu->width() / 2, menu->height() / 2) *
                                       menuImage.devicePixelRatio()),
                  pal.surface);
        if (!qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR").isEmpty()) {
            // The menu's shadow is translucent: show it over the window it opens on.
            QImage shot = window->grab().toImage();
            const QPoint at = window->mapFromGlobal(menu->mapToGlobal(QPoint()));
            QPainter(&shot).drawImage(at, menuImage);
            const QRect around = QRect(at, menu->size()).adjusted(-160, -60, 40, 40);
            shot.copy(around.intersected(shot.rect()))
                .save(QDir(qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR"))
                          .filePath(QStringLiteral("window_menu_workspace") + suffix +
                                    QStringLiteral(".png")));
        }
        menu->close();
    }
}

TEST_F(ThemeTest, LocaleSettingWinsOverTheSystemLanguage)
{
    LocalizationScope &scope = LocalizationScope::instance();
    QSignalSpy changes(&scope, &LocalizationScope::localeChanged);
    QString toolkitLocaleSeen;
    const QMetaObject::Connection seen =
        QObject::connect(&scope, &LocalizationScope::localeChanged,
                         [&toolkitLocaleSeen] { toolkitLocaleSeen = QLocale().name(); });
    m_root->settings()->setLocale(QStringLiteral("de"));
    QObject::disconnect(seen);
    EXPECT_EQ(changes.count(), 1) << "one change, so the screens rebuild once";
    EXPECT_TRUE(toolkitLocaleSeen.startsWith(QStringLiteral("de")))
        << "a screen rebuilding on the change formats in the new language";
    EXPECT_EQ(scope.localeName(), QStringLiteral("de"));
    HomeScreen *window = shownWindow();
    EXPECT_EQ(window->header()->filesButton()->label(), AppLocalizations::current().files());
    EXPECT_NE(window->header()->filesButton()->label(), QStringLiteral("Files"));
    m_root->settings()->setLocale(std::nullopt);
    EXPECT_EQ(window->header()->filesButton()->label(), QStringLiteral("Files"));
}

} // namespace
} // namespace quorvane::testing
