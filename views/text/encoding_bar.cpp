/*
 * Shows the encoding and line ending of the left and right side and lets the user pick another
 * encoding from a menu. Each picker only displays what setState gave it: a menu choice goes to the
 * handler and leaves the picker unchanged until the owner calls setState again. The bar has no
 * layout, so it sizes both pickers itself on a resize and after each new state.
 */
#include "views/text/encoding_bar.h"

#include "app/ui/app_palette.h"
#include "l10n/app_localizations.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace quorvane {

namespace {

const QString noLabel = QStringLiteral("\u2013");

// Measuring and painting both take their font from here, so the reserved width matches the drawn
// text.
QFont barFont(int weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(10);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return font;
}

} // namespace

EncodingPicker::EncodingPicker(ChoiceHandler onChoice, QWidget *parent)
    : HoverButton(parent)
    , m_onChoice(std::move(onChoice))
{
    setToolTip(AppLocalizations::current().reinterpretEncodingTooltip());
    setFocusPolicy(Qt::TabFocus);
    // A click opens the menu at the pointer (mouseReleaseEvent); a key opens it under the
    // picker with the current encoding active, so arrows and Enter go on from there.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Only keys get here through clicked, because mouseReleaseEvent does not call the base
        // class.
        QMenu *menu = openMenu(mapToGlobal(rect().bottomLeft()));
        for (QAction *action : menu->actions())
            if (action->isChecked())
                menu->setActiveAction(action);
    });
}

// An empty chosen value stands for automatic detection, while encoding is what the label displays
// in either case.
void EncodingPicker::setState(const std::optional<QString> &encoding,
                              const std::optional<QString> &lineEnding,
                              const std::optional<QString> &chosen)
{
    m_encoding = encoding;
    m_lineEnding = lineEnding;
    m_chosen = chosen;
    updateGeometry();
    update();
}

// An unset part is replaced by a dash. paintEvent draws the same text in two pieces, so a change
// here has to be made there too.
QString EncodingPicker::labelText() const
{
    return m_encoding.value_or(noLabel) + QStringLiteral(" \u25BE") + QStringLiteral("  \u00B7  ") +
           m_lineEnding.value_or(noLabel);
}

QSize EncodingPicker::sizeHint() const
{
    // Measured in the bolder weight even when nothing is chosen, so making a choice does not alter
    // the width. The 16 is the left inset of 8 used in paintEvent plus as much on the right.
    return QSize(QFontMetrics(barFont(QFont::DemiBold)).horizontalAdvance(labelText()) + 16, 22);
}

void EncodingPicker::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter painter(this);
    const QString encodingPart = m_encoding.value_or(noLabel) + QStringLiteral(" \u25BE");
    // An encoding the user chose is set off by weight and accent colour; the line ending after it
    // never is.
    const QFont encodingFont = barFont(m_chosen ? QFont::DemiBold : QFont::Normal);
    painter.setFont(encodingFont);
    painter.setPen(m_chosen ? pal.accent : pal.dimText);
    const int x = 8;
    painter.drawText(QRect(x, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     encodingPart);
    // Measured in the font just used, so the second piece starts where the first ends: 45 pixels
    // wide from 8 puts it at 53.
    const int w = QFontMetrics(encodingFont).horizontalAdvance(encodingPart);
    painter.setFont(barFont());
    painter.setPen(pal.dimText);
    painter.drawText(QRect(x + w, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("  \u00B7  ") + m_lineEnding.value_or(noLabel));
}

void EncodingPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The base class would have cleared the pressed state; as it is not called, that is done here.
    setDown(false);
    openMenu(event->globalPos());
}

QMenu *EncodingPicker::openMenu(const QPoint &globalPos)
{
    const AppPalette &pal = AppPalette::of(palette());
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("encodingMenu"));
    // The menu deletes itself when closed. Each opening builds a new one, and the returned pointer
    // must not be kept.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QFont font;
    font.setPixelSize(11);
    menu->setFont(font);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 28px; padding-left: 8px; "
                                       "padding-right: 16px; } QMenu::item:checked { color: %1; }")
                            .arg(pal.accent.name()));
    const QList<std::optional<QString>> choices = {
        std::nullopt, QStringLiteral("UTF-8"), QStringLiteral("UTF-16 LE"),
        QStringLiteral("UTF-16 BE"), QStringLiteral("Latin-1")};
    // Becomes null if the picker is destroyed, which the action's handler tests before it reads
    // m_chosen.
    QPointer<EncodingPicker> self(this);
    for (const std::optional<QString> &choice : choices) {
        // No entry is marked if the chosen encoding is not in the list.
        const bool current = choice == m_chosen;
        const QString name = choice.value_or(AppLocalizations::current().encodingAuto());
        QAction *action =
            menu->addAction((current ? QStringLiteral("\u2713 ") : QStringLiteral("    ")) + name);
        action->setObjectName(choice.value_or(QStringLiteral("Auto")));
        // Has to precede setChecked, which has no effect on an action that is not checkable. The
        // style sheet and the keyboard path both rely on the checked state.
        action->setCheckable(true);
        action->setChecked(current);
        connect(action, &QAction::triggered, this, [self, choice] {
            // Compared at the moment of the choice; picking the current encoding again calls
            // nothing.
            if (self && choice != self->m_chosen && self->m_onChoice)
                self->m_onChoice(choice);
        });
        if (!choice)
            menu->addSeparator();
    }
    // popup returns at once, so the caller can still set the active entry while the menu is open.
    menu->popup(globalPos);
    return menu;
}

EncodingBar::EncodingBar(EncodingPicker::ChoiceHandler onLeft,
                         EncodingPicker::ChoiceHandler onRight, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("encodingBar"));
    setFixedHeight(24);
    m_left = new EncodingPicker(std::move(onLeft), this);
    m_right = new EncodingPicker(std::move(onRight), this);
    m_left->setObjectName(QStringLiteral("leftEncodingPicker"));
    m_right->setObjectName(QStringLiteral("rightEncodingPicker"));
}

void EncodingBar::setState(const std::optional<QString> &leftEncoding,
                           const std::optional<QString> &rightEncoding,
                           const std::optional<QString> &leftLineEnding,
                           const std::optional<QString> &rightLineEnding,
                           const std::optional<QString> &leftChosen,
                           const std::optional<QString> &rightChosen)
{
    m_left->setState(leftEncoding, leftLineEnding, leftChosen);
    m_right->setState(rightEncoding, rightLineEnding, rightChosen);
    // New labels change the pickers' widths without resizing the bar, so the placement is run by
    // hand. The null event is fine because resizeEvent does not read it.
    resizeEvent(nullptr);
}

// Each picker is as wide as its label but stays in its half. At a width of 801 the left one ends
// by 400 and the right one starts at 401, leaving column 400 for the divider and the top row for
// the border.
void EncodingBar::resizeEvent(QResizeEvent *)
{
    const int half = width() / 2;
    m_left->setGeometry(0, 1, std::min(half, m_left->sizeHint().width()), height() - 1);
    m_right->setGeometry(half + 1, 1, std::min(width() - half - 1, m_right->sizeHint().width()),
                         height() - 1);
}

void EncodingBar::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), pal.surface);
    painter.fillRect(QRect(0, 0, width(), 1), pal.border);
    // Uses the same width() / 2 as resizeEvent; the two must change together or a picker would
    // cover the divider.
    painter.fillRect(QRect(width() / 2, 0, 1, height()), pal.border);
}

} // namespace quorvane
