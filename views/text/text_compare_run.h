#pragma once

#include "engine/diff_model.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quorvane {

inline const QString clipboardPath = QStringLiteral("__clipboard__");

// FNV-1a over the UTF-8 bytes of the lines joined with "\n", top bit cleared
// after every byte, as at least 15 lower-case hexadecimal digits.
QString contentHash(const QStringList &lines);
QString diffCacheKey(const QString &leftHash, const QString &rightHash, const DiffOptions &options,
                     const std::optional<QString> &leftEncoding,
                     const std::optional<QString> &rightEncoding);

// One side as the screen hands it to the reading worker.
struct SideSource
{
    QString path;
    std::optional<QStringList> document; // in-memory lines (clipboard, edits, fetched)
    std::optional<QString> chosenEncoding;
};

struct SideText
{
    std::optional<QStringList> lines; // none: unreadable
    std::optional<QString> encoding;  // none: keep the label shown so far
    std::optional<QString> lineEnding;
    bool fromMemory = false;
    QString hash;
};

// Reads one side by the screen's rules (clipboard, in-memory document, detected
// or chosen encoding). Runs in a worker.
SideText readSide(const SideSource &source, bool normalizeLineEndings);

struct CompareRequest
{
    SideSource left;
    SideSource right;
    DiffOptions options;
};

struct CompareResult
{
    SideText left;
    SideText right;
    DiffOptions options; // after the semantic language settlement
    std::optional<QString> cacheKey;
    std::optional<std::vector<DiffRow>> rows; // none: the screen looks up the cache first
    std::optional<QString> error;
};

// Settles the semantic languages of the options for the two paths: falls back to
// histogram without one, fills in the left and the right language otherwise.
DiffOptions settleSemanticLanguages(const DiffOptions &options, const QString &leftPath,
                                    const QString &rightPath);

// The line diff (or the structural one when asked for and possible) of two
// line lists. Runs in a worker.
std::vector<DiffRow> compareLines(const QStringList &left, const QStringList &right,
                                  const DiffOptions &options);

// The one-row patch after an edit that kept the line count; none when the edit
// cannot be placed on one row.
std::optional<std::vector<DiffRow>> tryPatchRow(int lineIndex, bool isLeft,
                                                const QStringList &leftLines,
                                                const std::vector<DiffRow> &rows,
                                                const DiffOptions &options,
                                                const QStringList &rightLines);

} // namespace quorvane
