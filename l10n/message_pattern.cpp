/*
 * Turns one catalogue text into a tree of literal, argument, count and plural pieces in a single
 * pass from left to right. parseMessagePattern() runs a parser that lives for one call; inside it
 * parsePieces() reads running text and parseArgument() reads what stands in braces, each calling
 * the other and sharing one read position and one error. Once an error is set the loops of both
 * stop, and the caller gets the error without pieces. patternArgumentNames() walks a finished
 * tree, and isPluralSelector() is the list of selectors that the parser accepts.
 */
#include "l10n/message_pattern.h"

namespace quorvane {

namespace {

// Holds only a view, so the characters must stay alive until parse() returns; the pieces get
// QString copies. The position is not rewound, so one parser reads one text once.
class PatternParser
{
public:
    explicit PatternParser(QStringView text)
        : m_text(text)
    {
    }

    ParsedPattern parse()
    {
        ParsedPattern result;
        result.pieces = parsePieces(false, false);
        // At the top level parsePieces() stops early without an error only at a '}', so text left
        // over means a brace that closes nothing: "a}b" fails at position 1.
        if (m_error.isEmpty() && m_pos < m_text.size())
            fail(QStringLiteral("unexpected '}'"));
        result.error = m_error;
        if (!m_error.isEmpty())
            result.pieces.clear();
        return result;
    }

private:
    // Reads pieces up to the end of the text, or up to the "}" closing a plural form.
    std::vector<PatternPiece> parsePieces(bool insideForm, bool countAllowed)
    {
        std::vector<PatternPiece> pieces;
        QString literal;
        // Ends the current run of plain characters. An empty run adds no piece, so "{a}{b}" gives
        // two arguments with nothing between them.
        auto flushLiteral = [&] {
            if (!literal.isEmpty())
                pieces.push_back({PatternPiece::Kind::literal, literal, {}});
            literal.clear();
        };
        while (m_pos < m_text.size() && m_error.isEmpty()) {
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('}')) {
                if (!insideForm)
                    break;
                // The brace stays unread: parseArgument() steps over it once the form is stored.
                flushLiteral();
                return pieces;
            }
            // Outside a plural form '#' is an ordinary character and falls through to the literal.
            if (c == QLatin1Char('#') && countAllowed) {
                flushLiteral();
                pieces.push_back({PatternPiece::Kind::count, {}, {}});
                ++m_pos;
                continue;
            }
            if (c == QLatin1Char('{')) {
                flushLiteral();
                ++m_pos;
                PatternPiece piece = parseArgument(countAllowed);
                if (m_error.isEmpty())
                    pieces.push_back(std::move(piece));
                continue;
            }
            literal += c;
            ++m_pos;
        }
        // A closed form has already returned from inside the loop, so getting here without an
        // error means the text ran out.
        if (insideForm && m_error.isEmpty())
            fail(QStringLiteral("plural form is not closed"));
        flushLiteral();
        return pieces;
    }

