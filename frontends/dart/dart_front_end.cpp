#include "dart_front_end.h"

#include "dart_parser.h"
#include "dart_tokenizer.h"
#include "dart_tree_builder.h"
#include "frontends/common/front_end_entry.h"
#include "frontends/common/front_end_error.h"

namespace quorvane {

std::optional<UsirNode> parseDartSource(const QString &text)
{
    return runParsingEntry(
        text,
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
        [](TokenList tokens) { return DartParser(std::move(tokens)); },
        [](const auto &items, const auto &, int lines) { return buildDartUsirFile(items, lines); });
}

} // namespace quorvane
