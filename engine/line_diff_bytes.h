#pragma once

#include "engine/diff_model.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane {

// A text file's lines as byte ranges of its bytes, split at each line feed as
// the decoder splits a UTF-8 text when it keeps line ends: a file ending in a
// line feed has an empty last line, an empty file one empty line.
struct ByteLines
{
    QByteArray bytes;
    // Line k is [starts[k], starts[k + 1] - 1); one entry more than lines.
    std::vector<int> starts;

    int count() const { return static_cast<int>(starts.size()) - 1; }
    std::string_view line(int k) const
    {
        const auto at = static_cast<std::size_t>(k);
        return {bytes.constData() + starts[at],
                static_cast<std::size_t>(starts[at + 1] - 1 - starts[at])};
    }
};

// The file as lines of bytes when the text comparison would read it as UTF-8
// with nothing dropped: well-formed UTF-8 without a byte-order mark. None
// otherwise, and on any read error (the caller then reads it the usual way).
// The bytes are read into the storage of room where it is large enough.
std::optional<ByteLines> readPlainUtf8Lines(const QString &path, QByteArray room = {});
// The same for bytes in memory.
std::optional<ByteLines> plainUtf8Lines(QByteArray bytes);

// Whether a line diff under these options compares the raw lines: no option
// changes a comparison key, no anchor splits the texts and a line algorithm
// is chosen.
bool comparesRawLines(const DiffOptions &options);

// The whole-file edit script of two such texts under options for which
// comparesRawLines holds: the same script as the line diff of their decoded
// lines, since equal bytes are equal lines. None when the work budget above
// the threshold runs out (the texts are then paired by position).
std::optional<EditScript> diffByteLines(const ByteLines &left, const ByteLines &right,
                                        DiffAlgorithm algorithm);

} // namespace quorvane
