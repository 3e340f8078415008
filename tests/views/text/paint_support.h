/*
 * Builds the diff colours for a light or dark palette and measures how far pixels lie from an
 * expected colour, as the sum of the red, green and blue differences. Alpha plays no part in that
 * sum. A test can take a colour from the theme, mix it over a background and look for the result
 * in a rendered image.
 */
#pragma once

#include "views/text/diff_view_colours.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <cstdlib>

// Colours and pixel comparisons for the painting tests.
namespace quorvane::testing {

inline DiffLineColours themeColours(bool dark)
{
    QWidget widget;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, dark ? QColor(20, 20, 20) : QColor(250, 250, 250));
    palette.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
    widget.setPalette(palette);
    return diffViewColours(&widget);
}

inline int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

inline bool close(const QColor &a, const QColor &b)
{
    // The bound is on the sum: (100, 100, 100) and (101, 102, 101) are 4 apart and pass.
    return distance(a, b) <= 4;
}

// Whether some pixel lies within a small distance of colour.
inline bool holds(const QImage &image, const QColor &colour, int tolerance = 24)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (distance(image.pixelColor(x, y), colour) <= tolerance)
                return true;
        }
    return false;
}

inline QColor blend(const QColor &over, qreal alpha, const QColor &under)
{
    // The result is opaque, because fromRgbF defaults its own alpha to 1.
    return QColor::fromRgbF(over.redF() * alpha + under.redF() * (1 - alpha),
                            over.greenF() * alpha + under.greenF() * (1 - alpha),
                            over.blueF() * alpha + under.blueF() * (1 - alpha));
}

} // namespace quorvane::testing
