/*
 * Draws the tab row and turns clicks on it into index-based signals. TabStrip::setTabs matches the
 * number of chips to the entries and rewrites each chip in place; a chip derives its width from
 * its entry and paints itself with two fades, one for hover and one for being active. Chips sit in
 * a scroll area without visible bars, so an event filter handles the wheel and brings the current
 * chip back into view when the row is resized. Selecting or closing changes nothing here: the
 * strip emits a signal and shows the result at the next setTabs.
 */
#include "app/ui/tab_strip.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace quorvane {

namespace {

constexpr int kChipPaddingLeft = 12;
constexpr int kChipPaddingRight = 8;
constexpr int kIconSize = 14;
constexpr int kIconGap = 6;
constexpr int kMarkGap = 4;
constexpr int kCloseGap = 6;
constexpr int kCloseSize = 16;
// One pixel less than the strip, 35 of 36, which leaves room for the border line along the bottom.
constexpr int kChipHeight = TabStrip::kHeight - 1;
const QString kIdenticalMark = QStringLiteral("\u2261");

QFont titleFont(bool active)
{
    return elementFont(12, active ? QFont::Medium : QFont::Normal);
}

QFont markFont()
{
    return elementFont(11);
}

// Qt keeps sending mouse events to the widget that was pressed, so the release can lie outside it;
// checking the position lets the user cancel a click by dragging away.
bool releasedInside(const QWidget *w, const QMouseEvent *event)
{
    return event->button() == Qt::LeftButton && w->rect().contains(event->pos());
}

} // namespace

TabCloseButton::TabCloseButton(QWidget *parent)
    : HoverButton(parent)
{
    setFixedSize(kCloseSize, kCloseSize);
    // Reached by Tab, never taken by a click from the field being typed in.
    setFocusPolicy(Qt::TabFocus);
}

void TabCloseButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.removedFill);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    paintIcon(p, rect(), windowIcons::close, 12, hovered() ? pal.removedText : pal.dimText);
}

TabChip::TabChip(QWidget *parent)
    : QWidget(parent)
    , m_close(new TabCloseButton(this))
    , m_activeFade(new HoverFade(this, 100))
    , m_hoverFade(new HoverFade(this, 100))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kChipHeight);
    setMaximumWidth(TabStrip::kMaxChipWidth);
    // Chips keep their width; a row that does not fit scrolls.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_close, &TabCloseButton::clicked, this, &TabChip::closeRequested);
}

void TabChip::setEntry(const TabStripEntry &entry, bool active)
{
    // Compared before the members are overwritten. The active state counts because the active
    // title uses a heavier font and so measures wider; an icon change needs a repaint but no new
    // layout.
    const bool grows =
        entry.title != m_entry.title || entry.identical != m_entry.identical || active != m_active;
    m_entry = entry;
    m_active = active;
    m_activeFade->setOn(active);
    if (grows)
        updateGeometry();
    update();
}

QSize TabChip::sizeHint() const
{
    // The fixed parts add up to 65 pixels, including 1 for the right border, so a title 100 wide
    // asks for 165. Without the mark, titles wider than 195 reach the 260 limit and the chip stops
    // growing. This sum must stay in step with the offsets used in paintEvent.
    int width = kChipPaddingLeft + kIconSize + kIconGap +
                QFontMetrics(titleFont(m_active)).horizontalAdvance(m_entry.title) + kCloseGap +
                kCloseSize + kChipPaddingRight + 1 + 2; // 2: rounding of the measured title
    if (m_entry.identical)
        width += kMarkGap + QFontMetrics(markFont()).horizontalAdvance(kIdenticalMark);
    return {qMin(width, TabStrip::kMaxChipWidth), kChipHeight};
}

void TabChip::resizeEvent(QResizeEvent *)
{
    // Placed by hand because the chip has no layout. The same expression gives closeLeft in
    // paintEvent, so a change to one has to be made in both or the title runs under the button.
    m_close->move(width() - 1 - kChipPaddingRight - kCloseSize, (kChipHeight - kCloseSize) / 2);
}

