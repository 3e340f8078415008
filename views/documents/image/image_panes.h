#pragma once

#include "app/ui/plain_text_button.h"

#include <QImage>
#include <QLabel>
#include <QPointF>
#include <QWidget>
#include <optional>

namespace quorvane {

// Draws the left image fitted into the pane and the right one over it at the same scale,
// centred and shifted by the pan offset, with the overlay's opacity. Dragging reports every
// pointer movement.
class ImageOverlayPane : public QWidget
{
    Q_OBJECT
public:
    explicit ImageOverlayPane(QWidget *parent = nullptr);

    void setImages(const QImage &left, const QImage &right);
    void setOpacity(double opacity);
    void setPanOffset(QPointF offset);

signals:
    void dragged(QPointF delta);
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_left;
    QImage m_right;
    // Both images at the scale of the last paint, so that panning only blits.
    QImage m_leftScaled;
    QImage m_rightScaled;
    QSize m_scaledFor;
    double m_opacity = 0.5;
    QPointF m_pan;
    std::optional<QPointF> m_dragFrom;
};

// Draws the difference image fitted into the pane, brightened by the intensity.
class HeatmapPane : public QWidget
{
    Q_OBJECT
public:
    explicit HeatmapPane(QWidget *parent = nullptr);

    void setDiffImage(const QImage &diff);
    void setIntensity(double intensity);

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_diff;
    double m_intensity = 4.0;
    // The diff scaled to the pane, and that brightened: made once per size and intensity.
    QImage m_scaled;
    QSize m_scaledFor;
    QImage m_brightened;
    std::optional<double> m_brightenedFor;
};

// A small bordered label of the toolbar: a warning in the colours of modified content, or a
// plain statistic.
class ImageStatChip : public QLabel
{
    Q_OBJECT
public:
    ImageStatChip(const QString &text, bool warning, QWidget *parent = nullptr);
    bool isWarning() const { return m_warning; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_warning;
};

// An icon-only button of the toolbar.
class ImageIconButton : public HoverButton
{
    Q_OBJECT
public:
    ImageIconButton(char32_t icon, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
};

// The heat-map toggle: filled with the accent colour and drawn in white while on.
class HeatmapToggle : public HoverButton
{
    Q_OBJECT
public:
    explicit HeatmapToggle(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvane
