/*
 * Implements the small controls that settings pages are built from: coloured labels, chips, action
 * buttons, switches, dropdowns and removable rows. The controls that paint themselves read the
 * palette at each paint, while labels and dropdowns store their colours and so renew them in
 * changeEvent(). Switch rows and the watch interval dropdown block their signals when code sets
 * the value, so that loading a setting is not mistaken for a user's choice. The last part keeps
 * one replaceable builder for the remote sources section.
 */
#include "app/ui/settings_elements.h"

#include "app/core/app_settings.h"
#include "app/ui/app_palette.h"
#include "app/ui/top_bar.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace quorvane {

namespace {

constexpr int kFadeMs = 100;

// The alpha is written as a fraction from 0 to 1, so opaque red gives "rgba(255,0,0,1)".
QString cssColor(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

} // namespace

// --- RoleLabel ---

RoleLabel::RoleLabel(const QString &text, PaletteRole role, qreal pixelSize, int weight,
                     QWidget *parent)
    : QLabel(text, parent)
    , m_role(role)
    , m_plain(text)
{
    setFont(elementFont(pixelSize, weight));
    applyColor();
}

void RoleLabel::setRole(PaletteRole role)
{
    m_role = role;
    applyColor();
}

// The unformatted text is kept in m_plain because text() returns HTML once a line height is set. A
// line height above 0 therefore means that the HTML has to be built again.
void RoleLabel::setPlainText(const QString &text)
{
    m_plain = text;
    if (m_lineHeight > 0)
        setLineHeight(m_lineHeight);
    else
        setText(text);
}

// QLabel has no line height of its own, so the text is wrapped in an HTML block with a percentage:
// a factor of 1.5 gives 150%. From then on the label stays in rich text mode.
void RoleLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    setTextFormat(Qt::RichText);
    // Escaping comes before the line breaks are turned into tags; the other way round the tags
    // would be escaped and shown as text.
    QString html = m_plain.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
                .arg(qRound(factor * 100))
                .arg(html));
}

void RoleLabel::applyColor()
{
    // The role is a pointer to a member of AppPalette, so the label stores which colour it wants
    // and not the colour itself.
    const QColor color = paletteOf(this).*m_role;
    // Setting the colour can raise PaletteChange, which leads back here through changeEvent(); the
    // comparison ends that circle.
    if (palette().color(QPalette::WindowText) != color)
        setTextColor(this, color);
}

void RoleLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Labels are often created without a parent and placed in a layout later, so the colour is
    // looked up again once the parent is known.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColor();
}

// --- SettingsChip ---

