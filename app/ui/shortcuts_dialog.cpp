/*
 * Builds the dialog that lists the keyboard shortcuts: the constructor turns the fixed rows into a
 * two-column grid of action labels and outlined key chips inside a scroll area on the dialog's
 * card. The title and the close button are created empty and get their localized texts from
 * retranslate(), while the rows stay in English. Opening goes through one function that keeps a
 * single dialog between openings and brings its texts and styling up to date each time.
 */
#include "app/ui/shortcuts_dialog.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>

namespace quorvane {

namespace {

// The keys of one row in a small outlined box.
class KeyChip : public QWidget
{
public:
    KeyChip(const QString &keys, QWidget *parent)
        : QWidget(parent)
        , m_keys(keys)
    {
        // Keeps the chip at its size hint, so the outline stays tight around the keys.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Measured in the same font that paintEvent() draws with. The additions are 6 pixels of
        // padding left and right, 2 above and below, and 1 for each border: keys 40 wide in a font
        // 13 high give 54 by 19.
        const QFontMetrics fm(font11());
        return {fm.horizontalAdvance(m_keys) + 12 + 2, fm.height() + 4 + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = paletteOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1-pixel pen inside the widget, so no side of the
        // outline is clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setFont(font11());
        p.setPen(pal.mutedText);
        p.drawText(rect(), Qt::AlignCenter, m_keys);
    }

private:
    static QFont font11()
    {
        QFont f(QStringLiteral("monospace"));
        f.setStyleHint(QFont::Monospace);
        f.setPixelSize(11);
        return f;
    }
    QString m_keys;
};

} // namespace

const QVector<ShortcutRow> &shortcutRows()
{
    static const QVector<ShortcutRow> rows = {
        {QStringLiteral("Save file"), QStringLiteral("Ctrl+S")},
        {QStringLiteral("Undo"), QStringLiteral("Ctrl+Z")},
        {QStringLiteral("Redo"), QStringLiteral("Ctrl+Shift+Z / Ctrl+Y")},
        {QStringLiteral("Next diff"), QStringLiteral("F7")},
        {QStringLiteral("Previous diff"), QStringLiteral("Shift+F7")},
        {QStringLiteral("Search"), QStringLiteral("Ctrl+F")},
        {QStringLiteral("New tab"), QStringLiteral("Ctrl+T")},
        {QStringLiteral("Close tab"), QStringLiteral("Ctrl+W")},
        {QStringLiteral("Switch tab"), QStringLiteral("Ctrl+1\u20139")},
        {QStringLiteral("Font size larger"), QStringLiteral("Ctrl+Scroll Up")},
        {QStringLiteral("Font size smaller"), QStringLiteral("Ctrl+Scroll Down")},
        {QStringLiteral("Add anchor"), QStringLiteral("Ctrl+Click (left then right)")},
        {QStringLiteral("Compare clipboard"), QStringLiteral("Ctrl+Shift+V")},
        {QStringLiteral("Select/compare files (dir view)"), QStringLiteral("Space")},
        {QStringLiteral("Keyboard shortcuts"), QStringLiteral("Ctrl+?")},
    };
    return rows;
}

ShortcutsDialog::ShortcutsDialog(QWidget *parent)
    : OverlayDialog(parent)
{
    setObjectName(QStringLiteral("shortcutsDialog"));
    setDismissible(true);
    setReusable(true);
    const AppPalette &pal = paletteOf(this);
    m_title = addTitle(QString(), QFont::DemiBold);

    auto *table = new QWidget;
    table->setObjectName(QStringLiteral("shortcutTable"));
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(24, 12, 24, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(0);
    int row = 0;
    for (const ShortcutRow &entry : shortcutRows()) {
        auto *action = new QLabel(entry.action, table);
        action->setFont(elementFont(12));
        action->setProperty("paletteRole", QStringLiteral("primaryText"));
        action->setContentsMargins(0, 4, 0, 4);
        // The chip draws its outline along its own edge, so the 4-pixel space above and below it
        // has to come from a wrapper. It matches the margins of the action label.
        auto *cell = new QWidget(table);
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 4, 0, 4);
        cellLayout->addWidget(new KeyChip(entry.keys, cell), 0, Qt::AlignLeft);
        grid->addWidget(action, row, 0, Qt::AlignVCenter);
        grid->addWidget(cell, row, 1, Qt::AlignVCenter);
        ++row;
    }
    auto *scroll = new QScrollArea(card());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(table);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() switches the table's background fill on, so this has to come after it for the
    // card to show through.
    table->setAutoFillBackground(false);
    // There is no horizontal bar to reach a cut-off column, so the area is at least as wide as the
    // table plus 12 pixels.
    scroll->setMinimumWidth(table->sizeHint().width() + 12);
    // A table 390 high gets its full height as the minimum; one 600 high gets 480 and scrolls.
    scroll->setMinimumHeight(qMin(table->sizeHint().height(), 480));
    cardLayout()->addWidget(scroll);
    m_close = addButton(QString(), pal.accent, 0);
    // Comes last because it writes to both m_title and m_close.
    retranslate();
}

void ShortcutsDialog::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(l.keyboardShortcuts());
    m_close->setText(l.close());
}

ShortcutsDialog *showShortcutsDialog(QWidget *context)
{
    // Becomes null when the dialog is destroyed, for instance together with its parent window, and
    // the next opening then creates a new one.
    static QPointer<ShortcutsDialog> instance;
    if (!instance)
        instance = new ShortcutsDialog(context ? context->window() : nullptr);
    // The instance may date from an earlier opening in another language.
    instance->retranslate();
    instance->openOver(context);
    instance->restyle();
    return instance;
}

} // namespace quorvane
