/*
 * Serves the interface texts of each supported language from static catalogue tables and fills in
 * their arguments. One object per language keeps the raw texts and, for messages with parameters,
 * their parsed patterns, both indexed by MessageId. Formatting walks the pattern pieces and
 * recurses into the chosen plural form, carrying the count along. Lookup by locale builds all the
 * language objects once and hands out references to them, and the current language comes from
 * LocalizationScope.
 */
#include "l10n/app_localizations.h"

#include "l10n/catalogue_data.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "l10n/plural_rules.h"

#include <QHash>
#include <array>
#include <string>

namespace quorvane {

namespace {

// MessageId values serve directly as table indexes, so the enum and the catalogue tables must keep
// the same order.
const catalogue::MessageSpec &specOf(MessageId id)
{
    return catalogue::kMessages[static_cast<int>(id)];
}

// Patterns name their parameters while callers pass arguments by position; this turns the one into
// the other, with -1 for an unknown name.
int parameterIndex(MessageId id, const QString &name)
{
    const catalogue::MessageSpec &spec = specOf(id);
    for (int i = 0; i < spec.paramCount; ++i) {
        if (name == QLatin1String(spec.params[i].name))
            return i;
    }
    return -1;
}

// The form a plural argument takes for n: an exact "=0" or "=1" form first (a
// form spelling "1" is only ever used for exactly 1), then the form of n's plural
// category, where "two" falls back to "few", and anything missing to "other".
const PatternPiece::Form *choosePluralForm(const PatternPiece &piece, const QString &localeName,
                                           qint64 n)
{
    auto find = [&piece](QStringView selector) -> const PatternPiece::Form * {
        for (const PatternPiece::Form &form : piece.forms) {
            if (form.selector == selector)
                return &form;
        }
        return nullptr;
    };
    if (n == 0) {
        if (const auto *form = find(u"=0"))
            return form;
    }
    if (n == 1) {
        if (const auto *form = find(u"=1"))
            return form;
    }
    // With only "few" and "other" forms, a count in category "two" takes "few"; a count in a
    // category that has no form takes "other".
    const QString category = pluralCategory(localeName, n);
    if (const auto *form = find(category))
        return form;
    if (category == QLatin1String("two")) {
        if (const auto *form = find(u"few"))
            return form;
    }
    // Null when the pattern has no "other" form either; format then adds nothing for this piece.
    return find(u"other");
}

} // namespace

// The language number selects both the locale name and the row of kTexts, so supportedLocales()
// and the table rows must be in the same order.
AppLocalizations::AppLocalizations(int language)
    : m_language(language)
    , m_localeName(supportedLocales().at(language))
{
    m_texts.reserve(kMessageCount);
    m_parsed.resize(kMessageCount);
    for (int i = 0; i < kMessageCount; ++i) {
        const char16_t *raw = catalogue::kTexts[language][i];
        const auto length = static_cast<int>(std::char_traits<char16_t>::length(raw));
        // The tables are static: refer to them instead of copying.
        m_texts.push_back(QString::fromRawData(reinterpret_cast<const QChar *>(raw), length));
        // Messages without parameters are not parsed and keep an empty piece list, which is why
        // format must answer them from the raw text.
        if (catalogue::kMessages[i].paramCount > 0)
            m_parsed[i] = parseMessagePattern(m_texts.back()).pieces;
    }
}

const QString &AppLocalizations::constantText(MessageId id) const
{
    return m_texts[static_cast<int>(id)];
}

// Arguments must come in the order of the message's declared parameters. The null count and -1
// mean that no plural form encloses the pieces yet.
QString AppLocalizations::formatMessage(MessageId id, std::initializer_list<MessageArg> args) const
{
    return format(m_parsed[static_cast<int>(id)], id, args.begin(), args.size(), nullptr, -1);
}

QString AppLocalizations::formatMessage(MessageId id, const std::vector<MessageArg> &args) const
{
    return format(m_parsed[static_cast<int>(id)], id, args.data(), args.size(), nullptr, -1);
}

// The parameter's declared type decides between the locale's compact form and plain digits. A
// negative param has no type and gives plain digits.
QString AppLocalizations::formatNumber(MessageId id, int param, qint64 value) const
{
    if (param >= 0 && specOf(id).params[param].type == catalogue::ParamType::compactInteger)
        return formatCompactNumber(m_localeName, value);
    return QString::number(value);
}

// For a plural with the form "# files" and the argument 3, the outer call picks the form and calls
// itself with the count 3. That call prints the count piece as "3", then the literal " files",
// giving "3 files". A plural nested inside another passes its own count, so a count piece refers
// to the nearest one.
QString AppLocalizations::format(const std::vector<PatternPiece> &pieces, MessageId id,
                                 const MessageArg *args, size_t argCount, const qint64 *pluralCount,
                                 int pluralParam) const
{
    // Without this early return the empty piece list would produce an empty string instead of the
    // text.
    if (specOf(id).paramCount == 0)
        return constantText(id);
    QString out;
    for (const PatternPiece &piece : pieces) {
        switch (piece.kind) {
        case PatternPiece::Kind::literal:
            out += piece.text;
            break;
        case PatternPiece::Kind::count:
            // Outside a plural form there is no count to show, so the piece prints nothing.
            if (pluralCount)
                out += formatNumber(id, pluralParam, *pluralCount);
            break;
        case PatternPiece::Kind::argument:
        case PatternPiece::Kind::plural: {
            const int index = parameterIndex(id, piece.text);
            if (index < 0 || static_cast<size_t>(index) >= argCount)
                break; // the generator rejects such texts; a short argument list prints nothing
            const MessageArg &arg = args[index];
            if (piece.kind == PatternPiece::Kind::argument) {
                out += arg.isNumber() ? formatNumber(id, index, arg.number()) : arg.text();
                break;
            }
            const qint64 n = arg.number();
            // The pointer to n is valid because the nested call ends before n goes out of scope.
            // The index goes with it so that the count is formatted by the type of its own
            // parameter.
            if (const PatternPiece::Form *form = choosePluralForm(piece, m_localeName, n))
                out += format(form->pieces, id, args, argCount, &n, index);
            break;
        }
        }
    }
    return out;
}

QString AppLocalizations::messageKey(MessageId id)
{
    return QString::fromLatin1(specOf(id).key);
}

// Matches the key exactly, among both message keys and aliases. An alias gives its target's id, so
// messageKey on the result returns the target's key and not the alias.
std::optional<MessageId> AppLocalizations::messageIdForKey(const QString &key)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        for (int i = 0; i < kMessageCount; ++i)
            map.insert(QString::fromLatin1(catalogue::kMessages[i].key), i);
        // Aliases go in last, so one spelled like a message key would replace that key's entry.
        for (int i = 0; i < catalogue::kAliasCount; ++i)
            map.insert(QString::fromLatin1(catalogue::kAliases[i].name),
                       static_cast<int>(catalogue::kAliases[i].target));
        return map;
    }();
    const auto found = index.find(key);
    if (found == index.end())
        return std::nullopt;
    return static_cast<MessageId>(*found);
}

