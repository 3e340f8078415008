#pragma once

#include "engine/diff_model.h"
#include "engine/line_diff.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvane {

// One side of a text comparison as the caller has it.
struct TextSource
{
    QString path; // read from when there are no lines
    // The name the side's language is told by (the path as the user typed it);
    // the path when empty.
    QString name;
    std::optional<QStringList> lines;      // already in memory: compared as they are
    std::optional<QByteArray> bytes;       // received (clipboard, remote): decoded, not read
    std::optional<QString> chosenEncoding; // none: detected
};

// One side as read.
struct TextSide
{
    std::optional<QStringList> lines;  // none: unreadable
    std::optional<QString> encoding;   // none: nothing was decoded (in-memory lines)
    std::optional<QString> lineEnding; // only for an automatic detection
    bool fromMemory = false;
};

// The line algorithm every caller lets stand in for the structural one
// wherever that cannot run: the default text algorithm.
inline constexpr DiffAlgorithm defaultFallbackAlgorithm = DiffAlgorithm::histogram;

struct TextComparisonRequest
{
    TextSource left;
    TextSource right;
    DiffOptions options;
    // The line algorithm that stands in for the structural one wherever that
    // cannot run (no structural language, a side that does not parse).
    DiffAlgorithm fallbackAlgorithm = defaultFallbackAlgorithm;
};

struct TextComparison
{
    TextSide left;
    TextSide right;
    DiffOptions options; // as compared, the semantic languages settled
    DiffRowList rows;    // null when a side could not be read
    // The texts were too different to align within the line diff's work
    // budget: their lines are paired by position.
    bool pairedByPosition = false;
    // A structural comparison was asked for and possible by language, but no
    // syntax tree was built (a side too large or not parsed): the rows are the
    // fallback algorithm's line diff.
    bool structuralFellBack = false;
};

// Reads one side: in-memory lines as they are, else the file in the chosen
// encoding or, without a choice, in the detected one.
TextSide readTextSide(const TextSource &source, bool normalizeLineEndings);

// Fills in the structural languages from the two names: each side's own when
// it has one (the right one only when it differs), the right side's for both
// when only it has one. Without any, the fallback algorithm replaces the
// structural one. Options of another algorithm come back unchanged.
DiffOptions settleSemanticLanguages(const DiffOptions &options, const QString &leftName,
                                    const QString &rightName, DiffAlgorithm fallbackAlgorithm);

// The rows of two line lists under settled options: the structural comparison
// where asked for and possible (stretch by stretch between anchors), the line
// diff otherwise.
DiffRowList compareTextLines(const QStringList &left, const QStringList &right,
                             const DiffOptions &options, DiffAlgorithm fallbackAlgorithm);
// compareTextLines with the note whether the lines were paired by position.
LineDiffResult compareTextLinesResult(const QStringList &left, const QStringList &right,
                                      const DiffOptions &options, DiffAlgorithm fallbackAlgorithm);

// Reads both sides (at the same time), settles the languages and compares.
TextComparison compareTexts(const TextComparisonRequest &request);

} // namespace quorvane
