// The line diff of two plain UTF-8 files straight on their bytes: for output
// that needs only the edit script (a patch), decoding every line into a string
// and building rows would be most of the work. The ids are the ones the
// decoded lines get, so the script is the same.

#include "engine/line_diff_bytes.h"

#include "engine/line_diff.h"
#include "engine/sequence_diff.h"
#include "engine/text_decoding.h"

#include <cstring>

namespace quorvane {

std::optional<ByteLines> readPlainUtf8Lines(const QString &path, QByteArray room)
{
    QByteArray bytes = std::move(room);
    if (!readTextBytesInto(path, bytes))
        return std::nullopt;
    return plainUtf8Lines(std::move(bytes));
}

std::optional<ByteLines> plainUtf8Lines(QByteArray bytes)
{
    ByteLines lines;
    lines.bytes = std::move(bytes);
    const char *p = lines.bytes.constData();
    const int n = lines.bytes.size();
    if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        return std::nullopt;
    if (!isStrictUtf8(p, n))
        return std::nullopt;
    // One pass; the guess of the line count (short lines) saves most regrowth.
    lines.starts.reserve(static_cast<std::size_t>(n / 32) + 2);
    lines.starts.push_back(0);
    for (const char *at = p, *end = p + n;
         (at = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)))) != nullptr;)
        lines.starts.push_back(static_cast<int>(++at - p));
    // The last line ends at the end of the bytes, as if a line feed followed.
    lines.starts.push_back(n + 1);
    return lines;
}

bool comparesRawLines(const DiffOptions &options)
{
    return !options.ignoreCase && !options.ignoreLineEndings && !options.ignoreTrailingWhitespace &&
           !options.ignoreAllWhitespace && options.ignorePatterns.isEmpty() &&
           options.anchors.isEmpty() && options.algorithm != DiffAlgorithm::semantic;
}

std::optional<EditScript> diffByteLines(const ByteLines &left, const ByteLines &right,
                                        DiffAlgorithm algorithm)
{
    LineIds a;
    LineIds b;
    {
        // Gone before the diff, whose tables can then take its memory.
        ByteLineIdMap map;
        map.reserve(std::max(left.count(), right.count()));
        a = internByteLines(left.bytes.constData(), left.starts, map);
        b = internByteLines(right.bytes.constData(), right.starts, map);
    }
    return wholeFileScript(a, b, algorithm);
}

} // namespace quorvane
