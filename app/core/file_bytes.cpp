#include "app/core/file_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace quorvane {

std::optional<QByteArray> readFileBytesOrNull(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes;
    // Files without a known size (pipes, special files) are read to their end.
    const qint64 size = file.size();
    if (size > 0)
        bytes.reserve(int(std::min<qint64>(size, std::numeric_limits<int>::max() - 64)));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (qint64(bytes.size()) + n > std::numeric_limits<int>::max() - 64)
            return std::nullopt; // beyond what one byte array can hold
        bytes.append(buffer, int(n));
    }
    return bytes;
}

bool filesIdentical(const QString &leftPath, const QString &rightPath)
{
    if (leftPath.isEmpty() || rightPath.isEmpty())
        return false;
    const QFileInfo leftInfo(leftPath);
    const QFileInfo rightInfo(rightPath);
    if (!leftInfo.isFile() || !rightInfo.isFile() || leftInfo.size() != rightInfo.size())
        return false;
    QFile left(leftPath);
    QFile right(rightPath);
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunkSize = 256 * 1024;
    auto leftBuffer = std::make_unique<char[]>(chunkSize);
    auto rightBuffer = std::make_unique<char[]>(chunkSize);
    for (;;) {
        const qint64 n = left.read(leftBuffer.get(), chunkSize);
        if (n < 0)
            return false;
        // Read exactly as much from the right so the chunks line up.
        qint64 got = 0;
        while (got < n) {
            const qint64 m = right.read(rightBuffer.get() + got, n - got);
            if (m <= 0)
                return false;
            got += m;
        }
        if (n == 0)
            return right.read(rightBuffer.get(), 1) == 0; // both ended together
        if (std::memcmp(leftBuffer.get(), rightBuffer.get(), size_t(n)) != 0)
            return false;
    }
}

} // namespace quorvane
