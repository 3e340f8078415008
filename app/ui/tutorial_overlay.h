#pragma once

#include "app/ui/tour_steps.h"
#include "app/ui/window_layer.h"

#include <QImage>
#include <QPointer>

class QLabel;
class QVariantAnimation;

namespace quorvane {

class ChipButton;
class PlainTextButton;

// The dimming of the tour as one layer of the window's size: black at 65 % with the
// target, grown by 8 pixels and rounded by 6, erased to full transparency.
QImage tourSpotlightLayer(const QSize &size, qreal devicePixelRatio,
                          const std::optional<QRectF> &target);
inline constexpr qreal tourHoleInflation = 8;

// The step dots: the current one long and in the accent colour; width and colour move
// over 200 ms.
class TourDots : public QWidget
{
    Q_OBJECT
public:
    TourDots(int count, int current, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current;
    QVariantAnimation *m_grow;
};

// The card of one step: title, body, the optional link, the dots and the controls.
class TourBubble : public QWidget
{
    Q_OBJECT
public:
    TourBubble(const QVector<TourStep> &steps, int step, QWidget *parent = nullptr);

    ChipButton *nextButton() const { return m_next; }
    ChipButton *backButton() const { return m_back; }
    PlainTextButton *skipLink() const { return m_skip; }
    PlainTextButton *actionLink() const { return m_action; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }

signals:
    void nextClicked();
    void backClicked();
    void skipClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_body;
    PlainTextButton *m_action = nullptr;
    PlainTextButton *m_skip = nullptr;
    ChipButton *m_back = nullptr;
    ChipButton *m_next;
};

// The layer over the home window while the tour runs: the spotlight, a barrier that takes
// every pointer event (over the hole too) and the bubble of the current step.
class TutorialOverlay : public WindowLayer
{
    Q_OBJECT
public:
    explicit TutorialOverlay(QWidget *window);

    // Shows a step; a new step index swaps the bubble with a short transition.
    void showStep(const QVector<TourStep> &steps, int step, const std::optional<QRectF> &target);

    int step() const { return m_step; }
    std::optional<QRectF> targetRect() const { return m_target; }
    TourBubble *bubble() const { return m_bubble; }

signals:
    void nextRequested();
    void backRequested();
    void skipRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void makeBubble(const QVector<TourStep> &steps, int step);
    void placeBubble();
    void fadeOut(TourBubble *old);

    int m_step = -1;
    std::optional<QRectF> m_target;
    QPointer<TourBubble> m_bubble;
    QImage m_layer;
};

} // namespace quorvane
