/*
 * Sends JavaScript and TypeScript down one path through runDeclEntry, with the same tree rules for
 * both. The typeScript flag picks both the keyword set of the tokenizer and the mode of the
 * parser; the two have to agree, because the parser recognises words such as interface and
 * namespace only when they arrive as keyword tokens.
 */
#include "javascript_front_end.h"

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
    return runDeclEntry(
        text, kScriptTree,
        [&] {
            return tokenizeScript(text, typeScript ? typeScriptKeywords() : javaScriptKeywords());
        },
        [&](TokenList tokens) { return JavaScriptParser(std::move(tokens), typeScript); });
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
