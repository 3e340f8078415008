#pragma once

#include "engine/diff_model.h"
#include "engine/line_diff_bytes.h"
#include "engine/text_decoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quorvane {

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

// The unified diff of a line comparison, with three rows of context: a patch
// that applies to the left file and gives the right one. A side's last line,
// when empty, is the final line break rather than a line, and a last line
// without one is marked "\ No newline at end of file". Header rows of a
// structural comparison stand for whole declarations and are left out; rows it
// calls the same but whose texts differ are written as a change. The labels
// lose any secret a remote location carries.
QByteArray buildUnifiedDiff(const QList<DiffRow> &rows, const QString &leftLabel,
                            const QString &rightLabel, const PatchSideEncoding &leftEncoding = {},
                            const PatchSideEncoding &rightEncoding = {});
// The same output for the whole-file edit script of two plain UTF-8 texts
// (readPlainUtf8Lines), their lines written as read.
QByteArray buildUnifiedDiff(const EditScript &script, const ByteLines &left, const ByteLines &right,
                            const QString &leftLabel, const QString &rightLabel);

} // namespace quorvane