SettingsChip::SettingsChip(const QString &label, char16_t icon, QWidget *parent)
    : HoverButton(parent, kFadeMs)
    , m_icon(icon)
{
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

QSize SettingsChip::sizeHint() const
{
    // Measured in the bold weight even when the chip is not selected, so selecting it neither
    // shifts its neighbours nor cuts the label. A label 50 pixels wide gives 12 + 14 + 6 + 50 + 14
    // = 96.
    const QFontMetrics fm(elementFont(12, QFont::DemiBold));
    return {12 + 14 + 6 + fm.horizontalAdvance(text()) + 14, 32};
}

void SettingsChip::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        p.setPen(QPen(withAlpha(pal.accent, 0.6), 1.5));
        p.setBrush(withAlpha(pal.accent, 0.12));
        // The inset is half the pen width, 0.75 for a pen of 1.5, which keeps the whole stroke
        // inside the widget. The thinner border below uses 0.5 for the same reason.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    } else {
        p.setPen(QPen(pal.border, 1));
        // The hover fade belongs to the unselected state; a selected chip looks the same under the
        // pointer.
        p.setBrush(blendColor(QColor(Qt::transparent), pal.surfaceRaised, hoverLevel()));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    drawIcon(p, QRectF(12, 0, 14, height()), m_icon, m_selected ? pal.accent : pal.mutedText, 14);
    p.setPen(pal.primaryText);
    p.setFont(elementFont(12, m_selected ? QFont::DemiBold : QFont::Normal));
    p.drawText(QRectF(12 + 14 + 6, 0, width() - 12 - 14 - 6, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- SettingsActionButton ---

SettingsActionButton::SettingsActionButton(const QString &label, char16_t icon, bool danger,
                                           QWidget *parent)
    : HoverButton(parent, kFadeMs)
    , m_icon(icon)
    , m_danger(danger)
    , m_spinner(new QTimer(this))
{
    setText(label);
    setFont(elementFont(11, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A step of 24 degrees every 30 ms makes a full turn in 15 steps, or 450 ms.
    m_spinner->setInterval(30);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerAngle = (m_spinnerAngle + 24) % 360;
        update();
    });
}

// Busy swaps the icon for the turning ring and runs the timer just as long as needed. It does not
// disable the button; a caller that wants to prevent clicks does that separately, as
// ShellIntegrationSection does.
void SettingsActionButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        m_spinner->start();
    else
        m_spinner->stop();
    update();
}

QColor SettingsActionButton::effectiveColor() const
{
    const AppPalette &pal = paletteOf(this);
    // Tested before the danger colour so that a disabled removal button is dimmed like the others.
    if (!isEnabled())
        return pal.dimText;
    return m_danger ? pal.removedText : pal.accent;
}

QSize SettingsActionButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The paddings and the icon add up to 41 pixels, so a label 60 wide gives 101. paintEvent()
    // repeats the same 10 + 13 + 6 as the text's start, so the two must change together.
    return {10 + 13 + 6 + fm.horizontalAdvance(text()) + 12, 30};
}

void SettingsActionButton::enterEvent(QEvent *event)
{
    // Only a button with an action lights up under the pointer.
    if (isEnabled())
        HoverButton::enterEvent(event);
}

void SettingsActionButton::changeEvent(QEvent *event)
{
    HoverButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A button disabled under the pointer has already had its enter event, so its hover is
        // taken back here.
        if (!isEnabled())
            setHovered(false);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void SettingsActionButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    const QColor color = effectiveColor();
    const qreal t = hoverLevel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(blendColor(pal.border, withAlpha(color, 0.5), t), 1));
    // The fill appears with the hover level: none at 0, an alpha of 0.05 halfway and 0.1 at full
    // hover.
    p.setBrush(withAlpha(color, 0.1 * t));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QRectF iconBox(10, (height() - 13) / 2.0, 13, 13);
    if (m_busy) {
        const QRectF ring = QRectF(iconBox.center() - QPointF(6, 6), QSizeF(12, 12))
                                .adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // QPainter counts angles in sixteenths of a degree and counter-clockwise. The negated
        // start makes the ring turn clockwise, and the span of 270 degrees leaves a quarter open
        // so that the turning is visible.
        p.drawArc(ring, -m_spinnerAngle * 16, 270 * 16);
    } else {
        drawIcon(p, iconBox, m_icon, color, 13);
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(10 + 13 + 6, 0, width() - 10 - 13 - 6, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- SettingSwitch ---

SettingSwitch::SettingSwitch(QWidget *parent)
    : HoverButton(parent)
{
    setCheckable(true);
    // The switch can be reached with the Tab key, but a click does not take the focus from another
    // field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingSwitch::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    p.setPen(isChecked() ? Qt::NoPen : QPen(pal.border, 1));
    p.setBrush(isChecked() ? pal.accent : pal.background);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is 4 pixels lower than the track, which leaves 2 pixels around it at either end: a
    // widget 24 high has a track of 18 and a knob of 14.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(Qt::white) : pal.mutedText);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hovered()) {
        p.setBrush(withAlpha(pal.primaryText, 0.06));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    }
}

// --- SettingSwitchRow ---

SettingSwitchRow::SettingSwitchRow(const QString &label, qreal labelPixelSize, QWidget *parent)
    : QWidget(parent)
    , m_switch(new SettingSwitch(this))
    , m_label(new RoleLabel(label, &AppPalette::primaryText, labelPixelSize))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_switch);
    row->addWidget(m_label);
    row->addStretch(1);
    m_label->setCursor(Qt::PointingHandCursor);
    connect(m_switch, &QAbstractButton::toggled, this, &SettingSwitchRow::toggled);
}

