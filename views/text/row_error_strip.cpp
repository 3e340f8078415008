/*
 * Paints an error message over a row as one line of small italic text in the removed-line colours,
 * shortened with an ellipsis to fit.
 */
#include "views/text/row_error_strip.h"

#include "app/ui/plain_text_button.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quorvane {

namespace {

// Shared by measuring and drawing; with two different fonts the shortened text could overrun its
// box.
QFont stripFont()
{
    QFont font = elementFont(11);
    font.setItalic(true);
    return font;
}

} // namespace

QString rowErrorStripText(const RowErrorStrip &strip, double width)
{
    // The strip shows one line; a multi-line message would be cut by the row anyway.
    QString text = strip.errorText;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Padding comes off both sides, matching the painted box, and a strip narrower than that
    // measures as 0, not negative.
    return QFontMetricsF(stripFont())
        .elidedText(text, Qt::ElideRight, std::max(0.0, width - 2 * RowErrorStrip::padding));
}

void paintRowErrorStrip(QPainter &painter, const QRectF &rect, const RowErrorStrip &strip,
                        const DiffLineColours &colours)
{
    painter.save();
    painter.fillRect(rect, colours.removedBackground);
    painter.setFont(stripFont());
    painter.setPen(colours.removedText);
    const QRectF textBox = rect.adjusted(RowErrorStrip::padding, 0, -RowErrorStrip::padding, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     rowErrorStripText(strip, rect.width()));
    painter.restore();
}

} // namespace quorvane
