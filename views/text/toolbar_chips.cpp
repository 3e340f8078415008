/*
 * Implements the painted controls of the diff view's toolbar. Setters store a value, then call
 * update() for a repaint, or updateGeometry() as well where the preferred size depends on it. The
 * buttons get their colours from outside through setColours, while the separator looks them up
 * when it paints. Hover backgrounds are drawn first and the icon or label on top, so the order
 * inside each paintEvent matters.
 */
#include "views/text/toolbar_chips.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "views/text/delayed_tooltip.h"
#include "views/text/diff_view_colours.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <cmath>

namespace quorvane {

namespace {

constexpr int chipPadX = 7;
constexpr int chipPadY = 3;
constexpr int chipGap = 4;

} // namespace

ToolbarIconButton::ToolbarIconButton(char32_t icon, int fadeMs, int toolTipMs, QWidget *parent)
    : HoverButton(parent, fadeMs)
    , m_icon(icon)
    , m_tip(new DelayedToolTip(this, toolTipMs))
{
    // Clicking the button leaves the keyboard focus where it was, for instance in a diff pane.
    setFocusPolicy(Qt::NoFocus);
}

void ToolbarIconButton::setColours(const DiffLineColours &colours)
{
    m_colours = colours;
    update();
}

void ToolbarIconButton::setToolTipText(const QString &text)
{
    m_tip->setText(text);
}

QString ToolbarIconButton::toolTipText() const
{
    return m_tip->text();
}

ToolbarChipButton::ToolbarChipButton(char32_t icon, int iconPx, bool bold, QWidget *parent)
    : ToolbarIconButton(icon, fadeMs, toolTipMs, parent)
    , m_iconPx(iconPx)
    , m_bold(bold)
{
}

// Asks the subclass's colourOf each time instead of caching, so a new colour set takes effect at
// the next paint.
QColor ToolbarChipButton::contentColour() const
{
    return colourOf(m_colours);
}

QFont ToolbarChipButton::labelFont() const
{
    QFont font = monoFont(10);
    font.setBold(m_bold);
    return font;
}

// Adds up the same parts paintEvent lays out, so the two must change together. With a 13-pixel
// icon and a label 20.4 wide and 12.3 high, the width is 14 + 13 + 4 + 20.4 = 51.4, rounded up to
// 52, and the height is max(13, 13) + 6 = 19. Rounding down could clip the label.
QSize ToolbarChipButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    const qreal label = metrics.horizontalAdvance(text());
    const int height = std::max(m_iconPx, int(std::ceil(metrics.height())));
    return {int(std::ceil(chipPadX * 2 + m_iconPx + chipGap + label)), height + chipPadY * 2};
}

void ToolbarChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal level = hoverLevel();
    if (level > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(m_colours.accent, 0.12 * level));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    const QColor colour = contentColour();
    const QRectF iconBox(chipPadX, (height() - m_iconPx) / 2.0, m_iconPx, m_iconPx);
    paintIcon(painter, iconBox, m_icon, m_iconPx, colour);
    painter.setFont(labelFont());
    painter.setPen(colour);
    // QRectF::right() is x plus width, so a 13-pixel icon ends at 20 and the text starts at 24.
    // The box runs to the widget's edge, taking in the right padding.
    const QRectF textBox(iconBox.right() + chipGap, 0, width() - iconBox.right() - chipGap,
                         height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text());
}

BookmarkCounterChip::BookmarkCounterChip(QWidget *parent)
    : ToolbarChipButton(toolbarIcons::bookmark, 13, true, parent)
{
    setObjectName(QStringLiteral("bookmarkChip"));
    setToolTipText(AppLocalizations::current().bookmarks());
    setCount(0);
}

void BookmarkCounterChip::setCount(int count)
{
    setText(QString::number(count));
    // The width depends on the digits, so going from 9 to 10 needs a new layout.
    updateGeometry();
}

ExportButton::ExportButton(QWidget *parent)
    : ToolbarChipButton(toolbarIcons::fileUpload, 13, false, parent)
{
    setObjectName(QStringLiteral("exportButton"));
    // Shared by the first fill and by later language changes. Passing this as the connection's
    // context ends the connection with the button, so the captured pointer is not used after
    // destruction.
    const auto retranslate = [this] {
        setText(AppLocalizations::current().export_());
        setToolTipText(AppLocalizations::current().export_());
        updateGeometry();
    };
    retranslate();
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this, retranslate);
}

NavIconButton::NavIconButton(char32_t icon, QWidget *parent)
    : ToolbarIconButton(icon, fadeMs, toolTipMs, parent)
{
    // A virtual call in a constructor resolves to this class's own version, here 20 by 20; an
    // override in a subclass would not be seen.
    setFixedSize(sizeHint());
}

QColor NavIconButton::iconColour() const
{
    return mixColour(m_colours.foreground, m_colours.accent, hoverLevel());
}

QColor NavIconButton::backgroundColour() const
{
    return withAlpha(m_colours.accent, 0.15 * hoverLevel());
}

void NavIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hoverLevel() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(backgroundColour());
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    paintIcon(painter, QRectF(rect()), m_icon, 15, iconColour());
}

} // namespace quorvane

