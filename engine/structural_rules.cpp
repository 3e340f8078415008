#include "structural_rules.h"

#include "java_unicode_escapes.h"

#include <QHash>
#include <algorithm>
#include <vector>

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
// Scripts also carry their open parentheses, for the regular-expression test.
struct ScanCarry
{
    // A C or C++ line comment ending in a backslash takes the next line in too: the
    // line splice comes before comments are recognised.
    enum class Kind { none, literal, blockComment, splicedComment };
    Kind kind = Kind::none;
    QChar quote;
    bool triple = false;                // a Python literal closed only by three quotes
    std::vector<bool> parenOpensHeader; // per open "(": the header of if, while or for
};

bool isCLanguage(const QString &language)
{
    return language == QLatin1String("c") || language == QLatin1String("cpp");
}

// Comments that tools read as instructions, so that changing them changes what the
// build or the checker does: they are compared as code. `comment` starts at its marker.
bool isDirectiveComment(QStringView comment, const QString &language)
{
    const auto starts = [&](const char *prefix) {
        return comment.startsWith(QLatin1String(prefix));
    };
    if (language == QLatin1String("go"))
        return starts("//go:") || starts("// +build");
    if (language == QLatin1String("javascript") || language == QLatin1String("typescript"))
        return starts("/// <reference") || starts("// @ts-") || starts("//@ts-");
    if (language == QLatin1String("python")) {
        // "#!", type comments, and the encoding declaration (a comment naming
        // "coding:" or "coding=").
        const QStringView body = comment.mid(1).trimmed();
        return starts("#!") || body.startsWith(QLatin1String("type:")) ||
               comment.contains(QLatin1String("coding:")) ||
               comment.contains(QLatin1String("coding="));
    }
    return false;
}

// Where a Java line comment that starts at `from` ends early: at a line break its
// Unicode escapes gave it ("\u000a", "\u000d", read as a carriage return), so that
// what follows is code. -1 when the comment runs to the end of the line.
int javaEscapedLineBreakEnd(const QString &line, int from)
{
    const int at = int(line.indexOf(QLatin1Char('\r'), from));
    if (at < 0)
        return -1;
    for (int i = at + 1; i < line.size(); ++i)
        if (!line[i].isSpace())
            return at + 1;
    return -1;
}

// The line as the compiler reads it: Java translates its Unicode escapes before it
// looks for comments or literals.
QString codeOfLine(const QString &line, const QString &language)
{
    return language == QLatin1String("java") ? translateJavaUnicodeEscapes(line) : line;
}

bool isMarked(const std::vector<bool> &marks, int i)
{
    return size_t(i) < marks.size() && marks[size_t(i)];
}

bool isScriptLanguage(const QString &language)
{
    return language == QLatin1String("javascript") || language == QLatin1String("typescript");
}

bool isScriptWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'$' || u > 127;
}

// The end of a regular-expression literal whose "/" is at i, flags included, or -1 when
// it does not close on the line.
int scriptRegexEnd(const QString &line, int i)
{
    const int n = static_cast<int>(line.size());
    bool inClass = false;
    for (int j = i + 1; j < n; ++j) {
        const QChar c = line[j];
        if (c == QLatin1Char('\\')) {
            ++j;
        } else if (c == QLatin1Char('[')) {
            inClass = true;
        } else if (c == QLatin1Char(']')) {
            inClass = false;
        } else if (c == QLatin1Char('/') && !inClass) {
            ++j;
            while (j < n && isScriptWordChar(line[j]))
                ++j;
            return j;
        }
    }
    return -1;
}

// Tracks, character by character outside literals and comments, whether a "/" would
// open a regular expression: after an operand (a name, a number, a literal, a closing
// bracket of an expression) it is a division. Mirrors the script tokenizer's rule. A
// line starts as after an operator: a line break may end the statement before it, and
// reading a division as a literal only keeps more text, while the reverse could take
// the rest of the line for a comment.
class ScriptSlashState
{
public:
    explicit ScriptSlashState(ScanCarry *carry)
        : m_carry(carry)
    {
        if (carry)
            m_parens = carry->parenOpensHeader;
    }
    ~ScriptSlashState()
    {
        if (m_carry)
            m_carry->parenOpensHeader = std::move(m_parens);
    }
    ScriptSlashState(const ScriptSlashState &) = delete;
    ScriptSlashState &operator=(const ScriptSlashState &) = delete;

