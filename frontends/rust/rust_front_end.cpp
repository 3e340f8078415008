#include "rust_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "rust_parser.h"
#include "rust_tokenizer.h"
#include "rust_tree_builder.h"

namespace quorvane {

std::optional<UsirNode> parseRustSource(const QString &text)
{
    return runParsingEntry(
        text, [&] { return std::optional<TokenList>(tokenizeRust(text)); },
        [](TokenList tokens) { return RustParser(std::move(tokens)); },
        [](const auto &items, const auto &, int lines) { return buildRustUsirFile(items, lines); });
}

} // namespace quorvane
