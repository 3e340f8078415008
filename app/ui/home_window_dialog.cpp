/*
 * Draws a modal prompt inside an existing window, as a child widget covering it with a card in the
 * middle. A caller fills the card with sections and buttons, then calls openOver, which moves the
 * dialog into the context's window and watches that window for resizes. Button clicks, Esc and
 * clicks on the barrier all end in done, which hides the dialog, hands the focus back and emits
 * the result. Labels carry a palette role as a property, so one restyling pass can recolour them
 * at any time.
 */
#include "app/ui/home_window_dialog.h"

#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// An unknown role falls back to the primary text colour.
QColor paletteColor(const AppPalette &pal, const QString &role)
{
    if (role == QLatin1String("mutedText"))
        return pal.mutedText;
    if (role == QLatin1String("dimText"))
        return pal.dimText;
    return pal.primaryText;
}

// Painted card: surface fill, 1-pixel border, corners of 6 pixels.
class DialogCard : public QWidget
{
public:
    explicit DialogCard(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = paletteOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surface);
        // The half-pixel inset centres the 1-pixel pen on pixel centres, so the border stays sharp
        // and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    // Clicks on the card never reach the barrier.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

} // namespace

OverlayDialog::OverlayDialog(QWidget *parent)
    : QWidget(parent)
    , m_card(new DialogCard(this))
    , m_cardLayout(new QVBoxLayout(m_card))
{
    setObjectName(QStringLiteral("overlayDialog"));
    setFocusPolicy(Qt::StrongFocus);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(0);
    m_card->setMinimumWidth(280);
    m_card->setMaximumWidth(560);
    // An explicit hide keeps the dialog from appearing along with its parent; openOver has to show
    // it.
    hide();
}

void OverlayDialog::openOver(QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    // The event filter follows the host: it leaves the old window before the new one gets it, and
    // reopening over the same window changes nothing here.
    if (m_host != window) {
        if (m_host)
            m_host->removeEventFilter(this);
        m_host = window;
        setParent(window);
        if (window)
            window->installEventFilter(this);
    }
    // Colours and geometry are set after the change of parent, because both depend on it.
    // setParent also hides a widget, so show must come later.
    restyle();
    fitToWindow();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void OverlayDialog::done(int result)
{
    // A second call, such as another click after the answer, emits nothing.
    if (!isVisible())
        return;
    // Hiding and returning the focus come before the signal, so a handler that opens another
    // dialog finds this one closed and keeps the focus it sets.
    hide();
    if (m_host)
        m_host->setFocus(Qt::OtherFocusReason);
    emit finished(result);
    if (!m_reusable)
        deleteLater();
}

QLabel *OverlayDialog::addTitle(const QString &text, int weight)
{
    auto *label = new QLabel(text, m_card);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setFont(elementFont(14, weight));
    label->setProperty("paletteRole", QStringLiteral("primaryText"));
    addSection(label, QMargins(24, 24, 24, 0));
    restyle();
    return label;
}

QLabel *OverlayDialog::addBody(const QString &text, const QString &colorRole)
{
    auto *label = new QLabel(m_card);
    label->setObjectName(QStringLiteral("dialogBody"));
    label->setTextFormat(Qt::RichText);
    // Line height 1.5: rich text is the one way QLabel spaces lines.
    label->setText(QStringLiteral("<p style=\"line-height:150%\">%1</p>")
                       .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>")));
    // Keeps the unescaped text, since the label itself now holds HTML.
    label->setProperty("plainText", text);
    label->setProperty("paletteRole", colorRole);
    label->setFont(elementFont(12));
    label->setWordWrap(true);
    // Wide enough for the longest line of the text, as far as the card allows.
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, QFontMetrics(label->font()).horizontalAdvance(line));
    // The 48 pixels are the section's left and right margins of 24. With the card's maximum of
    // 560, a longest line of 300 pixels gives a minimum of 304, while one of 700 gives 512 and
    // wraps.
    label->setMinimumWidth(qMin(widest + 4, m_card->maximumWidth() - 48));
    addSection(label, QMargins(24, 16, 24, 24));
    restyle();
    return label;
}

// Each section gets its own layout because the card's layout has no margins or spacing. Adding it
// also makes the content a child of the card, where restyle looks for labels.
void OverlayDialog::addSection(QWidget *content, const QMargins &margins)
{
    auto *section = new QVBoxLayout;
    section->setContentsMargins(margins);
    section->addWidget(content);
    m_cardLayout->addLayout(section);
}

void OverlayDialog::restyle()
{
    const AppPalette &pal = paletteOf(this);
    for (QLabel *label : m_card->findChildren<QLabel *>()) {
        const QString role = label->property("paletteRole").toString();
        // Labels without a role keep their own colours.
        if (role.isEmpty())
            continue;
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, paletteColor(pal, role));
        label->setPalette(lp);
    }
}

void OverlayDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// The row is created by the first button and takes the next place in the card, so sections added
// later land below it. The leading stretch pushes the buttons to the right.
QHBoxLayout *OverlayDialog::buttonRow()
{
    if (!m_buttonRow) {
        m_buttonRow = new QHBoxLayout;
        m_buttonRow->setContentsMargins(16, 0, 16, 12);
        m_buttonRow->setSpacing(8);
        m_buttonRow->addStretch(1);
        m_cardLayout->addLayout(m_buttonRow);
    }
    return m_buttonRow;
}

PlainTextButton *OverlayDialog::addButton(const QString &label, const QColor &color, int result,
                                          std::optional<int> weight)
{
    auto *button = new PlainTextButton(label, m_card, color, weight);
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
    buttonRow()->addWidget(button);
    m_buttons.append(button);
    // Any given weight makes this the button for Enter; the last such button or accent button
    // added wins.
    if (weight)
        m_defaultButton = button;
    return button;
}

AccentButton *OverlayDialog::addAccentButton(const QString &label, int result)
{
    auto *button = new AccentButton(label, m_card);
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
    buttonRow()->addWidget(button);
    m_defaultButton = button;
    return button;
}

// Finds the first plain button with exactly this label; accent buttons are not in the list.
PlainTextButton *OverlayDialog::button(const QString &label) const
{
    for (PlainTextButton *b : m_buttons)
        if (b->text() == label)
            return b;
    return nullptr;
}

OverlayDialog *OverlayDialog::openDialogOf(const QWidget *window)
{
    if (!window)
        return nullptr;
    const auto dialogs =
        window->findChildren<OverlayDialog *>(QString(), Qt::FindDirectChildrenOnly);
    // raise moves a widget to the end of its parent's children, so searching backwards finds the
    // topmost dialog first. Hidden ones, finished or not yet opened, are skipped.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        fitToWindow();
    // The resize is only observed, and the window still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::fitToWindow()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    m_card->adjustSize();
    const QSize size = m_card->sizeHint().expandedTo(m_card->minimumSizeHint());
    // The height limit leaves at least 24 pixels above and below the card. In an 800 by 600
    // window, a card of 400 by 200 lands at 200, 200.
    const QSize cardSize(qBound(m_card->minimumWidth(), size.width(), m_card->maximumWidth()),
                         qMin(size.height(), height() - 48));
    m_card->setGeometry(QRect(
        QPoint((width() - cardSize.width()) / 2, (height() - cardSize.height()) / 2), cardSize));
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    // The barrier: the window dimmed behind the dialog.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138));
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Only this path heeds the dismissible flag; Esc closes the dialog regardless.
    if (m_dismissible && !m_card->geometry().contains(event->pos()))
        done(kDismissed);
}

void OverlayDialog::keyPressEvent(QKeyEvent *event)
{
    // Every key stays with the dialog: the window's shortcuts must not act under it.
    // Esc answers nothing, which every dialog here treats as its safe answer.
    event->accept();
    if (event->key() == Qt::Key_Escape)
        done(kDismissed);
    else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_defaultButton &&
             m_defaultButton->isEnabled())
        m_defaultButton->click();
}

} // namespace quorvane
