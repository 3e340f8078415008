// RunLengthDecode: a length byte below 128 copies that many plus one bytes, one
// above 128 repeats the next byte 257 minus it times, 128 ends the data.

#include "pdf/pdf_filter_decoders.h"

namespace quorvane {

QByteArray decodePdfRunLength(const QByteArray &data, qsizetype limit)
{
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (i < n) {
        const int length = static_cast<unsigned char>(data.constData()[i++]);
        if (length == 128)
            break;
        if (length < 128) {
            const qsizetype count = std::min<qsizetype>(length + 1, n - i);
            if (out.size() + count > limit)
                throwPdfOutputTooLarge("RunLengthDecode", limit);
            out.append(data.constData() + i, count);
            i += count;
        } else {
            if (i >= n)
                break;
            const qsizetype count = 257 - length;
            if (out.size() + count > limit)
                throwPdfOutputTooLarge("RunLengthDecode", limit);
            out.append(count, data.constData()[i++]);
        }
    }
    return out;
}

} // namespace quorvane
