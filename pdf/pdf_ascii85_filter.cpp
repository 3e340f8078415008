// ASCII85Decode: groups of five base-85 digits give four bytes; 'z' stands for
// four zeros and '~' ends the data.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_filter_decoders.h"
#include "pdf/pdf_lexer.h"

namespace quorvane {

namespace {

// Writes the leading bytes of the word that five digits encode, highest byte first. The sum needs
// 64 bits: five digits of 84 give 4437053124, which is more than 32 bits hold.
void appendGroup(QByteArray &out, const int *digits, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < 5; ++i)
        value = value * 85 + quint64(digits[i]);
    const auto word = quint32(value);
    for (int i = 0; i < bytes; ++i)
        out.append(char((word >> (24 - 8 * i)) & 0xFF));
}

} // namespace

QByteArray decodePdfAscii85(const QByteArray &data, qsizetype limit)
{
    QByteArray out;
    int digits[5];
    int count = 0;
    // Without this step the '<' would count as a digit and the '~' would end the data at once.
    qsizetype i = (data.size() >= 2 && data.startsWith("<~")) ? 2 : 0;
    for (; i < data.size(); ++i) {
        const int c = static_cast<unsigned char>(data.constData()[i]);
        if (c == '~')
            break;
        // Keeps room for a whole group before anything is added: with a limit of 10 and 8 bytes
        // written, the next character other than '~' throws.
        if (out.size() > limit - 4)
            throwPdfOutputTooLarge("ASCII85Decode", limit);
        if (c >= '!' && c <= 'u') {
            digits[count++] = c - 33;
            if (count == 5) {
                appendGroup(out, digits, 4);
                count = 0;
            }
        } else if (isPdfWhitespace(c)) {
            continue;
        } else if (c == 'z') {
            if (count > 0)
                throw PdfFormatException(QStringLiteral("ASCII85 \"z\" inside a group"));
            out.append(4, '\0');
        } else {
            throw PdfFormatException(QStringLiteral("Invalid byte 0x") + QString::number(c, 16) +
                                     QStringLiteral(" in ASCII85Decode"));
        }
    }
    // A partial group of n digits gives n - 1 bytes. Padding with the highest digit makes up for
    // the digits cut off: 24 and 63 give 0x4D, where padding with zeros would give 0x4C.
    if (count > 1) {
        const int kept = count;
        while (count < 5)
            digits[count++] = 84;
        appendGroup(out, digits, kept - 1);
    }
    return out;
}

} // namespace quorvane
