/*
 * Turns Java text into tokens by giving the shared SourceScanner a table of Java's words,
 * operators and number forms, plus two scanning rules of its own. Text without a backslash
 * followed by u is scanned directly; other text is first translated, then scanned together with
 * the written text and a map of positions between the two.
 */
#include "java_tokenizer.h"

#include "engine/java_unicode_escapes.h"
#include "frontends/common/source_scanner.h"

namespace quorvane {

namespace {

const ScanSyntax &javaSyntax()
{
    // Contextual words such as record, var and yield are in the set too, so a parser has to decide
    // from the neighbouring tokens whether one of them is used as a plain name.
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
    // The struct holds pointers to the two tables above, so they are static as well and outlive
    // every scanner that uses it.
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
            // A text block may span lines, so its first line is saved before scanTripleQuoted
            // moves on; the token is reported where the block opens.
            const int line = m_line;
            m_pos += 3;
            scanTripleQuoted(u'"', true);
            addToken(TokKind::string, from, line);
            return true;
        }
        // Without this rule the hyphen would split the word into three tokens. The text is 10
        // characters long, and the character after it must not continue a word, so non-sealedX is
        // not taken.
        if (c == u'n' && startsWith(m_pos, u"non-sealed") && !isWordChar(at(m_pos + 10))) {
            m_pos += 10;
            addToken(TokKind::keyword, from, m_line);
            return true;
        }
        return false;
    }
};

} // namespace

TokenList tokenizeJava(const QString &text)
{
    if (!text.contains(QLatin1String("\\u")))
        return JavaScanner(text).run();
    std::vector<int> at;
    const QString translated = translateJavaUnicodeEscapes(text, &at);
    return JavaScanner(translated, text, at).run();
}

} // namespace quorvane
