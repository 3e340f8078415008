/*
 * Turns a raw line into the key under which two lines count as equal. Ignore patterns are tested
 * first, on the untouched line, and a match ends the work with one shared key; otherwise line
 * ends, white space and case are levelled in that order, as far as the options ask. Pattern texts
 * are rewritten from the browser dialect, compiled and cached per thread, so a loop over many
 * lines does best to look the list up once and pass it in.
 */
#include "engine/line_normalization.h"

#include "engine/app_log.h"

#include <QHash>
#include <unordered_map>

namespace quorvane {

namespace {

// The white space beyond ASCII that both tests below agree on; they differ only in U+0085, which
// trimming takes and the pattern class does not.
bool isSharedSpace(char16_t u)
{
    return u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 ||
           u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

// ASCII only, since QChar's own digit test also accepts the digits of other scripts.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Patterns are written in the browser dialect and run on PCRE2. Where the two
// read the same text differently, the pattern is rewritten: \uHHHH (which
// PCRE2 lacks), the dot (which there also stops at CR, U+2028 and U+2029), \s
// and \S (which there take the Unicode spaces too) and the empty classes []
// and [^].
QString toEnginePattern(const QString &pattern)
{
    // The same code points as isPatternWhitespace, kept without brackets so that they fit inside
    // an open class as well as in one of their own.
    static const QString spaces = QStringLiteral(
        "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
        "\\x{205F}\\x{3000}\\x{FEFF}");
    QString out;
    out.reserve(pattern.size() + 16);
    bool inClass = false;
    const int n = pattern.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\\') && i + 1 < n) {
            const QChar next = pattern[i + 1];
            if (next == QLatin1Char('u') && i + 5 < n && isHexDigit(pattern[i + 2]) &&
                isHexDigit(pattern[i + 3]) && isHexDigit(pattern[i + 4]) &&
                isHexDigit(pattern[i + 5])) {
                out += QStringLiteral("\\x{") + pattern.mid(i + 2, 4) + QLatin1Char('}');
                i += 5;
            } else if (next == QLatin1Char('s')) {
                out += inClass ? spaces : QLatin1Char('[') + spaces + QLatin1Char(']');
                ++i;
            } else if (next == QLatin1Char('S') && !inClass) {
                out += QStringLiteral("[^") + spaces + QLatin1Char(']');
                ++i;
            } else {
                // An escape is copied as a pair, so the bracket in \[ opens no class and the dot
                // in \. stays literal.
                out += c;
                out += next;
                ++i;
            }
            continue;
        }
        // Inside a class only the closing bracket matters; a dot or an opening bracket there is
        // copied as it stands.
        if (inClass) {
            inClass = c != QLatin1Char(']');
            out += c;
        } else if (c == QLatin1Char('[') && pattern.mid(i, 3) == QLatin1String("[^]")) {
            out += QStringLiteral("[\\s\\S]"); // any character
            i += 2;
        } else if (c == QLatin1Char('[') && pattern.mid(i, 2) == QLatin1String("[]")) {
            out += QStringLiteral("(?!)"); // matches nothing
            i += 1;
        } else if (c == QLatin1Char('[')) {
            inClass = true;
            out += c;
        } else if (c == QLatin1Char('.')) {
            out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
        } else {
            out += c;
        }
    }
    return out;
}

// PCRE2 refuses to search text with unpaired surrogates (from UTF-16 files);
// they are searched as U+FFFD, which any pattern sees as one character.
QString withoutLoneSurrogates(const QString &line)
{
    // Stays null until the first lone surrogate turns up, so a well-formed line is returned
    // without copying its text.
    QString copy;
    const int n = line.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && line[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (copy.isNull())
            copy = line;
        copy[i] = QChar(0xFFFD);
    }
    return copy.isNull() ? line : copy;
}

QString trimmed(const QString &s)
{
    int begin = 0;
    int end = s.size();
    while (begin < end && isTrimWhitespace(s[begin]))
        ++begin;
    while (end > begin && isTrimWhitespace(s[end - 1]))
        --end;
    return (begin == 0 && end == s.size()) ? s : s.mid(begin, end - begin);
}

// Each run becomes one space and the ends are trimmed, so "a \t b" and " a b " share a key while
// "ab" keeps another.
QString collapseWhitespace(const QString &s)
{
    QString out;
    out.reserve(s.size());
    bool inRun = false;
    for (const QChar c : s) {
        if (isPatternWhitespace(c)) {
            if (!inRun)
                out += QLatin1Char(' ');
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return trimmed(out);
}

// A carriage return counts as white space here, so "a\r" and "a" give the same result.
QString trimmedEnd(const QString &s)
{
    int end = s.size();
    while (end > 0 && isTrimWhitespace(s[end - 1]))
        --end;
    return end == s.size() ? s : s.left(end);
}

} // namespace

bool isPatternWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || isSharedSpace(u);
}

bool isTrimWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || isSharedSpace(u);
}

