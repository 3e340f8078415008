#pragma once

#include "app/ui/plain_text_button.h"
#include "views/documents/office/workbook_comparison.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QTableView;

namespace quorvane {

// Where each changed cell of a sheet sits in its list: row * 16384 + column.
using CellIndex = QHash<qint64, int>;
CellIndex indexCells(const SheetDiff &sheet);

// One side of a sheet as a table: R x K positions of the sheet's comparison,
// each cell's text and look worked out only when the view asks for it.
class SheetGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int changedRole = Qt::UserRole + 1;

    SheetGridModel(std::shared_ptr<const WorkbookComparison> comparison, const SheetDiff &diff,
                   const XlsxSheet *sheet, const CellIndex &index, bool isLeft,
                   QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The text this side shows at a position and whether it is a changed cell.
    QString cellTextAt(int row, int col) const;
    bool isChanged(int row, int col) const;

private:
    const CellDiff *diffAt(int row, int col) const;

    std::shared_ptr<const WorkbookComparison> m_comparison; // keeps the pointers below alive
    const SheetDiff &m_diff;
    const XlsxSheet *m_sheet;
    CellIndex m_index;
    bool m_isLeft;
};

// Paints a grid cell: its background, right border and text by its look, a
// border-coloured bottom line, at most two lines of text cut with an ellipsis.
class SheetCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// The strip above a grid or an empty sheet that says which side holds the sheet.
class SheetBanner : public QWidget
{
    Q_OBJECT
public:
    // present: this side holds the sheet (modified colours), else the header look.
    SheetBanner(const QString &text, bool present, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    bool present() const { return m_present; }
    QSize sizeHint() const override { return QSize(200, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_present;
};

// One side of a sheet page: the presence banner of a one-sided sheet above the
// table with its row numbers and column letters.
class SheetGrid : public QWidget
{
    Q_OBJECT
public:
    SheetGrid(std::shared_ptr<const WorkbookComparison> comparison, const SheetDiff &diff,
              const XlsxSheet *sheet, const CellIndex &index, bool isLeft,
              QWidget *parent = nullptr);
    QTableView *table() const { return m_table; }
    SheetGridModel *model() const { return m_model; }
    SheetBanner *banner() const { return m_banner; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColors();

    SheetGridModel *m_model;
    QTableView *m_table;
    SheetBanner *m_banner = nullptr;
};

// The page of one sheet tab: both grids with linked vertical scrolling, or the
// empty-sheet message.
class SheetPage : public QWidget
{
    Q_OBJECT
public:
    SheetPage(std::shared_ptr<const WorkbookComparison> comparison, const SheetDiff &diff,
              const CellIndex &index, QWidget *parent = nullptr);
    SheetGrid *leftGrid() const { return m_left; }
    SheetGrid *rightGrid() const { return m_right; }

private:
    void syncFrom(SheetGrid *source, SheetGrid *target, int offset);

    SheetGrid *m_left = nullptr;
    SheetGrid *m_right = nullptr;
    bool m_syncing = false;
};

// One sheet's tab: its name after a marker (an icon for a one-sided sheet, a
// dot for a sheet with changes); the selected tab is underlined in the accent.
class SheetTab : public HoverButton
{
    Q_OBJECT
public:
    enum class Marker { none, dot, onlyLeft, onlyRight };
    SheetTab(const QString &name, Marker marker, QWidget *parent = nullptr);
    Marker marker() const { return m_marker; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Marker m_marker;
};

class SheetTabBar : public QWidget
{
    Q_OBJECT
public:
    SheetTabBar(const QList<SheetDiff> &sheets, QWidget *parent = nullptr);
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    const QList<SheetTab *> &tabs() const { return m_tabs; }
    std::function<void(int)> onSelected;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QScrollArea *m_scroll;
    QList<SheetTab *> m_tabs;
    int m_current = 0;
};

// The body of a compared workbook pair: the sheet tabs over one page per sheet,
// each page built when its tab is first selected.
class WorkbookDiffView : public QWidget
{
    Q_OBJECT
public:
    explicit WorkbookDiffView(std::shared_ptr<const WorkbookComparison> comparison,
                              QWidget *parent = nullptr);
    SheetTabBar *tabBar() const { return m_tabBar; }
    // The page of a sheet, built on demand.
    SheetPage *page(int index);
    SheetPage *currentPage();
    void selectSheet(int index);

private:
    std::shared_ptr<const WorkbookComparison> m_comparison;
    QHash<QString, CellIndex> m_cellIndex;
    SheetTabBar *m_tabBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QList<SheetPage *> m_built;
};

} // namespace quorvane