QStringList AppLocalizations::parameterNames(MessageId id)
{
    QStringList names;
    const catalogue::MessageSpec &spec = specOf(id);
    for (int i = 0; i < spec.paramCount; ++i)
        names.append(QString::fromLatin1(spec.params[i].name));
    return names;
}

// The scope is asked on every call and nothing is cached here, so the result follows the scope's
// present language.
const AppLocalizations &AppLocalizations::current()
{
    return LocalizationScope::instance().localizations();
}

// The object is ignored: every caller gets the same current language.
const AppLocalizations &AppLocalizations::of(const QObject *)
{
    return current();
}

const AppLocalizations &lookupAppLocalizations(const QString &locale)
{
    // Built on first use, one per language, and never rebuilt.
    static const std::array<const AppLocalizations *, catalogue::kLanguageCount> variants = [] {
        // The objects are never deleted, so references returned from here stay valid until the
        // program ends.
        std::array<const AppLocalizations *, catalogue::kLanguageCount> all{};
        for (int i = 0; i < catalogue::kLanguageCount; ++i)
            all[i] = new AppLocalizations(i);
        return all;
    }();
    // The locale is reduced to its language code before the search. The position found also
    // indexes variants, which was filled in the same language order, and -1 means unsupported.
    const int language = supportedLocales().indexOf(languageCodeOf(locale));
    if (language < 0)
        throw LocalizationError(
            LocalizationErrorKind::unsupportedLocale,
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") +
                locale +
                QStringLiteral("\". Please report this problem together with the configuration "
                               "of the catalogue generator that was used."));
    return *variants[language];
}

bool AppLocalizationsDelegate::isSupported(const QString &locale)
{
    return isSupportedLocale(locale);
}

// Throws LocalizationError for an unsupported locale and does not fall back to another language.
const AppLocalizations &AppLocalizationsDelegate::load(const QString &locale)
{
    return lookupAppLocalizations(locale);
}

} // namespace quorvane
