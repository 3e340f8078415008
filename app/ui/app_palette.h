#pragma once

#include <QColor>

class QPalette;

namespace quorvane {

// The named colours every screen paints with, one constant set per brightness.
// Screens choose a field by its role, never by its value, even where two fields
// hold the same colour. The accent is the same opaque orange in both sets.
struct AppPalette
{
    QColor background;    // window; path boxes and text fields
    QColor surface;       // panels, cards, dialogs, snack bars
    QColor surfaceRaised; // hovered button
    QColor border;        // borders, dividers, progress tracks
    QColor primaryText;
    QColor mutedText;      // secondary text, labels, idle bar icons
    QColor dimText;        // placeholders, hints, elapsed time
    QColor gutterText;     // offset column of the byte view
    QColor deepBackground; // source header bars, scroll-bar track, minimap
    QColor accent;
    QColor cyan; // second highlight: carets, tags
    QColor addedFill;
    QColor addedStrong;
    QColor addedText;
    QColor removedFill;
    QColor removedStrong;
    QColor removedText;
    QColor modifiedFill;
    QColor modifiedStrong;
    QColor modifiedText;
    QColor movedFill;
    QColor movedStrong;
    QColor movedText;
    QColor scrollbarThumb;
    QColor mergeLeftFill;
    QColor mergeLeftStrong;
    QColor mergeLeftText;
    QColor mergeRightFill;
    QColor mergeRightStrong;
    QColor mergeRightText;

    static const AppPalette &dark();
    static const AppPalette &light();
    static const AppPalette &forBrightness(bool isDark) { return isDark ? dark() : light(); }

    // The set for the theme in effect: a widget's palette(), or the application's.
    // A theme counts as dark when its window colour is darker than its text colour.
    static const AppPalette &of(const QPalette &themePalette);
    static bool isDark(const QPalette &themePalette);
};

// The contrast of two opaque colours, from 1 to 21 (the web content guidelines' measure).
double contrastRatio(const QColor &a, const QColor &b);
// White or black, whichever reads better on the colour: text on a status colour.
QColor readableTextOn(const QColor &background);

} // namespace quorvane
