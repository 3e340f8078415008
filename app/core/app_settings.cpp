/*
 * Turns the raw values of a QSettings store into typed preferences and writes each changed key
 * back. The constructor loads every preference through small readers that replace a missing or
 * unreadable value with a fallback. Font size and watch interval then pass through the same clamps
 * that their setters use, so the in-memory values stay in range whichever way they arrive. The
 * theme and date converters work in pairs, one direction for writing and one for reading. The
 * tutorial step lives in memory only; just its completion is stored.
 */
#include "app/core/app_settings.h"

#include <QFutureInterface>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

bool readBool(QSettings &store, const char *key, bool fallback)
{
    const QVariant value = store.value(QLatin1String(key));
    // Only a missing key gives an invalid value, so a stored false stays false even where the
    // fallback is true.
    return value.isValid() ? value.toBool() : fallback;
}

// None means the key is missing, while a stored empty text comes back as an empty string.
std::optional<QString> readText(QSettings &store, const char *key)
{
    const QVariant value = store.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

double readDouble(QSettings &store, const char *key, double fallback)
{
    bool ok = false;
    const double value = store.value(QLatin1String(key)).toDouble(&ok);
    // Text such as "nan" converts successfully, and std::clamp would let a NaN through, since
    // every comparison with it is false.
    return ok && std::isfinite(value) ? value : fallback;
}

qint64 readInteger(QSettings &store, const char *key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = store.value(QLatin1String(key)).toLongLong(&ok);
    return ok ? value : fallback;
}

double clampFontSize(double size)
{
    return std::clamp(size, minFontSize, maxFontSize);
}

int clampWatchInterval(qint64 seconds)
{
    // Clamped while still 64 bits wide: a stored 4294967306 gives 600, where narrowing first would
    // leave 10.
    return int(std::clamp<qint64>(seconds, minWatchIntervalSeconds, maxWatchIntervalSeconds));
}

} // namespace

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

ThemeMode themeModeFromName(const QString &name)
{
    // Comparing through themeModeName() keeps one spelling for both directions. A new mode must
    // join this list as well, or its stored name would read back as system.
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (themeModeName(mode) == name)
            return mode;
    }
    return ThemeMode::system;
}

