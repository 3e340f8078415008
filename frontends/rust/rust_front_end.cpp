#include "rust_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "rust_parser.h"
#include "rust_tokenizer.h"
#include "rust_tree_builder.h"

namespace quorvane {

std::optional<UsirNode> parseRustSource(const QString &text)
{
    return runFrontEndEntry([&]() -> std::optional<UsirNode> {
        TokenList tokens = tokenizeRust(text);
        if (nestsTooDeep(tokens))
            return std::nullopt;
        RustParser parser(std::move(tokens));
        const std::vector<RustDecl> items = parser.parseItems();
        if (!passesAcceptanceGate(parser.parsedCount(), parser.failedCount()))
            return std::nullopt;
        return buildRustUsirFile(items, sourceLineCount(text));
    });
}

} // namespace quorvane
