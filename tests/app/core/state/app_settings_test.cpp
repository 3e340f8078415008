#include "app/core/app_settings.h"
#include "state_test_support.h"

#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

TEST(AppSettingsTest, EmptyStoreGivesDefaults)
{
    TempStore store;
    AppSettings settings(store.settings.get());
    EXPECT_TRUE(settings.loaded().isFinished());
    EXPECT_EQ(settings.themeMode(), ThemeMode::system);
    EXPECT_EQ(settings.locale(), std::nullopt);
    EXPECT_TRUE(settings.syntaxHighlighting());
    EXPECT_TRUE(settings.showMinimap());
    EXPECT_TRUE(settings.autoCheckUpdates());
    EXPECT_EQ(settings.skippedUpdateVersion(), std::nullopt);
    EXPECT_EQ(settings.lastUpdateCheck(), std::nullopt);
    EXPECT_DOUBLE_EQ(settings.fontSize(), 13.0);
    EXPECT_EQ(settings.externalEditor(), QString());
    EXPECT_EQ(settings.remoteWatchIntervalSeconds(), 60);
    EXPECT_FALSE(settings.eulaAccepted());
    EXPECT_FALSE(settings.tutorialCompleted());
    EXPECT_EQ(settings.tutorialStep(), std::nullopt);
    // Loading writes nothing back.
    EXPECT_TRUE(store.settings->allKeys().isEmpty());
}

namespace {

struct LoadCase
{
    const char *name;
    const char *key;
    QVariant stored;
    std::function<bool(const AppSettings &)> holds;
};

class AppSettingsLoadTest : public ::testing::TestWithParam<LoadCase>
{
};

} // namespace

TEST_P(AppSettingsLoadTest, ReadsStoredValue)
{
    const LoadCase &c = GetParam();
    TempStore store;
    store.settings->setValue(QLatin1String(c.key), c.stored);
    // Through the file, so every value arrives as the INI text it became.
    auto reopened = store.reopen();
    AppSettings settings(reopened.get());
    EXPECT_TRUE(c.holds(settings));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AppSettingsLoadTest,
    ::testing::Values(
        LoadCase{"ThemeDark", "themeMode", "dark",
                 [](const AppSettings &s) { return s.themeMode() == ThemeMode::dark; }},
        LoadCase{"ThemeUnknown", "themeMode", "purple",
                 [](const AppSettings &s) { return s.themeMode() == ThemeMode::system; }},
        LoadCase{"LocaleEmpty", "locale", "", [](const AppSettings &s) { return !s.locale(); }},
        LoadCase{"LocaleJapanese", "locale", "ja",
                 [](const AppSettings &s) { return s.locale() == QStringLiteral("ja"); }},
        LoadCase{"SyntaxOff", "syntaxHighlighting", false,
                 [](const AppSettings &s) { return !s.syntaxHighlighting(); }},
        LoadCase{"MinimapOff", "showMinimap", false,
                 [](const AppSettings &s) { return !s.showMinimap(); }},
        LoadCase{"UpdatesOff", "autoCheckUpdates", false,
                 [](const AppSettings &s) { return !s.autoCheckUpdates(); }},
        LoadCase{"SkippedVersion", "skippedUpdateVersion", "1.2.0",
                 [](const AppSettings &s) {
                     return s.skippedUpdateVersion() == QStringLiteral("1.2.0");
                 }},
        LoadCase{"LastCheck", "lastUpdateCheck", "2024-01-02T03:04:05.006",
                 [](const AppSettings &s) {
                     return s.lastUpdateCheck() == QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6));
                 }},
        LoadCase{"LastCheckUnparsable", "lastUpdateCheck", "yesterday",
                 [](const AppSettings &s) { return !s.lastUpdateCheck(); }},
        LoadCase{"FontAboveRange", "fontSize", 25.0,
                 [](const AppSettings &s) { return s.fontSize() == 20.0; }},
        LoadCase{"FontBelowRange", "fontSize", 4.5,
                 [](const AppSettings &s) { return s.fontSize() == 10.0; }},
        LoadCase{"FontInRange", "fontSize", 14.5,
                 [](const AppSettings &s) { return s.fontSize() == 14.5; }},
        LoadCase{"FontNotNumber", "fontSize", "big",
                 [](const AppSettings &s) { return s.fontSize() == 13.0; }},
        LoadCase{"EulaAccepted", "eulaAccepted", true,
                 [](const AppSettings &s) { return s.eulaAccepted(); }},
        LoadCase{"TutorialCompleted", "tutorialCompleted", true,
                 [](const AppSettings &s) { return s.tutorialCompleted(); }},
        LoadCase{"Editor", "externalEditor", "code --wait",
                 [](const AppSettings
                        &s) { return s.externalEditor() == QStringLiteral("code --wait"); }},
        LoadCase{"WatchBelowRange", "remoteWatchIntervalSeconds", 2,
                 [](const AppSettings &s) { return s.remoteWatchIntervalSeconds() == 5; }},
        LoadCase{"WatchAboveRange", "remoteWatchIntervalSeconds", 100000,
                 [](const AppSettings &s) { return s.remoteWatchIntervalSeconds() == 600; }},
        LoadCase{"WatchInRange", "remoteWatchIntervalSeconds", 90,
                 [](const AppSettings &s) { return s.remoteWatchIntervalSeconds() == 90; }}),
    CaseName());

