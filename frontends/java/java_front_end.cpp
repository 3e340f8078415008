#include "java_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "java_parser.h"
#include "java_tokenizer.h"
#include "java_tree_builder.h"

namespace quorvane {

std::optional<UsirNode> parseJavaSource(const QString &text)
{
    return runParsingEntry(
        text, [&] { return std::optional<TokenList>(tokenizeJava(text)); },
        [](TokenList tokens) { return JavaParser(std::move(tokens)); },
        [](const auto &items, const auto &, int lines) { return buildJavaUsirFile(items, lines); });
}

} // namespace quorvane
