#include "javascript_front_end.h"

#include "frontends/common/decl_tree_builder.h"
#include "frontends/common/front_end_entry.h"
#include "javascript_parser.h"
#include "script_tokenizer.h"

namespace quorvane {

namespace {

const DeclTreeForms kScriptTree{.rules = {.guardClause = true,
                                          .guardAcceptsValue = false,
                                          .ifNegSwap = true,
                                          .returnIfFold = true,
                                          .whileTrueBreak = true},
                                .namespaceKind = QStringLiteral("ts.namespace")};

std::optional<UsirNode> parseScript(const QString &text, bool typeScript)
{
    return runParsingEntry(
        text,
        [&] {
            return std::optional<TokenList>(
                tokenizeScript(text, typeScript ? typeScriptKeywords() : javaScriptKeywords()));
        },
        [&](TokenList tokens) { return JavaScriptParser(std::move(tokens), typeScript); },
        [](const auto &items, const auto &, int lines) {
            return buildUsirFile(items, lines, kScriptTree);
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
