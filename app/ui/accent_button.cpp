/*
 * Draws the application's accent, retry, refresh and swap buttons by hand on top of HoverButton.
 * Each constructor sets up its text or tooltip and a fixed size policy, and each paintEvent looks
 * the palette up afresh through AppPalette::of(), so a change of theme needs no stored colours to
 * be updated. The two filled buttons share paintFilled() and filledTextColor(), which both decide
 * on isEnabled(). The buttons that fetch their own words from AppLocalizations also listen to
 * localeChanged and fetch them again.
 */
#include "app/ui/accent_button.h"

#include "app/ui/app_palette.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QPainter>

namespace quorvane {

namespace {

// Draws the shape in up to two passes: the opaque accent, or the faded text colour when disabled,
// then a white layer whose strength is `layer`. The painter comes back with no pen and a changed
// brush, so callers set a pen before they draw text.
void paintFilled(QAbstractButton *button, const AppPalette &pal, qreal layer, qreal radius,
                 QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = pal.accent;
    if (!button->isEnabled())
        fill = fadedColor(pal.primaryText, 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(button->rect()), radius, radius);
    // The layer repeats the same rounded box, so the highlight ends exactly at the button's edge;
    // at 0 nothing extra is drawn.
    if (layer > 0) {
        p.setBrush(fadedColor(Qt::white, layer));
        p.drawRoundedRect(QRectF(button->rect()), radius, radius);
    }
}

// Tests the same condition as paintFilled(), so label and fill change together when the button is
// disabled.
QColor filledTextColor(const QAbstractButton *button, const AppPalette &pal)
{
    return button->isEnabled() ? QColor(Qt::white) : fadedColor(pal.primaryText, 0.38);
}

} // namespace

// --- AccentButton ---

AccentButton::AccentButton(const QString &label, QWidget *parent)
    : HoverButton(parent)
{
    setText(label);
    setFont(elementFont(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AccentButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The height has a floor of 36: a font 15 pixels high would give 31 and is raised to 36, while
    // one of 24 gives 40.
    return QSize(16 + fm.horizontalAdvance(text()) + 16, qMax(36, fm.height() + 16));
}

void AccentButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    // Filled buttons are pill shaped.
    paintFilled(this, pal, stateLayerOpacity(), height() / 2.0, p);
    // paintFilled() left the painter without a pen, and text drawn without a pen does not appear.
    p.setPen(filledTextColor(this, pal));
    p.setFont(font());
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter, text());
}

// --- AccentIconButton ---

AccentIconButton::AccentIconButton(char32_t icon, const QString &label, QWidget *parent)
    : HoverButton(parent)
    , m_icon(icon)
{
    setText(label);
    setFont(elementFont(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AccentIconButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Left margin, icon, gap, label, right margin: a label 60 pixels wide gives 110. paintEvent()
    // lays its boxes out with the same numbers, so change both together.
    return QSize(14 + 14 + 8 + fm.horizontalAdvance(text()) + 14, qMax(36, fm.height() + 16));
}

void AccentIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    paintFilled(this, pal, stateLayerOpacity(), 5, p);
    const QColor text = filledTextColor(this, pal);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrored for right-to-left layouts. At a width of 110 the icon covers 14 to 28 and the label
    // 36 to 96; mirrored, the label covers 14 to 74 and the icon 82 to 96.
    const QRectF iconRect(rtl ? width() - 14 - 14 : 14, 0, 14, height());
    paintIcon(p, iconRect, m_icon, 14, text, rtl);
    p.setPen(text);
    p.setFont(font());
    const QRectF labelRect(rtl ? 14 : 14 + 14 + 8, 0, width() - 14 - 14 - 8 - 14, height());
    // The local colour `text` hides the method of that name, hence `this->`.
    p.drawText(labelRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), this->text());
}

// --- RetryPillButton ---

RetryPillButton::RetryPillButton(QWidget *parent)
    : HoverButton(parent, 100)
{
    setFont(elementFont(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(AppLocalizations::of(this).retry());
    // A translated word can have another width, so the layout is told to ask sizeHint() again.
    // Passing `this` as context ends the connection with the button.
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this, [this] {
        setText(AppLocalizations::of(this).retry());
        updateGeometry();
    });
}

QSize RetryPillButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(16 + fm.horizontalAdvance(text()) + 16, fm.height() + 16);
}

void RetryPillButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    const qreal t = hoverLevel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fadedColor(pal.accent, 0.6), 1));
    // Fill and label blend on the same level `t`: the fill goes from faint to full accent while
    // the label goes from accent to white, so the two never meet in one colour at either end.
    p.setBrush(blendColor(fadedColor(pal.accent, 0.1), pal.accent, t));
    // The 1-pixel pen is centred on the path; moving the path in by half a pixel keeps the whole
    // outline inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(blendColor(pal.accent, Qt::white, t));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- RefreshIconButton ---

RefreshIconButton::RefreshIconButton(QWidget *parent)
    : HoverButton(parent)
{
    setToolTip(AppLocalizations::of(this).refresh());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            [this] { setToolTip(AppLocalizations::of(this).refresh()); });
}

void RefreshIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    paintIcon(p, QRectF(rect()), icons::refresh, 14, hovered() ? pal.accent : pal.dimText);
}

// --- SwapSidesButton ---

SwapSidesButton::SwapSidesButton(QWidget *parent)
    : HoverButton(parent)
{
    setToolTip(AppLocalizations::of(this).swapSides());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(28, 40);
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            [this] { setToolTip(AppLocalizations::of(this).swapSides()); });
}

void SwapSidesButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    // The background goes first, since it would cover the two edge lines and the icon.
    p.fillRect(rect(), hovered() ? pal.surfaceRaised : pal.deepBackground);
    p.fillRect(QRect(0, 0, 1, height()), pal.border);
    p.fillRect(QRect(width() - 1, 0, 1, height()), pal.border);
    paintIcon(p, QRectF(rect()), icons::swapHoriz, 15, hovered() ? pal.accent : pal.mutedText);
}

} // namespace quorvane