QString isoLocalDateTime(const QDateTime &moment)
{
    // The text carries no offset, so the moment is moved to local time first; the parser reads a
    // text without offset as local time again.
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    QString normalised = text.trimmed();
    // The date "yyyy-MM-dd" fills positions 0 to 9, so the separator sits at 10. The size check
    // keeps that access in bounds for shorter texts.
    if (normalised.size() > 10 && normalised.at(10) == QLatin1Char(' '))
        normalised[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(normalised, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

AppSettings::AppSettings(QSettings *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    load();
    // Started and finished by hand, so waiting on loaded() returns at once.
    QFutureInterface<void> done(QFutureInterfaceBase::Started);
    done.reportFinished();
    m_loaded = done.future();
}

void AppSettings::load()
{
    QSettings &store = *m_store;
    m_themeMode = themeModeFromName(readText(store, prefKeys::themeMode).value_or(QString()));
    const QString locale = readText(store, prefKeys::locale).value_or(QString());
    // An empty text is how setLocale() stores "no language chosen".
    m_locale = locale.isEmpty() ? std::nullopt : std::optional<QString>(locale);
    m_syntaxHighlighting = readBool(store, prefKeys::syntaxHighlighting, true);
    m_showMinimap = readBool(store, prefKeys::showMinimap, true);
    m_autoCheckUpdates = readBool(store, prefKeys::autoCheckUpdates, true);
    m_skippedUpdateVersion = readText(store, prefKeys::skippedUpdateVersion);
    // Cleared first, so a missing key leaves none; a text that does not parse ends the same way.
    m_lastUpdateCheck.reset();
    if (const auto text = readText(store, prefKeys::lastUpdateCheck))
        m_lastUpdateCheck = parseIsoDateTime(*text);
    m_fontSize = clampFontSize(readDouble(store, prefKeys::fontSize, defaultFontSize));
    m_eulaAccepted = readBool(store, prefKeys::eulaAccepted, false);
    m_tutorialCompleted = readBool(store, prefKeys::tutorialCompleted, false);
    m_externalEditor = readText(store, prefKeys::externalEditor).value_or(QString());
    m_remoteWatchIntervalSeconds = clampWatchInterval(
        readInteger(store, prefKeys::remoteWatchIntervalSeconds, defaultWatchIntervalSeconds));
    emit changed();
}

void AppSettings::write(const char *key, const QVariant &value)
{
    m_store->setValue(QLatin1String(key), value);
    // Flushes now instead of leaving it to a later automatic sync.
    m_store->sync();
}

// Has no check for an unchanged value: setting the current mode again still notifies and writes.
void AppSettings::setThemeMode(ThemeMode mode)
{
    m_themeMode = mode;
    emit changed();
    write(prefKeys::themeMode, themeModeName(mode));
}

void AppSettings::setSyntaxHighlighting(bool on)
{
    if (on == m_syntaxHighlighting)
        return;
    m_syntaxHighlighting = on;
    emit changed();
    write(prefKeys::syntaxHighlighting, on);
}

void AppSettings::setShowMinimap(bool on)
{
    if (on == m_showMinimap)
        return;
    m_showMinimap = on;
    emit changed();
    write(prefKeys::showMinimap, on);
}

void AppSettings::setLocale(const std::optional<QString> &languageTag)
{
    m_locale = languageTag && !languageTag->isEmpty() ? languageTag : std::nullopt;
    emit changed();
    write(prefKeys::locale, m_locale.value_or(QString()));
}

void AppSettings::setFontSize(double size)
{
    // A non-number has no place in the range and would stick: keep the current size.
    if (!std::isfinite(size))
        return;
    const double clamped = clampFontSize(size);
    // Compared after clamping: at size 20, a request for 24 becomes 20 and neither notifies nor
    // writes.
    if (clamped == m_fontSize)
        return;
    m_fontSize = clamped;
    emit changed();
    write(prefKeys::fontSize, clamped);
}

void AppSettings::setExternalEditor(const QString &command)
{
    if (command == m_externalEditor)
        return;
    m_externalEditor = command;
    emit changed();
    write(prefKeys::externalEditor, command);
}

void AppSettings::setRemoteWatchIntervalSeconds(int seconds)
{
    const int clamped = clampWatchInterval(seconds);
    if (clamped == m_remoteWatchIntervalSeconds)
        return;
    m_remoteWatchIntervalSeconds = clamped;
    emit changed();
    write(prefKeys::remoteWatchIntervalSeconds, clamped);
}

void AppSettings::setAutoCheckUpdates(bool on)
{
    if (on == m_autoCheckUpdates)
        return;
    m_autoCheckUpdates = on;
    emit changed();
    write(prefKeys::autoCheckUpdates, on);
}

void AppSettings::setSkippedUpdateVersion(const QString &version)
{
    m_skippedUpdateVersion = version;
    write(prefKeys::skippedUpdateVersion, version);
}

// Memory keeps the moment as given, while the store gets its local time text, which load() parses
// back.
void AppSettings::recordUpdateCheck(const QDateTime &moment)
{
    m_lastUpdateCheck = moment;
    write(prefKeys::lastUpdateCheck, isoLocalDateTime(moment));
}

void AppSettings::acceptEula()
{
    m_eulaAccepted = true;
    emit changed();
    write(prefKeys::eulaAccepted, true);
}

void AppSettings::startTutorial()
{
    m_tutorialStep = 0;
    emit changed();
}

// Leaves changed() to its callers, which emit it once after the step and the flag are both
// updated.
void AppSettings::completeTutorial()
{
    m_tutorialStep.reset();
    m_tutorialCompleted = true;
    write(prefKeys::tutorialCompleted, true);
}

void AppSettings::nextTutorialStep()
{
    if (!m_tutorialStep)
        return;
    // Steps run from 0 to 4: from 3 this moves to 4, and from 4 it completes the tutorial.
    if (*m_tutorialStep < lastTutorialStep)
        ++*m_tutorialStep;
    else
        completeTutorial();
    emit changed();
}

void AppSettings::previousTutorialStep()
{
    if (!m_tutorialStep || *m_tutorialStep == 0)
        return;
    --*m_tutorialStep;
    emit changed();
}

// Skipping counts as completing and is stored so, even when no tutorial is running.
void AppSettings::skipTutorial()
{
    completeTutorial();
    emit changed();
}

} // namespace quorvane
