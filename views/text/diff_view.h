#pragma once

#include "app/core/comparison_tab.h"
#include "engine/diff_model.h"
#include "views/text/diff_line.h"
#include "views/text/diff_search.h"
#include "views/text/diff_view_model.h"
#include "views/text/highlight_span.h"
#include "views/text/text_comparison_session.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollBar;
class QTimer;
class QVariantAnimation;
class QToolButton;

namespace quorvane {

class DiffMinimap;
class BookmarksPanel;
class DiffSearchBar;
class DiffViewBody;
class DiffViewToolbar;

// Everything a diff view is created with. Every callback is optional: without
// it, the action it serves does nothing.
struct DiffViewParams
{
    DiffRowList rows = makeRowList({});
    std::optional<QString> leftPath;
    std::optional<QString> rightPath;
    bool leftEditable = true;
    bool rightEditable = true;
    // Every edit, once: the owner stores the lines and patches the row or
    // compares again, then calls done (when given) once the new rows are in.
    std::function<void(const SideEdit &edit, std::function<void()> done)> onEdit;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    QList<AnchorPair> anchors;
    std::function<void(const AnchorPair &)> onAddAnchor;
    std::function<void(const AnchorPair &)> onRemoveAnchor;
    SideHighlights leftHighlights;
    SideHighlights rightHighlights;
    bool showMinimap = false;
    double fontSize = 13;
    bool showWhitespace = false;
    std::function<void(double size)> onFontSizeChange;
    std::function<void(const QString &format)> onExport;
    std::optional<QList<Bookmark>> leftBookmarks;
    std::optional<QList<Bookmark>> rightBookmarks;
    std::function<void(int line, bool isLeft, const QString &text)> onToggleBookmark;
    std::function<void(std::optional<bool> isLeft)> onClearBookmarks;
    std::function<void(int line, bool isLeft, const std::optional<QString> &title)>
        onRenameBookmark;
    QString navigationKey;
};

// The two-pane diff body: toolbar, left pane, connector column, right pane and
// the horizontal scrollbars. It owns no file: edits leave through the
// callbacks and the owner hands in new rows.
class DiffView : public QWidget
{
    Q_OBJECT
public:
    explicit DiffView(DiffViewParams params, QWidget *parent = nullptr);
    ~DiffView() override;

    // The owner rebuilt: a different rows object rebuilds the derived state.
    void setParams(DiffViewParams params);
    // New rows from the owner; patchedRow is the one row an edit replaced (the
    // rest of the list unchanged), -1 for a new list.
    void setRows(DiffRowList rows, int patchedRow = -1);
    const DiffViewParams &params() const { return m_params; }

    const DiffViewModel &model() const { return m_model; }
    DiffViewBody *body() const { return m_body; }
    DiffViewToolbar *toolbar() const { return m_toolbar; }

    // State other parts read (tests, the toolbar, the panes).
    std::optional<int> caretRow() const { return m_caretRow; }
    std::optional<Side> caretSide() const { return m_caretSide; }
    int caretColumn() const { return m_caretColumn; }
    std::optional<int> selectedRow() const { return m_selectedRow; }
    std::optional<Side> selectedRowSide() const { return m_selectedRowSide; }
    std::optional<int> pendingAnchorLine() const { return m_pendingAnchorLine; }
    std::optional<int> currentChange() const { return m_currentChange; }
    bool copyBusy() const { return m_copyBusy; }
    bool syncScroll() const { return m_syncScroll; }
    double horizontalOffset(Side side) const;
    // Longest line of the side at the current font size, plus the gutter.
    double contentWidth(Side side) const;
    // Moves the side's strip so the caret at column of text stays 8 px inside
    // the visible text area.
    void ensureCaretVisibleHorizontally(Side side, int column, const QString &text);
    // A horizontal wheel over a pane: only that pane's strip moves.
    void scrollHorizontally(Side side, int dx);
    std::optional<int> hoveredFoldRegion() const { return m_hoveredFoldRegion; }

    void setCaret(int row, Side side, int column);
    void extendSelection(int row, Side side, int column);
    bool hasSelection() const { return m_selectionAnchorRow && m_caretRow; }
    // The first selected row whose item reaches below the top of the left
    // pane's viewport: the copy-selection control sits there.
    std::optional<int> topSelectedRow() const;
    QString selectedText() const;
    void selectAll(Side side);
    void copySelection();
    void cutSelection();

    void toggleAllFolds();
    void expandFoldRegion(int region);
    void collapseFoldRegion(int region);
    void setHoveredFoldRegion(std::optional<int> region);
    void revealRow(int row);
    // Steps through the change runs, wrapping at the ends.
    void goToChange(int delta);
    void nextChange() { goToChange(1); }
    void previousChange() { goToChange(-1); }
    void scrollToChange(int row);
    void toggleSyncScroll();

    void copyBlockToOtherSide(int runStart, Side source);
    void copyLineToOtherSide(int row, Side source);
    void copySelectionToOtherSide(Side source);
    bool otherSideEditable(Side side) const
    {
        return side == Side::left ? m_params.rightEditable : m_params.leftEditable;
    }
    bool copyActionsEnabled() const
    {
        return m_params.leftPath && m_params.rightPath && !m_copyBusy;
    }

