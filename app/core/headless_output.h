#pragma once

#include "app/core/headless_folder_walk.h"
#include "app/core/unified_diff.h"
#include "engine/diff_model.h"
#include "engine/hex_diff_rows.h"
#include "engine/text_decoding.h"

#include <QIODevice>
#include <QList>
#include <QString>

namespace quorvane {

enum class HeadlessFormat { unified, json, summary };

// "json" and "summary" by name; anything else prints the unified form.
HeadlessFormat headlessFormatFromName(const QString &name);

// Every writer throws HeadlessError when the output cannot be written.

// Line comparison. The unified form of a line diff is a patch that applies to
// the left file and gives the right one: a side's last line, when empty, is the
// final line break rather than a line, and a last line without one is marked
// "\ No newline at end of file" (buildUnifiedDiff).
void writeTextDiffOutput(const QList<DiffRow> &rows, const QString &leftPath,
                         const QString &rightPath, HeadlessFormat format, QIODevice &out,
                         const PatchSideEncoding &leftEncoding = {},
                         const PatchSideEncoding &rightEncoding = {});

// The unified form of the whole-file line diff of two plain UTF-8 texts, from
// its edit script: the same patch as writeTextDiffOutput of the rows.
void writeUnifiedDiffOutput(const EditScript &script, const ByteLines &left, const ByteLines &right,
                            const QString &leftPath, const QString &rightPath, QIODevice &out);

// Byte comparison, read from the rows as they come: the summary and the unified
// form only count, the json form writes each row as it is read. Answers
// whether every row is the same.
bool writeBinaryDiffOutput(HexDiffRowReader &rows, const QString &leftPath,
                           const QString &rightPath, HeadlessFormat format, QIODevice &out);

void writeDirectoryDiffOutput(const QList<FolderWalkEntry> &entries, const QString &leftFolder,
                              const QString &rightFolder, HeadlessFormat format, QIODevice &out);

} // namespace quorvane
