/*
 * Joins the Python tokenizer and parser to the shared runDeclEntry, which gets them as callables
 * together with the tree settings, so this code holds no parsing logic of its own.
 */
#include "python_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "python_parser.h"
#include "python_tokenizer.h"

namespace quorvane {

namespace {

// Python spells these "True" and "not", so the shared rewrite rules need both words given here.
const DeclTreeForms kPythonTree{.rules = {.guardClause = true,
                                          .guardAcceptsValue = true,
                                          .ifNegSwap = true,
                                          .returnIfFold = true,
                                          .whileTrueBreak = true,
                                          .trueLiteral = QStringLiteral("True"),
                                          .negation = QStringLiteral("not")}};

} // namespace

std::optional<UsirNode> parsePythonSource(const QString &text)
{
    return runDeclEntry(
        text, kPythonTree, [&] { return tokenizePython(text); },
        [](TokenList tokens) { return PythonParser(std::move(tokens)); });
}

} // namespace quorvane
