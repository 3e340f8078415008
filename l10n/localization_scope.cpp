/*
 * Keeps the current message catalogue in step with the user's preference and the device language.
 * The setters store their input and leave the rest to update(), which resolves a locale, looks up
 * its catalogue and signals a change only if the catalogue differs. configure() stores both values
 * before its single update(), so listeners never see half of the pair applied.
 */
#include "l10n/localization_scope.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QLocale>

namespace quorvane {

LocalizationScope::LocalizationScope()
    : m_deviceLocale(QLocale::system().name())
{
    // Set directly, not through update(), so the accessors have a catalogue to dereference from
    // the start and no signal is sent during construction.
    m_current = &lookupAppLocalizations(resolveAppLocale(m_deviceLocale));
}

LocalizationScope &LocalizationScope::instance()
{
    static LocalizationScope scope;
    return scope;
}

QString LocalizationScope::localeName() const
{
    return m_current->localeName();
}

void LocalizationScope::setLocalePreference(const QString &preference)
{
    m_preference = preference.trimmed();
    update();
}

void LocalizationScope::setDeviceLocale(const std::optional<QString> &deviceLocale)
{
    m_deviceLocale = deviceLocale;
    update();
}

void LocalizationScope::configure(const QString &preference,
                                  const std::optional<QString> &deviceLocale)
{
    m_preference = preference.trimmed();
    m_deviceLocale = deviceLocale;
    update();
}

void LocalizationScope::update()
{
    // A named language wins whatever the device says; resolving it the same way
    // keeps a stray stored value from failing the lookup.
    const QString locale =
        m_preference.isEmpty() ? resolveAppLocale(m_deviceLocale) : resolveAppLocale(m_preference);
    const AppLocalizations *next = &lookupAppLocalizations(locale);
    // Compares catalogues, not locale names: moving from "de-DE" to "de-AT" stays silent.
    if (next == m_current)
        return;
    m_current = next;
    emit localeChanged();
}

} // namespace quorvane