    bool slashOpensRegex() const { return m_regex; }
    void afterOperand()
    {
        m_regex = false;
        m_wordOpensHeader = false;
        m_afterDot = false;
    }
    // Reads the word or number at i; returns the index after it.
    int word(const QString &line, int i)
    {
        int j = i;
        while (j < line.size() && isScriptWordChar(line[j]))
            ++j;
        const QStringView w = QStringView(line).mid(i, j - i);
        m_regex = !m_afterDot && regexMayFollowScriptWord(w);
        m_wordOpensHeader =
            !m_afterDot &&
            (w == QLatin1String("if") || w == QLatin1String("while") || w == QLatin1String("for"));
        m_afterDot = false;
        return j;
    }
    void punctuation(QChar c, QChar next)
    {
        if (c == QLatin1Char('(')) {
            m_parens.push_back(m_wordOpensHeader);
            m_regex = true;
        } else if (c == QLatin1Char(')')) {
            m_regex = !m_parens.empty() && m_parens.back();
            if (!m_parens.empty())
                m_parens.pop_back();
        } else {
            m_regex = c != QLatin1Char(']');
        }
        m_afterDot = c == QLatin1Char('.') && next != QLatin1Char('.');
        m_wordOpensHeader = false;
    }

private:
    ScanCarry *m_carry;
    bool m_regex = true;
    std::vector<bool> m_parens;
    bool m_wordOpensHeader = false; // the last word was if, while or for
    bool m_afterDot = false;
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

// Index of the three quotes closing a triple-quoted literal that runs from `from`, or
// -1 when it stays open.
int tripleLiteralEnd(const QString &line, int from, QChar quote)
{
    const int n = static_cast<int>(line.size());
    for (int j = from; j + 2 < n; ++j) {
        if (line[j] == QLatin1Char('\\'))
            ++j;
        else if (line[j] == quote && line[j + 1] == quote && line[j + 2] == quote)
            return j;
    }
    return -1;
}

LineScan scanLine(const QString &line, const QString &language, ScanCarry *carry = nullptr)
{
    LineScan scan;
    const bool hashComments = isHashCommentLanguage(language);
    const bool backtickStrings = language == QLatin1String("javascript") ||
                                 language == QLatin1String("typescript") ||
                                 language == QLatin1String("go");
    const bool rust = language == QLatin1String("rust");
    const bool script = isScriptLanguage(language);
    // Only scripts carry open parentheses; other languages skip the copy per line.
    ScriptSlashState slash(script ? carry : nullptr);
    const int n = static_cast<int>(line.size());
    int i = 0;
    if (carry && carry->kind == ScanCarry::Kind::literal) {
        const bool raw = carry->quote == QLatin1Char('`') && language == QLatin1String("go");
        const int close = carry->triple ? tripleLiteralEnd(line, 0, carry->quote)
                                        : literalEnd(line, 0, carry->quote, raw);
        if (close < 0) {
            scan.open = true;
            return scan;
        }
        const int after = close + (carry->triple ? 3 : 1);
        scan.literals.append({0, after});
        i = after;
        carry->kind = ScanCarry::Kind::none;
        carry->triple = false;
        slash.afterOperand();
    } else if (carry && carry->kind == ScanCarry::Kind::splicedComment) {
        scan.codeEnd = 0;
        scan.hasComment = true;
        if (!line.endsWith(QLatin1Char('\\')))
            carry->kind = ScanCarry::Kind::none;
        return scan;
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
            if (isDirectiveComment(QStringView(line).mid(i), language)) {
                scan.codeEnd = n;
                return scan;
            }
            if (language == QLatin1String("java")) {
                const int end = javaEscapedLineBreakEnd(line, i + 2);
                if (end > 0) {
                    scan.comments.append({i, end});
                    i = end;
                    continue;
                }
            }
            scan.codeEnd = i;
            scan.hasComment = true;
            if (carry && isCLanguage(language) && line.endsWith(QLatin1Char('\\')))
                carry->kind = ScanCarry::Kind::splicedComment;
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
        // Python's triple-quoted literals hold lone quotes and line breaks.
        if (quote && hashComments && i + 2 < n && line[i + 1] == c && line[i + 2] == c) {
            const int j = tripleLiteralEnd(line, i + 3, c);
            if (j < 0) {
                scan.open = true;
                if (carry) {
                    carry->kind = ScanCarry::Kind::literal;
                    carry->quote = c;
                    carry->triple = true;
                }
                return scan;
            }
            scan.literals.append({i, j + 3});
            i = j + 3;
            continue;
        }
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
            slash.afterOperand();
            continue;
        }
        if (script) {
            if (c == QLatin1Char('/') && slash.slashOpensRegex()) {
                const int end = scriptRegexEnd(line, i);
                if (end > 0) {
                    scan.literals.append({i, end});
                    i = end;
                    slash.afterOperand();
                    continue;
                }
            }
            if (isScriptWordChar(c)) {
                i = slash.word(line, i);
                continue;
            }
            if (!c.isSpace())
                slash.punctuation(c, i + 1 < n ? line[i + 1] : QChar());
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
    if (scan.literals.isEmpty() && scan.comments.isEmpty()) {
        // A line of code without whitespace is its own form.
        if (end == line.size() &&
            std::none_of(line.cbegin(), line.cend(), [](QChar c) { return isLayoutSpace(c); }))
            return line;
        // Most lines: no span to look up per character, and characters written into
        // room made once.
        out.resize(end);
        QChar *to = out.data();
        int n = 0;
        bool inRun = false;
        for (int i = 0; i < end; ++i) {
            const QChar c = line[i];
            if (isLayoutSpace(c)) {
                inRun = true;
                continue;
            }
            if (inRun && !drop && n > 0)
                to[n++] = QLatin1Char(' ');
            inRun = false;
            to[n++] = c;
        }
        out.truncate(n);
        return out;
    }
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

int leadingWhitespaceWidth(const QString &line)
{
    int i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return i;
}

QString leadingWhitespace(const QString &line)
{
    return line.left(leadingWhitespaceWidth(line));
}

// Python's indentation as its tokenizer reads it: what counts is a logical line's
// depth of nesting, never its width, so that a block indented one level deeper or
// shallower throughout reads the same. Lines inside parentheses or brackets or after a
// backslash go on the logical line above and keep their indentation relative to it.
// (Braces are left out: a dict spread over lines nests like a block, which changes
// nothing.)
class PythonIndentation
{
public:
    // The form of a line of code with this indentation: its depth before its text.
    QString form(const QString &indent, const QString &code) { return prefix(indent, code) + code; }

    // What goes before the text of a line of code with this indentation: its depth,
    // and for a continuation line its place relative to the line it goes on.
    QString prefix(const QString &indent, const QString &code)
    {
        const int width = widthOf(indent);
        m_startedLogicalLine = !m_continues;
        if (!m_continues) {
            m_depth = depthOf(width);
            m_width = width;
        }
        const int relative = std::max(0, m_continues ? width - m_width : 0);
        follow(code);
        return relative == 0 ? m_depth : m_depth + QString(relative, QLatin1Char(' '));
    }

    // A line that goes on with a literal opened above: what follows the literal's
    // closing quotes is code (the ")" that closes the call the literal stands in).
    // `quote` and `triple` are those of the literal the line started in.
    void literalLine(const QString &line, QChar quote, bool triple, const ScanCarry &after)
    {
        if (after.kind == ScanCarry::Kind::literal)
            return;
        const QString closing = triple ? QString(3, quote) : QString(quote);
        if (const int at = int(line.indexOf(closing)); at >= 0)
            follow(line.mid(at + closing.size()));
    }

    // Whether the next line goes on with the logical line above.
    bool continuing() const { return m_continues; }
    // Of the last line prefix() was given: whether it began a logical line, that
    // line's indentation width and its depth (below zero: shallower than the first).
    bool startedLogicalLine() const { return m_startedLogicalLine; }
    int width() const { return m_width; }
    int depth() const { return m_depthNumber; }

private:
    static int widthOf(const QString &indent)
    {
        int width = 0;
        for (const QChar c : indent)
            width = c == QLatin1Char('\t') ? width + 8 - width % 8 : width + 1;
        return width;
    }

    QString depthOf(int width)
    {
        if (m_widths.empty()) {
            m_widths.push_back(width);
            m_depthNumber = 0;
            return {};
        }
        while (!m_widths.empty() && width < m_widths.back())
            m_widths.pop_back();
        if (m_widths.empty())
            --m_base; // shallower than where the lines began
        if (m_widths.empty() || width > m_widths.back())
            m_widths.push_back(width);
        // Four spaces a level below the first line; a mark a level above it.
        const int depth = m_base + int(m_widths.size()) - 1;
        m_depthNumber = depth;
        if (depth < 0)
            return QString(-depth, QChar(0x2));
        while (int(m_levels.size()) <= depth)
            m_levels.push_back(QString(4 * int(m_levels.size()), QLatin1Char(' ')));
        return m_levels[size_t(depth)];
    }

    // Brackets left open and a final backslash, outside string literals.
    void follow(const QString &code)
    {
        QChar quote;
        for (int i = 0; i < code.size(); ++i) {
            const QChar c = code[i];
            if (!quote.isNull()) {
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
                ++m_brackets;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
                m_brackets = std::max(0, m_brackets - 1);
            }
        }
        m_continues = m_brackets > 0 || code.endsWith(QLatin1Char('\\'));
    }

    std::vector<int> m_widths;
    std::vector<QString> m_levels; // the forms of each depth, made once
    QString m_depth;               // of the logical line
    int m_width = 0;               // of the logical line
    int m_base = 0;
    int m_brackets = 0;
    int m_depthNumber = 0;
    bool m_continues = false;
    bool m_startedLogicalLine = false;
};

// Whether JavaScript's automatic semicolon insertion ends the statement at the line
// break between these two lines of code: after "return", "break", "continue",
// "throw", "yield" or "async" (no line break may follow them), and before a "++"
// or "--" that may not be postfix across a line break. The comparison texts then
// carry that semicolon, as the program does.
bool asiEndsLineBefore(const QString &line, const QString &next)
{
    if (line.endsWith(QLatin1Char(';')))
        return false;
    int start = static_cast<int>(line.size());
    while (start > 0 && isScriptWordChar(line[start - 1]))
        --start;
    const QStringView lastWord = QStringView(line).mid(start);
    static const char *const restricted[] = {"return", "break", "continue",
                                             "throw",  "yield", "async"};
    if (std::any_of(std::begin(restricted), std::end(restricted),
                    [&](const char *w) { return lastWord == QLatin1String(w); }))
        return true;
    const bool endsOperand =
        !lastWord.isEmpty() || line.endsWith(QLatin1Char(')')) || line.endsWith(QLatin1Char(']'));
    return endsOperand &&
           (next.startsWith(QLatin1String("++")) || next.startsWith(QLatin1String("--")));
}

QString comparisonText(const QStringList &lines, const QString &language, bool drop)
{
    const bool keepIndent = indentationIsSyntax(language);
    const bool script = isScriptLanguage(language);
    PythonIndentation indentation;
    const std::vector<bool> preamble = commentLinesThatAreCode(lines, language);
    QStringList kept;
    ScanCarry carry;
    for (int at = 0; at < lines.size(); ++at) {
        const QString raw = codeOfLine(lines[at], language);
        // A line that goes on with a literal opened above is that literal's text, its
        // leading white space and its line break included.
        const bool continuesLiteral = carry.kind == ScanCarry::Kind::literal && !kept.isEmpty();
        const QString indent = continuesLiteral ? QString() : leadingWhitespace(raw);
        const QString line = raw.mid(indent.size());
        if (line.isEmpty() && !continuesLiteral)
            continue;
        if (isMarked(preamble, at)) {
            kept.append(levelWhitespace(line, LineScan{int(line.size())}, drop));
            continue;
        }
        // Only Python's indentation needs what the line started in.
        const QChar openQuote = carry.quote;
        const bool openTriple = carry.triple;
        const LineScan scan = scanLine(line, language, &carry);
        // A literal left open may hold significant whitespace: keep such a line whole.
        QString levelled;
        if (!scan.open)
            levelled = levelWhitespace(line, scan, drop);
        else if (carry.kind == ScanCarry::Kind::literal)
            levelled = line;
        else
            levelled = line.trimmed();
        if (continuesLiteral) {
            if (keepIndent)
                indentation.literalLine(line, openQuote, openTriple, carry);
            kept.last() += QLatin1Char('\n') + levelled;
            continue;
        }
        if (levelled.isEmpty())
            continue;
        if (script && !kept.isEmpty() && asiEndsLineBefore(kept.last(), levelled))
            kept.last() += QLatin1Char(';');
        kept.append(keepIndent ? indentation.form(indent, levelled) : levelled);
    }
    if (keepIndent)
        return kept.join(QLatin1Char('\n'));
    return kept.join(drop ? QString() : QStringLiteral(" "));
}

} // namespace

bool regexMayFollowScriptWord(QStringView word)
{
    static const QLatin1String words[] = {
        QLatin1String("return"), QLatin1String("typeof"), QLatin1String("instanceof"),
        QLatin1String("in"),     QLatin1String("of"),     QLatin1String("new"),
        QLatin1String("delete"), QLatin1String("void"),   QLatin1String("throw"),
        QLatin1String("case"),   QLatin1String("do"),     QLatin1String("else"),
        QLatin1String("yield"),  QLatin1String("await"),  QLatin1String("default")};
    return std::any_of(std::begin(words), std::end(words),
                       [&](QLatin1String w) { return word == w; });
}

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

std::vector<bool> commentLinesThatAreCode(const QStringList &lines, const QString &language)
{
    std::vector<bool> preamble;
    if (language != QLatin1String("go"))
        return preamble;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(QLatin1String("import \"C\"")))
            continue;
        const QString code = lines[i].trimmed();
        if (!code.startsWith(QLatin1String("import \"C\"")))
            continue;
        const QStringView rest = QStringView(code).mid(10).trimmed();
        if (!rest.isEmpty() && !rest.startsWith(QLatin1String("//")))
            continue;
        const auto mark = [&](int line) {
            if (preamble.empty())
                preamble.resize(size_t(lines.size()));
            preamble[size_t(line)] = true;
        };
        int j = i - 1;
        if (j >= 0 && lines[j].trimmed().endsWith(QLatin1String("*/"))) {
            int open = j;
            while (open >= 0 && !lines[open].contains(QLatin1String("/*")))
                --open;
            for (; open >= 0 && j >= open; --j)
                mark(j);
        } else {
            for (; j >= 0 && lines[j].trimmed().startsWith(QLatin1String("//")); --j)
                mark(j);
        }
    }
    return preamble;
}

