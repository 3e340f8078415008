/*
 * Reduces locale tags to bare language codes and matches them against the languages of the user
 * interface. Both the support test and the resolution go through languageCodeOf(), so tags that
 * differ in case, region or encoding suffix compare equal. The lists are built on first use and
 * stay unchanged. An unknown language is not an error here: the test answers false and the
 * resolution falls back to "en".
 */
#include "l10n/locale_resolution.h"

#include <QHash>

namespace quorvane {

namespace {

// Withdrawn ISO 639 codes and their replacements, as locale data keeps them.
const QHash<QString, QString> &deprecatedLanguageCodes()
{
    static const QHash<QString, QString> codes = [] {
        static const char *const pairs[][2] = {
            {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},
            {"aam", "aas"}, {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"},
            {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"},
            {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"},
            {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"},
            {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
            {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
            {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"},
            {"meg", "cir"}, {"mst", "mry"}, {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"},
            {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"}, {"pcr", "adx"},
            {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"},
            {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
            {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"},
            {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
            {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"},
            {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"}};
        QHash<QString, QString> map;
        for (const auto &pair : pairs)
            map.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
        return map;
    }();
    return codes;
}

} // namespace

const QStringList &supportedLocales()
{
    static const QStringList locales = {
        QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
        QStringLiteral("ja"), QStringLiteral("pt"), QStringLiteral("zh")};
    return locales;
}

QString languageCodeOf(const QString &locale)
{
    // "." and "@" end the code in POSIX names: "de_DE.UTF-8" gives "de". An empty tag, or one that
    // starts with a separator, gives an empty code, which matches no supported language.
    int end = 0;
    while (end < locale.size() && locale[end] != QLatin1Char('-') &&
           locale[end] != QLatin1Char('_') && locale[end] != QLatin1Char('.') &&
           locale[end] != QLatin1Char('@'))
        ++end;
    const QString code = locale.left(end).toLower();
    // Looked up once, not repeatedly, so each replacement in the table must itself be a current
    // code. A code without an entry is returned unchanged.
    return deprecatedLanguageCodes().value(code, code);
}

bool isSupportedLocale(const QString &locale)
{
    return supportedLocales().contains(languageCodeOf(locale));
}

QString resolveAppLocale(const std::optional<QString> &deviceLocale, const QStringList &supported)
{
    const QString fallback = QStringLiteral("en");
    if (!deviceLocale)
        return fallback;
    const QString code = languageCodeOf(*deviceLocale);
    // Candidates are reduced as well, so a list holding "pt-BR" matches the device locale "pt_PT"
    // and the answer is "pt", not the candidate as written.
    for (const QString &candidate : supported) {
        if (languageCodeOf(candidate) == code)
            return languageCodeOf(candidate);
    }
    return fallback;
}

} // namespace quorvane
