#pragma once

#include "remote/base/remote_fetch.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace quorvane {

// The body of one response as it arrives: appended chunk by chunk into one buffer,
// decoded on the way when the server compressed it (gzip, deflate), and counted on the
// decoded bytes, so the size limit holds for chunked, close-delimited and compressed
// bodies alike and the buffer never grows past the limit. Progress runs against a
// declared length, which counts the bytes on the wire.
class HttpBodyReader
{
public:
    // An encoding this reader cannot decode throws a RemoteFetchException.
    HttpBodyReader(std::optional<qint64> declaredLength, const QByteArray &contentEncoding,
                   ProgressCallback progress, qint64 limit = remoteSizeLimit);
    ~HttpBodyReader();
    HttpBodyReader(HttpBodyReader &&) noexcept;
    HttpBodyReader &operator=(HttpBodyReader &&) noexcept;

    // False once the decoded body passed the limit; throws on a broken compressed stream.
    bool append(const QByteArray &chunk);
    // Throws when a compressed stream stopped before its end.
    QByteArray take();

    // The encodings asked for, so that the network layer leaves the body to this reader.
    static QByteArray acceptedEncodings();

private:
    class Inflater;
    bool appendDecoded(const QByteArray &chunk);

    std::optional<qint64> m_declaredLength;
    ProgressCallback m_progress;
    qint64 m_limit;
    qint64 m_received = 0;
    QByteArray m_bytes;
    std::unique_ptr<Inflater> m_inflater;
};

} // namespace quorvane
