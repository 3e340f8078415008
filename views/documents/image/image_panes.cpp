/*
 * Paints the overlay of two images, the heat map of their differences and the small toolbar
 * controls. The setters only store values and ask for a repaint; the paint handlers do the costly
 * scaling, and keep the scaled images until the pane's size or the images change. Opacity and
 * offset are applied while painting and need no new scaling. The panes do not act on the mouse
 * themselves: a drag leaves the overlay as a signal, and the image moves only when an offset is
 * set in return.
 */
#include "views/documents/image/image_panes.h"

#include "app/ui/app_palette.h"
#include "views/documents/image/heatmap_image.h"
#include "views/documents/image/pixel_diff.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr char32_t heatmapIcon = 0xe3e9; // gradient

// Scaled for drawing 1:1 in device pixels; enlarged images keep their pixels sharp.
QImage scaledForDrawing(const QImage &image, const QSizeF &logical, qreal dpr)
{
    // Logical size times the pixel ratio: 400×300 at 1.5 becomes 600×450, which then fills the
    // 400×300 logical rectangle without being resampled by the painter.
    const QSize target = (logical * dpr).toSize();
    if (image.isNull() || target.isEmpty())
        return QImage();
    // Width alone decides, since the callers keep the image's proportions.
    const bool enlarging = target.width() > image.width();
    return image
        .scaled(target, Qt::IgnoreAspectRatio,
                enlarging ? Qt::FastTransformation : Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

ImageOverlayPane::ImageOverlayPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("imageOverlayPane"));
    setMinimumSize(40, 40);
    setCursor(Qt::OpenHandCursor);
}

void ImageOverlayPane::setImages(const QImage &left, const QImage &right)
{
    m_left = left;
    m_right = right;
    // An invalid size matches no widget size, so the next paint scales the new images.
    m_scaledFor = QSize();
    update();
}

void ImageOverlayPane::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void ImageOverlayPane::setPanOffset(QPointF offset)
{
    m_pan = offset;
    update();
}

void ImageOverlayPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::of(palette()).background);
    // The left image alone determines the fit, and without one nothing but the background is
    // painted.
    const QRectF fit = aspectFitRect(m_left.size(), size());
    if (fit.isEmpty())
        return;
    // The right image takes the left one's scale, not a fit of its own, so differences in size
    // stay visible: a left image 800 wide drawn at 400 gives 0.5, and a right image of 400×400 is
    // drawn at 200×200.
    const double scale = fit.width() / m_left.width();
    const QSizeF rightSize(m_right.width() * scale, m_right.height() * scale);
    // The offset is in logical pixels of the widget, not image pixels; at zero the right image is
    // centred in the pane.
    const QPointF centre(width() / 2.0 + m_pan.x(), height() / 2.0 + m_pan.y());
    const QRectF rightRect(centre - QPointF(rightSize.width() / 2, rightSize.height() / 2),
                           rightSize);
    // Panning and opacity changes repaint with the same size and so reuse the scaled copies.
    if (m_scaledFor != size()) {
        const qreal dpr = devicePixelRatioF();
        m_leftScaled = scaledForDrawing(m_left, fit.size(), dpr);
        m_rightScaled = scaledForDrawing(m_right, rightSize, dpr);
        m_scaledFor = size();
    }
    painter.drawImage(fit, m_leftScaled);
    // Rounded to one of 256 steps and clamped: 0.5 becomes 128, drawn as 128/255, and values
    // outside 0 to 1 are drawn as the nearest end.
    const int alpha = std::clamp(int(std::lround(m_opacity * 255)), 0, 255);
    painter.setOpacity(alpha / 255.0);
    if (!m_rightScaled.isNull())
        painter.drawImage(rightRect, m_rightScaled);
}

void ImageOverlayPane::mousePressEvent(QMouseEvent *event)
{
    // Sent for each button, while only the left one starts a drag.
    emit pressed();
    if (event->button() == Qt::LeftButton) {
        m_dragFrom = event->localPos();
        setCursor(Qt::ClosedHandCursor);
    }
}

void ImageOverlayPane::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    const QPointF now = event->localPos();
    const QPointF delta = now - *m_dragFrom;
    // The start follows the pointer, so each signal carries the step since the last event, not the
    // total: moving from 100 to 103 to 107 sends 3, then 4. The receiver has to add them up.
    m_dragFrom = now;
    if (!delta.isNull())
        emit dragged(delta);
}

