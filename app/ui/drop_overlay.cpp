/*
 * Paints the hints shown over a window during a drag: a full prompt, a pill with an error, and an
 * overlay of two halves of which one is lit. DropOverlay::setLeftActive() passes the choice to its
 * two DropHalfRegion children, and each of those fades its tint through a HoverFade and shows or
 * hides its DropHalfLabel. The widgets let mouse events through to whatever lies beneath. Sizes
 * and insets in sizeHint() and paintEvent() belong together, because the shadow is painted inside
 * the widget's own rectangle.
 */
#include "app/ui/drop_overlay.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorvane {

// Draws from the largest box to the smallest, so the overlaps add up and the shadow is strongest
// near `box`. With a blur of 8 there are 4 boxes, growing by 4, 3, 2 and 1 pixels; a colour of
// alpha 0.4 gives each 0.4 / 4 * 0.9 = 0.09. The caller's pen and brush are restored.
void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color,
                    qreal blur, qreal dy)
{
    // A stack of growing, fainter boxes approximates a Gaussian blur well enough at this size.
    painter.save();
    painter.setPen(Qt::NoPen);
    // At least one step, so a blur of 0 does not lead to a division by zero below.
    const int steps = qMax(1, qRound(blur / 2));
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blur * i / steps / 2;
        QColor c = color;
        c.setAlphaF(color.alphaF() / steps * 0.9);
        painter.setBrush(c);
        painter.drawRoundedRect(box.translated(0, dy).adjusted(-grow, -grow, grow, grow),
                                radius + grow, radius + grow);
    }
    painter.restore();
}

// --- DropPrompt ---

DropPrompt::DropPrompt(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DropPrompt::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(20, 20, -20, -20);
    // A widget of 40 pixels or less in either direction has no room left inside the margins, so
    // nothing is drawn.
    if (box.width() <= 0 || box.height() <= 0)
        return;
    p.setPen(QPen(fadedColor(pal.accent, 0.5), 2));
    p.setBrush(fadedColor(pal.accent, 0.06));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);

    const QFont titleFont = elementFont(12, QFont::Bold, 2);
    const QFont hintFont = elementFont(11);
    const QFontMetricsF titleFm(titleFont);
    const QFontMetricsF hintFm(hintFont);
    // Icon, gap, title, gap and hint, centred as one block: text heights of 15 and 14 give 75, so
    // drawing starts 37.5 above the middle. The steps added to `y` below must match this sum.
    const qreal columnHeight = 32 + 10 + titleFm.height() + 4 + hintFm.height();
    qreal y = box.center().y() - columnHeight / 2;
    paintIcon(p, QRectF(box.left(), y, box.width(), 32), icons::fileDownload, 32, pal.accent);
    y += 32 + 10;
    p.setFont(titleFont);
    p.setPen(pal.accent);
    p.drawText(QRectF(box.left(), y, box.width(), titleFm.height()), Qt::AlignCenter, title());
    y += titleFm.height() + 4;
    p.setFont(hintFont);
    p.setPen(pal.mutedText);
    p.drawText(QRectF(box.left(), y, box.width(), hintFm.height()), Qt::AlignCenter, hint());
}

// --- DropHalfLabel ---

