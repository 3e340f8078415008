#include "python_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "python_parser.h"
#include "python_tokenizer.h"
#include "python_tree_builder.h"

namespace quorvane {

std::optional<UsirNode> parsePythonSource(const QString &text)
{
    return runParsingEntry(
        text, [&] { return std::optional<TokenList>(tokenizePython(text)); },
        [](TokenList tokens) { return PythonParser(std::move(tokens)); },
        [](const auto &items, const auto &, int lines) {
            return buildPythonUsirFile(items, lines);
        });
}

} // namespace quorvane