void SettingSwitchRow::setValue(bool on)
{
    // Without the blocker setChecked() would emit toggled, the row would pass it on, and a value
    // loaded from the settings would look like a user's change.
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(on);
    m_switch->update();
}

void SettingSwitchRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The label's geometry and the event position are both in the row's coordinates. toggle()
    // emits its signal as a click on the switch would, and a release on the empty space beside the
    // label does nothing.
    if (event->button() == Qt::LeftButton && m_label->geometry().contains(event->pos()))
        m_switch->toggle();
    QWidget::mouseReleaseEvent(event);
}

// --- SettingsDropdown ---

SettingsDropdown::SettingsDropdown(bool underline, QWidget *parent)
    : QComboBox(parent)
    , m_underline(underline)
{
    setFont(elementFont(12));
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The default delegate paints menu rows and ignores the sheet's item padding.
    setItemDelegate(new QStyledItemDelegate(this));
    restyle();
}

void SettingsDropdown::restyle()
{
    // Setting the style sheet can raise change events that call restyle() again from
    // changeEvent(); the flag stops the recursion.
    if (m_styling)
        return;
    m_styling = true;
    // The theme as the window has it: this box's own sheet sets its text colour,
    // and so may the sheets of the boxes around it, so their palettes would
    // tell the theme they were styled for.
    const AppPalette &pal = paletteOf(window());
    const QString border =
        m_underline
            ? QStringLiteral("border: none; border-bottom: 1px solid %1;").arg(cssColor(pal.border))
            : QStringLiteral("border: none;");
    // "combobox-popup: 0" asks for a plain list in place of a menu-like popup. The drop-down part
    // keeps 18 pixels free at the right, where paintEvent() draws the arrow.
    setStyleSheet(
        QStringLiteral("QComboBox { background: transparent; color: %1; %2"
                       " padding: %3; font-size: 12px; combobox-popup: 0; }"
                       "QComboBox::drop-down { border: none; width: 18px; }"
                       "QComboBox::down-arrow { image: none; width: 0; }"
                       "QComboBox QAbstractItemView { background: %4; color: %1;"
                       " border: none; selection-background-color: %6;"
                       " outline: none; }"
                       "QComboBox QAbstractItemView::item { padding: 4px 8px; min-height: 20px; }"
                       "QComboBox QFrame { background: %4; border: 1px solid %5; }")
            .arg(cssColor(pal.primaryText), border,
                 m_underline ? QStringLiteral("4px 2px") : QStringLiteral("2px 2px"),
                 cssColor(pal.surface), cssColor(pal.border), cssColor(pal.surfaceRaised)));
    m_styling = false;
}

void SettingsDropdown::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    // A new parent can mean another window, and the colours are taken from the window.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        restyle();
}

void SettingsDropdown::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The sheet hides the platform's arrow; ours takes the muted text colour.
    QPainter p(this);
    drawIcon(p, QRectF(width() - 18, 0, 18, height()), icons::expandMore, paletteOf(this).mutedText,
             16);
}

// --- WatchIntervalDropdown ---

const QVector<int> &watchIntervalChoices()
{
    // The list must stay ascending and must not be empty, as the search below relies on both. A
    // position in it is also the row in the dropdown, and entries from 60 on should be whole
    // minutes, because the label divides by 60 and drops the rest.
    static const QVector<int> choices{15, 30, 60, 120, 300};
    return choices;
}

int watchIntervalChoiceIndex(int seconds)
{
    // The choices grow by factors, so nearness is measured as a ratio: between two
    // neighbours a < b the value v is nearer a when v / a < b / v, that is v * v < a * b;
    // a tie goes to the larger.
    const QVector<int> &choices = watchIntervalChoices();
    const qint64 v = seconds;
    if (v <= choices.first())
        return 0;
    for (int i = 0; i + 1 < choices.size(); ++i) {
        const qint64 a = choices[i];
        const qint64 b = choices[i + 1];
        if (v == a)
            return i;
        // Between 30 and 60 the product is 1800: 40 gives 1600 and picks 30, while 45 gives 2025
        // and picks 60.
        if (v < b)
            return v * v < a * b ? i : i + 1;
    }
    // The largest choice is never the lower neighbour in the loop, so 300 itself ends here
    // together with anything above it.
    return int(choices.size()) - 1;
}

