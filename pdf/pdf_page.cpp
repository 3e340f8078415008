#include "pdf/pdf_page.h"

#include "pdf/pdf_exception.h"
#include "pdf/pdf_xref.h"

namespace quorvane {

QByteArray PdfPage::contentBytes() const
{
    const PdfObjectPtr contents = xref->resolve((*dictionary)["Contents"]);
    if (const PdfStream *stream = contents->asStream())
        return xref->decode(*stream).data;
    QByteArray out;
    if (const PdfArray *array = contents->asArray()) {
        for (const PdfObjectPtr &item : array->items()) {
            const PdfObjectPtr part = xref->resolve(item);
            const PdfStream *partStream = part->asStream();
            if (!partStream)
                continue;
            // The parts share one cap, so that a stream named many times cannot
            // multiply it; each part is decoded only as far as the room left,
            // onto the end of the parts before it.
            const qsizetype room = kPdfMaxDecodedBytes - out.size();
            const auto overCap = [] {
                return PdfFormatException(QStringLiteral("joined page content exceeds %1 bytes")
                                              .arg(kPdfMaxDecodedBytes));
            };
            if (room <= 0)
                throw overCap();
            try {
                xref->decodeOnto(*partStream, room, out);
            } catch (const PdfOutputTooLargeException &) {
                if (out.isEmpty())
                    throw;
                throw overCap();
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace quorvane
