// Flate: zlib first; many writers emit bare deflate data without the zlib header
// or with a broken checksum, so a failure retries the same bytes as raw deflate.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_filter_decoders.h"
#include "pdf/pdf_filters.h"

#include <zlib.h>

namespace quorvane {

namespace {

// Inflates the whole input after the first base bytes of out, at most limit
// bytes; gives the error text, or an empty text on success.
QString inflateWith(const QByteArray &data, int windowBits, qsizetype base, qsizetype limit,
                    QByteArray &out, bool &overLimit)
{
    overLimit = false;
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return QStringLiteral("cannot start the decoder");
    out.resize(base);
    limit += base;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    constexpr qsizetype chunk = 64 * 1024;
    QString error;
    for (;;) {
        if (out.size() >= limit) {
            error = QStringLiteral("decoded data exceed %1 bytes").arg(limit - base);
            overLimit = true;
            break;
        }
        const qsizetype room = std::min(chunk, limit - out.size());
        const qsizetype old = out.size();
        out.resize(old + room);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + old);
        stream.avail_out = uInt(room);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        out.resize(old + room - qsizetype(stream.avail_out));
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_OK)
            continue;
        if (rc == Z_BUF_ERROR && stream.avail_in == 0) {
            error = QStringLiteral("unexpected end of data");
            break;
        }
        error =
            stream.msg ? QString::fromLatin1(stream.msg) : QStringLiteral("zlib error %1").arg(rc);
        break;
    }
    inflateEnd(&stream);
    return error;
}

} // namespace

void inflatePdfStreamOnto(const QByteArray &data, qsizetype limit, QByteArray &out)
{
    const qsizetype base = out.size();
    bool overLimit = false;
    const QString zlibError = inflateWith(data, 15, base, limit, out, overLimit);
    if (zlibError.isEmpty())
        return;
    // Valid data that only grow too large are no case for the raw retry.
    if (overLimit) {
        out.resize(base);
        throw PdfOutputTooLargeException(QStringLiteral("FlateDecode failed: ") + zlibError);
    }
    const QString rawError = inflateWith(data, -15, base, limit, out, overLimit);
    if (rawError.isEmpty())
        return;
    out.resize(base);
    if (overLimit)
        throw PdfOutputTooLargeException(QStringLiteral("FlateDecode failed: ") + rawError);
    throw PdfFormatException(QStringLiteral("FlateDecode failed: ") + rawError);
}

QByteArray inflatePdfStream(const QByteArray &data, qsizetype limit)
{
    QByteArray out;
    inflatePdfStreamOnto(data, limit, out);
    return out;
}

QByteArray inflatePdfStream(const QByteArray &data)
{
    return inflatePdfStream(data, kPdfMaxDecodedBytes);
}

} // namespace quorvane
