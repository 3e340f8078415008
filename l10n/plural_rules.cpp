/*
 * Asks ICU for the plural category and the compact form of an integer in a given language. Plural
 * rules come from a cache behind a mutex, while the number formatter is built anew on each call.
 * An ICU failure is not reported to the caller: the category falls back to "other" and the number
 * to plain digits.
 */
#include "l10n/plural_rules.h"

#include <QHash>
#include <memory>
#include <mutex>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

namespace quorvane {

namespace {

QString fromUnicode(const icu::UnicodeString &text)
{
    // Both types store UTF-16, so the units are copied unchanged; the length is passed because the
    // buffer need not end in a null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString &localeName)
{
    return icu::Locale(localeName.toLatin1().constData());
}

// Built once per language and kept for the life of the program; select() is const.
const icu::PluralRules *rulesFor(const QString &localeName)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<icu::PluralRules>> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find(localeName);
    if (found == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::shared_ptr<icu::PluralRules> rules(
            icu::PluralRules::forLocale(icuLocale(localeName), status));
        // The null pointer is cached too, so a language that failed is not looked up again.
        if (U_FAILURE(status))
            rules.reset();
        found = cache.insert(localeName, rules);
    }
    // The pointer stays valid after the lock is released because entries are not removed or
    // replaced, and a growing hash moves only the shared pointers.
    return found->get();
}

} // namespace

QString pluralCategory(const QString &localeName, qint64 n)
{
    const icu::PluralRules *rules = rulesFor(localeName);
    if (!rules)
        return QStringLiteral("other");
    return fromUnicode(rules->select(static_cast<double>(n)));
}

QString formatCompactNumber(const QString &localeName, qint64 n)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icuLocale(localeName))
                                        .notation(icu::number::Notation::compactShort())
                                        .grouping(UNUM_GROUPING_OFF)
                                        .formatInt(n, status)
                                        .toString(status);
    if (U_FAILURE(status))
        return QString::number(n);
    return fromUnicode(text);
}

} // namespace quorvane
