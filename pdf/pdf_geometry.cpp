/*
 * Prints matrices, rectangles and colours as a type name with its numbers in field order, all
 * through one helper.
 */
#include "pdf/pdf_geometry.h"

#include "pdf/pdf_number_text.h"

namespace quorvane {

namespace {

QString joined(const char *type, std::initializer_list<double> values)
{
    QString out = QLatin1String(type) + QLatin1Char('(');
    bool first = true;
    for (double v : values) {
        // The separator precedes every value but the first, so one value prints without a comma.
        if (!first)
            out += QStringLiteral(", ");
        out += pdfNumberText(v);
        first = false;
    }
    return out + QLatin1Char(')');
}

} // namespace

QString PdfMatrix::toString() const
{
    return joined("PdfMatrix", {a, b, c, d, e, f});
}

QString PdfRect::toString() const
{
    return joined("PdfRect", {x0, y0, x1, y1});
}

QString PdfDeviceColor::toString() const
{
    return joined("PdfDeviceColor", {r, g, b});
}

} // namespace quorvane
