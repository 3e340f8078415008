#pragma once

#include "decl_tree_builder.h"
#include "engine/usir_node.h"
#include "parser_base.h"

#include <exception>
#include <optional>

namespace quorvane {

// Runs the steps of a language entry; any error on the way means no tree, so the
// caller falls back to the line diff. No partial tree leaves an entry.
template <typename Steps> std::optional<UsirNode> runFrontEndEntry(Steps &&steps)
{
    try {
        return steps();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The steps of an entry that reads its text with a parser of top-level items: tokens
// (none: a text the language's own bound rejects), then no tree for a text that nests
// too deep or whose items fail the acceptance gate, else the tree build makes of the
// items, the parser and the text's line count.
template <typename Tokenize, typename MakeParser, typename Build>
std::optional<UsirNode> runParsingEntry(const QString &text, Tokenize &&tokenize,
                                        MakeParser &&makeParser, Build &&build)
{
    return runFrontEndEntry([&]() -> std::optional<UsirNode> {
        std::optional<TokenList> tokens = tokenize();
        if (!tokens || nestsTooDeep(*tokens))
            return std::nullopt;
        auto parser = makeParser(std::move(*tokens));
        const auto items = parser.parseItems();
        if (!passesAcceptanceGate(parser.parsedCount(), parser.failedCount()))
            return std::nullopt;
        return build(items, parser, sourceLineCount(text));
    });
}

// The usual entry: the tree is the shared declaration tree of the items, by forms.
template <typename Tokenize, typename MakeParser>
std::optional<UsirNode> runDeclEntry(const QString &text, const DeclTreeForms &forms,
                                     Tokenize &&tokenize, MakeParser &&makeParser)
{
    return runParsingEntry(text, tokenize, makeParser,
                           [&](const auto &items, const auto &, int lines) {
                               return buildUsirFile(items, lines, forms);
                           });
}

} // namespace quorvane
