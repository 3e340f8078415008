#include "go_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "go_parser.h"
#include "go_tokenizer.h"

namespace quorvane {

namespace {

// Go has no conditional expression, so there is nothing to fold a return into; a
// guard may return values, which stay as the else branch.
const DeclTreeForms kGoTree{.rules = {.guardClause = true,
                                      .guardAcceptsValue = true,
                                      .ifNegSwap = true,
                                      .returnIfFold = false,
                                      .whileTrueBreak = false},
                            .conditionalsAsIf = false};

} // namespace

std::optional<UsirNode> parseGoSource(const QString &text)
{
    return runParsingEntry(
        text, [&] { return std::optional<TokenList>(tokenizeGo(text)); },
        [](TokenList tokens) { return GoParser(std::move(tokens)); },
        [](const auto &records, const GoParser &parser, int lines) {
            std::optional<QVariantMap> attrs;
            if (parser.packageName())
                attrs = QVariantMap{{QStringLiteral("package"), *parser.packageName()}};
            return buildUsirFile(records, lines, kGoTree, std::move(attrs));
        });
}

} // namespace quorvane
