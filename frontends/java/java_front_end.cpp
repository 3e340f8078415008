#include "java_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "java_parser.h"
#include "java_tokenizer.h"

namespace quorvane {

namespace {

// A guard that returns a value keeps it as the else branch.
const DeclTreeForms kJavaTree{.rules = {.guardClause = true,
                                        .guardAcceptsValue = true,
                                        .ifNegSwap = true,
                                        .returnIfFold = true,
                                        .whileTrueBreak = false}};

} // namespace

std::optional<UsirNode> parseJavaSource(const QString &text)
{
    return runDeclEntry(
        text, kJavaTree, [&] { return tokenizeJava(text); },
        [](TokenList tokens) { return JavaParser(std::move(tokens)); });
}

} // namespace quorvane