void TabChip::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The two fades are layered: hover is blended first, and its result is the starting colour for
    // the active blend, so a hovered chip that becomes active changes smoothly.
    const QColor inactive =
        blendColor(QColor(Qt::transparent), pal.surfaceRaised, m_hoverFade->progress());
    const QColor background = blendColor(inactive, pal.surface, m_activeFade->progress());
    p.fillRect(rect(), background);
    // Stops one pixel short of the right edge, where the separator is drawn.
    if (m_active)
        p.fillRect(QRect(0, height() - 2, width() - 1, 2), pal.accent);
    p.fillRect(QRect(width() - 1, 0, 1, height()), pal.border);

    int x = kChipPaddingLeft;
    paintIcon(p, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), m_entry.icon,
              kIconSize, m_active ? pal.accent : pal.dimText);
    x += kIconSize + kIconGap;

    const int closeLeft = width() - 1 - kChipPaddingRight - kCloseSize;
    int markWidth = 0;
    if (m_entry.identical)
        markWidth = kMarkGap + QFontMetrics(markFont()).horizontalAdvance(kIdenticalMark);
    // What remains between icon and close button, with the mark's width set aside first so that a
    // long title is shortened rather than the mark pushed out. A chip 165 wide without a mark
    // gives 165 - 25 - 6 - 32 = 102. The lower bound of 0 covers a chip too narrow for its fixed
    // parts.
    const int titleSpace = qMax(0, closeLeft - kCloseGap - markWidth - x);
    const QFont font = titleFont(m_active);
    const QString title = QFontMetrics(font).elidedText(m_entry.title, Qt::ElideRight, titleSpace);
    p.setFont(font);
    p.setPen(m_active ? pal.primaryText : pal.mutedText);
    // Measures the shortened text, not the full title, so the mark follows directly after what is
    // visible.
    const int titleWidth = QFontMetrics(font).horizontalAdvance(title);
    p.drawText(QRect(x, 0, titleSpace, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    if (m_entry.identical) {
        p.setFont(markFont());
        p.setPen(pal.dimText);
        p.drawText(QRect(x + titleWidth + kMarkGap, 0, markWidth, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, kIdenticalMark);
    }
}

void TabChip::enterEvent(QEvent *)
{
    m_hovered = true;
    m_hoverFade->setOn(true);
    update();
}

void TabChip::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_hoverFade->setOn(false);
    update();
}

void TabChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (releasedInside(this, event))
        emit selected();
}

NewTabButton::NewTabButton(QWidget *parent)
    : HoverButton(parent, 120)
{
    setFixedSize(36, 32);
    // Reached by Tab, never taken by a click from the field being typed in.
    setFocusPolicy(Qt::TabFocus);
}

void NewTabButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One hover level drives both background and icon, which keeps their fades together.
    const qreal t = hoverLevel();
    p.fillRect(rect(), blendColor(QColor(Qt::transparent), pal.surface, t));
    paintIcon(p, rect(), windowIcons::add, 16, blendColor(pal.dimText, pal.primaryText, t));
}

TabStrip::TabStrip(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
    , m_rowLayout(new QHBoxLayout(m_row))
    , m_newTab(new NewTabButton(m_row))
{
    setFixedHeight(kHeight);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_rowLayout->addWidget(m_newTab, 0, Qt::AlignVCenter);
    // Takes up the spare width when the row is narrower than the viewport, keeping chips and plus
    // button at the left.
    m_rowLayout->addStretch(1);
    m_row->setAutoFillBackground(false);

    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the row, which was created without a parent.
    m_scroll->setWidget(m_row);
    // Lets the row fill the viewport, yet grow past it when the chips need more width; that excess
    // is what scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A horizontal bar would eat the strip's height; the wheel and overflow still scroll it.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setGeometry(0, 0, width(), kHeight - 1);

    auto *layout = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the scroll area off the border line painted by the strip.
    layout->setContentsMargins(0, 0, 0, 1);
    layout->addWidget(m_scroll);
    connect(m_newTab, &NewTabButton::clicked, this, &TabStrip::newTabRequested);
    m_scroll->viewport()->installEventFilter(this);
    m_row->installEventFilter(this);
    // Hidden until setTabs receives at least one entry.
    setVisible(false);
}

void TabStrip::showCurrentChip()
{
    // An index of -1 or past the end yields null here, and the scroll position stays as it is.
    if (TabChip *current = m_chips.value(m_currentIndex))
        m_scroll->ensureWidgetVisible(current, 0, 0);
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A new chip widens the row later, when its layout has run.
    if (watched == m_row && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &TabStrip::showCurrentChip);
    // The row has no scroll bar of its own: the wheel moves it sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // A sideways delta wins over a vertical one. A common wheel notch of 120 moves the row 60
        // pixels, to the left when turned away from the user; the scroll bar clamps the value at
        // both ends. Returning true keeps the scroll area from handling the event again.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Chips belong to positions, not to tabs: with three tabs, closing the first removes the third
// chip and gives the remaining two new entries.
void TabStrip::setTabs(const QVector<TabStripEntry> &entries, int currentIndex)
{
    while (m_chips.size() > entries.size())
        delete m_chips.takeLast();
    while (m_chips.size() < entries.size()) {
        auto *chip = new TabChip(m_row);
        // Captured by value in the signal handlers below. It stays correct because chips are added
        // and removed just at the end, so no chip ever changes position.
        const int index = m_chips.size();
        connect(chip, &TabChip::selected, this, [this, index] { emit tabSelected(index); });
        connect(chip, &TabChip::closeRequested, this,
                [this, index] { emit tabCloseRequested(index); });
        // The index equals the number of chips so far, which puts the new one after them and
        // before the plus button.
        m_rowLayout->insertWidget(index, chip);
        m_chips.append(chip);
    }
    for (int i = 0; i < entries.size(); ++i)
        m_chips[i]->setEntry(entries[i], i == currentIndex);
    setVisible(!entries.isEmpty());
    m_currentIndex = currentIndex;
    // Handles a change of current tab that leaves the row's size alone; a row that grows is
    // handled again from the event filter once its layout has run.
    showCurrentChip();
}

void TabStrip::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.fillRect(rect(), pal.background);
    p.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
}

} // namespace quorvane
