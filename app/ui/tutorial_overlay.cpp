/*
 * Shows a guided tour over a window: a dimmed layer with a hole around the explained element, and
 * a bubble with the text and buttons. showStep() is the entry point; it stores the target, drops
 * the cached layer and builds, replaces or moves the bubble. A bubble is built for one step and
 * not altered afterwards, so a new step or language means a new one. Its clicks leave the overlay
 * as requests, and the step changes only when showStep() is called again. Target, step, bubble and
 * cached layer are the state its methods share.
 */
#include "app/ui/tutorial_overlay.h"

#include "app/ui/app_palette.h"
#include "app/ui/chip_button.h"
#include "app/ui/drop_overlay.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvane {

namespace {

constexpr int kTransitionMs = 200;
constexpr qreal kSlideFraction = 0.03;
constexpr qreal kDimOpacity = 0.65;
constexpr qreal kHoleRadius = 6;
constexpr qreal kBubbleRadius = 8;
constexpr int kDotHeight = 6;
constexpr int kDotWide = 16;
constexpr int kDotGap = 5;

QString bodyHtml(const QString &text)
{
    // Escaping comes first; done after the replacement, it would turn the line breaks into visible
    // text.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"line-height:150%\">") + html + QStringLiteral("</p>");
}

} // namespace

QImage tourSpotlightLayer(const QSize &size, qreal devicePixelRatio,
                          const std::optional<QRectF> &target)
{
    // The image is in device pixels, so the hole's edge stays sharp: a 600 x 400 window at ratio 2
    // gets 1200 x 800. With the ratio set on the image, painting below still uses window
    // coordinates.
    QImage layer(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatio);
    layer.fill(withAlpha(Qt::black, kDimOpacity));
    if (target) {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        // Clear mode makes the covered pixels transparent whatever the brush colour, so the black
        // in fillPath() is not seen.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QPainterPath hole;
        hole.addRoundedRect(target->adjusted(-tourHoleInflation, -tourHoleInflation,
                                             tourHoleInflation, tourHoleInflation),
                            kHoleRadius, kHoleRadius);
        p.fillPath(hole, Qt::black);
    }
    return layer;
}

// --- TourDots ---

TourDots::TourDots(int count, int current, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_current(current)
    , m_grow(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_grow->setDuration(kTransitionMs);
    m_grow->setStartValue(0.0);
    // Runs from 0 to 1 once, when the dots are created; paintEvent() reads the value as the growth
    // of the current dot.
    m_grow->setEndValue(1.0);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_grow->start();
}

QSize TourDots::sizeHint() const
{
    // Reserves the current dot's final width, so the layout doesn't move while it grows. Five dots
    // take 16 + 5 + 4 * 11 = 65 pixels, the gap after the last dot included.
    return QSize(kDotWide + kDotGap + (m_count - 1) * (kDotHeight + kDotGap), kDotHeight);
}

void TourDots::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    const qreal t = m_grow->currentValue().toReal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    qreal x = 0;
    const qreal y = (height() - kDotHeight) / 2.0;
    for (int i = 0; i < m_count; ++i) {
        const bool current = i == m_current;
        // Grows from 6 to 16 pixels, 11 at half way, and pushes the dots after it to the right.
        const qreal width = current ? kDotHeight + (kDotWide - kDotHeight) * t : kDotHeight;
        const QColor colour = current ? blendColor(pal.border, pal.accent, t) : pal.border;
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(x, y, width, kDotHeight), 3, 3);
        x += width + kDotGap;
    }
}

// --- TourBubble ---

