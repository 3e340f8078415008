#pragma once

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <optional>

class QSettings;

namespace quorvane {

enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);
// The member whose name equals the text; any other text gives `system`.
ThemeMode themeModeFromName(const QString &name);

// Preference keys of the whole program, each listed once.
namespace prefKeys {
inline constexpr const char *themeMode = "themeMode";
inline constexpr const char *locale = "locale";
inline constexpr const char *syntaxHighlighting = "syntaxHighlighting";
inline constexpr const char *showMinimap = "showMinimap";
inline constexpr const char *autoCheckUpdates = "autoCheckUpdates";
inline constexpr const char *skippedUpdateVersion = "skippedUpdateVersion";
inline constexpr const char *lastUpdateCheck = "lastUpdateCheck";
inline constexpr const char *fontSize = "fontSize";
inline constexpr const char *eulaAccepted = "eulaAccepted";
inline constexpr const char *tutorialCompleted = "tutorialCompleted";
inline constexpr const char *externalEditor = "externalEditor";
inline constexpr const char *remoteWatchIntervalSeconds = "remoteWatchIntervalSeconds";
inline constexpr const char *pathHistory = "pathHistory";
inline constexpr const char *recentComparisons = "recentComparisons";
inline constexpr const char *diffProfiles = "diffProfiles";
inline constexpr const char *defaultProfileId = "defaultProfileId";
inline constexpr const char *diffCacheSize = "diffCacheSize";
inline constexpr const char *windowWidth = "windowWidth";
inline constexpr const char *windowHeight = "windowHeight";
inline constexpr const char *windowX = "windowX";
inline constexpr const char *windowY = "windowY";
inline constexpr const char *windowScreenConfig = "windowScreenConfig";
} // namespace prefKeys

// Limits of the clamped settings.
inline constexpr double minFontSize = 10.0;
inline constexpr double maxFontSize = 20.0;
inline constexpr double defaultFontSize = 13.0;
inline constexpr int minWatchIntervalSeconds = 5;
inline constexpr int maxWatchIntervalSeconds = 600;
inline constexpr int defaultWatchIntervalSeconds = 60;
inline constexpr int lastTutorialStep = 4;

// The user's settings for the whole run, mirrored in the preferences store.
// Every setter updates the in-memory value, emits changed() and only then
// writes the key, so listeners see the new value before the store does; a
// failing write does not undo the change. The store is read once, in the
// constructor; loaded() is therefore already finished when the object exists.
class AppSettings : public QObject
{
    Q_OBJECT
public:
    // The store is not owned and must outlive the object.
    explicit AppSettings(QSettings *store, QObject *parent = nullptr);

    QFuture<void> loaded() const { return m_loaded; }

    ThemeMode themeMode() const { return m_themeMode; }
    bool syntaxHighlighting() const { return m_syntaxHighlighting; }
    bool eulaAccepted() const { return m_eulaAccepted; }
    bool tutorialCompleted() const { return m_tutorialCompleted; }
    std::optional<int> tutorialStep() const { return m_tutorialStep; }
    bool showMinimap() const { return m_showMinimap; }
    bool autoCheckUpdates() const { return m_autoCheckUpdates; }
    std::optional<QString> skippedUpdateVersion() const { return m_skippedUpdateVersion; }
    std::optional<QDateTime> lastUpdateCheck() const { return m_lastUpdateCheck; }
    double fontSize() const { return m_fontSize; }
    QString externalEditor() const { return m_externalEditor; }
    int remoteWatchIntervalSeconds() const { return m_remoteWatchIntervalSeconds; }
    // Language tag of the user-interface language; none follows the system.
    std::optional<QString> locale() const { return m_locale; }

    void setThemeMode(ThemeMode mode);
    void setSyntaxHighlighting(bool on);
    void setShowMinimap(bool on);
    void setLocale(const std::optional<QString> &languageTag);
    void setFontSize(double size);
    void setExternalEditor(const QString &command);
    void setRemoteWatchIntervalSeconds(int seconds);
    void setAutoCheckUpdates(bool on);
    // Stored without a notification.
    void setSkippedUpdateVersion(const QString &version);
    void recordUpdateCheck(const QDateTime &moment);

    void acceptEula();
    void startTutorial();
    void nextTutorialStep();
    void previousTutorialStep();
    void skipTutorial();

signals:
    void changed();

private:
    void load();
    void write(const char *key, const QVariant &value);
    void completeTutorial();

    QSettings *m_store;
    QFuture<void> m_loaded;
    ThemeMode m_themeMode = ThemeMode::system;
    bool m_syntaxHighlighting = true;
    bool m_eulaAccepted = false;
    bool m_tutorialCompleted = false;
    std::optional<int> m_tutorialStep;
    bool m_showMinimap = true;
    bool m_autoCheckUpdates = true;
    std::optional<QString> m_skippedUpdateVersion;
    std::optional<QDateTime> m_lastUpdateCheck;
    double m_fontSize = defaultFontSize;
    QString m_externalEditor;
    int m_remoteWatchIntervalSeconds = defaultWatchIntervalSeconds;
    std::optional<QString> m_locale;
};

// Local date and time in ISO-8601 without zone suffix, with milliseconds.
QString isoLocalDateTime(const QDateTime &moment);
// Parses ISO-8601 date-times as written by isoLocalDateTime (and the common
// variants: without fraction, a blank instead of "T"); none when it fails.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace quorvane
