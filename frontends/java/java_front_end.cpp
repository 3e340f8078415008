#include "java_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "java_parser.h"
#include "java_tokenizer.h"
#include "java_tree_builder.h"

namespace quorvane {

std::optional<UsirNode> parseJavaSource(const QString &text)
{
    return runFrontEndEntry([&]() -> std::optional<UsirNode> {
        TokenList tokens = tokenizeJava(text);
        if (nestsTooDeep(tokens))
            return std::nullopt;
        JavaParser parser(std::move(tokens));
        const std::vector<JavaDecl> items = parser.parseItems();
        if (!passesAcceptanceGate(parser.parsedCount(), parser.failedCount()))
            return std::nullopt;
        return buildJavaUsirFile(items, sourceLineCount(text));
    });
}

} // namespace quorvane