namespace {

struct SetterCase
{
    const char *name;
    std::function<void(AppSettings &)> set;
    const char *key;
    QVariant expected; // value and type as written; invalid: nothing written
};

class AppSettingsSetterTest : public ::testing::TestWithParam<SetterCase>
{
};

} // namespace

TEST_P(AppSettingsSetterTest, NotifiesThenWritesClampedValue)
{
    const SetterCase &c = GetParam();
    TempStore store;
    AppSettings settings(store.settings.get());
    int notifications = 0;
    bool storeBehindAtNotify = true;
    QObject::connect(&settings, &AppSettings::changed, [&] {
        ++notifications;
        storeBehindAtNotify =
            storeBehindAtNotify && !store.settings->contains(QLatin1String(c.key));
    });
    c.set(settings);

    const QVariant written = store.settings->value(QLatin1String(c.key));
    if (!c.expected.isValid()) {
        EXPECT_EQ(notifications, 0);
        EXPECT_FALSE(written.isValid());
        return;
    }
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(storeBehindAtNotify);
    EXPECT_EQ(written.userType(), c.expected.userType());
    EXPECT_EQ(written, c.expected);

    // The next start reads back what was written.
    auto reopened = store.reopen();
    AppSettings next(reopened.get());
    EXPECT_EQ(next.fontSize(), settings.fontSize());
    EXPECT_EQ(next.remoteWatchIntervalSeconds(), settings.remoteWatchIntervalSeconds());
    EXPECT_EQ(next.themeMode(), settings.themeMode());
    EXPECT_EQ(next.locale(), settings.locale());
    EXPECT_EQ(next.externalEditor(), settings.externalEditor());
    EXPECT_EQ(next.syntaxHighlighting(), settings.syntaxHighlighting());
    EXPECT_EQ(next.showMinimap(), settings.showMinimap());
    EXPECT_EQ(next.autoCheckUpdates(), settings.autoCheckUpdates());
    EXPECT_EQ(next.eulaAccepted(), settings.eulaAccepted());
}

