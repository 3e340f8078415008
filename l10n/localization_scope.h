#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace quorvane {

class AppLocalizations;

// The one place that decides the user-interface language. The application root
// feeds it the "locale" setting and the device language; screens read
// localizations() (or AppLocalizations::current()) and re-read their texts when
// localeChanged() fires, so a language switch needs no restart.
class LocalizationScope : public QObject
{
    Q_OBJECT

public:
    static LocalizationScope &instance();

    const AppLocalizations &localizations() const { return *m_current; }
    QString localeName() const;

    // Empty: follow the device language. Otherwise a language such as "de"; a
    // language outside the seven falls back to English rather than failing.
    void setLocalePreference(const QString &preference);
    QString localePreference() const { return m_preference; }

    // Both at once, announcing at most one change (the application root's start-up
    // and settings path).
    void configure(const QString &preference, const std::optional<QString> &deviceLocale);

    // The device (system) language, absent when unknown.
    void setDeviceLocale(const std::optional<QString> &deviceLocale);
    std::optional<QString> deviceLocale() const { return m_deviceLocale; }

signals:
    void localeChanged();

private:
    LocalizationScope();
    void update();

    QString m_preference;
    std::optional<QString> m_deviceLocale;
    const AppLocalizations *m_current = nullptr;
};

} // namespace quorvane
