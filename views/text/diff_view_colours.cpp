/*
 * Translates the application palette that belongs to a widget's QPalette into the set of colours
 * the diff view paints with. The result is returned by value, so after a theme change the caller
 * has to ask again. The widget is dereferenced at once and must not be null.
 */
#include "views/text/diff_view_colours.h"

#include "app/ui/app_palette.h"

#include <QWidget>

namespace quorvane {

DiffLineColours diffViewColours(const QWidget *widget)
{
    const AppPalette &p = AppPalette::of(widget->palette());
    DiffLineColours c;
    c.surface = p.surface;
    c.border = p.border;
    c.foreground = p.primaryText;
    c.faintText = p.dimText;
    c.gutterText = p.gutterText;
    c.gutter = p.deepBackground;
    c.accent = p.accent;
    c.modifiedBackground = p.modifiedFill;
    c.modifiedStrong = p.modifiedStrong;
    c.modifiedText = p.modifiedText;
    c.movedBackground = p.movedFill;
    c.movedStrong = p.movedStrong;
    c.movedText = p.movedText;
    c.removedBackground = p.removedFill;
    c.removedStrong = p.removedStrong;
    c.removedText = p.removedText;
    c.mutedText = p.mutedText;
    c.raisedSurface = p.surfaceRaised;
    c.addedText = p.addedText;
    // Worked out from the same QPalette as the colours, so the two agree.
    c.dark = AppPalette::isDark(widget->palette());
    return c;
}

} // namespace quorvane
