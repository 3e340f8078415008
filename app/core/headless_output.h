#pragma once

#include "app/core/headless_folder_walk.h"
#include "engine/diff_model.h"
#include "views/documents/hex_diff_rows.h"

#include <QIODevice>
#include <QList>
#include <QString>

namespace quorvane {

enum class HeadlessFormat { unified, json, summary };

// "json" and "summary" by name; anything else prints the unified form.
HeadlessFormat headlessFormatFromName(const QString &name);

// Line comparison. The unified form of a line diff is a patch that applies to
// the left file and gives the right one: a side's last line, when empty, is the
// final line break rather than a line, and a last line without one is marked
// "\ No newline at end of file". Header rows of a structural comparison stand
// for whole declarations and are left out of the unified form.
void writeTextDiffOutput(const std::vector<DiffRow> &rows, const QString &leftPath,
                         const QString &rightPath, HeadlessFormat format, QIODevice &out);

void writeBinaryDiffOutput(const QList<HexDiffRow> &rows, const QString &leftPath,
                           const QString &rightPath, HeadlessFormat format, QIODevice &out);

void writeDirectoryDiffOutput(const QList<FolderWalkEntry> &entries, const QString &leftFolder,
                              const QString &rightFolder, HeadlessFormat format, QIODevice &out);

} // namespace quorvane