TourBubble::TourBubble(const QVector<TourStep> &steps, int step, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_body(new QLabel(this))
    , m_next(nullptr)
{
    setObjectName(QStringLiteral("tourBubble"));
    setFixedWidth(int(tourBubbleWidth));
    const AppPalette &pal = AppPalette::of(palette());
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    // The reference is used only while the constructor runs; the click handler below keeps its own
    // copy of the action.
    const TourStep &card = steps[step];
    const bool last = step == steps.size() - 1;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    m_title->setText(card.title);
    m_title->setFont(elementFont(14, QFont::DemiBold));
    m_title->setWordWrap(true);
    setTextColor(m_title, pal.primaryText);
    column->addWidget(m_title);
    column->addSpacing(8);
    m_body->setTextFormat(Qt::RichText);
    m_body->setText(bodyHtml(card.body));
    // Keeps the plain text, because the label holds HTML. TutorialOverlay::showStep() compares it
    // to notice a language change.
    setProperty("body", card.body);
    m_body->setFont(elementFont(12));
    m_body->setWordWrap(true);
    setTextColor(m_body, pal.mutedText);
    column->addWidget(m_body);
    if (!card.actionLabel.isEmpty()) {
        column->addSpacing(10);
        m_action = new PlainTextButton(card.actionLabel, this, pal.accent, QFont::DemiBold);
        m_action->setObjectName(QStringLiteral("tourAction"));
        connect(m_action, &QAbstractButton::clicked, this, [action = card.action] {
            // Calling an empty std::function would throw, so a link without an action does
            // nothing.
            if (action)
                action();
        });
        column->addWidget(m_action, 0, Qt::AlignLeft);
    }
    column->addSpacing(16);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new TourDots(int(steps.size()), step, this), 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The last card has no Skip and the first no Back, so those buttons exist only on the cards
    // that show them.
    if (!last) {
        m_skip = new PlainTextButton(l10n.skipTour(), this, pal.dimText);
        m_skip->setObjectName(QStringLiteral("skipTour"));
        m_skip->setFont(elementFont(11));
        connect(m_skip, &QAbstractButton::clicked, this, &TourBubble::skipClicked);
        row->addWidget(m_skip, 0, Qt::AlignVCenter);
        row->addSpacing(12);
    }
    if (step > 0) {
        m_back = new ChipButton(l10n.back(), false, this);
        m_back->setObjectName(QStringLiteral("tourBack"));
        connect(m_back, &QAbstractButton::clicked, this, &TourBubble::backClicked);
        row->addWidget(m_back, 0, Qt::AlignVCenter);
        row->addSpacing(6);
    }
    // Done on the last card sends the same nextClicked() as Next; the receiver has to tell from
    // the step that the tour is over.
    m_next = new ChipButton(last ? l10n.done() : l10n.next(), true, this);
    m_next->setObjectName(QStringLiteral("tourNext"));
    connect(m_next, &QAbstractButton::clicked, this, &TourBubble::nextClicked);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    column->addLayout(row);

    column->activate();
    // The wrapped labels get higher as the width shrinks, so the height is worked out for the
    // fixed width. It has to be final here, as placing the bubble relies on it.
    setFixedHeight(column->hasHeightForWidth() ? column->heightForWidth(width())
                                               : column->sizeHint().height());
}

void TourBubble::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(pal.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBubbleRadius, kBubbleRadius);
}

// --- TutorialOverlay ---

TutorialOverlay::TutorialOverlay(QWidget *window)
    : WindowLayer(window)
{
    setObjectName(QStringLiteral("tutorialOverlay"));
}

