#include "remote/http/http_body_reader.h"

#include "platform/large_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

// Decoded bytes are written straight into the body in slices of this size, so a
// compressed chunk never inflates into a buffer of its own.
constexpr qsizetype inflateSlice = 256 * 1024;
// Up to this size a finished body is copied into room of its own size.
constexpr qsizetype smallBody = 8 * 1024 * 1024;

RemoteFetchException brokenStream()
{
    return RemoteFetchException(RemoteFetchErrorKind::unknown,
                                QStringLiteral("The server sent a broken compressed body"));
}

} // namespace

class HttpBodyReader::Inflater
{
public:
    // gzip: one or more gzip members; deflate: a zlib stream, or a raw one as some
    // servers send it, told apart by the zlib header.
    explicit Inflater(bool gzip)
        : m_gzip(gzip)
    {
        if (gzip)
            init(15 + 32); // also takes a zlib stream mislabelled as gzip
    }
    ~Inflater()
    {
        if (m_initialised)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Appends what input decodes to, never more than limit + 1 bytes in all; false
    // when the body would pass the limit.
    bool feed(const QByteArray &input, QByteArray &out, qint64 limit)
    {
        if (m_ended || input.isEmpty())
            return true; // bytes after the end of the stream are not part of the body
        if (!m_initialised) {
            m_header += input;
            if (m_header.size() < 2)
                return true;
            const uchar cmf = uchar(m_header[0]), flg = uchar(m_header[1]);
            const bool zlibHeader = (cmf & 0x0f) == 8 && (cmf * 256 + flg) % 31 == 0;
            init(zlibHeader ? 15 : -15);
            const QByteArray start = std::exchange(m_header, QByteArray());
            return inflateInto(start, out, limit);
        }
        return inflateInto(input, out, limit);
    }

    bool ended() const { return m_ended || m_memberEnded; }

private:
    bool inflateInto(const QByteArray &input, QByteArray &out, qint64 limit)
    {
        if (m_memberEnded) {
            inflateReset(&m_stream); // the next gzip member
            m_memberEnded = false;
        }
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        m_stream.avail_in = uInt(input.size());
        for (;;) {
            const qsizetype start = out.size();
            const qsizetype room = qsizetype(std::min<qint64>(inflateSlice, limit + 1 - start));
            if (room <= 0)
                return false;
            out.resize(start + room);
            m_stream.next_out = reinterpret_cast<Bytef *>(out.data() + start);
            m_stream.avail_out = uInt(room);
            const int rc = inflate(&m_stream, Z_NO_FLUSH);
            out.resize(start + room - qsizetype(m_stream.avail_out));
            if (qint64(out.size()) > limit)
                return false;
            if (rc == Z_STREAM_END) {
                if (!m_gzip) {
                    m_ended = true;
                    return true;
                }
                // A gzip body may hold several members one after the other.
                if (m_stream.avail_in == 0) {
                    m_memberEnded = true;
                    return true;
                }
                inflateReset(&m_stream);
                continue;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw brokenStream();
            if (m_stream.avail_out > 0)
                return true; // all input taken
        }
    }

    void init(int windowBits)
    {
        m_stream = z_stream{};
        if (inflateInit2(&m_stream, windowBits) != Z_OK)
            throw brokenStream();
        m_initialised = true;
    }

    z_stream m_stream{};
    bool m_gzip;
    bool m_initialised = false;
    bool m_ended = false;
    bool m_memberEnded = false;
    QByteArray m_header; // the first bytes of a deflate body, until its kind is known
};

HttpBodyReader::HttpBodyReader(std::optional<qint64> declaredLength,
                               const QByteArray &contentEncoding, ProgressCallback progress,
                               qint64 limit)
    : m_declaredLength(declaredLength)
    , m_progress(std::move(progress))
    , m_limit(limit)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip") {
        m_inflater = std::make_unique<Inflater>(true);
    } else if (encoding == "deflate") {
        m_inflater = std::make_unique<Inflater>(false);
    } else if (!encoding.isEmpty() && encoding != "identity") {
        throw RemoteFetchException(
            RemoteFetchErrorKind::unknown,
            QStringLiteral("The server sent the body in an encoding this program cannot read: ") +
                QString::fromLatin1(encoding));
    } else if (declaredLength && *declaredLength > 0 && *declaredLength <= limit) {
        // One allocation of the final size instead of a growing buffer.
        reserveLargeBuffer(m_bytes, qsizetype(*declaredLength));
        return;
    }
    // No size to go by (chunked, close-delimited or compressed): room for the limit,
    // which the system backs only as it is written, so the buffer never moves and
    // never holds a copy of itself while it grows.
    if (!m_declaredLength || m_inflater)
        m_bytes.reserve(qsizetype(limit) + 1);
}

HttpBodyReader::~HttpBodyReader() = default;
HttpBodyReader::HttpBodyReader(HttpBodyReader &&) noexcept = default;
HttpBodyReader &HttpBodyReader::operator=(HttpBodyReader &&) noexcept = default;

QByteArray HttpBodyReader::acceptedEncodings()
{
    return QByteArrayLiteral("gzip, deflate");
}

bool HttpBodyReader::append(const QByteArray &chunk)
{
    m_received += chunk.size();
    if (!appendDecoded(chunk)) {
        m_bytes = QByteArray();
        return false;
    }
    if (m_progress && m_declaredLength && *m_declaredLength > 0)
        m_progress(std::clamp(double(m_received) / double(*m_declaredLength), 0.0, 1.0));
    return true;
}

bool HttpBodyReader::appendDecoded(const QByteArray &chunk)
{
    if (m_inflater)
        return m_inflater->feed(chunk, m_bytes, m_limit);
    if (qint64(m_bytes.size()) + chunk.size() > m_limit)
        return false;
    m_bytes += chunk;
    return true;
}

QByteArray HttpBodyReader::take()
{
    if (m_inflater && !m_inflater->ended() && m_received > 0)
        throw RemoteFetchException(RemoteFetchErrorKind::unknown,
                                   QStringLiteral("The compressed body ended early"));
    // A small body gives back the room it did not need; a large one is not copied again.
    if (m_bytes.size() <= smallBody && m_bytes.capacity() > m_bytes.size())
        m_bytes.squeeze();
    return std::move(m_bytes);
}

} // namespace quorvane