namespace quorvane {

namespace {

// Whether the icon font itself holds a glyph: asked through the font metrics, a
// fallback font answers for it and shows its empty box.
bool iconFontHas(char32_t codePoint, int px)
{
    return QRawFont::fromFont(glyphFont(px)).supportsCharacter(uint(codePoint));
}

} // namespace

ScrollLockButton::ScrollLockButton(QWidget *parent)
    : ToolbarIconButton(toolbarIcons::lock, fadeMs, toolTipMs, parent)
{
    setObjectName(QStringLiteral("scrollLock"));
    setFixedSize(sizeHint());
    m_locked = false;
    setLocked(true);
}

void ScrollLockButton::setLocked(bool locked)
{
    // A new button has no text yet, so the first call goes through even if the state already
    // matches; later repeats are skipped.
    if (locked == m_locked && !text().isEmpty())
        return;
    m_locked = locked;
    m_icon = locked ? toolbarIcons::lock : toolbarIcons::lockOpen;
    // Font and text are chosen as a pair, because painting uses font() and the fallback characters
    // need a text font rather than the icon font.
    if (iconFontHas(m_icon, iconPx)) {
        setFont(glyphFont(iconPx));
        // The length of 1 is required: m_icon is a single code point with no terminating zero
        // after it.
        setText(QString::fromUcs4(&m_icon, 1));
    } else {
        QFont plain;
        plain.setPixelSize(iconPx);
        setFont(plain);
        setText(locked ? QStringLiteral("\u2016") : QStringLiteral("\u2260"));
    }
    setToolTipText(locked ? AppLocalizations::current().unlockSyncScroll()
                          : AppLocalizations::current().lockSyncScroll());
    update();
}

QColor ScrollLockButton::iconColour() const
{
    return m_locked ? m_colours.faintText : m_colours.accent;
}

void ScrollLockButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hoverLevel() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(m_colours.accent, 0.12 * hoverLevel()));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    painter.setFont(font());
    painter.setPen(iconColour());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

FoldAllButton::FoldAllButton(QWidget *parent)
    : HoverButton(parent)
{
    setObjectName(QStringLiteral("foldAllButton"));
    setFocusPolicy(Qt::NoFocus);
    setFont(elementFont(11, QFont::Medium));
    setAllCollapsed(false);
}

// Does not skip an unchanged value, so the constructor's call with false still sets the first
// label.
void FoldAllButton::setAllCollapsed(bool allCollapsed)
{
    m_allCollapsed = allCollapsed;
    setText(allCollapsed ? AppLocalizations::current().expandAllFolds()
                         : AppLocalizations::current().collapseAllFolds());
    update();
}

void FoldAllButton::setColours(const DiffLineColours &colours)
{
    m_colours = colours;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, colours.accent);
    setPalette(p);
    update();
}

void FoldAllButton::setTextRoom(std::optional<int> pixels)
{
    // Skipping an unchanged room avoids asking for another layout when the toolbar sets the same
    // value again during resizing.
    if (pixels == m_textRoom)
        return;
    m_textRoom = pixels;
    updateGeometry();
    update();
}

int FoldAllButton::widestLabel() const
{
    const QFontMetrics metrics(font());
    return std::max(metrics.horizontalAdvance(AppLocalizations::current().expandAllFolds()),
                    metrics.horizontalAdvance(AppLocalizations::current().collapseAllFolds()));
}

QString FoldAllButton::shownText() const
{
    if (!m_textRoom)
        return text();
    // A negative room counts as zero.
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(0, *m_textRoom));
}

// Without a set room the wider label decides: labels of 60 and 72 pixels give 72 + 16 = 88 in both
// states. With a room of 40 the width follows the cut text, at most 40 + 16 = 56, and may then
// change with the label.
QSize FoldAllButton::sizeHint() const
{
    const int label =
        m_textRoom ? QFontMetrics(font()).horizontalAdvance(shownText()) : widestLabel();
    return {label + 2 * padding, std::max(minHeight, QFontMetrics(font()).height())};
}

void FoldAllButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hoverLevel() > 0 || isDown()) {
        painter.setPen(Qt::NoPen);
        // The strength is fixed rather than scaled by the hover level, and being pressed wins over
        // hovering.
        painter.setBrush(withAlpha(m_colours.accent, isDown() ? 0.18 : 0.10));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    painter.setFont(font());
    painter.setPen(m_colours.accent);
    painter.drawText(QRectF(rect()).adjusted(padding, 0, -padding, 0), Qt::AlignCenter,
                     shownText());
}

MonospaceLabel::MonospaceLabel(QWidget *parent)
    : QWidget(parent)
{
    setFont(monoFont(pixelSize));
}

void MonospaceLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The preferred width is exactly that of the text, so a new text needs a new layout; setColour
    // only repaints.
    updateGeometry();
    update();
}

void MonospaceLabel::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize MonospaceLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

void MonospaceLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

ToolbarSeparator::ToolbarSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(slotWidth);
}

void ToolbarSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Integer division puts the line at x = 3 of the columns 0 to 5, over the full height the
    // layout gives.
    painter.fillRect(QRect(slotWidth / 2, 0, 1, height()), diffViewColours(this).border);
}

} // namespace quorvane