// Handles three cases: no bubble yet or a changed text (a new one at once), another step
// (cross-fade), and the same step again (move only). A step out of range changes nothing.
void TutorialOverlay::showStep(const QVector<TourStep> &steps, int step,
                               const std::optional<QRectF> &target)
{
    if (step < 0 || step >= steps.size())
        return;
    const bool newStep = step != m_step || !m_bubble;
    // A language switch rebuilds the card of the same step, without a transition.
    if (!newStep && (m_bubble->titleLabel()->text() != steps[step].title ||
                     m_bubble->property("body").toString() != steps[step].body)) {
        // deleteLater() acts only when the event loop runs again, so the old card is hidden now.
        // The null pointer then leads to the branch without a transition.
        m_bubble->hide();
        m_bubble->deleteLater();
        m_bubble = nullptr;
    }
    m_target = target;
    // A null layer makes paintEvent() draw the hole anew for the new target.
    m_layer = QImage();
    if (!m_bubble) {
        makeBubble(steps, step);
    } else if (newStep) {
        // Must come before makeBubble(), which overwrites m_bubble without disposing of the old
        // card.
        fadeOut(m_bubble);
        makeBubble(steps, step);
        // The new card fades in while it rises into place from 3 % of its height below.
        auto *effect = new QGraphicsOpacityEffect(m_bubble);
        // makeBubble() has already shown the card, so it is made transparent before the next
        // repaint; otherwise it would flash up in full.
        effect->setOpacity(0);
        m_bubble->setGraphicsEffect(effect);
        auto *fade = new QVariantAnimation(m_bubble);
        fade->setDuration(kTransitionMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        // The handlers belong to the overlay, not to the card, so they check that the card still
        // exists.
        const QPointer<TourBubble> bubble(m_bubble);
        connect(fade, &QVariantAnimation::valueChanged, this,
                [this, bubble, effect](const QVariant &v) {
                    if (!bubble)
                        return;
                    const qreal t = v.toReal();
                    effect->setOpacity(t);
                    // Worked out afresh at each tick, so a resize or a new target during the fade
                    // is followed.
                    const QPointF home =
                        tourBubblePosition(m_target, QSizeF(size()), bubble->height());
                    // A card 200 pixels high starts 0.03 * 200 = 6 pixels low and ends at its
                    // place.
                    bubble->move(home.toPoint() +
                                 QPoint(0, int((1 - t) * kSlideFraction * bubble->height())));
                });
        // Removing the effect also deletes it, and the card is then painted directly again.
        connect(fade, &QVariantAnimation::finished, this, [bubble] {
            if (bubble)
                bubble->setGraphicsEffect(nullptr);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        placeBubble();
    }
    update();
}

// Expects that the caller has already dealt with any earlier bubble. The new one is placed before
// it is shown, so it doesn't appear at a wrong spot first.
void TutorialOverlay::makeBubble(const QVector<TourStep> &steps, int step)
{
    m_step = step;
    m_bubble = new TourBubble(steps, step, this);
    connect(m_bubble, &TourBubble::nextClicked, this, &TutorialOverlay::nextRequested);
    connect(m_bubble, &TourBubble::backClicked, this, &TutorialOverlay::backRequested);
    connect(m_bubble, &TourBubble::skipClicked, this, &TutorialOverlay::skipRequested);
    placeBubble();
    m_bubble->show();
    // The keyboard goes to the bubble too: the window under it is dimmed.
    m_bubble->nextButton()->setFocus(Qt::OtherFocusReason);
}

bool TutorialOverlay::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the bubble's controls and never leave it.
    if (!m_bubble)
        return true;
    QList<QWidget *> chain;
    // Collected at each key press, so the chain fits the buttons this card has.
    for (QWidget *w : m_bubble->findChildren<QWidget *>()) {
        if (w->isVisibleTo(m_bubble) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    if (chain.isEmpty())
        return true;
    const int count = int(chain.size());
    int index = int(chain.indexOf(QApplication::focusWidget()));
    // Wraps at both ends: with three controls, Tab from 2 gives 6 % 3 = 0 and Shift+Tab from 0
    // gives 2. If the focus is outside the bubble, Tab goes to the first control and Shift+Tab to
    // the last.
    index = index < 0 ? (next ? 0 : count - 1) : (index + (next ? 1 : -1) + count) % count;
    chain.at(index)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // True tells Qt that the focus change is done, so it doesn't look further in the window.
    return true;
}

// Lets a replaced card sink and fade, then delete itself. Only its direct child animations are
// stopped: the one inside TourDots must survive, as the dots still read it when painting.
void TutorialOverlay::fadeOut(TourBubble *old)
{
    // Its own fade-in may still run; it would drive the effect replaced here.
    for (QVariantAnimation *running :
         old->findChildren<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly))
        delete running;
    // With the name changed, a lookup of "tourBubble" doesn't find the leaving card.
    old->setObjectName(QStringLiteral("tourBubbleLeaving"));
    old->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps its buttons from being pressed by keyboard while it fades; the attribute above does
    // this for the mouse.
    old->setEnabled(false);
    auto *effect = new QGraphicsOpacityEffect(old);
    old->setGraphicsEffect(effect);
    auto *fade = new QVariantAnimation(old);
    fade->setDuration(kTransitionMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    const QPoint from = old->pos();
    // With the card itself as context, the handler goes away with it and needs no guard. Offsets
    // count from the fixed start position, so they don't add up from tick to tick.
    connect(fade, &QVariantAnimation::valueChanged, old, [old, effect, from](const QVariant &v) {
        const qreal t = v.toReal();
        effect->setOpacity(t);
        old->move(from + QPoint(0, int((1 - t) * kSlideFraction * old->height())));
    });
    connect(fade, &QVariantAnimation::finished, old, &QObject::deleteLater);
    fade->start();
}

void TutorialOverlay::placeBubble()
{
    if (!m_bubble)
        return;
    m_bubble->move(tourBubblePosition(m_target, QSizeF(size()), m_bubble->height()).toPoint());
}

void TutorialOverlay::resizeEvent(QResizeEvent *event)
{
    WindowLayer::resizeEvent(event);
    // The layer no longer fits. The target is kept as last given until showStep() brings a new
    // one.
    m_layer = QImage();
    placeBubble();
}

void TutorialOverlay::paintEvent(QPaintEvent *)
{
    // Built on first use and kept, so repaints caused by the bubble don't redraw the hole. A
    // different pixel ratio also changes the expected size and so rebuilds it.
    if (m_layer.isNull() || m_layer.size() != size() * devicePixelRatioF())
        m_layer = tourSpotlightLayer(size(), devicePixelRatioF(), m_target);
    QPainter p(this);
    p.drawImage(0, 0, m_layer);
    if (m_bubble) {
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn by the overlay because a child widget can't paint outside its own rectangle.
        paintBoxShadow(p, QRectF(m_bubble->geometry()), kBubbleRadius, QColor(0, 0, 0, 77), 24, 8);
    }
}

// Every pointer event over the window ends here while the tour runs, the hole included.
void TutorialOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TutorialOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void TutorialOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

// An ignored wheel event would go on to the parent widget and could scroll what lies under the
// overlay.
void TutorialOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace quorvane
