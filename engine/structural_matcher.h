#pragma once

#include "diff_model.h"
#include "usir_node.h"

#include <QFuture>
#include <QList>
#include <QStringList>
#include <optional>

namespace quorvane {

// Request of the structural comparison's background worker.
struct SemanticDiffJob
{
    QStringList leftLines;
    QStringList rightLines;
    QString leftLanguage;
    QString rightLanguage;
    DiffOptions options;
};

// Structural rows of two source files, or none when a language has no front end or a
// side does not parse (the caller then runs the plain line diff). Synchronous.
std::optional<QList<DiffRow>> computeSemanticDiff(const QStringList &leftLines,
                                                  const QStringList &rightLines,
                                                  const QString &leftLanguage,
                                                  const DiffOptions &options);

// The same in a background worker; the future answers none on any failure.
QFuture<std::optional<QList<DiffRow>>> semanticDiffInBackground(const QStringList &leftLines,
                                                                const QStringList &rightLines,
                                                                const QString &leftLanguage,
                                                                const DiffOptions &options);

// The worker's body: parse both sides, then compare the trees.
std::optional<QList<DiffRow>> semanticDiffWorker(const SemanticDiffJob &job);

// The rows of two parsed files: paired declarations with header rows, line diffs of the
// text between them, and moves.
QList<DiffRow> semanticDiffTrees(const QStringList &leftLines, const QStringList &rightLines,
                                 const QString &leftLanguage, const UsirNode &leftRoot,
                                 const DiffOptions &options, const QString &rightLanguage,
                                 const UsirNode &rightRoot);

// The language the right side parses with: its own when it is a structural one, else
// the left side's.
QString semanticRightLanguage(const QString &leftLanguage, const DiffOptions &options);

// The final passes over structural rows: moves (when the options ask) and moved headers.
// Each changes the rows it is given in place (a list of its own, not copied).
QList<DiffRow> finishSemanticRows(QList<DiffRow> rows, const DiffOptions &options);
QList<DiffRow> detectSemanticMoves(QList<DiffRow> rows, const DiffOptions &options);
QList<DiffRow> markMovedDeclarationHeaders(QList<DiffRow> rows);

} // namespace quorvane
