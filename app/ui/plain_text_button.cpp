#include "app/ui/plain_text_button.h"

#include "app/ui/app_palette.h"
#include "app/ui/window_painting.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvane {

QFont glyphFont(int pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QFont elementFont(qreal pixelSize, int weight, qreal letterSpacing)
{
    QFont font = QApplication::font();
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QColor fadedColor(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    widget->setPalette(pal);
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QFont monoFont(int pixelSize)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qMax(1, pixelSize));
    return font;
}

void paintIcon(QPainter &painter, const QRectF &rect, char32_t glyph, int pixelSize,
               const QColor &color, bool mirrored)
{
    painter.save();
    if (mirrored) {
        painter.translate(rect.center());
        painter.scale(-1, 1);
        painter.translate(-rect.center());
    }
    painter.setFont(glyphFont(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    painter.restore();
}

HoverButton::HoverButton(QWidget *parent, int fadeMs)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    if (fadeMs > 0)
        m_fade = new HoverFade(this, fadeMs);
}

qreal HoverButton::hoverLevel() const
{
    if (m_fade)
        return m_fade->progress();
    return m_hovered ? 1.0 : 0.0;
}

void HoverButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (m_fade)
        m_fade->setOn(hovered);
    update();
}

bool HoverButton::event(QEvent *event)
{
    const bool handled = QAbstractButton::event(event);
    // Over whatever the button painted, so every kind shows its focus alike.
    if (event->type() == QEvent::Paint && showsFocusRing()) {
        QPainter painter(this);
        paintFocusRing(painter, rect(), paletteOf(this).accent, focusRingRadius());
    }
    return handled;
}

void HoverButton::keyPressEvent(QKeyEvent *event)
{
    // Enter presses a button like Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat() && isEnabled()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void HoverButton::focusInEvent(QFocusEvent *event)
{
    // A window coming back keeps the focus as it was shown before.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void paintFocusRing(QPainter &painter, const QRectF &rect, const QColor &accent, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void HoverButton::enterEvent(QEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

qreal HoverButton::stateLayerOpacity() const
{
    if (!isEnabled())
        return 0;
    if (isDown())
        return 0.1;
    if (hasFocus() && focusPolicy() != Qt::NoFocus)
        return 0.1;
    if (m_hovered)
        return 0.08;
    return 0;
}

// --- PlainTextButton ---

PlainTextButton::PlainTextButton(const QString &label, QWidget *parent, std::optional<QColor> color,
                                 std::optional<int> fontWeight)
    : HoverButton(parent)
    , m_color(color)
    , m_fontWeight(fontWeight)
{
    setText(label);
    setFont(elementFont(12, fontWeight.value_or(QFont::Normal)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainTextButton::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QColor PlainTextButton::effectiveColor() const
{
    return m_color.value_or(AppPalette::of(palette()).mutedText);
}

QSize PlainTextButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 24, qMax(36, fm.height() + 16));
}

void PlainTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = effectiveColor();
    if (!isEnabled())
        color = fadedColor(color, 0.38);
    if (const qreal layer = stateLayerOpacity(); layer > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fadedColor(color, layer));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(rect().adjusted(12, 8, -12, -8), Qt::AlignCenter, text());
}

// --- IconTextButton ---

IconTextButton::IconTextButton(char32_t icon, const QString &label, QWidget *parent,
                               std::optional<QColor> color)
    : HoverButton(parent)
    , m_icon(icon)
    , m_color(color)
{
    setText(label);
    setFont(elementFont(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize IconTextButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(12 + 14 + 8 + fm.horizontalAdvance(text()) + 12, qMax(36, fm.height() + 16));
}

void IconTextButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color.value_or(pal.mutedText);
    if (!isEnabled())
        color = fadedColor(color, 0.38);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(fadedColor(color, stateLayerOpacity()));
    p.drawRoundedRect(box, 5, 5);
    paintIcon(p, QRectF(12, 0, 14, height()), m_icon, 14, color);
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(12 + 14 + 8, 0, width() - 12 - 14 - 8 - 12, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- TintedChipButton ---

TintedChipButton::TintedChipButton(const QString &label, char32_t icon, const QColor &color,
                                   QWidget *parent)
    : HoverButton(parent)
    , m_icon(icon)
    , m_color(color)
{
    setText(label);
    setFont(elementFont(10, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TintedChipButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(6 + 10 + 3 + fm.horizontalAdvance(text()) + 6, qMax(14, fm.height()) + 4);
}

void TintedChipButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(fadedColor(m_color, 0.5), 1));
    p.setBrush(fadedColor(m_color, stateLayerOpacity()));
    p.drawRoundedRect(box, 3, 3);
    paintIcon(p, QRectF(6, 0, 10, height()), m_icon, 10, m_color);
    p.setPen(m_color);
    p.setFont(font());
    p.drawText(QRectF(6 + 10 + 3, 0, width() - 6 - 10 - 3 - 6, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- BareLineEdit ---

BareLineEdit::BareLineEdit(const QFont &font, QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    // The field keeps 2 px of its own before the text; take them back so that the text starts
    // where the owner's painted text did.
    setTextMargins(-2, 0, 0, 0);
    setFont(font);
    // A widget's own sheet wins over the application's for the properties it names.
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0;"
                                 " margin: 0; font-family: \"%1\"; font-size: %2px; }")
                      .arg(font.family())
                      .arg(font.pixelSize()));
}

void BareLineEdit::setColors(const QColor &text, const QColor &hint)
{
    m_text = text;
    m_hint = hint;
    applyColors();
}

void BareLineEdit::applyColors()
{
    if (!m_text.isValid())
        return;
    QPalette pal = palette();
    if (pal.color(QPalette::Text) == m_text && pal.color(QPalette::PlaceholderText) == m_hint)
        return;
    pal.setColor(QPalette::Text, m_text);
    pal.setColor(QPalette::PlaceholderText, m_hint);
    setPalette(pal);
}

bool BareLineEdit::event(QEvent *event)
{
    const bool handled = QLineEdit::event(event);
    // The style sheet sets its palette when it polishes the field; ours goes on top.
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        applyColors();
        break;
    default:
        break;
    }
    return handled;
}

} // namespace quorvane
