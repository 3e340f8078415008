#include "structural_rules.h"

#include <QHash>

namespace quorvane {

namespace {

bool isHashCommentLanguage(const QString &language)
{
    return language == QLatin1String("python") || language == QLatin1String("ruby");
}

// Where a line's code ends: the comment start, the line's length when it has no
// comment, or -1 when a literal or block comment stays open (the line is then kept
// whole). Literal spans are reported so that whitespace inside them is kept.
struct LineScan
{
    int codeEnd = 0;
    bool hasComment = false;
    bool open = false;
    QList<QPair<int, int>> literals; // [start, end) including quotes
    QList<QPair<int, int>> comments; // block comments closed on the line, [start, end)
};

bool opensRustCharLiteral(const QString &line, int i)
{
    // 'x' or '\n' is a character; 'a in <'a> is a lifetime.
    if (i + 1 < line.size() && line[i + 1] == QLatin1Char('\\'))
        return true;
    return i + 2 < line.size() && line[i + 2] == QLatin1Char('\'');
}

// What a line leaves open for the lines after it: a literal (with its quote) or a
// block comment. Markers on those lines belong to the literal or the comment.
struct ScanCarry
{
    enum class Kind { none, literal, blockComment };
    Kind kind = Kind::none;
    QChar quote;
};

// Character literals never span lines; in these languages "'" opens one.
bool quoteEndsWithLine(QChar quote, const QString &language)
{
    return quote == QLatin1Char('\'') &&
           (language == QLatin1String("c") || language == QLatin1String("cpp") ||
            language == QLatin1String("java") || language == QLatin1String("go") ||
            language == QLatin1String("rust"));
}

// Index of the quote closing a literal that runs from `from`, or -1 when it stays open.
int literalEnd(const QString &line, int from, QChar quote, bool raw)
{
    const int n = static_cast<int>(line.size());
    int j = from;
    while (j < n && line[j] != quote) {
        if (line[j] == QLatin1Char('\\') && !raw)
            ++j;
        ++j;
    }
    return j < n ? j : -1;
}

LineScan scanLine(const QString &line, const QString &language, ScanCarry *carry = nullptr)
{
    LineScan scan;
    const bool hashComments = isHashCommentLanguage(language);
    const bool backtickStrings = language == QLatin1String("javascript") ||
                                 language == QLatin1String("typescript") ||
                                 language == QLatin1String("go");
    const bool rust = language == QLatin1String("rust");
    const int n = static_cast<int>(line.size());
    int i = 0;
    if (carry && carry->kind == ScanCarry::Kind::literal) {
        const bool raw = carry->quote == QLatin1Char('`') && language == QLatin1String("go");
        const int close = literalEnd(line, 0, carry->quote, raw);
        if (close < 0) {
            scan.open = true;
            return scan;
        }
        scan.literals.append({0, close + 1});
        i = close + 1;
        carry->kind = ScanCarry::Kind::none;
    } else if (carry && carry->kind == ScanCarry::Kind::blockComment) {
        const int close = line.indexOf(QLatin1String("*/"));
        if (close < 0) {
            scan.open = true;
            return scan;
        }
        scan.comments.append({0, close + 2});
        i = close + 2;
        carry->kind = ScanCarry::Kind::none;
    }
    while (i < n) {
        const QChar c = line[i];
        if (hashComments
                ? c == QLatin1Char('#')
                : (c == QLatin1Char('/') && i + 1 < n && line[i + 1] == QLatin1Char('/'))) {
            scan.codeEnd = i;
            scan.hasComment = true;
            return scan;
        }
        if (!hashComments && c == QLatin1Char('/') && i + 1 < n &&
            line[i + 1] == QLatin1Char('*')) {
            const int close = line.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0) {
                scan.open = true;
                if (carry)
                    carry->kind = ScanCarry::Kind::blockComment;
                return scan;
            }
            scan.comments.append({i, close + 2});
            i = close + 2;
            continue;
        }
        const bool quote = c == QLatin1Char('"') || (c == QLatin1Char('`') && backtickStrings) ||
                           (c == QLatin1Char('\'') && (!rust || opensRustCharLiteral(line, i)));
        if (quote) {
            const bool raw = c == QLatin1Char('`') && language == QLatin1String("go");
            const int j = literalEnd(line, i + 1, c, raw);
            if (j < 0) {
                scan.open = true;
                if (carry && !quoteEndsWithLine(c, language)) {
                    carry->kind = ScanCarry::Kind::literal;
                    carry->quote = c;
                }
                return scan;
            }
            scan.literals.append({i, j + 1});
            i = j + 1;
            continue;
        }
        ++i;
    }
    scan.codeEnd = n;
    return scan;
}

bool isLayoutSpace(QChar c)
{
    return c.isSpace();
}

// Whether i lies in one of the ordered spans; `next` walks along with rising i.
bool insideSpan(const QList<QPair<int, int>> &spans, int &next, int i)
{
    while (next < spans.size() && spans[next].second <= i)
        ++next;
    return next < spans.size() && spans[next].first <= i && i < spans[next].second;
}

// Collapses (or drops) whitespace runs outside the literal spans of the line's code;
// a block comment inside the line counts as whitespace.
QString levelWhitespace(const QString &line, const LineScan &scan, bool drop)
{
    const int end = scan.codeEnd;
    QString out;
    out.reserve(end);
    int lit = 0;
    int comment = 0;
    bool inRun = false;
    for (int i = 0; i < end; ++i) {
        const bool insideLiteral = insideSpan(scan.literals, lit, i);
        if (!insideLiteral && (insideSpan(scan.comments, comment, i) || isLayoutSpace(line[i]))) {
            inRun = true;
            continue;
        }
        if (inRun && !drop && !out.isEmpty())
            out.append(QLatin1Char(' '));
        inRun = false;
        out.append(line[i]);
    }
    return out;
}

QString leadingWhitespace(const QString &line)
{
    int i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return line.left(i);
}

QString comparisonText(const QStringList &lines, const QString &language, bool drop)
{
    const bool keepIndent = indentationIsSyntax(language);
    QStringList kept;
    ScanCarry carry;
    for (const QString &raw : lines) {
        const QString indent = leadingWhitespace(raw);
        const QString line = raw.mid(indent.size());
        if (line.isEmpty())
            continue;
        const LineScan scan = scanLine(line, language, &carry);
        // A literal left open may hold significant whitespace: keep such a line whole.
        QString levelled = scan.open ? line.trimmed() : levelWhitespace(line, scan, drop);
        if (levelled.isEmpty())
            continue;
        kept.append(keepIndent ? indent + levelled : levelled);
    }
    if (keepIndent)
        return kept.join(QLatin1Char('\n'));
    return kept.join(drop ? QString() : QStringLiteral(" "));
}

} // namespace

