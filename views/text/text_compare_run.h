#pragma once

#include "app/core/comparison_tab.h"
#include "engine/diff_model.h"
#include "engine/text_comparison.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quorvane {

// FNV-1a over the UTF-8 bytes of the lines joined with "\n", top bit cleared
// after every byte, as at least 15 lower-case hexadecimal digits.
QString contentHash(const QStringList &lines);
QString diffCacheKey(const QString &leftHash, const QString &rightHash, const DiffOptions &options,
                     const std::optional<QString> &leftEncoding,
                     const std::optional<QString> &rightEncoding);

// One side as the screen hands it to the reading worker: its document when it
// has one, else a clipboard or remote side's bytes as received (the clipboard
// without either is empty), else its file.
TextSource sideSource(const QString &path, std::optional<QStringList> document,
                      std::optional<QByteArray> received, std::optional<QString> chosenEncoding);

struct CompareRequest
{
    TextSource left;
    TextSource right;
    DiffOptions options;
};

struct CompareResult
{
    TextSide left;
    TextSide right;
    QString leftHash;
    QString rightHash;
    std::optional<QString> cacheKey;
    std::optional<QString> error;
};

// Reads both sides by the screen's rules and hashes what was read. Runs in a worker.
CompareResult readSides(const CompareRequest &request);

// The first row, header rows included, that shows the line on the edited side.
std::optional<int> patchedRowIndex(int lineIndex, bool isLeft, const QList<DiffRow> &rows);

// The row an edit replaces and its new value after an edit that kept the line
// count; none when the edit cannot be placed on one row.
std::optional<std::pair<int, DiffRow>>
patchRow(int lineIndex, bool isLeft, const QStringList &leftLines, const QList<DiffRow> &rows,
         const DiffOptions &options, const QStringList &rightLines);

} // namespace quorvane
