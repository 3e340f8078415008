#pragma once

#include "views/folder/dir_row.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace quorvane {

enum class DirSortColumn { name, size, modified };
enum class DirSortDirection { ascending, descending };

// The visible rows of one level and of every expanded folder below it, in
// display order. A null list stands for a side without entries here.
QList<DirRow> buildDirRows(DirEntryList *left, DirEntryList *right, int depth, DirSortColumn column,
                           DirSortDirection direction, DirEntry *leftParent = nullptr,
                           DirEntry *rightParent = nullptr);

// The order of two rows of one level, given each side's entry of both names:
// folders first in both directions, then by the sort column.
int compareDirRowNames(const DirEntry *leftA, const DirEntry *rightA, const DirEntry *leftB,
                       const DirEntry *rightB, DirSortColumn column, DirSortDirection direction);

// The rows whose status is shown, and folder rows with a shown row below them.
QList<DirRow> filterDirRows(const QList<DirRow> &rows, const QSet<DiffStatus> &statusFilter);

// What the list keeps between rebuilds: selection, anchor, compare mark,
// rename state and the requested column widths.
class DirTreeListState
{
public:
    QList<DirRow> selectedRows; // in the order they were selected
    std::optional<DirRow> anchorRow;
    bool focusSideLeft = true;
    DirEntry *markedEntry = nullptr;
    std::optional<DirRow> renamingRow;
    bool renameSideLeft = true;
    QString renameText;
    std::optional<QString> busyText;
    double sizeColumnWidth = 60.0;
    double modifiedColumnWidth = 100.0;

    // Called with the two paths when a file is compared with the marked one.
    std::function<void(const QString &, const QString &)> onCompareFiles;

    // The rows the list shows; set on every rebuild.
    void setRows(QList<DirRow> rows, const QSet<DiffStatus> &statusFilter);
    const QList<DirRow> &builtRows() const { return m_rows; }
    const QList<DirRow> &filteredRows() const { return m_filtered; }

    bool isSelected(const DirRow &row) const { return selectedRows.contains(row); }
    bool isOnlySelected(const DirRow &row) const;
    bool isOneOfSeveralSelected(const DirRow &row) const;

    // A primary click on a cell of the row.
    void tapRow(const DirRow &row, bool leftSide, Qt::KeyboardModifiers modifiers);
    // A key-down event of the list; false when the list leaves it to the screen.
    bool onKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);
    void selectAllVisible();

    void toggleCompareMark(DirEntry *entry);
    void compareWithMarked(DirEntry *entry);

    // The rename field's state; committing it is the file operations' work.
    void startRename(const DirRow &row, bool leftSide);
    void cancelRename();
    bool isRenaming(const DirRow &row, bool leftSide) const;

private:
    QList<DirRow> m_rows;
    QList<DirRow> m_filtered;
};

// Column widths of one side for the width W the list has.
struct DirColumnWidths
{
    double available = 64;
    double size = 32;
    double modified = 32;
};
DirColumnWidths dirColumnWidths(double width, double sizeColumnWidth, double modifiedColumnWidth);

inline constexpr double dirMinColumnWidth = 32;
// A drag of the name | size handle by dx.
void dragNameSizeHandle(DirTreeListState &state, double dx, double available);
// A drag of the size | modified handle by dx.
void dragSizeModifiedHandle(DirTreeListState &state, double dx);

QString formatFileSize(qint64 bytes);
QString formatModifiedTime(const std::optional<QDateTime> &time);

enum class FileIconKind {
    sourceCode,
    script,
    structuredData,
    settings,
    textDocument,
    image,
    pdfDocument,
    webPage,
    stylesheet,
    terminal,
    plainFile
};
FileIconKind fileIconForName(const QString &name);

// The badge families: added, removed and modified colours.
struct DirBadge
{
    DiffStatus family = DiffStatus::modified;
    QString text;

    friend bool operator==(const DirBadge &, const DirBadge &) = default;
};

// The status shown on one side of a row: same where the side has no entry.
DiffStatus cellStatus(const DirRow &row, bool leftSide);
QList<DirBadge> statusBadges(const DirRow &row, bool leftSide);
bool subtreeHasStatus(const DirEntry &entry, DiffStatus status);
// Both sides present with different sizes (a missing size counts as its own value).
bool sizeDiffers(const DirRow &row);
// Both sides present with times that differ at minute resolution.
bool timeDiffers(const DirRow &row);

} // namespace quorvane
