#pragma once

// The fidelity harness every front end's tests share. A structural comparison may call
// two declarations the same only when their tokens agree, comments and layout aside, or
// a named rewrite explains the difference: so changing any one token of a source must
// be reported, and moving only layout and comments must not. A front end's test target
// adds front_end_fidelity.cpp to its sources and registers the built-in front ends.

#include "engine/diff_model.h"
#include "frontends/common/source_token.h"

#include <QList>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::fidelity {

// How a language writes comments, so that token texts can be found in the source.
struct CommentSyntax
{
    QString line = QStringLiteral("//");
    QString blockOpen = QStringLiteral("/*");
    QString blockClose = QStringLiteral("*/");
};

// One token replaced at its place in the text.
struct Mutation
{
    int offset;
    QString before;
    QString after;

    QString applyTo(const QString &source) const;
};

// One mutation for each name, number, string, regular expression and operator token of
// the source, in order. Tokens a tokenizer inserted (a ";" at a line break, an indent)
// do not stand in the text and are passed over.
std::vector<Mutation> tokenMutations(const QString &source, const TokenList &tokens,
                                     const CommentSyntax &comments = {});

// Every step-th of the mutations, starting with the first: a sample of a long list.
std::vector<Mutation> everyNth(const std::vector<Mutation> &all, size_t step);

// The structural comparison's rows for two texts of one language; none when a side
// does not parse (the caller then falls back to a line diff, which reports anything).
std::optional<QList<DiffRow>> compareStructurally(const QString &left, const QString &right,
                                                  const QString &language);

bool anyChange(const QList<DiffRow> &rows);

// The changed rows, for a failure message.
std::string changedRows(const QList<DiffRow> &rows);

// Fails once for each mutation that a structural answer calls unchanged (stopping after
// a few), naming its line and token.
void expectMutationsReported(const QString &source, const QString &language,
                             const std::vector<Mutation> &mutations);

// Deeper indentation, roomier brackets, argument lists over several lines, and comments
// at line ends and between lines; no line break where one would end a statement, and
// nothing inside a literal (a line holding a template literal is left as it is).
QString reformatWithComments(const QString &source, const CommentSyntax &comments = {});

// Fails when the structural comparison of the source with its reformatted copy reports
// any change, or gives no structural answer.
void expectReformatNotReported(const QString &source, const QString &reformatted,
                               const QString &language);

// Fails unless the comparison of the source with a copy that has one more line falls
// back to the line diff (the source has no tree): that line is a plain added row.
void expectLineDiffFallback(const QString &source, const QString &language,
                            const QString &addedLine);

// Copies of the unit, one after another: the text of deep nesting.
QString repeated(const QString &unit, int times);

} // namespace quorvane::fidelity
