#include "views/text/toolbar_chips.h"

#include "views/text/delayed_tooltip.h"
#include "views/text/text_view_texts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quorvane {

namespace {

constexpr int chipPadX = 7;
constexpr int chipPadY = 3;
constexpr int chipGap = 4;

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

} // namespace

ToolbarIconButton::ToolbarIconButton(char32_t icon, int fadeMs, int toolTipMs, QWidget *parent)
    : HoverButton(parent, fadeMs)
    , m_icon(icon)
    , m_tip(new DelayedToolTip(this, toolTipMs))
{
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
    const QRectF textBox(iconBox.right() + chipGap, 0, width() - iconBox.right() - chipGap,
                         height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text());
}

BookmarkCounterChip::BookmarkCounterChip(QWidget *parent)
    : ToolbarChipButton(toolbarIcons::bookmark, 13, true, parent)
{
    setObjectName(QStringLiteral("bookmarkChip"));
    setToolTipText(texts::bookmarks());
    setCount(0);
}

void BookmarkCounterChip::setCount(int count)
{
    setText(QString::number(count));
    updateGeometry();
}

ExportButton::ExportButton(QWidget *parent)
    : ToolbarChipButton(toolbarIcons::fileUpload, 13, false, parent)
{
    setObjectName(QStringLiteral("exportButton"));
    setText(texts::exportLabel());
    setToolTipText(texts::exportLabel());
}

NavIconButton::NavIconButton(char32_t icon, QWidget *parent)
    : ToolbarIconButton(icon, fadeMs, toolTipMs, parent)
{
    setFixedSize(sizeHint());
}

QColor NavIconButton::iconColour() const
{
    return mix(m_colours.foreground, m_colours.accent, hoverLevel());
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
