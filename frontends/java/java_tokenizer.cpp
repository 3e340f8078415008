#include "java_tokenizer.h"

#include "frontends/common/source_scanner.h"

namespace quorvane {

namespace {

const ScanSyntax &javaSyntax()
{
    static const KeywordSet keywords = makeKeywordSet(
        {"class",        "interface",  "enum",     "record",   "package",    "import",
         "extends",      "implements", "permits",  "sealed",   "non-sealed", "public",
         "private",      "protected",  "static",   "final",    "abstract",   "native",
         "synchronized", "transient",  "volatile", "strictfp", "default",    "void",
         "var",          "if",         "else",     "for",      "while",      "do",
         "switch",       "case",       "return",   "break",    "continue",   "try",
         "catch",        "finally",    "throw",    "throws",   "new",        "this",
         "super",        "null",       "true",     "false",    "instanceof", "assert",
         "yield"});
    static const OperatorTable operators("!= %% %= % ** *= * ++ += + ^^ ^= ^ ~ && &= & || |= | -- "
                                         "-= - ... /= / :: <<= << <= < >>> >>= >> >= > ==",
                                         {{"!", TokKind::bang},
                                          {"->", TokKind::arrow},
                                          {"?", TokKind::question},
                                          {"@", TokKind::at},
                                          {";", TokKind::semi}});
    static const ScanSyntax syntax{
        .keywords = &keywords,
        .operators = &operators,
        .numbers = {.radixSeparators = true,
                    .separators = true,
                    .exponentSeparators = true,
                    .suffixes = "DFLdfl"},
        .dollarInWords = true,
        .crEndsLineComment = true,
    };
    return syntax;
}

// Java's own additions: text blocks and the one keyword with a hyphen.
class JavaScanner : public SourceScanner
{
public:
    explicit JavaScanner(const QString &text)
        : SourceScanner(text, javaSyntax())
    {
    }

    JavaScanner(const QString &translated, const QString &written, const std::vector<int> &at)
        : SourceScanner(translated, javaSyntax())
    {
        setWrittenText(written, at);
    }

private:
    bool scanSpecial(char16_t c) override
    {
        const int from = m_pos;
        if (c == u'"' && startsWith(m_pos, u"\"\"\"")) {
            const int line = m_line;
            m_pos += 3;
            scanTripleQuoted(u'"', true);
            addToken(TokKind::string, from, line);
            return true;
        }
        if (c == u'n' && startsWith(m_pos, u"non-sealed") && !isWordChar(at(m_pos + 10))) {
            m_pos += 10;
            addToken(TokKind::keyword, from, m_line);
            return true;
        }
        return false;
    }
};

// The text with its Unicode escapes translated, as the language does before it reads
// tokens, so that an escaped quote or comment end counts as one; at[i] is where the
// i-th character was written. A backslash begins an escape only after an even number
// of backslashes. Escaped line breaks become carriage returns, which end a line
// comment as a line break does but leave the line count as the file has it.
QString translateUnicodeEscapes(const QString &text, std::vector<int> &at)
{
    const int n = int(text.size());
    QString out;
    out.reserve(n);
    at.reserve(size_t(n) + 1);
    int backslashes = 0;
    for (int i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        if (c == u'\\' && backslashes % 2 == 0) {
            int j = i + 1;
            while (j < n && text[j] == QLatin1Char('u'))
                ++j;
            bool ok = j > i + 1 && j + 4 <= n;
            ushort value = 0;
            for (int k = j; ok && k < j + 4; ++k) {
                const char16_t d = text[k].unicode();
                ok = isHexDigit(d);
                value = ushort(value * 16 + (isDigit(d) ? d - u'0' : (d | 0x20) - u'a' + 10));
            }
            if (ok) {
                out.append(QChar(value == u'\n' ? u'\r' : value));
                at.push_back(i);
                i = j + 4;
                backslashes = 0;
                continue;
            }
        }
        backslashes = c == u'\\' ? backslashes + 1 : 0;
        out.append(QChar(c));
        at.push_back(i++);
    }
    at.push_back(n);
    return out;
}

} // namespace

TokenList tokenizeJava(const QString &text)
{
    if (!text.contains(QLatin1String("\\u")))
        return JavaScanner(text).run();
    std::vector<int> at;
    const QString translated = translateUnicodeEscapes(text, at);
    return JavaScanner(translated, text, at).run();
}

} // namespace quorvane