namespace {

// The line up to `end`, without the whitespace before it.
QString withoutTrailingSpace(const QString &line, int end)
{
    while (end > 0 && line[end - 1].isSpace())
        --end;
    return line.left(end);
}

// `line` is as the compiler reads it (`codeOfLine`).
QString withoutLineComment(const QString &line, const QString &language, ScanCarry *carry)
{
    if (line.isEmpty())
        return line;
    const LineScan scan = scanLine(line, language, carry);
    if (scan.open || !scan.hasComment)
        return line;
    return withoutTrailingSpace(line, scan.codeEnd);
}

} // namespace

QString stripLineComment(const QString &line, const QString &language)
{
    return withoutLineComment(codeOfLine(line, language), language, nullptr);
}

QStringList stripLineComments(const QStringList &lines, const QString &language)
{
    QStringList out;
    out.reserve(lines.size());
    ScanCarry carry;
    for (const QString &line : lines)
        out.append(withoutLineComment(codeOfLine(line, language), language, &carry));
    return out;
}

// Each line's two forms, from one scan of it: without its line comment (the layout-free
// form) and its tokens, both without indentation (empty for none), Python's depth of
// nesting before them. A line that goes on with a literal opened above leads with the
// line break the literal holds, so that even an empty line inside a literal is text
// and never a blank line.
namespace {

// lineForms, and for a whole file (`file`, when asked) where stretches may start and,
// where indentation is syntax, the depth each line's forms begin with.
LineForms formsOfLines(const QStringList &lines, const QString &language, FileLineForms *file)
{
    const bool keepIndent = indentationIsSyntax(language);
    // One reading of the depth serves both forms: where indentation is syntax (Python)
    // a line has code in both or in neither, with the same brackets.
    PythonIndentation indentation;
    const std::vector<bool> preamble = commentLinesThatAreCode(lines, language);
    const size_t marked = file && preamble.empty() ? size_t(lines.size()) : 0;
    if (file) {
        file->stretchStarts.assign(marked, false);
        if (keepIndent) {
            file->prefixDepths.assign(marked, -1);
            file->logicalWidths.assign(marked, -1);
        }
    }
    LineForms out;
    out.forms.reserve(lines.size());
    out.tokens.reserve(lines.size());
    ScanCarry carry;
    for (int at = 0; at < lines.size(); ++at) {
        if (size_t(at) < marked)
            file->stretchStarts[size_t(at)] = carry.kind == ScanCarry::Kind::none &&
                                              carry.parenOpensHeader.empty() &&
                                              !indentation.continuing();
        const QString line = codeOfLine(lines[at], language);
        if (carry.kind == ScanCarry::Kind::literal) {
            const QChar openQuote = carry.quote;
            const bool openTriple = carry.triple;
            const QString form = QLatin1Char('\n') + withoutLineComment(line, language, &carry);
            out.forms.append(form);
            out.tokens.append(form);
            if (keepIndent)
                indentation.literalLine(line, openQuote, openTriple, carry);
            continue;
        }
        const int indentWidth = leadingWhitespaceWidth(line);
        // A whole file's forms outlive no line of it (they serve one comparison of
        // these lines): a line's code is a view of the line's own text, not a copy.
        const QString code =
            indentWidth == 0 ? line
            : file && line.constData() == lines[at].constData()
                ? QString::fromRawData(line.constData() + indentWidth, line.size() - indentWidth)
                : line.mid(indentWidth);
        QString form;
        QString tokens;
        if (isMarked(preamble, at)) {
            form = levelWhitespace(code, LineScan{int(code.size())}, false);
            tokens = form;
        } else if (!code.isEmpty()) {
            const LineScan scan = scanLine(code, language, &carry);
            form = scan.open || !scan.hasComment ? code : withoutTrailingSpace(code, scan.codeEnd);
            tokens = scan.open ? code.trimmed() : levelWhitespace(code, scan, true);
        }
        if (keepIndent && (!form.isEmpty() || !tokens.isEmpty())) {
            const QString depth =
                indentation.prefix(line.left(indentWidth), form.isEmpty() ? tokens : form);
            if (!form.isEmpty())
                form.prepend(depth);
            if (!tokens.isEmpty())
                tokens.prepend(depth);
            if (size_t(at) < marked) {
                file->prefixDepths[size_t(at)] = std::max(-2, indentation.depth());
                if (indentation.startedLogicalLine())
                    file->logicalWidths[size_t(at)] = indentation.width();
            }
        }
        out.forms.append(form);
        out.tokens.append(tokens);
    }
    return out;
}

} // namespace

