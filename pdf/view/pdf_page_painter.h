#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace quorvane {

struct AppPalette;
class PdfPageDrawing;

// What one page shows, in page points (the page rectangle is (0, 0)-(size)).
struct PdfPagePaintInput
{
    QSizeF size;
    // The white sheet with the drawing, drawn at the painter's scale and device
    // pixel ratio, when cached.
    const QImage *raster = nullptr;
    // False for a raster of another scale, stretched over the sheet meanwhile.
    bool rasterAtScale = true;
    const PdfPageDrawing *drawing = nullptr;
    bool failed = false;
    QList<QRectF> highlights;
    QList<QRectF> selection;
};

// Draws one page into a painter already scaled to page points: the sheet, the
// drawing or a status text, the border, the selection and the change boxes.
void paintPdfPage(QPainter &painter, const PdfPagePaintInput &page, const AppPalette &palette);

} // namespace quorvane
