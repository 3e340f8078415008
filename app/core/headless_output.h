#pragma once

#include "app/core/headless_folder_walk.h"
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

// How one side's lines are written back in a patch: in the encoding the side
// was read in, after the bytes the decoder dropped in front of the first line
// (byte-order marks). A UTF-16 side with a code unit that holds the byte 0x0A
// (which patch takes for a line break) is written as UTF-8.
struct PatchSideEncoding
{
    QString encoding = QString::fromLatin1(encodingName::utf8);
    QByteArray leadingBytes;

    friend bool operator==(const PatchSideEncoding &, const PatchSideEncoding &) = default;
};

// Every writer throws HeadlessError when the output cannot be written.

// Line comparison. The unified form of a line diff is a patch that applies to
// the left file and gives the right one: a side's last line, when empty, is the
// final line break rather than a line, and a last line without one is marked
// "\ No newline at end of file". Header rows of a structural comparison stand
// for whole declarations and are left out of the unified form.
void writeTextDiffOutput(const QList<DiffRow> &rows, const QString &leftPath,
                         const QString &rightPath, HeadlessFormat format, QIODevice &out,
                         const PatchSideEncoding &leftEncoding = {},
                         const PatchSideEncoding &rightEncoding = {});

// Byte comparison, read from the rows as they come: the summary and the unified
// form only count, the json form writes each row as it is read. Answers
// whether every row is the same.
bool writeBinaryDiffOutput(HexDiffRowReader &rows, const QString &leftPath,
                           const QString &rightPath, HeadlessFormat format, QIODevice &out);

void writeDirectoryDiffOutput(const QList<FolderWalkEntry> &entries, const QString &leftFolder,
                              const QString &rightFolder, HeadlessFormat format, QIODevice &out);

} // namespace quorvane
