#include "dart_front_end.h"

#include "dart_parser.h"
#include "dart_tokenizer.h"
#include "frontends/common/front_end_entry.h"
#include "frontends/common/front_end_error.h"

namespace quorvane {

namespace {

// The parser has already swapped negated ifs and there is no guard clause: the
// normaliser only collects the parser's ids and folds a lone if of two returns.
const DeclTreeForms kDartTree{.rules = {.guardClause = false,
                                        .guardAcceptsValue = false,
                                        .ifNegSwap = false,
                                        .returnIfFold = true,
                                        .whileTrueBreak = false}};

} // namespace

std::optional<UsirNode> parseDartSource(const QString &text)
{
    return runDeclEntry(
        text, kDartTree,
        [&]() -> std::optional<TokenList> {
            int interpolationDepth = 0;
            TokenList tokens = tokenizeDart(text, &interpolationDepth);
            // Strings nested inside interpolations beyond the bound were read flat,
            // without telling their quotes apart: such a text is no more read than deep
            // brackets.
            if (interpolationDepth > kMaxNesting)
                return std::nullopt;
            return tokens;
        },
        [](TokenList tokens) { return DartParser(std::move(tokens)); });
}

} // namespace quorvane
