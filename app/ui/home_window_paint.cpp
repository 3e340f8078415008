#include "app/ui/home_window_paint.h"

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
    , owner_(owner)
    , animation_(new QVariantAnimation(this))
    , on_(on)
{
    animation_->setDuration(durationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setCurrentTime(on ? durationMs : 0);
    connect(animation_, &QVariantAnimation::valueChanged, owner_, [this] { owner_->update(); });
}

void HoverFade::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    animation_->setDirection(on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (animation_->state() != QAbstractAnimation::Running)
        animation_->start();
}

qreal HoverFade::progress() const
{
    if (animation_->state() != QAbstractAnimation::Running)
        return on_ ? 1.0 : 0.0;
    return animation_->currentValue().toReal();
}

} // namespace quorvane
