#include "go_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "go_parser.h"
#include "go_tokenizer.h"
#include "go_tree_builder.h"

namespace quorvane {

std::optional<UsirNode> parseGoSource(const QString &text)
{
    return runFrontEndEntry([&]() -> std::optional<UsirNode> {
        TokenList tokens = tokenizeGo(text);
        if (nestsTooDeep(tokens))
            return std::nullopt;
        GoParser parser(std::move(tokens));
        const std::vector<GoDecl> records = parser.parseItems();
        if (!passesAcceptanceGate(parser.parsedCount(), parser.failedCount()))
            return std::nullopt;
        return buildGoUsirFile(records, parser.packageName(), sourceLineCount(text));
    });
}

} // namespace quorvane