    // Reads from just after the '{' through the matching '}'. The name must follow the brace
    // directly: "{ name}" fails as an argument without a name. After an error the piece may be
    // half filled, and parsePieces() drops it.
    PatternPiece parseArgument(bool insidePlural)
    {
        PatternPiece piece;
        piece.text = readIdentifier();
        if (piece.text.isEmpty()) {
            fail(QStringLiteral("argument without a name"));
            return piece;
        }
        skipBlanks();
        // At the end of the text consume() itself records "argument is not closed"; the first
        // error wins, so the message further down does not replace it.
        if (consume(QLatin1Char('}'))) {
            piece.kind = PatternPiece::Kind::argument;
            return piece;
        }
        if (!consume(QLatin1Char(','))) {
            fail(QStringLiteral("expected '}' or ',' after argument ") + piece.text);
            return piece;
        }
        skipBlanks();
        if (readIdentifier() != QLatin1String("plural") ||
            (skipBlanks(), !consume(QLatin1Char(',')))) {
            fail(QStringLiteral("only plural arguments may have a format"));
            return piece;
        }
        // Plain arguments are allowed inside a form, plurals are not, which also limits how deep
        // the two methods can recurse.
        if (insidePlural) {
            fail(QStringLiteral("plural arguments do not nest"));
            return piece;
        }
        piece.kind = PatternPiece::Kind::plural;
        bool hasOther = false;
        while (m_error.isEmpty()) {
            skipBlanks();
            // At the end of the text this sets an error but does not break; the selector then
            // reads as empty and is refused, which ends the loop.
            if (consume(QLatin1Char('}')))
                break;
            QString selector;
            // The '=' stays part of the selector, so "=1" and "one" are different and may stand
            // side by side.
            if (consume(QLatin1Char('=')))
                selector = QLatin1Char('=') + readIdentifier();
            else
                selector = readIdentifier();
            if (!isPluralSelector(selector)) {
                fail(QStringLiteral("unknown plural selector '") + selector + QLatin1Char('\''));
                break;
            }
            for (const PatternPiece::Form &form : piece.forms) {
                if (form.selector == selector) {
                    fail(QStringLiteral("plural selector given twice: ") + selector);
                    return piece;
                }
            }
            skipBlanks();
            if (!consume(QLatin1Char('{'))) {
                fail(QStringLiteral("expected '{' after plural selector ") + selector);
                break;
            }
            hasOther = hasOther || selector == QLatin1String("other");
            piece.forms.push_back({selector, parsePieces(true, true)});
            if (m_error.isEmpty())
                ++m_pos; // the form's closing brace
        }
        // Checked only after the closing brace because the forms may come in any order; "{n,
        // plural, one{x}}" is refused.
        if (m_error.isEmpty() && !hasOther)
            fail(QStringLiteral("plural argument without an 'other' form"));
        return piece;
    }

    QString readIdentifier()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() &&
               (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
            ++m_pos;
        return m_text.mid(start, m_pos - start).toString();
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(' '))
            ++m_pos;
    }

    // A failed try is silent, so callers can test for one character after another. The exception
    // is '}' at the end of the text, which records an error.
    bool consume(QChar c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        if (m_pos >= m_text.size() && m_error.isEmpty() && c == QLatin1Char('}'))
            fail(QStringLiteral("argument is not closed"));
        return false;
    }

    void fail(const QString &message)
    {
        // Later errors are mostly consequences of the first, so only the first is kept, with the
        // position reached when it was found.
        if (m_error.isEmpty())
            m_error = message + QStringLiteral(" (at ") + QString::number(m_pos) + QLatin1Char(')');
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    QString m_error;
};

// Walks depth first, so a plural's own name comes before the names used in its forms. The list is
// shared by the whole recursion, which is why a name repeated in several forms is added once.
void collectNames(const std::vector<PatternPiece> &pieces, QStringList &names)
{
    for (const PatternPiece &piece : pieces) {
        if (piece.kind == PatternPiece::Kind::argument ||
            piece.kind == PatternPiece::Kind::plural) {
            if (!names.contains(piece.text))
                names.append(piece.text);
        }
        for (const PatternPiece::Form &form : piece.forms)
            collectNames(form.pieces, names);
    }
}

} // namespace

ParsedPattern parseMessagePattern(QStringView text)
{
    return PatternParser(text).parse();
}

QStringList patternArgumentNames(const std::vector<PatternPiece> &pieces)
{
    QStringList names;
    collectNames(pieces, names);
    return names;
}

// The match is exact and case-sensitive: "=2", "=01" and "Other" are all refused.
bool isPluralSelector(QStringView selector)
{
    static const char *const selectors[] = {"=0",  "=1",  "zero", "one",
                                            "two", "few", "many", "other"};
    for (const char *known : selectors) {
        if (selector == QLatin1String(known))
            return true;
    }
    return false;
}

} // namespace quorvane
