#include "rust_front_end.h"

#include "frontends/common/front_end_entry.h"
#include "rust_parser.h"
#include "rust_tokenizer.h"

namespace quorvane {

namespace {

// Rust has no conditional expression and no return-if-fold; its loop with a leading
// conditional break becomes a while over the negated test.
const DeclTreeForms kRustTree{.rules = {.guardClause = true,
                                        .guardAcceptsValue = true,
                                        .ifNegSwap = true,
                                        .returnIfFold = false,
                                        .whileTrueBreak = true,
                                        .whileTrueBreakRule = QStringLiteral("loop-break→while")},
                              .conditionalsAsIf = false,
                              .prototypeKind = QStringLiteral("rust.prototype"),
                              .namespaceKind = QStringLiteral("rust.module")};

} // namespace

std::optional<UsirNode> parseRustSource(const QString &text)
{
    return runDeclEntry(
        text, kRustTree, [&] { return tokenizeRust(text); },
        [](TokenList tokens) { return RustParser(std::move(tokens)); });
}

} // namespace quorvane