DropHalfLabel::DropHalfLabel(const QString &label, char32_t icon, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_icon(icon)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize DropHalfLabel::sizeHint() const
{
    // Must be the font paintEvent() uses, or the measured width would not fit the drawn label.
    const QFontMetrics fm(elementFont(11, QFont::Bold, 1.2));
    // Room for the shadow around the pill: 8 px of blur, 2 px down.
    return QSize(14 + 13 + 6 + fm.horizontalAdvance(m_label) + 14 + 16,
                 8 + qMax(13, fm.height()) + 8 + 16);
}

void DropHalfLabel::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The insets add up to the 16 pixels that sizeHint() reserves each way, with more below than
    // above. The shadow grows by 4 and moves down by 2, so it reaches 6 pixels under the pill,
    // within the 10 kept free.
    const QRectF pill = QRectF(rect()).adjusted(8, 6, -8, -10);
    paintBoxShadow(p, pill, 6, QColor(0, 0, 0, 102), 8, 2);
    p.setPen(QPen(fadedColor(pal.accent, 0.7), 1));
    p.setBrush(pal.surface);
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QRectF inner = pill.adjusted(14, 8, -14, -8);
    paintIcon(p, QRectF(inner.left(), inner.top(), 13, inner.height()), m_icon, 13, pal.accent);
    p.setFont(elementFont(11, QFont::Bold, 1.2));
    p.setPen(pal.accent);
    p.drawText(inner.adjusted(13 + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

// --- DropErrorPill ---

DropErrorPill::DropErrorPill(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DropErrorPill::setMessage(const QString &message)
{
    m_message = message;
    // The message decides the width, so the layout must ask sizeHint() again; the repaint covers a
    // new text that needs the same size.
    updateGeometry();
    update();
}

QSize DropErrorPill::sizeHint() const
{
    const QFontMetrics fm(elementFont(12, QFont::Medium));
    // The last 24 in each direction is the room for the shadow, which paintEvent() takes off again
    // as 12 + 12 across and 8 + 16 down.
    return QSize(20 + 16 + 8 + fm.horizontalAdvance(m_message) + 20 + 24,
                 12 + qMax(16, fm.height()) + 12 + 24);
}

void DropErrorPill::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Here the shadow grows by 6 and drops by 4, so it needs 10 of the 16 pixels below and 2 of
    // the 8 above.
    const QRectF pill = QRectF(rect()).adjusted(12, 8, -12, -16);
    paintBoxShadow(p, pill, 8, QColor(0, 0, 0, 77), 12, 4);
    // The tinted fill is translucent in the dark theme: lay it over the surface.
    p.setPen(Qt::NoPen);
    p.setBrush(pal.surface);
    p.drawRoundedRect(pill, 8, 8);
    p.setPen(QPen(fadedColor(pal.removedStrong, 0.6), 1));
    p.setBrush(pal.removedFill);
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QRectF inner = pill.adjusted(20, 12, -20, -12);
    paintIcon(p, QRectF(inner.left(), inner.top(), 16, inner.height()), icons::errorOutline, 16,
              pal.removedText);
    p.setFont(elementFont(12, QFont::Medium));
    p.setPen(pal.removedText);
    p.drawText(inner.adjusted(16 + 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_message);
}

// --- DropHalfRegion ---

DropHalfRegion::DropHalfRegion(const QString &label, char32_t icon, QWidget *parent)
    : QWidget(parent)
    , m_pill(new DropHalfLabel(label, icon, this))
    , m_icon(icon)
    , m_fade(new HoverFade(this, 80))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pill stays hidden until setActive(true) shows it.
    m_pill->hide();
}

void DropHalfRegion::setActive(bool active)
{
    // The tint fades while the pill appears or vanishes at once, so a region just switched off can
    // still show a fading tint without its label.
    m_fade->setOn(active);
    m_pill->setVisible(active);
    update();
}

bool DropHalfRegion::isActive() const
{
    return m_fade->isOn();
}

void DropHalfRegion::setLabel(const QString &label)
{
    // A DropHalfLabel takes its text in the constructor, so a new text means a new pill. An
    // unchanged one keeps the existing widget.
    if (label == m_pill->label())
        return;
    const bool visible = m_pill->isVisible();
    delete m_pill;
    m_pill = new DropHalfLabel(label, m_icon, this);
    placePill();
    m_pill->setVisible(visible);
}

void DropHalfRegion::resizeEvent(QResizeEvent *event)
{
    // The pill is in no layout, so it has to be centred again whenever the region changes size.
    placePill();
    QWidget::resizeEvent(event);
}

void DropHalfRegion::placePill()
{
    // A pill 120 wide in a region of 400 starts at 140. In a region narrower than the pill the
    // offset turns negative, and the pill is cut off on both sides.
    const QSize s = m_pill->sizeHint();
    m_pill->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void DropHalfRegion::paintEvent(QPaintEvent *)
{
    // Scales fill and outline alike: at 0.5 their strengths are 0.05 and 0.275, and at 0 nothing
    // is painted.
    const qreal t = m_fade->progress();
    if (t <= 0)
        return;
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.fillRect(rect(), fadedColor(pal.accent, 0.1 * t));
    p.setPen(QPen(fadedColor(pal.accent, 0.55 * t), 2));
    p.setBrush(Qt::NoBrush);
    // The 2-pixel pen reaches 1 pixel to each side of the path, hence the inset of 1.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// --- DropOverlay ---

DropOverlay::DropOverlay(QWidget *parent)
    : QWidget(parent)
    , m_left(new DropHalfRegion(AppLocalizations::of(this).dropLeftLabel(), icons::arrowBack, this))
    , m_right(new DropHalfRegion(AppLocalizations::of(this).dropRightLabel(), icons::arrowForward,
                                 this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Equal stretch factors and no margins or spacing make the halves meet in the middle of the
    // overlay.
    row->addWidget(m_left, 1);
    row->addWidget(m_right, 1);
    // Gives the overlay a lit half from the start, before anyone has reported a position.
    setLeftActive(true);
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &DropOverlay::retranslate);
}

// The halves get opposite values, so exactly one is active after each call. Go through this method
// rather than the regions to keep it that way.
void DropOverlay::setLeftActive(bool leftActive)
{
    m_leftActive = leftActive;
    m_left->setActive(leftActive);
    m_right->setActive(!leftActive);
}

// Runs on localeChanged; the regions replace their pills only where the wording differs, and the
// active side stays as it was.
void DropOverlay::retranslate()
{
    m_left->setLabel(AppLocalizations::of(this).dropLeftLabel());
    m_right->setLabel(AppLocalizations::of(this).dropRightLabel());
}

} // namespace quorvane