INSTANTIATE_TEST_SUITE_P(
    Setters, AppSettingsSetterTest,
    ::testing::Values(
        SetterCase{"ThemeDark", [](AppSettings &s) { s.setThemeMode(ThemeMode::dark); },
                   "themeMode", QStringLiteral("dark")},
        // The theme is written even when it does not change.
        SetterCase{"ThemeUnchanged", [](AppSettings &s) { s.setThemeMode(ThemeMode::system); },
                   "themeMode", QStringLiteral("system")},
        SetterCase{"LocaleFrench", [](AppSettings &s) { s.setLocale(QStringLiteral("fr")); },
                   "locale", QStringLiteral("fr")},
        SetterCase{"LocaleNoneStillWritten", [](AppSettings &s) { s.setLocale(std::nullopt); },
                   "locale", QString()},
        SetterCase{"SyntaxOff", [](AppSettings &s) { s.setSyntaxHighlighting(false); },
                   "syntaxHighlighting", false},
        SetterCase{"SyntaxUnchanged", [](AppSettings &s) { s.setSyntaxHighlighting(true); },
                   "syntaxHighlighting", QVariant()},
        SetterCase{"MinimapOff", [](AppSettings &s) { s.setShowMinimap(false); }, "showMinimap",
                   false},
        SetterCase{"MinimapUnchanged", [](AppSettings &s) { s.setShowMinimap(true); },
                   "showMinimap", QVariant()},
        SetterCase{"FontInRange", [](AppSettings &s) { s.setFontSize(15.5); }, "fontSize", 15.5},
        SetterCase{"FontClampedUp", [](AppSettings &s) { s.setFontSize(8.0); }, "fontSize", 10.0},
        SetterCase{"FontClampedDown", [](AppSettings &s) { s.setFontSize(40.0); }, "fontSize",
                   20.0},
        SetterCase{"FontUnchanged", [](AppSettings &s) { s.setFontSize(13.0); }, "fontSize",
                   QVariant()},
        SetterCase{"FontNotANumber", [](AppSettings &s) { s.setFontSize(std::nan("")); },
                   "fontSize", QVariant()},
        SetterCase{"Editor", [](AppSettings &s) { s.setExternalEditor(QStringLiteral("vim")); },
                   "externalEditor", QStringLiteral("vim")},
        SetterCase{"EditorUnchanged", [](AppSettings &s) { s.setExternalEditor(QString()); },
                   "externalEditor", QVariant()},
        SetterCase{"WatchInRange", [](AppSettings &s) { s.setRemoteWatchIntervalSeconds(30); },
                   "remoteWatchIntervalSeconds", 30},
        SetterCase{"WatchClampedDown",
                   [](AppSettings &s) { s.setRemoteWatchIntervalSeconds(1000); },
                   "remoteWatchIntervalSeconds", 600},
        SetterCase{"WatchClampedUp", [](AppSettings &s) { s.setRemoteWatchIntervalSeconds(1); },
                   "remoteWatchIntervalSeconds", 5},
        SetterCase{"WatchUnchanged", [](AppSettings &s) { s.setRemoteWatchIntervalSeconds(60); },
                   "remoteWatchIntervalSeconds", QVariant()},
        SetterCase{"UpdatesOff", [](AppSettings &s) { s.setAutoCheckUpdates(false); },
                   "autoCheckUpdates", false},
        SetterCase{"UpdatesUnchanged", [](AppSettings &s) { s.setAutoCheckUpdates(true); },
                   "autoCheckUpdates", QVariant()},
        SetterCase{"AcceptEula", [](AppSettings &s) { s.acceptEula(); }, "eulaAccepted", true}),
    CaseName());

TEST(AppSettingsTest, UpdateRecordsAreStoredWithoutNotification)
{
    TempStore store;
    AppSettings settings(store.settings.get());
    QSignalSpy spy(&settings, &AppSettings::changed);
    const QDateTime moment(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
    settings.setSkippedUpdateVersion(QStringLiteral("1.2.0"));
    settings.recordUpdateCheck(moment);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(store.settings->value("skippedUpdateVersion").toString(), "1.2.0");
    EXPECT_EQ(store.settings->value("lastUpdateCheck").toString(), "2025-03-04T05:06:07.089");
    auto reopened = store.reopen();
    AppSettings next(reopened.get());
    EXPECT_EQ(next.lastUpdateCheck(), moment);
    EXPECT_EQ(next.skippedUpdateVersion(), QStringLiteral("1.2.0"));
}

TEST(AppSettingsTest, TutorialStepsRunToCompletion)
{
    TempStore store;
    AppSettings settings(store.settings.get());
    QSignalSpy spy(&settings, &AppSettings::changed);

    settings.nextTutorialStep(); // not running: nothing
    settings.previousTutorialStep();
    EXPECT_EQ(spy.count(), 0);

    settings.startTutorial();
    EXPECT_EQ(settings.tutorialStep(), 0);
    settings.previousTutorialStep(); // at the first step: nothing
    EXPECT_EQ(spy.count(), 1);
    for (int step = 1; step <= 4; ++step) {
        settings.nextTutorialStep();
        EXPECT_EQ(settings.tutorialStep(), step);
    }
    settings.previousTutorialStep();
    EXPECT_EQ(settings.tutorialStep(), 3);
    settings.nextTutorialStep();
    EXPECT_FALSE(store.settings->contains("tutorialCompleted"));
    settings.nextTutorialStep(); // Done on the last card
    EXPECT_EQ(settings.tutorialStep(), std::nullopt);
    EXPECT_TRUE(settings.tutorialCompleted());
    EXPECT_EQ(store.settings->value("tutorialCompleted"), QVariant(true));
    EXPECT_EQ(spy.count(), 8);

    // A finished tour can be replayed and skipped.
    settings.startTutorial();
    settings.skipTutorial();
    EXPECT_EQ(settings.tutorialStep(), std::nullopt);
    EXPECT_EQ(spy.count(), 10);
}
