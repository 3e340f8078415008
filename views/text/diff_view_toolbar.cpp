/*
 * Builds the bar in three parts that follow the panes below and fills them from the view's model,
 * parameters and colours. The toolbar keeps almost no state of its own: refresh reads everything
 * from the view again, and clicks are passed straight back to it. setPartWidths places the parts
 * and refresh changes their content, and since both affect what fits, both end by calling
 * fitRightPart and scheduling a repaint. The constructor already calls refresh, so the view must
 * have its model, parameters and colours ready before it creates the toolbar.
 */
#include "views/text/diff_view_toolbar.h"

#include "l10n/app_localizations.h"
#include "views/text/comparison_export.h"
#include "views/text/diff_view.h"

#include "app/ui/plain_text_button.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quorvane {

namespace {

// The alpha is written as a fraction from 0 to 1, so opaque black becomes rgba(0,0,0,1).
QString colourCss(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

QLabel *makeLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

MonospaceLabel *makeCount(QWidget *parent, const QString &name)
{
    auto *label = new MonospaceLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// ---- toolbar ------------------------------------------------------------------------------

DiffViewToolbar::DiffViewToolbar(DiffView *view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("diffViewToolbar"));
    setFixedHeight(32);
    // The three parts are in no layout of the bar itself. They have no useful geometry until
    // setPartWidths is called.
    m_leftPart = new QWidget(this);
    m_middlePart = new QWidget(this);
    m_rightPart = new QWidget(this);

    auto *left = new QHBoxLayout(m_leftPart);
    left->setContentsMargins(16, 0, 0, 0);
    left->setSpacing(8);
    m_export = new ExportButton(m_leftPart);
    m_bookmarks = new BookmarkCounterChip(m_leftPart);
    left->addWidget(m_export);
    left->addWidget(m_bookmarks);
    left->addStretch(1);
    connect(m_bookmarks, &QAbstractButton::clicked, m_view, &DiffView::openBookmarksPanel);
    // The handler is looked up at the time of the click, so a change of parameters needs no new
    // connection.
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        if (m_view->params().onExport)
            openExportDialog(m_view, m_view->params().onExport);
    });

    auto *middle = new QHBoxLayout(m_middlePart);
    middle->setContentsMargins(0, 0, 0, 0);
    m_scrollLock = new ScrollLockButton(m_middlePart);
    middle->addWidget(m_scrollLock, 0, Qt::AlignCenter);
    connect(m_scrollLock, &QAbstractButton::clicked, this, [this] { m_view->toggleSyncScroll(); });

    auto *right = new QHBoxLayout(m_rightPart);
    right->setContentsMargins(0, 0, 16, 0);
    right->setSpacing(12);
    // The stretch comes first and pushes the widgets to the right edge. Hidden ones take no space,
    // so the remaining ones close up.
    right->addStretch(1);
    m_caption = makeLabel(m_rightPart, QStringLiteral("statsCaption"));
    m_busy = makeLabel(m_rightPart, QStringLiteral("copyBusy"));
    m_changed = makeCount(m_rightPart, QStringLiteral("changedCount"));
    m_moved = makeCount(m_rightPart, QStringLiteral("movedCount"));
    m_unchanged = makeCount(m_rightPart, QStringLiteral("unchangedCount"));
    m_total = makeCount(m_rightPart, QStringLiteral("totalCount"));
    m_foldAll = new FoldAllButton(m_rightPart);
    m_navigation = new QWidget(m_rightPart);
    auto *nav = new QHBoxLayout(m_navigation);
    nav->setContentsMargins(8, 0, 0, 0);
    nav->setSpacing(2);
    m_previous = new NavIconButton(toolbarIcons::keyboardArrowUp, m_navigation);
    m_previous->setObjectName(QStringLiteral("previousChange"));
    m_next = new NavIconButton(toolbarIcons::keyboardArrowDown, m_navigation);
    m_next->setObjectName(QStringLiteral("nextChange"));
    nav->addWidget(m_previous);
    nav->addWidget(m_next);
    // The casts give the list one common element type. Its order is the order on screen, which
    // differs from the order in which fitRightPart drops the labels.
    for (QWidget *w : {static_cast<QWidget *>(m_caption), static_cast<QWidget *>(m_busy),
                       static_cast<QWidget *>(m_changed), static_cast<QWidget *>(m_moved),
                       static_cast<QWidget *>(m_unchanged), static_cast<QWidget *>(m_total),
                       static_cast<QWidget *>(m_foldAll), m_navigation})
        right->addWidget(w);
    connect(m_foldAll, &QAbstractButton::clicked, this, [this] { m_view->toggleAllFolds(); });
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_view->goToChange(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_view->goToChange(1); });
    // Has to come last, since refresh touches the widgets of all three parts.
    refresh();
}