// The NUL characters keep the key apart from a line that merely spells the word.
const QString &ignoredLineKey()
{
    static const QString key = QChar(0) + QStringLiteral("__IGNORED__") + QChar(0);
    return key;
}

IgnorePatternList compileIgnorePatterns(const QString &patternText)
{
    IgnorePatternList patterns;
    const QStringList lines = patternText.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        // Also takes off the carriage return of a CRLF pattern text. A blank line must not go on,
        // as an empty pattern would match every line.
        const QString line = trimmed(rawLine);
        if (line.isEmpty())
            continue;
        QRegularExpression re(toEnginePattern(line));
        if (!re.isValid()) {
            logWarning(QStringLiteral("Invalid ignore pattern \"") + line + QLatin1Char('"'),
                       re.errorString() + QStringLiteral(" at offset ") +
                           QString::number(re.patternErrorOffset()));
            continue;
        }
        re.optimize();
        patterns.append(re);
    }
    return patterns;
}

const IgnorePatternList &ignorePatternsFor(const QString &patternText)
{
    // Per thread, so workers never share (or lock) a cache; never cleared.
    // std::unordered_map keeps references to its values valid across inserts.
    struct Hasher
    {
        std::size_t operator()(const QString &s) const { return qHash(s); }
    };
    thread_local std::unordered_map<QString, IgnorePatternList, Hasher> cache;
    auto it = cache.find(patternText);
    if (it == cache.end())
        it = cache.emplace(patternText, compileIgnorePatterns(patternText)).first;
    return it->second;
}

QString normalizeLineForCompare(const QString &line, const DiffOptions &options)
{
    if (options.ignorePatterns.isEmpty())
        return normalizeLineForCompare(line, options, IgnorePatternList());
    return normalizeLineForCompare(line, options, ignorePatternsFor(options.ignorePatterns));
}

QString normalizeLineForCompare(const QString &line, const DiffOptions &options,
                                const IgnorePatternList &patterns)
{
    // Runs before the levelling below, so the case and white-space options never change what a
    // pattern sees.
    if (!patterns.isEmpty()) {
        const QString subject = withoutLoneSurrogates(line);
        for (const QRegularExpression &re : patterns) {
            if (re.match(subject).hasMatch())
                return ignoredLineKey();
        }
    }
    QString key = line;
    if (options.ignoreLineEndings && key.contains(QLatin1Char('\r'))) {
        // CRLF goes first: replacing lone carriage returns before it would turn one line end into
        // two line feeds.
        key.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        key.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    // Collapsing also trims both ends, so it covers the trailing option when both are set.
    if (options.ignoreAllWhitespace)
        key = collapseWhitespace(key);
    else if (options.ignoreTrailingWhitespace)
        key = trimmedEnd(key);
    if (options.ignoreCase)
        key = key.toLower();
    return key;
}

} // namespace quorvane
