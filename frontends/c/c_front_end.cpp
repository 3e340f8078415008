#include "c_front_end.h"

#include "c_parser.h"
#include "c_tokenizer.h"
#include "frontends/common/front_end_entry.h"
#include "frontends/common/front_end_error.h"

namespace quorvane {

namespace {

// A guard's returned value stays, as the else branch: the rewrite then keeps what the
// code does wherever the guard stands.
const DeclTreeForms kCTree{.rules = {.guardClause = true,
                                     .guardAcceptsValue = true,
                                     .ifNegSwap = true,
                                     .returnIfFold = true,
                                     .whileTrueBreak = false},
                           .prototypeKind = QStringLiteral("c.prototype"),
                           .namespaceKind = QStringLiteral("cpp.namespace")};

// Conditional directives are read flat, one token each; a text that nests them beyond
// the bound is rejected like one that nests brackets so deep.
bool conditionalsNestTooDeep(const TokenList &tokens)
{
    int depth = 0;
    for (const SourceToken &t : tokens) {
        if (t.kind != TokKind::ppBlock)
            continue;
        if (t.text.startsWith(QLatin1String("#if"))) {
            if (++depth > kMaxNesting)
                return true;
        } else if (t.text.startsWith(QLatin1String("#endif")) && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::optional<UsirNode> parseC(const QString &text, bool cpp)
{
    return runDeclEntry(
        text, kCTree,
        [&]() -> std::optional<TokenList> {
            TokenList tokens = tokenizeC(text, cpp ? cppKeywords() : cKeywords(), cpp);
            if (conditionalsNestTooDeep(tokens))
                return std::nullopt;
            return tokens;
        },
        [&](TokenList tokens) { return CParser(std::move(tokens), cpp); });
}

} // namespace

std::optional<UsirNode> parseCSource(const QString &text)
{
    return parseC(text, false);
}

std::optional<UsirNode> parseCppSource(const QString &text)
{
    return parseC(text, true);
}

} // namespace quorvane
