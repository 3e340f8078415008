/*
 * Paints one page with the sheet's top left corner at the origin, so the caller must have moved
 * and scaled the painter already. The content comes first, from a raster, a drawing or a
 * placeholder text; the border, the selection and the highlights go over it. The painter's state
 * is left as it was found.
 */
#include "pdf/view/pdf_page_painter.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "pdf/render/pdf_page_renderer.h"

#include <QPainter>
#include <cmath>

namespace quorvane {

void paintPdfPage(QPainter &painter, const PdfPagePaintInput &page, const AppPalette &palette)
{
    const QRectF sheet(QPointF(0, 0), page.size);
    // A raster made for another scale is stretched over the whole sheet, smoothed.
    if (page.raster && !page.rasterAtScale) {
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(sheet, *page.raster, QRectF(page.raster->rect()));
        painter.restore();
    } else if (page.raster) {
        // Pixel for pixel at the nearest whole position: a copy, no resampling. The
        // sheet shows white where a page of another size leaves it uncovered.
        const QRectF onDevice = painter.transform().mapRect(sheet);
        // The raster's width counts device pixels: 1200 at ratio 2 covers 600. The half-unit
        // tolerance ignores rounding, so a sheet mapped to 600.4 needs no white fill and one of
        // 600.6 does.
        const qreal ratio = page.raster->devicePixelRatio();
        if (page.raster->width() / ratio < onDevice.width() - 0.5 ||
            page.raster->height() / ratio < onDevice.height() - 0.5)
            painter.fillRect(sheet, Qt::white);
        painter.save();
        // Must be read before the transform is reset, as it depends on it.
        const QPointF at = painter.transform().map(QPointF(0, 0));
        painter.resetTransform();
        painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), *page.raster);
        painter.restore();
    } else {
        painter.fillRect(sheet, Qt::white);
        if (page.drawing) {
            painter.save();
            // Intersecting keeps the caller's own clip while holding the drawing inside the sheet.
            painter.setClipRect(sheet, Qt::IntersectClip);
            page.drawing->draw(painter);
            painter.restore();
        } else {
            painter.save();
            painter.setFont(elementFont(12));
            painter.setPen(page.failed ? palette.modifiedStrong : palette.dimText);
            // Leaves 12 points on each side; a page narrower than 24 gets width 0, not a negative
            // one.
            const QRectF box(12, 0, std::max(0.0, page.size.width() - 24), page.size.height());
            painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                             page.failed ? QStringLiteral("Could not render this page")
                                         : QStringLiteral("Rendering\u2026"));
            painter.restore();
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.border, 0.5));
    painter.drawRect(sheet);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette.accent, 0.3));
    for (const QRectF &r : page.selection)
        painter.drawRect(r);
    for (const QRectF &r : page.highlights) {
        // Grows the box by 2 on each side, so 40 by 10 becomes 44 by 14 and the outline stands
        // clear of the text.
        const QRectF grown = r.adjusted(-2, -2, 2, 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(palette.modifiedFill, 0.55));
        painter.drawRect(grown);
        painter.setPen(QPen(withAlpha(palette.modifiedStrong, 0.75), 0.75));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(grown);
    }
    painter.restore();
}

} // namespace quorvane
