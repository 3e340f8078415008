/*
 * Declares the toolbar of a diff view, which shows the view's state and sends clicks back to it.
 * The owner places the parts with setPartWidths and calls refresh when that state changes.
 */
#pragma once

#include "views/text/toolbar_chips.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quorvane {

class DiffView;

// The 32-pixel bar above the panes: export and bookmarks over the left pane,
// the scroll lock over the connector, statistics, folds and change navigation
// over the right pane.
class DiffViewToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit DiffViewToolbar(DiffView *view);

    // Nothing here watches the view, so this is needed after its model, parameters or colours
    // change.
    void refresh();
    // In pixels; the right part takes the remaining width.
    void setPartWidths(int leftWidth, int middleWidth);

    MonospaceLabel *changedLabel() const { return m_changed; }
    MonospaceLabel *movedLabel() const { return m_moved; }
    MonospaceLabel *unchangedLabel() const { return m_unchanged; }
    MonospaceLabel *totalLabel() const { return m_total; }
    FoldAllButton *foldAllButton() const { return m_foldAll; }
    NavIconButton *previousButton() const { return m_previous; }
    NavIconButton *nextButton() const { return m_next; }
    ExportButton *exportButton() const { return m_export; }
    ScrollLockButton *scrollLockButton() const { return m_scrollLock; }
    BookmarkCounterChip *bookmarkChip() const { return m_bookmarks; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitRightPart();

    // Also the parent widget. It is read on each refresh and paint and is not owned here.
    DiffView *m_view;
    QWidget *m_leftPart;
    QWidget *m_middlePart;
    QWidget *m_rightPart;
    ExportButton *m_export;
    BookmarkCounterChip *m_bookmarks;
    ScrollLockButton *m_scrollLock;
    QLabel *m_caption;
    QLabel *m_busy;
    MonospaceLabel *m_changed;
    MonospaceLabel *m_moved;
    MonospaceLabel *m_unchanged;
    MonospaceLabel *m_total;
    FoldAllButton *m_foldAll;
    QWidget *m_navigation;
    NavIconButton *m_previous;
    NavIconButton *m_next;
    // Whether the last refresh counted moved rows; the label may still be hidden for lack of room.
    bool m_movedShown = false;
};

} // namespace quorvane
