/*
 * Records a path as a flat list of drawing operations and gives each operation equality, a hash
 * and a text form. The path methods append one operation per call without checking it against
 * those before, so the list keeps the call order. pointCount() ties the rest together: comparing,
 * hashing and printing read only the coordinates that the kind uses.
 */
#include "pdf/pdf_path.h"

#include "pdf/pdf_number_text.h"

#include <QHash>

namespace quorvane {

int PdfPathOp::pointCount() const
{
    switch (kind) {
    case PdfPathOpKind::moveTo:
    case PdfPathOpKind::lineTo:
        return 1;
    case PdfPathOpKind::quadTo:
        return 2;
    case PdfPathOpKind::cubicTo:
        return 3;
    case PdfPathOpKind::close:
        return 0;
    }
    return 0;
}

bool PdfPathOp::operator==(const PdfPathOp &other) const
{
    if (kind != other.kind)
        return false;
    for (int i = 0; i < pointCount() * 2; ++i) {
        if (coords[size_t(i)] != other.coords[size_t(i)])
            return false;
    }
    return true;
}

size_t PdfPathOp::hash() const
{
    // Reads the same kind and coordinates as operator==, so that equal operations hash alike; a
    // change to one needs the matching change in the other.
    size_t h = size_t(kind);
    for (int i = 0; i < pointCount() * 2; ++i)
        h = h * 31 + qHash(coords[size_t(i)]);
    return h;
}

QString PdfPathOp::toString() const
{
    // Indexed by the enum's value, so the order must follow PdfPathOpKind.
    static const char *const names[] = {"moveTo", "lineTo", "quadTo", "cubicTo", "close"};
    if (kind == PdfPathOpKind::close)
        return QStringLiteral("close");
    QString out = QLatin1String(names[int(kind)]) + QLatin1Char('(');
    for (int i = 0; i < pointCount() * 2; ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += pdfNumberText(coords[size_t(i)]);
    }
    return out + QLatin1Char(')');
}

void PdfPath::moveTo(double x, double y)
{
    m_ops.append({PdfPathOpKind::moveTo, {x, y}});
}
void PdfPath::lineTo(double x, double y)
{
    m_ops.append({PdfPathOpKind::lineTo, {x, y}});
}
void PdfPath::quadTo(double x1, double y1, double x2, double y2)
{
    m_ops.append({PdfPathOpKind::quadTo, {x1, y1, x2, y2}});
}
void PdfPath::cubicTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    m_ops.append({PdfPathOpKind::cubicTo, {x1, y1, x2, y2, x3, y3}});
}
void PdfPath::close()
{
    m_ops.append({PdfPathOpKind::close, {}});
}

} // namespace quorvane