LineForms lineForms(const QStringList &lines, const QString &language)
{
    return formsOfLines(lines, language, nullptr);
}

FileLineForms fileLineForms(const QStringList &lines, const QString &language)
{
    FileLineForms out;
    out.forms = formsOfLines(lines, language, &out);
    out.formHashes.reserve(size_t(out.forms.forms.size()));
    for (const QString &form : std::as_const(out.forms.forms))
        out.formHashes.push_back(qHash(form));
    return out;
}

std::optional<int> FileLineForms::depthShift(int from, int count) const
{
    if (from < 0 || count <= 0 || size_t(from) >= stretchStarts.size() ||
        from + count > forms.forms.size() || !stretchStarts[size_t(from)])
        return std::nullopt;
    if (prefixDepths.empty())
        return 0;
    // The stretch alone reads its first logical line's depth as none: its depths are
    // the file's less that one, as long as none of its logical lines stands shallower
    // than the first (the stretch alone would read such a line otherwise).
    const int end = from + count;
    int first = from;
    while (first < end && logicalWidths[size_t(first)] < 0)
        ++first;
    if (first == end)
        return 0;
    const int shift = prefixDepths[size_t(first)];
    if (shift < 0)
        return std::nullopt;
    for (int i = first + 1; i < end; ++i)
        if (logicalWidths[size_t(i)] >= 0 &&
            logicalWidths[size_t(i)] < logicalWidths[size_t(first)])
            return std::nullopt;
    return shift;
}

std::optional<LineForms> FileLineForms::stretch(int from, int count) const
{
    const std::optional<int> shift = depthShift(from, count);
    if (!shift)
        return std::nullopt;
    LineForms out{forms.forms.mid(from, count), forms.tokens.mid(from, count)};
    if (*shift == 0)
        return out;
    // A depth's form is four spaces a level.
    const int cut = 4 * *shift;
    for (int i = 0; i < count; ++i) {
        if (prefixDepths[size_t(from + i)] < 0)
            continue;
        if (!out.forms[i].isEmpty())
            out.forms[i].remove(0, cut);
        if (!out.tokens[i].isEmpty())
            out.tokens[i].remove(0, cut);
    }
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
