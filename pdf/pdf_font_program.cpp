/*
 * Turns a failed bounds check into a thrown PdfDataError whose message carries the byte count and
 * position.
 */
#include "pdf/pdf_font_program.h"

#include "pdf/pdf_exception.h"

namespace quorvane {

void PdfFontBytes::outOfRange(qsizetype at, qsizetype count)
{
    throw PdfDataError(
        PdfDataErrorKind::outOfRange,
        QStringLiteral("Font program read of %1 bytes at %2 is out of range.").arg(count).arg(at));
}

} // namespace quorvane
