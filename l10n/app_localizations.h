#pragma once

#include "engine/quorvane_error.h"
#include "l10n/message_id.h"
#include "l10n/message_pattern.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <vector>

class QObject;

namespace quorvane {

// One argument of a message with parameters: a text inserted verbatim, or an integer.
class MessageArg
{
public:
    MessageArg(const QString &text)
        : m_text(text)
    {
    }
    MessageArg(qint64 number)
        : m_number(number)
        , m_isNumber(true)
    {
    }
    MessageArg(int number)
        : MessageArg(static_cast<qint64>(number))
    {
    }

    bool isNumber() const { return m_isNumber; }
    const QString &text() const { return m_text; }
    qint64 number() const { return m_number; }

private:
    QString m_text;
    qint64 m_number = 0;
    bool m_isNumber = false;
};

enum class LocalizationErrorKind { unsupportedLocale };

class LocalizationError : public KindedError<LocalizationError, LocalizationErrorKind>
{
public:
    LocalizationError(LocalizationErrorKind kind, const QString &message)
        : KindedError("LocalizationError", kind, message, QStringLiteral("unsupportedLocale"))
    {
    }
};

// The message catalogue in one language. Every user-visible text of the program
// is one accessor here, named by its message key (a key that is a C++ keyword
// gets a trailing "_": m_export(), m_auto()). Accessors without parameters return
// a constant text and never allocate; the others build a new text, with integers
// in plain ASCII digits and plural forms chosen by the language's CLDR rules.
//
// A variant is immutable and lives for the whole program. Screens ask for the
// current one on every build (AppLocalizations::current(), or of() from their
// place in the tree) and re-read their texts when LocalizationScope announces a
// language change; they never keep a copy across one.
class AppLocalizations
{
public:
    AppLocalizations(const AppLocalizations &) = delete;
    AppLocalizations &operator=(const AppLocalizations &) = delete;

    // "de", "en", "es", "fr", "ja", "pt" or "zh": the locale of plural rules and numbers.
    const QString &localeName() const { return m_localeName; }

#include "l10n/app_localizations_accessors.inc"

    // Lookup by id, for code that picks a message at run time.
    const QString &constantText(MessageId id) const;
    QString formatMessage(MessageId id, std::initializer_list<MessageArg> args) const;
    QString formatMessage(MessageId id, const std::vector<MessageArg> &args) const;

    // The catalogue text as written in the table, with its "{name}" and plural markup.
    const QString &rawText(MessageId id) const
    {
        return m_texts[static_cast<int>(id)];
    }

    static QString messageKey(MessageId id);
    // A message key, or one of the second names some screens use for a message.
    static std::optional<MessageId> messageIdForKey(const QString &key);
    // The parameter names of a message in call order; empty for a constant text.
    static QStringList parameterNames(MessageId id);

    // The variant currently in effect (see LocalizationScope).
    static const AppLocalizations &current();
    // The variant for a place in the user-interface tree: the one installed by the
    // application root, which is the current one.
    static const AppLocalizations &of(const QObject *context);

private:
    friend const AppLocalizations &lookupAppLocalizations(const QString &locale);
    explicit AppLocalizations(int language);

    QString format(const std::vector<PatternPiece> &pieces, MessageId id, const MessageArg *args,
                   size_t argCount, const qint64 *pluralCount, int pluralParam) const;
    QString formatNumber(MessageId id, int param, qint64 value) const;

    int m_language;
    QString m_localeName;
    std::vector<QString> m_texts;
    std::vector<std::vector<PatternPiece>> m_parsed; // empty for constant texts
};

// The variant for a locale's language code; region and script never matter
// ("pt-BR" gives Portuguese, "zh-Hant-TW" simplified Chinese). Throws
// LocalizationError for a language outside the seven.
const AppLocalizations &lookupAppLocalizations(const QString &locale);

// The registration object of the catalogue: which locales it serves and how it
// loads them. A variant once built is never rebuilt.
struct AppLocalizationsDelegate
{
    static bool isSupported(const QString &locale);
    static const AppLocalizations &load(const QString &locale);
    static bool shouldReload(const AppLocalizationsDelegate &) { return false; }
};

} // namespace quorvane
