#pragma once

#include "views/folder/dir_tree_model.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>

class QLineEdit;
class QMenu;

namespace quorvane {

struct AppPalette;
class DirTreeList;

// A 6 px strip between two column titles that reports horizontal drags.
class ColumnResizeHandle : public QWidget
{
    Q_OBJECT
public:
    explicit ColumnResizeHandle(QWidget *parent);
    std::function<void(double dx)> onDrag;
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::optional<double> m_lastX;
    bool m_hovered = false;
};

// The column titles of both sides: side chips, sort titles and resize handles.
class DirTreeHeader : public QWidget
{
    Q_OBJECT
public:
    explicit DirTreeHeader(DirTreeList *list);
    static constexpr int headerHeight = 28;

    void relayout();
    // Where a column's sort title sits on one side (for clicks and tests).
    QRect titleRect(DirSortColumn column, bool leftSide) const;
    ColumnResizeHandle *nameSizeHandle(bool leftSide) const;
    ColumnResizeHandle *sizeModifiedHandle(bool leftSide) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    DirTreeList *m_list;
    ColumnResizeHandle *m_handles[2][2] = {}; // [side][name|size, size|modified]
};

// The two-sided folder tree: one painted row of 26 px per visible pair of
// entries, only the rows in view laid out and painted. It holds references
// into the screen's trees and owns none of them.
class DirTreeList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 26;
    static constexpr int copyColumnWidth = 44;

    explicit DirTreeList(QWidget *parent = nullptr);
    ~DirTreeList() override;

    // What the screen passes in.
    void setTrees(DirEntryList *leftEntries, DirEntryList *rightEntries, const QString &leftRoot,
                  const QString &rightRoot);
    void setStatusFilter(const QSet<DiffStatus> &statusFilter);
    void setSortOrder(DirSortColumn column, DirSortDirection direction);
    // Builds and filters the rows again from the trees.
    void rebuild();
    // Drops every row and entry the list remembers (selection, anchor, mark,
    // rename, last click): called before the screen replaces its trees, whose
    // entries the remembered rows point into.
    void forgetRows();

    DirSortColumn sortColumn() const { return m_sortColumn; }
    DirSortDirection sortDirection() const { return m_sortDirection; }
    const QString &leftRoot() const { return m_leftRoot; }
    const QString &rightRoot() const { return m_rightRoot; }
    DirTreeListState &state() { return m_state; }
    const DirTreeListState &state() const { return m_state; }
    DirTreeHeader *header() const { return m_header; }

    // What the list tells the screen.
    std::function<void(DirSortColumn, DirSortDirection)> onSortChanged;
    std::function<void(const DirRow &)> onToggleRow;
    std::function<void(const DirRow &)> onOpenRow;
    std::function<void(const QString &, const QString &)> onCompareFiles;
    std::function<void(const QString &)> onOpenExternal;
    std::function<void(const std::optional<QString> &)> onBusyTextChanged;
    // The file operations the menu, the arrows and the rename field start.
    std::function<void(const DirRow &, bool fromLeft)> onCopyToOtherSide;
    std::function<void(const DirRow &, bool leftSide)> onDeleteEntries;
    std::function<void(const DirRow &, bool leftSide, const QString &newName)> onCommitRename;

    void setBusyText(const std::optional<QString> &text);
    // Copy, delete and rename act on local files only; off, the menu lacks them
    // and the copy arrows are disabled.
    void setFileOperationsEnabled(bool enabled);
    bool fileOperationsEnabled() const { return m_fileOperations; }
    bool isIdle() const { return !m_state.busyText.has_value(); }

    // The used column widths for the current width.
    DirColumnWidths columnWidths() const;
    int cellWidth() const;
    // The row painted at a viewport point, and the side of the point.
    std::optional<int> rowIndexAt(const QPoint &viewportPos) const;
    QRect rowRect(int index) const;
    // A copy arrow of a row: enabled state, tooltip and place in the viewport.
    bool copyArrowEnabled(const DirRow &row, bool pointsLeft) const;
    QString copyArrowToolTip(const DirRow &row, bool pointsLeft) const;
    QRect copyArrowRect(int index, bool pointsLeft) const;
    // The context menu of a cell, built for the moment of the click.
    QMenu *buildContextMenu(const DirRow &row, bool leftSide, QWidget *parent);
    void showContextMenu(const DirRow &row, bool leftSide, const QPoint &globalPos);
    // The menu of the cell under a viewport point, if any.
    void showContextMenuAt(const QPoint &viewportPos, const QPoint &globalPos);

    // The clock of click timing, in milliseconds; tests set their own.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    void sortTitleClicked(DirSortColumn column);
    void cellTapped(int index, bool leftSide, int localX, Qt::KeyboardModifiers modifiers);
    void startRename(const DirRow &row, bool leftSide);
    QLineEdit *renameField() const { return m_renameField; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollRange();
    void paintRow(QPainter &painter, const AppPalette &palette, int index, const QRect &rect);
    void paintCell(QPainter &painter, const AppPalette &palette, const DirRow &row, bool leftSide,
                   const QRect &rect, bool onlySelected);
    void paintCopyColumn(QPainter &painter, const AppPalette &palette, int index, const DirRow &row,
                         const QRect &rect);
    QRect nameRect(int index, bool leftSide) const;
    void placeRenameField();
    void finishRename(bool commit);
    void showArrowToolTip();

    DirEntryList *m_leftEntries = nullptr;
    DirEntryList *m_rightEntries = nullptr;
    QString m_leftRoot;
    QString m_rightRoot;
    QSet<DiffStatus> m_statusFilter{DiffStatus::same, DiffStatus::added, DiffStatus::removed,
                                    DiffStatus::modified};
    DirSortColumn m_sortColumn = DirSortColumn::name;
    DirSortDirection m_sortDirection = DirSortDirection::ascending;
    DirTreeListState m_state;
    DirTreeHeader *m_header;
    QLineEdit *m_renameField = nullptr;
    bool m_fileOperations = true;

    // Pointer state: the hovered row and arrow, the last press and click.
    std::optional<int> m_hoveredRow;
    std::optional<std::pair<int, bool>> m_hoveredArrow;
    std::optional<std::pair<int, bool>> m_pressedArrow;
    QTimer m_toolTipTimer;
    QPoint m_toolTipPos;
    int m_lastPressX = 0;
    std::optional<DirRow> m_lastClickRow;
    bool m_lastClickLeft = true;
    qint64 m_lastClickTime = 0;
    std::function<qint64()> m_clock;
    QElapsedTimer m_spinnerClock;
    QTimer m_spinnerTimer;
};

} // namespace quorvane
