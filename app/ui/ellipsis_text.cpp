/*
 * Shows one line of text that loses its start when it is too wide, and keeps the finished layout
 * until an input or the width changes. The setters store their value and mark the layout stale;
 * the work waits for ensureLayout(), which paintEvent() and shownText() call before they read the
 * result. measureLine() and cutTextAtStart() hold no state and build a layout for each
 * measurement, so they serve callers without a widget too. A placeholder is laid out as it is,
 * without the cut.
 */
#include "app/ui/ellipsis_text.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextLine>
#include <QtMath>
#include <cmath>

namespace quorvane {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

QFont scaled(const QFont &font, qreal scale)
{
    if (scale == 1.0)
        return font;
    // A font is sized either in pixels or in points, and pixelSize() is -1 for one sized in
    // points, so the scale goes to the unit in use. Pixels are whole numbers of at least 1: 12 px
    // at scale 0.01 rounds to 0 and is raised to 1.
    QFont f = font;
    if (f.pixelSize() > 0)
        f.setPixelSize(qMax(1, qRound(f.pixelSize() * scale)));
    else
        f.setPointSizeF(f.pointSizeF() * scale);
    return f;
}

} // namespace

qreal measureLine(const QString &text, const QFont &font, qreal textScale)
{
    if (text.isEmpty())
        return 0;
    // A fresh layout per measurement, released at once: only the shown line stays laid out.
    QTextLayout layout(text, scaled(font, textScale));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout(); // an unwidthed last line is laid out unbounded
    return line.naturalTextWidth();
}

QString cutTextAtStart(const QString &text, const QFont &font, qreal maxWidth, qreal textScale)
{
    if (text.isEmpty())
        return QString();
    if (measureLine(text, font, textScale) <= maxWidth)
        return text;
    if (measureLine(kEllipsis, font, textScale) > maxWidth)
        return QString();
    // Binary search for the longest tail that fits. The tail from lo is too wide, the one from hi
    // fits; hi may start at the end because the ellipsis alone was checked above. With 10 units
    // and room for the last 7: mid 5 fits, mid 2 does not, mid 3 does, and the search stops at lo
    // 2, hi 3.
    qsizetype lo = 0;
    qsizetype hi = text.size();
    while (lo < hi - 1) {
        const qsizetype mid = (lo + hi) / 2;
        const qreal w = measureLine(kEllipsis + text.mid(mid), font, textScale);
        // NaN compares false with everything, so without its own test it would pass for a width
        // that fits.
        if (std::isnan(w) || w > maxWidth)
            lo = mid;
        else
            hi = mid;
    }
    // Never start the tail on the second half of a surrogate pair: one unit further still fits.
    if (hi < text.size() && text.at(hi).isLowSurrogate() && text.at(hi - 1).isHighSurrogate())
        ++hi;
    return kEllipsis + text.mid(hi);
}

EllipsisText::EllipsisText(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EllipsisText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidate();
}

void EllipsisText::setStyle(const TextStyle &style)
{
    if (style == m_style)
        return;
    m_style = style;
    invalidate();
    // The height follows the font, so the parent layout has to ask for the size hint again.
    updateGeometry();
}

void EllipsisText::setPlaceholder(const QString &placeholder)
{
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    invalidate();
}

void EllipsisText::setPlaceholderStyle(const std::optional<TextStyle> &style)
{
    if (style == m_placeholderStyle)
        return;
    m_placeholderStyle = style;
    invalidate();
    updateGeometry();
}

void EllipsisText::setTextScale(qreal scale)
{
    if (scale == m_textScale)
        return;
    m_textScale = scale;
    invalidate();
    updateGeometry();
}

QString EllipsisText::shownText() const
{
    ensureLayout();
    return m_shown;
}

QSize EllipsisText::sizeHint() const
{
    const QFontMetrics fm(scaledFont(effectiveStyle().font));
    return QSize(qCeil(measureLine(m_text.isEmpty() ? m_placeholder : m_text, effectiveStyle().font,
                                   m_textScale)),
                 fm.height());
}

QSize EllipsisText::minimumSizeHint() const
{
    const QFontMetrics fm(scaledFont(effectiveStyle().font));
    // A zero minimum width lets a layout squeeze the line below its natural width, where the cut
    // takes over.
    return QSize(0, fm.height());
}

void EllipsisText::paintEvent(QPaintEvent *)
{
    ensureLayout();
    if (!m_line)
        return;
    QPainter painter(this);
    painter.setPen(effectiveStyle().color);
    m_line->draw(&painter, QPointF(0, 0));
}

void EllipsisText::resizeEvent(QResizeEvent *event)
{
    if (event->size().width() != m_laidOutWidth)
        m_dirty = true;
    QWidget::resizeEvent(event);
}

void EllipsisText::invalidate()
{
    m_dirty = true;
    update();
}

QFont EllipsisText::scaledFont(const QFont &font) const
{
    return scaled(font, m_textScale);
}

const TextStyle &EllipsisText::effectiveStyle() const
{
    if (m_text.isEmpty() && m_placeholderStyle)
        return *m_placeholderStyle;
    return m_style;
}

void EllipsisText::ensureLayout() const
{
    // The width is compared here too, so a shownText() call before any resize event still gets a
    // cut for the current width.
    if (!m_dirty && m_laidOutWidth == width())
        return;
    m_dirty = false;
    m_laidOutWidth = width();
    ++m_layoutCount;
    const TextStyle &style = effectiveStyle();
    // The cut takes the unscaled font and applies the scale itself; passing scaledFont() here
    // would scale twice.
    m_shown =
        m_text.isEmpty() ? m_placeholder : cutTextAtStart(m_text, style.font, width(), m_textScale);
    m_line.reset();
    if (m_shown.isEmpty())
        return;
    m_line = std::make_unique<QTextLayout>(m_shown, scaledFont(style.font));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // A fixed direction keeps the ellipsis at the left edge even when the text is in a
    // right-to-left script.
    option.setTextDirection(Qt::LeftToRight);
    m_line->setTextOption(option);
    m_line->beginLayout();
    QTextLine line = m_line->createLine();
    line.setLineWidth(width());
    line.setPosition(QPointF(0, 0));
    m_line->endLayout();
}

} // namespace quorvane
