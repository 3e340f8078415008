// ASCIIHexDecode: pairs of hexadecimal digits up to '>'; white space is skipped.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_filter_decoders.h"
#include "pdf/pdf_lexer.h"

namespace quorvane {

QByteArray decodePdfAsciiHex(const QByteArray &data)
{
    QByteArray out;
    // Two digits make one byte, and the extra one is for an odd last digit, so the buffer need not
    // grow.
    out.reserve(data.size() / 2 + 1);
    // The first digit of an open pair, or -1 when none is waiting; 0 could not serve because it is
    // a digit value.
    int high = -1;
    for (const char ch : data) {
        const int c = static_cast<unsigned char>(ch);
        if (isPdfWhitespace(c))
            continue;
        if (c == '>')
            break;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            throw PdfFormatException(QStringLiteral("Invalid byte 0x") + QString::number(c, 16) +
                                     QStringLiteral(" in ASCIIHexDecode"));
        if (high < 0) {
            high = v;
        } else {
            // "4" and then "a" give 4 << 4 | 10, which is 0x4A.
            out.append(char((high << 4) | v));
            high = -1;
        }
    }
    // A last digit without a partner counts as the high half: "7" gives 0x70.
    if (high >= 0)
        out.append(char(high << 4));
    return out;
}

} // namespace quorvane