WatchIntervalDropdown::WatchIntervalDropdown(AppSettings *settings, QWidget *parent)
    : SettingsDropdown(false, parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("watchIntervalDropdown"));
    retranslate();
    // activated is emitted when the user picks an entry and not when code changes the index, so
    // showing a setting does not write it back.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && index < watchIntervalChoices().size())
            m_settings->setRemoteWatchIntervalSeconds(watchIntervalChoices()[index]);
    });
    connect(settings, &AppSettings::changed, this, &WatchIntervalDropdown::showSetting);
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &WatchIntervalDropdown::retranslate);
}

void WatchIntervalDropdown::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    // Clearing and refilling changes the current index, which would otherwise be signalled. The
    // second blocker in showSetting() restores the state it found, so signals stay blocked until
    // this function ends.
    const QSignalBlocker block(this);
    clear();
    for (int seconds : watchIntervalChoices()) {
        addItem(seconds < 60 ? l10n.secondsCount(seconds) : l10n.minutesCount(seconds / 60),
                seconds);
    }
    showSetting();
}

void WatchIntervalDropdown::showSetting()
{
    const QSignalBlocker block(this);
    // A stored value outside the list is shown as its nearest choice but left as it is: 40 appears
    // as 30 seconds and stays 40 until the user picks an entry.
    setCurrentIndex(watchIntervalChoiceIndex(m_settings->remoteWatchIntervalSeconds()));
}

// --- RemovableEntryRow ---

RemovableEntryRow::RemovableEntryRow(const QString &text, std::function<void()> onRemove,
                                     QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_remove(new HoverIconButton(settingsIcons::deleteOutline, 28, 16, this))
{
    setFont(elementFont(12));
    // The painted text may be shortened, so the tooltip carries it in full.
    setToolTip(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_remove, &QAbstractButton::clicked, this, [onRemove] {
        if (onRemove)
            onRemove();
    });
}

QSize RemovableEntryRow::sizeHint() const
{
    // 4 pixels below the row.
    return {QFontMetrics(font()).horizontalAdvance(m_text) + 8 + m_remove->width(),
            m_remove->height() + 4};
}

QRect RemovableEntryRow::textRect() const
{
    // The text ends 8 pixels before the button. In a row too narrow for both, the width stops at 0
    // instead of turning negative.
    return QRect(0, 0, qMax(0, width() - m_remove->width() - 8), m_remove->height());
}

QString RemovableEntryRow::shownText() const
{
    // Computed from the current width at each call, so resizing needs no stored text to be
    // renewed.
    return QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, textRect().width());
}

void RemovableEntryRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the button, so each resize has to put it back at the right edge.
    m_remove->move(width() - m_remove->width(), 0);
}

void RemovableEntryRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(paletteOf(this).primaryText);
    p.setFont(font());
    p.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

// --- remote sources section ---

namespace {
RemoteSourcesSectionBuilder &remoteSectionBuilder()
{
    // A static inside a function is created on first use, so registering works even while other
    // files' static objects are still being initialised.
    static RemoteSourcesSectionBuilder builder;
    return builder;
}
} // namespace

void registerRemoteSourcesSettingsSection(RemoteSourcesSectionBuilder builder)
{
    // There is one slot, so a later registration replaces the earlier one.
    remoteSectionBuilder() = std::move(builder);
}

const RemoteSourcesSectionBuilder &remoteSourcesSettingsSection()
{
    // The reference is to the slot itself: it holds a default-constructed builder until one is
    // registered, and a kept reference sees later registrations.
    return remoteSectionBuilder();
}

} // namespace quorvane
