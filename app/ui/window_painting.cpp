/*
 * Holds the painting helpers shared by the window's controls: palette lookup, icon glyphs, colour
 * mixing and a timed fade. HoverFade repaints its owner on each animation step, and the owner
 * reads progress() while painting, for instance as the t of blendColor.
 */
#include "app/ui/window_painting.h"

#include "app/ui/app_palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvane {

const AppPalette &paletteOf(const QWidget *widget)
{
    return AppPalette::of(widget->palette());
}

void drawIcon(QPainter &painter, const QRectF &rect, char32_t glyph, const QColor &color,
              int pixelSize)
{
    painter.save();
    painter.setFont(glyphFont(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    painter.restore();
}

QPixmap iconPixmap(char16_t glyph, const QColor &color, int pixelSize)
{
    const qreal ratio = qApp && QGuiApplication::primaryScreen()
                            ? QGuiApplication::primaryScreen()->devicePixelRatio()
                            : 1.0;
    // The backing store is in device pixels while painting stays in logical ones: size 24 at ratio
    // 2 gives 48 by 48 pixels, still drawn as 24 by 24.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawIcon(painter, QRectF(0, 0, pixelSize, pixelSize), glyph, color, pixelSize);
    return pixmap;
}

QColor blendColor(const QColor &a, const QColor &b, qreal t)
{
    // A t outside 0 to 1 gives the nearer end colour, unchanged.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    QColor out;
    out.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                mix(a.alphaF(), b.alphaF()));
    return out;
}

HoverFade::HoverFade(QWidget *owner, int durationMs, bool on)
    : QObject(owner)
    , m_owner(owner)
    , m_animation(new QVariantAnimation(this))
    , m_on(on)
{
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setCurrentTime(on ? durationMs : 0);
    connect(m_animation, &QVariantAnimation::valueChanged, m_owner, [this] { m_owner->update(); });
}

void HoverFade::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    // Reversing a running fade continues from its current value, so nothing jumps: 60 ms into a
    // 150 ms fade the value is 0.4, and setOn(false) takes it back to 0 in 60 ms. A stopped one
    // starts from the end that fits the direction.
    m_animation->setDirection(on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
}

qreal HoverFade::progress() const
{
    // At rest the flag alone decides, so the value is exactly 0 or 1.
    if (m_animation->state() != QAbstractAnimation::Running)
        return m_on ? 1.0 : 0.0;
    return m_animation->currentValue().toReal();
}

} // namespace quorvane