    // Input from the panes. A press in the text of a line places the caret
    // (Shift extends) and starts a drag; a press and release without moving
    // is a tap, which toggles bookmarks, makes anchors and selects rows.
    void pressOnRow(int row, Side side, double xInRow, Qt::KeyboardModifiers modifiers);
    void dragOnRow(int row, Side side, double xInRow);
    void releaseOnRow() { m_dragging = false; }
    void tapOnRow(int row, Side side, Qt::KeyboardModifiers modifiers);
    void showRowContextMenu(Side side, int row, const QPoint &globalPos);
    void setSelectedRow(std::optional<int> row, std::optional<Side> side);

    // The description of a pane row, as the panes paint it.
    DiffLine describeLine(int row, Side side) const;
    bool isBookmarked(int line, Side side) const;
    const DiffLineColours &colours() const { return m_colours; }
    // The strip beside a pane (shown with the minimap setting).
    DiffMinimap *minimap(Side side) const
    {
        return side == Side::left ? m_leftMinimap : m_rightMinimap;
    }
    // Hands the minimaps the rows, folds, colours and bookmarks they draw.
    void updateMinimaps();
    DiffLineCache &lineCache() { return m_lineCache; }

    void showNotice(const QString &text, bool failure);
    QString noticeText() const;

    // Search: a field over each pane, each side searched on its own.
    bool searchOpen() const { return m_searchOpen; }
    const SideSearch &search(Side side) const
    {
        return side == Side::left ? m_leftSearch : m_rightSearch;
    }
    DiffSearchBar *searchBar(Side side) const
    {
        return side == Side::left ? m_leftSearchBar : m_rightSearchBar;
    }
    // Ctrl+F: opens the bar and focuses the left field, or, while it is open,
    // moves the focus to the other field.
    void openOrAlternateSearch();
    void closeSearch();
    void stepSearch(Side side, int delta);

    // The list of both sides' bookmarks over the screen.
    void openBookmarksPanel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild(bool keepView);
    void refreshColours();
    void updateHorizontalRanges();
    void layoutParts();
    void repaintAll();
    void restartBlink();
    void caretMoved();
    QScrollBar *horizontalStrip(Side side) const;
    void closeTypingGroup();
    void beginTypingGroup(Side side);
    void startStep();
    void reportEdit(Side side, QStringList lines, std::optional<int> editedLine,
                    std::function<void()> done);
    void commitEdit(Side side, int lineIndex, int column);
    bool handleKey(QKeyEvent *event);
    void toggleBookmarkAtCaret();
    bool handleEditKey(QKeyEvent *event);
    bool handleCaretKey(QKeyEvent *event);
    int columnInRow(int row, Side side, double xInRow);
    std::optional<QPair<int, int>> deleteSelection();
    void runCopy(Side source, const std::function<QStringList()> &newTarget);
    void rebuildBookmarkLines();
    bool expandAroundRow(int row, void (DiffView::*again)(int));
    std::optional<int> nearestRowWithLine(int from, int step, Side side) const;
    void runSearch(Side side, const QString &text);
    void resetSearch(bool moveFocus);
    void refreshSearchBars();

    DiffViewParams m_params;
    DiffViewModel m_model;
    DiffLineColours m_colours;
    DiffMinimap *m_leftMinimap = nullptr;
    DiffMinimap *m_rightMinimap = nullptr;
    QWidget *m_leftMinimapSpace = nullptr;
    QWidget *m_rightMinimapSpace = nullptr;
    DiffLineCache m_lineCache;

    DiffViewToolbar *m_toolbar = nullptr;
    DiffViewBody *m_body = nullptr;
    QScrollBar *m_leftHScroll = nullptr;
    QScrollBar *m_rightHScroll = nullptr;
    QLabel *m_notice = nullptr;
    QTimer *m_noticeTimer = nullptr;
    QTimer *m_blinkTimer = nullptr;
    QTimer *m_typingTimer = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;

    std::optional<int> m_caretRow;
    std::optional<Side> m_caretSide;
    int m_caretColumn = 0;
    bool m_caretVisible = false;
    std::optional<int> m_selectionAnchorRow;
    int m_selectionAnchorColumn = 0;
    std::optional<int> m_selectedRow;
    std::optional<Side> m_selectedRowSide;
    std::optional<int> m_currentChange;
    std::optional<int> m_hoveredFoldRegion;
    bool m_copyBusy = false;
    bool m_syncScroll = true;
    bool m_keepViewOnNextRows = false;
    std::optional<QPair<int, Side>> m_keepCaretLine;
    bool m_typingGroupOpen = false;
    bool m_stepPending = false;
    bool m_buffersStand = false; // the next rows come from a patch of this view's edit
    Side m_typingGroupSide = Side::left;
    std::optional<int> m_pendingAnchorLine;
    bool m_dragging = false;
    std::optional<double> m_lastPressX;
    QSet<int> m_leftBookmarkLines;
    QSet<int> m_rightBookmarkLines;
    bool m_focusedOnce = false;
    bool m_searchOpen = false;
    SideSearch m_leftSearch;
    SideSearch m_rightSearch;
    QWidget *m_searchRow = nullptr;
    QWidget *m_searchMiddle = nullptr;
    DiffSearchBar *m_leftSearchBar = nullptr;
    DiffSearchBar *m_rightSearchBar = nullptr;
    bool m_caretInViewPending = false;
    // The model measures its widths in the font size of its last rebuild.
    double m_widthFontSize = 13;

    friend class DiffViewBody;
};

} // namespace quorvane
