#include "python_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "python_parser.h"
#include "python_tokenizer.h"
#include "python_tree_builder.h"

namespace quorvane {

std::optional<UsirNode> parsePythonSource(const QString &text)
{
    return runFrontEndEntry([&]() -> std::optional<UsirNode> {
        TokenList tokens = tokenizePython(text);
        if (nestsTooDeep(tokens))
            return std::nullopt;
        PythonParser parser(std::move(tokens));
        const std::vector<PythonDecl> items = parser.parseItems();
        if (!passesAcceptanceGate(parser.parsedCount(), parser.failedCount()))
            return std::nullopt;
        return buildPythonUsirFile(items, sourceLineCount(text));
    });
}

} // namespace quorvane
