#include "javascript_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "javascript_parser.h"
#include "script_tokenizer.h"
#include "script_tree_builder.h"

namespace quorvane {

namespace {

std::optional<UsirNode> parseScript(const QString &text, bool typeScript)
{
    return runFrontEndEntry([&]() -> std::optional<UsirNode> {
        TokenList tokens =
            tokenizeScript(text, typeScript ? typeScriptKeywords() : javaScriptKeywords());
        if (nestsTooDeep(tokens))
            return std::nullopt;
        JavaScriptParser parser(std::move(tokens), typeScript);
        const std::vector<ScriptDecl> items = parser.parseItems();
        if (!passesAcceptanceGate(parser.parsedCount(), parser.failedCount()))
            return std::nullopt;
        return buildScriptUsirFile(items, sourceLineCount(text));
    });
}

} // namespace

std::optional<UsirNode> parseJavaScriptSource(const QString &text)
{
    return parseScript(text, false);
}

std::optional<UsirNode> parseTypeScriptSource(const QString &text)
{
    return parseScript(text, true);
}

} // namespace quorvane
