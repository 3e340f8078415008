#include "app/core/file_bytes.h"

#include "engine/regular_file.h"
#include "platform/directory_listing.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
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
    if (!openRegularFileForReading(file).isEmpty())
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
    return fileContentsEqual(leftPath, rightPath, leftInfo.size());
}

namespace {

// A file opened for plain sequential reads. On POSIX systems it reads with the
// system calls directly: a folder walk opens tens of thousands of small files,
// and QFile measures the file again before every read.
class SequentialFile
{
public:
    explicit SequentialFile(const QByteArray &nativePath)
    {
#ifdef Q_OS_UNIX
        // Not blocking: a pipe put where a file was measured must not hang the
        // walk in open(); only a regular file is read.
        m_fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
#else
        m_file.setFileName(QFile::decodeName(nativePath));
        m_open = m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
#endif
    }
    ~SequentialFile()
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    SequentialFile(const SequentialFile &) = delete;
    SequentialFile &operator=(const SequentialFile &) = delete;

    bool isOpen() const
    {
#ifdef Q_OS_UNIX
        return m_fd >= 0;
#else
        return m_open;
#endif
    }

    // Reads exactly count bytes; false on an error or an early end.
    bool readFully(char *buffer, qint64 count)
    {
        qint64 got = 0;
        while (got < count) {
#ifdef Q_OS_UNIX
            const ssize_t n = ::read(m_fd, buffer + got, size_t(count - got));
            if (n < 0 && errno == EINTR)
                continue;
#else
            const qint64 n = m_file.read(buffer + got, count - got);
#endif
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }

private:
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    QFile m_file;
    bool m_open = false;
#endif
};

} // namespace

bool fileContentsEqual(const QString &leftPath, const QString &rightPath, qint64 size)
{
    return nativeFileContentsEqual(nativePathOf(leftPath), nativePathOf(rightPath), size);
}

bool nativeFileContentsEqual(const QByteArray &leftPath, const QByteArray &rightPath, qint64 size)
{
    SequentialFile left(leftPath);
    SequentialFile right(rightPath);
    if (!left.isOpen() || !right.isOpen())
        return false;
    constexpr qint64 chunkSize = 256 * 1024;
    // One pair of buffers per thread, reused for every file pair of a walk.
    thread_local std::unique_ptr<char[]> leftChunk(new char[chunkSize]);
    thread_local std::unique_ptr<char[]> rightChunk(new char[chunkSize]);
    for (qint64 remaining = size; remaining > 0;) {
        const qint64 n = std::min(remaining, chunkSize);
        // A file that shrank since it was measured fails here.
        if (!left.readFully(leftChunk.get(), n) || !right.readFully(rightChunk.get(), n))
            return false;
        if (std::memcmp(leftChunk.get(), rightChunk.get(), size_t(n)) != 0)
            return false;
        remaining -= n;
    }
    return true;
}

} // namespace quorvane
