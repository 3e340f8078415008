#include "go_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "go_parser.h"
#include "go_tokenizer.h"
#include "go_tree_builder.h"

namespace quorvane {

std::optional<UsirNode> parseGoSource(const QString &text)
{
    return runParsingEntry(
        text, [&] { return std::optional<TokenList>(tokenizeGo(text)); },
        [](TokenList tokens) { return GoParser(std::move(tokens)); },
        [](const auto &records, const GoParser &parser, int lines) {
            return buildGoUsirFile(records, parser.packageName(), lines);
        });
}

} // namespace quorvane