bool indentationIsSyntax(const QString &language)
{
    return language == QLatin1String("python");
}

EntityKind entityKindOf(const UsirNode &node)
{
    static const QHash<QString, EntityKind> kinds = {
        {QStringLiteral("usir.function"), EntityKind::function},
        {QStringLiteral("usir.class"), EntityKind::class_},
        {QStringLiteral("usir.enum"), EntityKind::enum_},
        {QStringLiteral("usir.import"), EntityKind::import},
        {QStringLiteral("usir.variable"), EntityKind::variable},
        {QStringLiteral("usir.constant"), EntityKind::constant},
        {QStringLiteral("usir.type_alias"), EntityKind::typeAlias},
        {QStringLiteral("usir.annotation"), EntityKind::annotation},
    };
    return kinds.value(node.kind, EntityKind::other);
}

std::optional<QString> declarationName(const UsirNode &node)
{
    for (const UsirNode &child : node.children) {
        if (!child.value)
            continue;
        if (child.kind == QLatin1String("identifier") ||
            child.kind == QLatin1String("type_identifier") ||
            child.kind.contains(QLatin1String("name")))
            return child.value;
    }
    return std::nullopt;
}

QStringList normRuleLabels(const UsirNode &node)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("ternary→if"), QStringLiteral("ternary ↔ if/else")},
        {QStringLiteral("for→while"), QStringLiteral("for ↔ while")},
        {QStringLiteral("for-c→while"), QStringLiteral("for ↔ while")},
        {QStringLiteral("for-each→while"), QStringLiteral("for ↔ while")},
        {QStringLiteral("for-in→while"), QStringLiteral("for ↔ while")},
        {QStringLiteral("for-of→while"), QStringLiteral("for ↔ while")},
        {QStringLiteral("do-while→while"), QStringLiteral("do-while ↔ while")},
        {QStringLiteral("guard-clause"), QStringLiteral("guard clause")},
        {QStringLiteral("if-neg-swap"), QStringLiteral("negated if")},
        {QStringLiteral("if-noblock"), QStringLiteral("implicit braces")},
        {QStringLiteral("while-noblock"), QStringLiteral("implicit braces")},
        {QStringLiteral("return-if-fold"), QStringLiteral("folded return")},
    };
    QStringList out;
    for (const QString &rule : usirNormRules(node)) {
        const QString label = labels.value(rule, rule);
        if (!out.contains(label))
            out.append(label);
    }
    return out;
}

namespace {

QString withoutLineComment(const QString &line, const QString &language, ScanCarry *carry)
{
    if (line.isEmpty())
        return line;
    const LineScan scan = scanLine(line, language, carry);
    if (scan.open || !scan.hasComment)
        return line;
    int end = scan.codeEnd;
    while (end > 0 && line[end - 1].isSpace())
        --end;
    return line.left(end);
}

} // namespace

QString stripLineComment(const QString &line, const QString &language)
{
    return withoutLineComment(line, language, nullptr);
}

QStringList stripLineComments(const QStringList &lines, const QString &language)
{
    QStringList out;
    out.reserve(lines.size());
    ScanCarry carry;
    for (const QString &line : lines)
        out.append(withoutLineComment(line, language, &carry));
    return out;
}

QString stripCommentsCollapsed(const QStringList &lines, const QString &language)
{
    return comparisonText(lines, language, false);
}

QString stripCommentsTokens(const QStringList &lines, const QString &language)
{
    return comparisonText(lines, language, true);
}

} // namespace quorvane
