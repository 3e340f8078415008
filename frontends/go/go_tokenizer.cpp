/*
 * Turns Go text into a token list by giving the shared scanner Go's word, number and operator
 * tables and overriding two of its hooks: one reads backtick strings, the other decides whether a
 * line break ends a statement. That decision looks only at the last token scanned, so it needs no
 * state of its own.
 */
#include "go_tokenizer.h"

#include "frontends/common/source_scanner.h"

namespace quorvane {

namespace {

const ScanSyntax &goSyntax()
{
    static const KeywordSet keywords =
        makeKeywordSet({"break",  "case",        "chan", "const",   "continue", "default", "defer",
                        "else",   "fallthrough", "for",  "func",    "go",       "goto",    "if",
                        "import", "interface",   "map",  "package", "range",    "return",  "select",
                        "struct", "switch",      "type", "var"});
    static const OperatorTable operators("!= %= % *= * /= / ^= ^ ++ += + -- -= - && &= &^= &^ & || "
                                         "|= | ... := <<= << <= <- < >>= >> >= > ==",
                                         {{"!", TokKind::bang}, {";", TokKind::semi}});
    // Keeps pointers to the two tables above, so they must be static as well.
    static const ScanSyntax syntax{
        .keywords = &keywords,
        .operators = &operators,
        .numbers = wordRadixNumbers("xXoObB", "i"),
        .nonAsciiInWords = true,
    };
    return syntax;
}

// Go's own additions: raw strings in backticks and the semicolon a line break inserts.
class GoScanner : public SourceScanner
{
public:
    explicit GoScanner(const QString &text)
        : SourceScanner(text, goSyntax())
    {
    }

private:
    bool scanSpecial(char16_t c) override
    {
        if (c != u'`')
            return false;
        const int from = m_pos++;
        // Taken before the skip, because a raw string may run over several lines and its token
        // carries the line it starts on.
        const int line = m_line;
        skipPast(u"`");
        addToken(TokKind::string, from, line);
        return true;
    }

    bool lineBreakEndsStatement() const override { return goNeedsSemicolon(m_tokens); }
};

} // namespace

bool goNeedsSemicolon(const TokenList &tokens)
{
    if (tokens.empty())
        return false;
    const SourceToken &t = tokens.back();
    switch (t.kind) {
    case TokKind::ident:
    case TokKind::number:
    case TokKind::string:
    case TokKind::rparen:
    case TokKind::rbracket:
    case TokKind::rbrace:
        return true;
    // Just these four keywords can end a statement: a line break after "return" ends it, one after
    // "else" does not.
    case TokKind::keyword:
        return t.text == QLatin1String("break") || t.text == QLatin1String("continue") ||
               t.text == QLatin1String("fallthrough") || t.text == QLatin1String("return");
    case TokKind::op:
        // "x++" is complete at the line end, while "x +" runs on to the next line.
        return t.text == QLatin1String("++") || t.text == QLatin1String("--");
    default:
        return false;
    }
}

TokenList tokenizeGo(const QString &text)
{
    return GoScanner(text).run();
}

} // namespace quorvane