void ImageOverlayPane::mouseReleaseEvent(QMouseEvent *)
{
    m_dragFrom.reset();
    setCursor(Qt::OpenHandCursor);
}

HeatmapPane::HeatmapPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heatmapPane"));
    setMinimumSize(40, 40);
}

void HeatmapPane::setDiffImage(const QImage &diff)
{
    m_diff = diff;
    m_scaledFor = QSize();
    // Both cached stages depend on the image, the scaled copy and the brightened one made from it.
    m_brightenedFor.reset();
    update();
}

void HeatmapPane::setIntensity(double intensity)
{
    if (intensity == m_intensity)
        return;
    m_intensity = intensity;
    update();
}

void HeatmapPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::of(palette()).background);
    const QRectF fit = aspectFitRect(m_diff.size(), size());
    if (fit.isEmpty())
        return;
    if (m_scaledFor != size()) {
        m_scaled = scaledForDrawing(m_diff, fit.size(), devicePixelRatioF());
        m_scaledFor = size();
        // The brightened copy belongs to the old scaled image and must be remade even at an
        // unchanged intensity.
        m_brightenedFor.reset();
    }
    // An empty optional differs from any number, so a reset forces this step. Brightening the
    // scaled copy instead of the full image ties the cost of an intensity change to the pane's
    // size.
    if (m_brightenedFor != m_intensity) {
        m_brightened = brightenedDiffImage(m_scaled, m_intensity);
        m_brightenedFor = m_intensity;
    }
    painter.drawImage(fit, m_brightened);
}

void HeatmapPane::mousePressEvent(QMouseEvent *)
{
    emit pressed();
}

ImageStatChip::ImageStatChip(const QString &text, bool warning, QWidget *parent)
    : QLabel(text, parent)
    , m_warning(warning)
{
    setObjectName(warning ? QStringLiteral("imageWarningChip") : QStringLiteral("imageStatChip"));
    setFont(elementFont(11, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ImageStatChip::sizeHint() const
{
    // Eight pixels of padding on each side of the text; the fixed size policy makes this the
    // chip's actual size in a layout.
    return QSize(fontMetrics().horizontalAdvance(text()) + 16, 22);
}

void ImageStatChip::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the one-pixel border falls on whole pixels and is not cut off
    // at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_warning ? pal.modifiedStrong : pal.border);
    painter.setBrush(m_warning ? pal.modifiedFill : fadedColor(pal.surface, 0.7));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(m_warning ? pal.modifiedText : pal.mutedText);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

ImageIconButton::ImageIconButton(char32_t icon, QWidget *parent)
    : HoverButton(parent)
    , m_icon(icon)
{
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void ImageIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const qreal layer = stateLayerOpacity(); layer > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fadedColor(pal.primaryText, layer));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    paintIcon(painter, QRectF(rect()), m_icon, 18, hovered() ? pal.accent : pal.mutedText);
}

HeatmapToggle::HeatmapToggle(QWidget *parent)
    : HoverButton(parent)
{
    setObjectName(QStringLiteral("heatmapToggle"));
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(elementFont(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HeatmapToggle::sizeHint() const
{
    // Padding of 8 on both sides, the 16 pixel icon, a gap of 6 and 4 to spare. These must agree
    // with the positions in paintEvent: the text starts at 8 + 16 + 6 = 30, and its box of width −
    // 38 ends 8 before the right edge.
    return QSize(fontMetrics().horizontalAdvance(text()) + 16 + 16 + 6 + 4, 28);
}

void HeatmapToggle::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ink = isChecked() ? QColor(Qt::white) : pal.mutedText;
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pal.accent);
    } else {
        painter.setPen(pal.border);
        // Unchecked, the hover layer itself is the fill; at opacity 0 only the border shows.
        painter.setBrush(fadedColor(pal.primaryText, stateLayerOpacity()));
    }
    painter.drawRoundedRect(box, 4, 4);
    paintIcon(painter, QRectF(8, 0, 16, height()), heatmapIcon, 16, ink);
    painter.setPen(ink);
    painter.drawText(QRectF(30, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace quorvane
