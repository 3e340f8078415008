/*
 * Cuts PDF bytes into tokens: numbers, names, strings, brackets and keywords. nextToken() skips
 * blanks and comments, picks a reader by the first byte and loops past stray closers. The readers
 * share m_cursor, and its position is the state that carries over from one token to the next. The
 * string and name readers expect their opening byte to be consumed already, while readNumber()
 * starts on the first byte of the number. Malformed input raises no error here: each reader
 * returns a token made from what it could use.
 */
#include "pdf/pdf_lexer.h"

#include "pdf/pdf_number_text.h"

namespace quorvane {

namespace {

// Returns -1 for a non-digit and also for the negative value that marks the end of input, so
// callers can pass a peeked byte unchecked.
int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isNumberByte(int c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The test for c >= 0 ends the keyword loop at the end of input, since a negative value is neither
// whitespace nor a delimiter.
bool isRegular(int c)
{
    return c >= 0 && !isPdfWhitespace(c) && !isPdfDelimiter(c);
}

// Reals that the standard conversion refuses ("1.2.3", "5-3", "--5") are read
// the way lenient readers do: digits, the first point, a leading sign.
double cleanedReal(const QByteArray &run)
{
    QByteArray cleaned;
    bool seenPoint = false;
    // "1.2.3" becomes 1.23, "5-3" becomes 53 and "--5" becomes -5, because a sign counts only at
    // index 0.
    for (qsizetype i = 0; i < run.size(); ++i) {
        const char c = run.constData()[i];
        if (c >= '0' && c <= '9') {
            cleaned.append(c);
        } else if (c == '.') {
            if (!seenPoint)
                cleaned.append(c);
            seenPoint = true;
        } else if ((c == '+' || c == '-') && i == 0) {
            cleaned.append(c);
        }
    }
    // Digits are added around a bare point before conversion: "." ends as "0.0" and "-.5" as
    // "-0.5".
    if (cleaned.endsWith('.'))
        cleaned.append('0');
    if (cleaned.startsWith('.'))
        cleaned.prepend('0');
    if (cleaned.startsWith("-."))
        cleaned = "-0." + cleaned.mid(2);
    else if (cleaned.startsWith("+."))
        cleaned = "0." + cleaned.mid(2);
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    // A run with no digits, such as a lone "-", fails to convert and reads as zero.
    return ok ? value : 0.0;
}

} // namespace

bool isPdfWhitespace(int c)
{
    return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

bool isPdfDelimiter(int c)
{
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return true;
    default:
        return false;
    }
}

QString toString(TokenType type)
{
    // Indexed by the enumerator's value, so the order here must match that of TokenType.
    static const char *const names[] = {"integer",   "real",       "name",     "string",
                                        "arrayOpen", "arrayClose", "dictOpen", "dictClose",
                                        "keyword",   "eof"};
    return QStringLiteral("TokenType.") + QLatin1String(names[int(type)]);
}

QString PdfToken::toString() const
{
    switch (type) {
    case TokenType::integer:
        return QStringLiteral("int(") + QString::number(intValue) + QLatin1Char(')');
    case TokenType::real:
        return QStringLiteral("real(") + pdfNumberText(realValue) + QLatin1Char(')');
    case TokenType::name:
        return QStringLiteral("name(/") + QString::fromLatin1(text) + QLatin1Char(')');
    case TokenType::string:
        return QStringLiteral("string(") + QString::number(bytes.size()) +
               QStringLiteral(" bytes)");
    case TokenType::keyword:
        return QStringLiteral("kw(") + QString::fromLatin1(text) + QLatin1Char(')');
    default:
        // Drops the ten characters of "TokenType." and leaves the bare name, such as "dictOpen".
        return quorvane::toString(type).mid(10);
    }
}

void PdfLexer::skipWhitespaceAndComments()
{
    for (;;) {
        const int c = m_cursor.peek();
        if (c < 0)
            return;
        if (isPdfWhitespace(c)) {
            m_cursor.skip();
        } else if (c == '%') {
            // Stops in front of the line break, which the next pass of the outer loop skips as
            // whitespace.
            while (m_cursor.peek() >= 0 && m_cursor.peek() != '\n' && m_cursor.peek() != '\r')
                m_cursor.skip();
        } else {
            return;
        }
    }
}

// Reads a whole token and then rewinds, so the following nextToken() scans the same bytes again.
PdfToken PdfLexer::peekToken()
{
    const qsizetype saved = m_cursor.position();
    PdfToken token = nextToken();
    m_cursor.setPosition(saved);
    return token;
}

PdfToken PdfLexer::nextToken()
{
    // Stray closing bytes are skipped in a loop, never by recursion.
    for (;;) {
        skipWhitespaceAndComments();
        const int c = m_cursor.peek();
        if (c < 0)
            return PdfToken{};
        if (c == '(') {
            m_cursor.skip();
            return readLiteralString();
        }
        // Only the first byte decides: "12abc" gives the integer 12 and then the keyword "abc",
        // while "d0" stays one keyword.
        if (isNumberByte(c))
            return readNumber();
        if (c == '/') {
            m_cursor.skip();
            return readName();
        }
        if (c == '<') {
            m_cursor.skip();
            // A second '<' must be ruled out first, or a dictionary opening would be read as a hex
            // string.
            if (m_cursor.peek() == '<') {
                m_cursor.skip();
                return PdfToken{TokenType::dictOpen};
            }
            return readHexString();
        }
        if (c == '>') {
            m_cursor.skip();
            if (m_cursor.peek() == '>') {
                m_cursor.skip();
                return PdfToken{TokenType::dictClose};
            }
            continue;
        }
        if (c == '[' || c == ']') {
            m_cursor.skip();
            return PdfToken{c == '[' ? TokenType::arrayOpen : TokenType::arrayClose};
        }
        if (c == '{' || c == '}') {
            m_cursor.skip();
            PdfToken token{TokenType::keyword};
            token.text = QByteArray(1, char(c));
            return token;
        }
        const qsizetype start = m_cursor.position();
        while (isRegular(m_cursor.peek()))
            m_cursor.skip();
        // Nothing was consumed, so the byte is a delimiter not handled above. Without the skip the
        // loop would stay on it forever.
        if (m_cursor.position() == start) {
            m_cursor.skip(); // a lone ')'
            continue;
        }
        PdfToken token{TokenType::keyword};
        token.text = m_cursor.data().mid(start, m_cursor.position() - start);
        return token;
    }
}

PdfToken PdfLexer::readNumber()
{
    const qsizetype start = m_cursor.position();
    while (isNumberByte(m_cursor.peek()))
        m_cursor.skip();
    const QByteArray run = m_cursor.data().mid(start, m_cursor.position() - start);
    PdfToken token;
    bool ok = false;
    // A run without a point can still end as a real: toLongLong() refuses both "5-3" and values
    // beyond 64 bits, and these fall through to the conversion below.
    if (!run.contains('.')) {
        const qint64 value = run.toLongLong(&ok, 10);
        if (ok) {
            token.type = TokenType::integer;
            token.intValue = value;
            return token;
        }
    }
    token.type = TokenType::real;
    token.realValue = run.toDouble(&ok);
    if (!ok)
        token.realValue = cleanedReal(run);
    return token;
}

// A slash followed directly by whitespace, a delimiter or the end of input gives a name with empty
// text.
PdfToken PdfLexer::readName()
{
    PdfToken token{TokenType::name};
    for (;;) {
        const int c = m_cursor.peek();
        if (c < 0 || isPdfWhitespace(c) || isPdfDelimiter(c))
            break;
        m_cursor.skip();
        if (c == '#') {
            const int high = hexValue(m_cursor.peek());
            const int low = hexValue(m_cursor.peek(1));
            // Both digits must be present: "A#42" gives "AB", while in "A#4x" the '#' is kept as
            // an ordinary byte and reading goes on after it.
            if (high >= 0 && low >= 0) {
                m_cursor.skip(2);
                token.text.append(char((high << 4) | low));
                continue;
            }
        }
        token.text.append(char(c));
    }
    return token;
}

PdfToken PdfLexer::readLiteralString()
{
    PdfToken token{TokenType::string};
    QByteArray &out = token.bytes;
    // Counts the opening parenthesis already consumed. Balanced inner pairs stay in the text, so
    // "(a(b)c)" gives "a(b)c".
    int depth = 1;
    for (;;) {
        int c = m_cursor.next();
        // An unterminated string ends with the input and keeps the bytes gathered so far.
        if (c < 0)
            return token;
        if (c == '(') {
            ++depth;
            out.append('(');
        } else if (c == ')') {
            if (--depth == 0)
                return token;
            out.append(')');
        } else if (c == '\r') {
            // An unescaped CR or CR LF is stored as a single LF.
            if (m_cursor.peek() == '\n')
                m_cursor.skip();
            out.append('\n');
        } else if (c == '\\') {
            c = m_cursor.next();
            if (c < 0)
                return token;
            switch (c) {
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            // A backslash before a line break joins the lines: neither byte reaches the string,
            // and CR LF counts as one break.
            case '\n':
                break;
            case '\r':
                if (m_cursor.peek() == '\n')
                    m_cursor.skip();
                break;
            default:
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    // Takes at most three octal digits, so "\1012" is byte 65 followed by the
                    // character '2'.
                    for (int digits = 1; digits < 3; ++digits) {
                        const int d = m_cursor.peek();
                        if (d < '0' || d > '7')
                            break;
                        value = value * 8 + (d - '0');
                        m_cursor.skip();
                    }
                    // Three digits can reach 511, so only the low eight bits are kept: "\501" is
                    // 321 and gives 65.
                    out.append(char(value & 0xFF));
                } else {
                    // The backslash is dropped and the byte kept. Escaped parentheses come through
                    // here and so leave the depth unchanged.
                    out.append(char(c));
                }
            }
        } else {
            out.append(char(c));
        }
    }
}

PdfToken PdfLexer::readHexString()
{
    PdfToken token{TokenType::string};
    // Holds the first digit of a pair, or -1 when none is waiting.
    int high = -1;
    for (;;) {
        const int c = m_cursor.next();
        if (c < 0 || c == '>')
            break;
        const int v = hexValue(c);
        // Skips whitespace and other bytes that are not hex digits, even between the two digits of
        // a pair.
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            token.bytes.append(char((high << 4) | v));
            high = -1;
        }
    }
    // An odd last digit is taken as the high half with a zero after it: "<4A7>" gives the bytes
    // 0x4A and 0x70.
    if (high >= 0)
        token.bytes.append(char(high << 4));
    return token;
}

} // namespace quorvane
