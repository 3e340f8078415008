// A kept page drawn by the pane itself, as at deep zoom or when its raster failed:
// the drawing lands where the worker's raster puts it, clipped to the sheet.

#include "app/ui/app_palette.h"
#include "pdf/render/pdf_page_renderer.h"
#include "pdf/view/pdf_page_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

PdfPathPaint filledRect(double x0, double y0, double x1, double y1, PdfDeviceColor color)
{
    PdfPathPaint paint;
    paint.path.moveTo(x0, y0);
    paint.path.lineTo(x1, y0);
    paint.path.lineTo(x1, y1);
    paint.path.lineTo(x0, y1);
    paint.path.close();
    paint.fillColor = color;
    return paint;
}

TEST(PdfPagePainter, DrawsAKeptPageWhereItsRasterWouldBeAndClipsItToTheSheet)
{
    // A red fill reaching past the 100 x 100 page and a blue square near its
    // bottom left (page space, y up).
    PdfDisplayList list;
    list.width = list.height = 100;
    list.items = {filledRect(-50, -50, 150, 150, {1, 0, 0}), filledRect(10, 10, 30, 30, {0, 0, 1})};
    const PdfPageDrawing drawing = paintPdfDisplayList(list).drawing;
    const QImage raster = rasterizePdfPage(drawing, {100, 100}, 3);

    QImage pane(400, 400, QImage::Format_ARGB32_Premultiplied);
    pane.fill(Qt::gray);
    {
        QPainter painter(&pane);
        painter.translate(50, 50);
        painter.scale(3, 3);
        PdfPagePaintInput input;
        input.size = QSizeF(100, 100);
        input.drawing = &drawing;
        paintPdfPage(painter, input, AppPalette::light());
    }
    const struct
    {
        QPoint inRaster;
        QColor expected;
    } probes[] = {{{150, 30}, Qt::red}, {{60, 240}, Qt::blue}, {{290, 290}, Qt::red}};
    for (const auto &probe : probes) {
        EXPECT_EQ(raster.pixelColor(probe.inRaster), probe.expected) << probe.inRaster.x();
        EXPECT_EQ(pane.pixelColor(probe.inRaster + QPoint(50, 50)), probe.expected)
            << probe.inRaster.x();
    }
    // Past the sheet and its border the pane keeps its own background.
    for (const QPoint outside : {QPoint(20, 20), QPoint(380, 200), QPoint(200, 380)})
        EXPECT_EQ(pane.pixelColor(outside), QColor(Qt::gray)) << outside.x() << "," << outside.y();
}

} // namespace
