/*
 * Turns typing, Enter, Escape and button clicks into signals for one side's search, and shows the
 * position that the owner reports back. No searching happens here: the text goes out through
 * textEdited, moves between hits go out through stepRequested as -1 or 1, and the owner answers
 * with setHits. Text, hits and colours all meet in refreshStatus, which derives the counter, its
 * colour and the enabled state of the step buttons from the stored count and index.
 */
#include "views/text/diff_search_bar.h"

#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"
#include "views/text/delayed_tooltip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace quorvane {

namespace {
// Code points of the installed icon font.
constexpr char32_t searchIcon = 0xe8b6;
constexpr char32_t arrowUpIcon = 0xe5d8;
constexpr char32_t arrowDownIcon = 0xe5db;
constexpr char32_t closeIcon = 0xe5cd;
constexpr int toolTipMs = 600;
} // namespace

SmallIconButton::SmallIconButton(char32_t icon, const QString &tooltip, QWidget *parent)
    : HoverButton(parent)
    , m_icon(icon)
    , m_tip(new DelayedToolTip(this, toolTipMs))
{
    m_tip->setText(tooltip);
    // Reached by Tab but not by a click, so pressing a button leaves the keyboard focus in the
    // search field.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

void SmallIconButton::setColours(const DiffLineColours &colours)
{
    m_colours = colours;
    update();
}

QColor SmallIconButton::iconColour() const
{
    return isEnabled() ? m_colours.mutedText : m_colours.faintText;
}

QString SmallIconButton::toolTipText() const
{
    return m_tip->text();
}

void SmallIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(m_colours.foreground, 0.12));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    paintIcon(painter, QRectF(rect()), m_icon, 14, iconColour());
}

DiffSearchBar::DiffSearchBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(32);
    m_field = new BareLineEdit(monoFont(12), this);
    m_field->setPlaceholderText(AppLocalizations::current().searchHint());
    // Key presses go to the field and not to the bar, so the bar has to filter them to see Escape
    // and Enter before the line edit does.
    m_field->installEventFilter(this);
    m_status = new QLabel(this);
    m_status->setFont(monoFont(11));
    m_previous =
        new SmallIconButton(arrowUpIcon, AppLocalizations::current().previousMatchTooltip(), this);
    m_next =
        new SmallIconButton(arrowDownIcon, AppLocalizations::current().nextMatchTooltip(), this);
    m_close =
        new SmallIconButton(closeIcon, AppLocalizations::current().closeSearchTooltip(), this);

    auto *row = new QHBoxLayout(this);
    // The search icon is painted in the 14 + 6 pixels before the field.
    row->setContentsMargins(10 + 14 + 6, 0, 10, 1);
    row->setSpacing(0);
    row->addWidget(m_field, 1);
    row->addSpacing(8);
    row->addWidget(m_status);
    row->addSpacing(4);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addSpacing(2);
    row->addWidget(m_close);

    // textChanged also fires when code changes the text, so clearing the field emits textEdited
    // with an empty string.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        refreshStatus();
        emit textEdited(text);
    });
    connect(m_previous, &QAbstractButton::clicked, this, [this] { emit stepRequested(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { emit stepRequested(1); });
    connect(m_close, &QAbstractButton::clicked, this, &DiffSearchBar::closeRequested);
    // Brings the bar into its empty state: with no hits and no text the step buttons are disabled
    // and the status is hidden.
    refreshStatus();
}

void DiffSearchBar::setColours(const DiffLineColours &colours)
{
    m_colours = colours;
    m_field->setColors(colours.foreground, colours.faintText);
    for (SmallIconButton *button : {m_previous, m_next, m_close})
        button->setColours(colours);
    refreshStatus();
    update();
}

void DiffSearchBar::setHits(int count, int current)
{
    m_count = count;
    m_current = current;
    refreshStatus();
}

void DiffSearchBar::refreshStatus()
{
    const bool any = m_count > 0;
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
    // The status and the 8 pixels before it only while the field holds text.
    m_status->setVisible(!m_field->text().isEmpty());
    // The index counts from 0 and the display from 1: setHits(5, 0) passes 1 and 5 to the counter.
    m_status->setText(any ? AppLocalizations::current().searchHitCounter(m_current + 1, m_count)
                          : AppLocalizations::current().searchNoResults());
    setTextColor(m_status, any ? m_colours.mutedText : m_colours.faintText);
}

void DiffSearchBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colours.gutter);
    // The bottom pixel row belongs to this border; the layout's bottom margin of 1 keeps the
    // children off it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), m_colours.border);
    paintIcon(painter, QRectF(10, 0, 14, height() - 1), searchIcon, 14, m_colours.faintText);
}

bool DiffSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift turns Enter into a step backwards. Returning true keeps the key from the line
            // edit and from the widgets above it.
            emit stepRequested(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvane
