/*
 * Turns Rust text into tokens by running the shared SourceScanner with a Rust keyword and operator
 * table, and stepping in through scanSpecial where a character needs Rust's own reading. There,
 * true means that a token was added and m_pos now stands past it, while false leaves m_pos
 * untouched so that the base scanner reads an ordinary word or operator. Each special token starts
 * at its first character, prefix included, and carries the line it opens on.
 */
#include "rust_tokenizer.h"

#include "frontends/common/source_scanner.h"

namespace quorvane {

namespace {

const ScanSyntax &rustSyntax()
{
    static const KeywordSet keywords = makeKeywordSet(
        {"as",   "async",  "await",  "break",  "const",  "continue", "crate", "dyn",
         "else", "enum",   "extern", "false",  "fn",     "for",      "if",    "impl",
         "in",   "let",    "loop",   "match",  "mod",    "move",     "mut",   "pub",
         "ref",  "return", "self",   "Self",   "static", "struct",   "super", "trait",
         "true", "type",   "union",  "unsafe", "use",    "where",    "while"});
    static const OperatorTable operators("!= %= % *= * += + ^= ^ ~ @ && &= & || |= | -= - ... ..= "
                                         ".. /= / <<= << <= < >>= >> >= > ==",
                                         {{"!", TokKind::bang},
                                          {"#", TokKind::hash},
                                          {";", TokKind::semi},
                                          {"->", TokKind::arrow},
                                          {"::", TokKind::coloncolon},
                                          {"=>", TokKind::fatarrow},
                                          {"?", TokKind::question}});
    // The base scanner's quote handling stays off because scanSpecial takes both quote characters:
    // an apostrophe may open a lifetime as well as a literal.
    static const ScanSyntax syntax{
        .keywords = &keywords,
        .operators = &operators,
        .numbers = {.radixLetters = "xXbBoO",
                    .radixSeparators = true,
                    .separators = true,
                    .wordSuffix = true},
        .nestedComments = true,
        .quotes = false,
    };
    return syntax;
}

// Rust's own additions: raw and byte literals, raw identifiers, lifetimes, and string
// literals that span lines.
class RustScanner : public SourceScanner
{
public:
    explicit RustScanner(const QString &text)
        : SourceScanner(text, rustSyntax())
    {
    }

private:
    bool scanSpecial(char16_t c) override
    {
        switch (c) {
        case u'r':
            return rawStringOrIdent(m_pos, m_pos + 1);
        case u'b':
            return byteLiteral();
        case u'"':
            quoted(m_pos, m_pos);
            return true;
        case u'\'':
            apostrophe();
            return true;
        default:
            return false;
        }
    }

    // At "r" (from, or the "b" before it), with next at the character after the "r": a
    // raw string, a raw identifier (only after a plain "r"), or false for a plain word.
    bool rawStringOrIdent(int from, int next, bool mayBeIdent = true)
    {
        // The hash count fixes the closing mark: r##"a"# b"## has two, so the inner "# is still
        // text and only "## ends it.
        int hashes = 0;
        while (at(next + hashes) == u'#')
            ++hashes;
        if (at(next + hashes) == u'"') {
            const int line = m_line;
            m_pos = next + hashes + 1;
            skipPast(QLatin1Char('"') + QString(hashes, QLatin1Char('#')));
            addToken(TokKind::string, from, line);
            return true;
        }
        // For r#type the one hash is followed by a word start, so the token is the whole r#type
        // and is not taken for the keyword. With two hashes and no quote this is no identifier.
        if (mayBeIdent && hashes == 1 && isWordStart(at(next + 1))) {
            m_pos = next + 1;
            while (m_pos < m_n && isWordChar(m_src[m_pos]))
                ++m_pos;
            addToken(TokKind::ident, from, m_line);
            return true;
        }
        return false;
    }

    // In b"x" the quote follows at once; in br"x" or br#"x"# it comes after the r. Anything else,
    // such as the name bytes, is left to the base scanner.
    bool byteLiteral()
    {
        const char16_t next = at(m_pos + 1);
        if (next == u'"' || next == u'\'') {
            quoted(m_pos, m_pos + 1);
            return true;
        }
        const char16_t third = at(m_pos + 2);
        if (next == u'r' && (third == u'"' || third == u'#'))
            return rawStringOrIdent(m_pos, m_pos + 2, false);
        return false;
    }

    // from: the literal's first character; open: its opening quote.
    void quoted(int from, int open)
    {
        const int line = m_line;
        m_pos = open;
        scanQuoted(m_src[open] == u'"');
        addToken(TokKind::string, from, line);
    }

    // '\n' and '(' can only be character literals. After a word start the third character decides:
    // 'a' closes there and is a literal, while 'static does not and becomes an identifier. Testing
    // for the closing quote first keeps 'a' from being read as a lifetime with a stray quote after
    // it.
    void apostrophe()
    {
        const char16_t next = at(m_pos + 1);
        if (next == u'\\' || !isWordStart(next))
            return quoted(m_pos, m_pos);
        const int from = m_pos;
        if (at(m_pos + 2) == u'\'') {
            m_pos += 3;
            return addToken(TokKind::string, from, m_line);
        }
        // A lifetime or a loop label: kept, since it says which borrow or loop is meant.
        ++m_pos;
        while (m_pos < m_n && isWordChar(m_src[m_pos]))
            ++m_pos;
        addToken(TokKind::ident, from, m_line);
    }
};

} // namespace

TokenList tokenizeRust(const QString &text)
{
    return RustScanner(text).run();
}

} // namespace quorvane
