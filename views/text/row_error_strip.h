#pragma once

#include "views/text/diff_line.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quorvane {

// Stands in for a row whose line could not be built, so that one bad line
// leaves the rest of the view readable.
struct RowErrorStrip
{
    static constexpr int height = 20;
    static constexpr int padding = 8;

    QString errorText;
};

// The error text as painted into a strip of the given width, cut with "…".
QString rowErrorStripText(const RowErrorStrip &strip, double width);
void paintRowErrorStrip(QPainter &painter, const QRectF &rect, const RowErrorStrip &strip,
                        const DiffLineColours &colours);

} // namespace quorvane
