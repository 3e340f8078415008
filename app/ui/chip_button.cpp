/*
 * Sizes and paints a small text button in two styles, chosen once in the constructor, with
 * hoverLevel() driving the fill.
 */
#include "app/ui/chip_button.h"

#include "app/ui/app_palette.h"

#include <QPainter>

namespace quorvane {

namespace {
constexpr int kHoverFadeMs = 100;
constexpr qreal kRadius = 4;
} // namespace

ChipButton::ChipButton(const QString &label, bool primary, QWidget *parent)
    : HoverButton(parent, kHoverFadeMs)
    , m_primary(primary)
{
    setText(label);
    setFont(elementFont(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // A label 40 pixels wide and 15 high gives 64 x 27.
    return QSize(fm.horizontalAdvance(text()) + 2 * 12, fm.height() + 2 * 6);
}

void ChipButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    const qreal hover = hoverLevel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the 1-pixel outline is drawn whole instead of being cut at the
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_primary) {
        p.setPen(Qt::NoPen);
        // Halfway through the fade, at 0.5, the opacity is 0.925.
        p.setBrush(withAlpha(pal.accent, 1.0 - 0.15 * hover));
        p.drawRoundedRect(box, kRadius, kRadius);
        p.setPen(Qt::white);
    } else {
        p.setPen(QPen(pal.border, 1));
        p.setBrush(fadedColor(pal.surfaceRaised, hover));
        p.drawRoundedRect(box, kRadius, kRadius);
        p.setPen(pal.mutedText);
    }
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quorvane
