#include "app/ui/tab_strip.h"

#include "app/ui/app_palette.h"
#include "app/ui/home_window_paint.h"
#include "app/ui/plain_text_button.h"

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

bool releasedInside(const QWidget *w, const QMouseEvent *event)
{
    return event->button() == Qt::LeftButton && w->rect().contains(event->pos());
}

} // namespace

TabCloseButton::TabCloseButton(QWidget *parent)
    : HoverButton(parent)
{
    setFixedSize(kCloseSize, kCloseSize);
    setFocusPolicy(Qt::NoFocus);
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
    , close_(new TabCloseButton(this))
    , activeFade_(new HoverFade(this, 100))
    , hoverFade_(new HoverFade(this, 100))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kChipHeight);
    setMaximumWidth(TabStrip::kMaxChipWidth);
    // Chips keep their width; a row that does not fit scrolls.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(close_, &TabCloseButton::clicked, this, &TabChip::closeRequested);
}

void TabChip::setEntry(const TabStripEntry &entry, bool active)
{
    const bool grows =
        entry.title != entry_.title || entry.identical != entry_.identical || active != active_;
    entry_ = entry;
    active_ = active;
    activeFade_->setOn(active);
    if (grows)
        updateGeometry();
    update();
}

QSize TabChip::sizeHint() const
{
    int width = kChipPaddingLeft + kIconSize + kIconGap +
                QFontMetrics(titleFont(active_)).horizontalAdvance(entry_.title) + kCloseGap +
                kCloseSize + kChipPaddingRight + 1 + 2; // 2: rounding of the measured title
    if (entry_.identical)
        width += kMarkGap + QFontMetrics(markFont()).horizontalAdvance(kIdenticalMark);
    return {qMin(width, TabStrip::kMaxChipWidth), kChipHeight};
}

void TabChip::resizeEvent(QResizeEvent *)
{
    close_->move(width() - 1 - kChipPaddingRight - kCloseSize, (kChipHeight - kCloseSize) / 2);
}

void TabChip::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QColor inactive =
        blendColor(QColor(Qt::transparent), pal.surfaceRaised, hoverFade_->progress());
    const QColor background = blendColor(inactive, pal.surface, activeFade_->progress());
    p.fillRect(rect(), background);
    if (active_)
        p.fillRect(QRect(0, height() - 2, width() - 1, 2), pal.accent);
    p.fillRect(QRect(width() - 1, 0, 1, height()), pal.border);

    int x = kChipPaddingLeft;
    paintIcon(p, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), entry_.icon,
              kIconSize, active_ ? pal.accent : pal.dimText);
    x += kIconSize + kIconGap;

    const int closeLeft = width() - 1 - kChipPaddingRight - kCloseSize;
    int markWidth = 0;
    if (entry_.identical)
        markWidth = kMarkGap + QFontMetrics(markFont()).horizontalAdvance(kIdenticalMark);
    const int titleSpace = qMax(0, closeLeft - kCloseGap - markWidth - x);
    const QFont font = titleFont(active_);
    const QString title = QFontMetrics(font).elidedText(entry_.title, Qt::ElideRight, titleSpace);
    p.setFont(font);
    p.setPen(active_ ? pal.primaryText : pal.mutedText);
    const int titleWidth = QFontMetrics(font).horizontalAdvance(title);
    p.drawText(QRect(x, 0, titleSpace, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    if (entry_.identical) {
        p.setFont(markFont());
        p.setPen(pal.dimText);
        p.drawText(QRect(x + titleWidth + kMarkGap, 0, markWidth, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, kIdenticalMark);
    }
}

void TabChip::enterEvent(QEvent *)
{
    hovered_ = true;
    hoverFade_->setOn(true);
    update();
}

void TabChip::leaveEvent(QEvent *)
{
    hovered_ = false;
    hoverFade_->setOn(false);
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
    setFocusPolicy(Qt::NoFocus);
}

void NewTabButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = hoverLevel();
    p.fillRect(rect(), blendColor(QColor(Qt::transparent), pal.surface, t));
    paintIcon(p, rect(), windowIcons::add, 16, blendColor(pal.dimText, pal.primaryText, t));
}

TabStrip::TabStrip(QWidget *parent)
    : QWidget(parent)
    , scroll_(new QScrollArea(this))
    , row_(new QWidget)
    , rowLayout_(new QHBoxLayout(row_))
    , newTab_(new NewTabButton(row_))
{
    setFixedHeight(kHeight);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    rowLayout_->addWidget(newTab_, 0, Qt::AlignVCenter);
    rowLayout_->addStretch(1);
    row_->setAutoFillBackground(false);

    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(row_);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A horizontal bar would eat the strip's height; the wheel and overflow still scroll it.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setGeometry(0, 0, width(), kHeight - 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 1);
    layout->addWidget(scroll_);
    connect(newTab_, &NewTabButton::clicked, this, &TabStrip::newTabRequested);
    scroll_->viewport()->installEventFilter(this);
    row_->installEventFilter(this);
    setVisible(false);
}

void TabStrip::showCurrentChip()
{
    if (TabChip *current = chips_.value(currentIndex_))
        scroll_->ensureWidgetVisible(current, 0, 0);
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A new chip widens the row later, when its layout has run.
    if (watched == row_ && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &TabStrip::showCurrentChip);
    // The row has no scroll bar of its own: the wheel moves it sideways.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        QScrollBar *bar = scroll_->horizontalScrollBar();
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TabStrip::setTabs(const QVector<TabStripEntry> &entries, int currentIndex)
{
    while (chips_.size() > entries.size())
        delete chips_.takeLast();
    while (chips_.size() < entries.size()) {
        auto *chip = new TabChip(row_);
        const int index = chips_.size();
        connect(chip, &TabChip::selected, this, [this, index] { emit tabSelected(index); });
        connect(chip, &TabChip::closeRequested, this,
                [this, index] { emit tabCloseRequested(index); });
        rowLayout_->insertWidget(index, chip);
        chips_.append(chip);
    }
    for (int i = 0; i < entries.size(); ++i)
        chips_[i]->setEntry(entries[i], i == currentIndex);
    setVisible(!entries.isEmpty());
    currentIndex_ = currentIndex;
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
