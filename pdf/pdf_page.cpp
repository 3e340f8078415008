#include "pdf/pdf_page.h"

#include "pdf/pdf_xref.h"

namespace quorvane {

const QByteArray &PdfPage::contentBytes() const
{
    if (m_content)
        return *m_content;
    QByteArray out;
    const PdfObjectPtr contents = xref->resolve((*dictionary)["Contents"]);
    if (const PdfStream *stream = contents->asStream()) {
        out = xref->decode(*stream).data;
    } else if (const PdfArray *array = contents->asArray()) {
        for (const PdfObjectPtr &item : array->items()) {
            const PdfObjectPtr part = xref->resolve(item);
            if (const PdfStream *partStream = part->asStream()) {
                out += xref->decode(*partStream).data;
                out += '\n';
            }
        }
    }
    m_content = std::move(out);
    return *m_content;
}

} // namespace quorvane