// The right part gets what the other two leave: in a bar 1000 wide, 450 and 60 put it at 510 with
// a width of 490. The width is held at 0 when the first two already fill the bar.
void DiffViewToolbar::setPartWidths(int leftWidth, int middleWidth)
{
    m_leftPart->setGeometry(0, 0, leftWidth, height());
    m_middlePart->setGeometry(leftWidth, 0, middleWidth, height());
    m_rightPart->setGeometry(leftWidth + middleWidth, 0,
                             std::max(0, width() - leftWidth - middleWidth), height());
    fitRightPart();
    update();
}

void DiffViewToolbar::refresh()
{
    const DiffLineColours &c = m_view->colours();
    const DiffStats &stats = m_view->model().stats();
    const DiffViewParams &params = m_view->params();
    m_caption->setText(AppLocalizations::current().diffStatsCaption());
    m_caption->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 9px; font-weight: "
                                            "bold; letter-spacing: 1.5px; }")
                                 .arg(colourCss(c.faintText)));
    // Visibility of the controls is settled before fitRightPart runs, because it counts only those
    // that are not hidden.
    m_busy->setVisible(m_view->copyBusy());
    m_busy->setText(QStringLiteral("\u25CC"));
    m_busy->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colourCss(c.accent)));
    m_changed->setText(AppLocalizations::current().changedCount(stats.modified));
    m_changed->setColour(c.modifiedText);
    m_moved->setText(AppLocalizations::current().movedCount(stats.moved));
    // Only remembered here. fitRightPart shows the label if this is set and there is room as well.
    m_movedShown = stats.moved > 0;
    m_moved->setColour(c.movedStrong);
    m_unchanged->setText(AppLocalizations::current().unchangedCount(stats.same));
    m_unchanged->setColour(c.faintText);
    m_total->setText(AppLocalizations::current().totalCount(stats.total()));
    m_total->setColour(c.mutedText);

    const bool hasRegions = !m_view->model().foldRegions().empty();
    m_foldAll->setVisible(hasRegions);
    m_foldAll->setAllCollapsed(m_view->model().allFoldsCollapsed());
    m_foldAll->setColours(c);
    // Without change runs there is nothing to step to, so both arrows go together.
    m_navigation->setVisible(!m_view->model().changeRunStarts().empty());
    // Set on each refresh because the key comes from the parameters. Code that finds the widget by
    // name must use the current key.
    m_navigation->setObjectName(params.navigationKey.isEmpty() ? QStringLiteral("changeNavigation")
                                                               : params.navigationKey);
    m_previous->setToolTipText(AppLocalizations::current().previousChangeTooltip());
    m_next->setToolTipText(AppLocalizations::current().nextChangeTooltip());
    for (NavIconButton *b : {m_previous, m_next})
        b->setColours(c);

    m_export->setVisible(bool(params.onExport));
    m_export->setColours(c);
    // Both sides are added up, so 2 on the left and 3 on the right show 5. A side without a
    // bookmark set adds nothing.
    int bookmarkCount = 0;
    if (params.leftBookmarks)
        bookmarkCount += int(params.leftBookmarks->size());
    if (params.rightBookmarks)
        bookmarkCount += int(params.rightBookmarks->size());
    m_bookmarks->setVisible(bookmarkCount > 0);
    m_bookmarks->setCount(bookmarkCount);
    m_bookmarks->setColours(c);

    m_scrollLock->setLocked(m_view->syncScroll());
    m_scrollLock->setColours(c);
    // The texts set above may have new widths, so the earlier fit no longer holds.
    fitRightPart();
    update();
}

