#include "dart_front_end.h"

#include "dart_parser.h"
#include "dart_tokenizer.h"
#include "dart_tree_builder.h"
#include "frontends/common/front_end_entry.h"
#include "frontends/common/front_end_error.h"

namespace quorvane {

std::optional<UsirNode> parseDartSource(const QString &text)
{
    return runFrontEndEntry([&]() -> std::optional<UsirNode> {
        int interpolationDepth = 0;
        TokenList tokens = tokenizeDart(text, &interpolationDepth);
        // Strings nested inside interpolations beyond the bound were read flat, without
        // telling their quotes apart: such a text is no more read than deep brackets.
        if (interpolationDepth > kMaxNesting || nestsTooDeep(tokens))
            return std::nullopt;
        DartParser parser(std::move(tokens));
        const std::vector<DartDecl> items = parser.parseItems();
        if (!passesAcceptanceGate(parser.parsedCount(), parser.failedCount()))
            return std::nullopt;
        return buildDartUsirFile(items, sourceLineCount(text));
    });
}

} // namespace quorvane