// A layout squeezes its widgets below their size and cuts their text. Instead, when the right
// pane is narrow the statistics go one by one, the total first, then the unchanged and moved
// counts, the caption and last the change count; the controls stay, and only when they alone
// are too wide does the fold toggle's text elide.
void DiffViewToolbar::fitRightPart()
{
    // The cast relies on the constructor having given the right part a QHBoxLayout.
    const QHBoxLayout *layout = static_cast<QHBoxLayout *>(m_rightPart->layout());
    const int gap = layout->spacing();
    const QMargins margins = layout->contentsMargins();
    const int room = m_rightPart->width() - margins.left() - margins.right();
    // Polishing first makes the size hint reflect the style sheet's font even before the widget
    // was ever shown.
    const auto needed = [gap](QWidget *w) {
        w->ensurePolished();
        return std::max(w->sizeHint().width(), w->minimumWidth()) + gap;
    };
    // Lifts the limit of an earlier call, so the toggle is measured with its full text and can
    // grow back when the bar widens.
    m_foldAll->setTextRoom(std::nullopt);
    // Each widget adds a gap but n widgets have only n - 1 gaps between them. Widths of 60 and 100
    // with a gap of 12 give -12 + 72 + 112 = 172.
    int used = -gap;
    for (QWidget *w :
         {static_cast<QWidget *>(m_busy), static_cast<QWidget *>(m_foldAll), m_navigation})
        if (!w->isHidden())
            used += needed(w);
    // Kept longest first: the changes, then the caption that says what the counts are (at
    // twice the scale a window of half the screen has room for little more), then the rest.
    const std::pair<QWidget *, bool> statistics[] = {{m_changed, true},
                                                     {m_caption, true},
                                                     {m_moved, m_movedShown},
                                                     {m_unchanged, true},
                                                     {m_total, true}};
    bool fits = true;
    for (const auto &[label, wanted] : statistics) {
        // Once a wanted label fails, fits stays false, so a shorter label further on cannot slip
        // in. With 300 of room and 172 used, a label of 80 brings it to 264; the next, of 70,
        // would reach 346, so it and the rest are hidden. An unwanted label neither uses room nor
        // ends the row.
        fits = fits && (!wanted || used + needed(label) <= room);
        if (wanted && fits)
            used += needed(label);
        label->setVisible(wanted && fits);
    }
    // Labels are added only while they fit, so this is true only when the controls alone are too
    // wide.
    if (used > room && !m_foldAll->isHidden()) {
        const int label = m_foldAll->sizeHint().width() - 2 * FoldAllButton::padding;
        // The excess comes off the text: a text of 90 with 220 used and 200 of room keeps 70.
        m_foldAll->setTextRoom(std::max(0, label - (used - room)));
    }
}

void DiffViewToolbar::paintEvent(QPaintEvent *)
{
    const DiffLineColours &c = m_view->colours();
    QPainter painter(this);
    painter.fillRect(rect(), c.gutter);
    painter.fillRect(QRect(0, height() - 1, width(), 1), c.border);
    // The separators follow the middle part's edges and lie inside it: at 450 with a width of 60
    // they are drawn at 450 and 509.
    const int x = m_middlePart->x();
    painter.fillRect(QRect(x, 0, 1, height()), c.border);
    painter.fillRect(QRect(x + m_middlePart->width() - 1, 0, 1, height()), c.border);
}

} // namespace quorvane
