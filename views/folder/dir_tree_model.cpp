/*
 * Merges the two sides of a folder comparison into one flat list of display rows and holds the
 * state and arithmetic the list needs around them. Entries of a level are joined by name, sorted
 * and written out depth first, so a folder's visible descendants directly follow it with a greater
 * depth; the filter relies on that layout. DirTreeListState keeps selection, anchor, compare mark
 * and rename across rebuilds, and ranges and select-all work on the filtered rows set last. The
 * remaining functions work out widths, texts, icons and badges.
 */
#include "views/folder/dir_tree_model.h"

#include "l10n/app_localizations.h"

#include <QHash>
#include <algorithm>

namespace quorvane {

namespace {

// One name of a level with its two entries and its sort key.
struct LevelName
{
    QString lower;
    DirEntry *left = nullptr;
    DirEntry *right = nullptr;
};

const DirEntry *either(const DirEntry *left, const DirEntry *right)
{
    return left ? left : right;
}

std::optional<qint64> sizeOf(const DirEntry *left, const DirEntry *right)
{
    if (left && left->size)
        return left->size;
    if (right && right->size)
        return right->size;
    return std::nullopt;
}

qint64 timeOf(const DirEntry *left, const DirEntry *right)
{
    if (left && left->modified)
        return left->modified->toMSecsSinceEpoch();
    if (right && right->modified)
        return right->modified->toMSecsSinceEpoch();
    return 0; // the start of 1970
}

// Negative puts a first. Folders are settled before the direction is applied, so they lead in
// descending order too, while the flip also turns the name order of equal values. Sizes 5 and 9
// give -1 ascending and 1 descending.
int compareLevelNames(const LevelName &a, const LevelName &b, DirSortColumn column,
                      DirSortDirection direction)
{
    const bool aDir = either(a.left, a.right)->isDirectory;
    const bool bDir = either(b.left, b.right)->isDirectory;
    if (aDir != bDir)
        return aDir ? -1 : 1;
    int order = 0;
    if (column == DirSortColumn::size) {
        const qint64 sa = sizeOf(a.left, a.right).value_or(0);
        const qint64 sb = sizeOf(b.left, b.right).value_or(0);
        order = sa < sb ? -1 : (sa > sb ? 1 : 0);
    } else if (column == DirSortColumn::modified) {
        const qint64 ta = timeOf(a.left, a.right);
        const qint64 tb = timeOf(b.left, b.right);
        order = ta < tb ? -1 : (ta > tb ? 1 : 0);
    }
    if (order == 0)
        order = a.lower.compare(b.lower);
    return direction == DirSortDirection::descending ? -order : order;
}

// Joins both lists by exact name, sorts, then emits each row followed by the rows of its subtree
// if it is expanded. The map stores positions instead of pointers because the vector may move its
// elements while it grows.
void appendLevelRows(QList<DirRow> &rows, DirEntryList *left, DirEntryList *right, int depth,
                     DirSortColumn column, DirSortDirection direction, DirEntry *leftParent,
                     DirEntry *rightParent)
{
    // A later entry of a name replaces an earlier one in its place.
    QHash<QString, int> index;
    std::vector<LevelName> names;
    if (left) {
        for (DirEntry &entry : *left) {
            auto it = index.constFind(entry.name);
            if (it == index.constEnd()) {
                index.insert(entry.name, int(names.size()));
                names.push_back({entry.name.toLower(), &entry, nullptr});
            } else {
                names[size_t(*it)].left = &entry;
            }
        }
    }
    if (right) {
        for (DirEntry &entry : *right) {
            auto it = index.constFind(entry.name);
            if (it == index.constEnd()) {
                index.insert(entry.name, int(names.size()));
                names.push_back({entry.name.toLower(), nullptr, &entry});
            } else {
                names[size_t(*it)].right = &entry;
            }
        }
    }
    // Sorting comes after both loops because it makes the positions held in index invalid.
    std::sort(names.begin(), names.end(), [&](const LevelName &a, const LevelName &b) {
        return compareLevelNames(a, b, column, direction) < 0;
    });
    for (const LevelName &name : names) {
        // The row also carries its sibling lists and parents, so that copyEntryToOtherSide can add
        // an entry on the other side and refresh the folders above.
        const DirRow row{name.left, name.right, depth, left, right, leftParent, rightParent};
        rows.append(row);
        if (row.isDirectory() && row.isExpanded())
            appendLevelRows(rows, name.left ? &name.left->children : nullptr,
                            name.right ? &name.right->children : nullptr, depth + 1, column,
                            direction, name.left, name.right);
    }
}

DirEntry *entryOf(const DirRow &row, bool leftSide)
{
    return leftSide ? row.left : row.right;
}

} // namespace

// The rows hold pointers into both lists, so they are usable only while those entries stay in
// place.
QList<DirRow> buildDirRows(DirEntryList *left, DirEntryList *right, int depth, DirSortColumn column,
                           DirSortDirection direction, DirEntry *leftParent, DirEntry *rightParent)
{
    QList<DirRow> rows;
    appendLevelRows(rows, left, right, depth, column, direction, leftParent, rightParent);
    return rows;
}

// Each pair needs at least one entry, since its name is read at once. The casts merely fit
// LevelName's members; the comparison does not write through them.
int compareDirRowNames(const DirEntry *leftA, const DirEntry *rightA, const DirEntry *leftB,
                       const DirEntry *rightB, DirSortColumn column, DirSortDirection direction)
{
    const LevelName a{either(leftA, rightA)->name.toLower(), const_cast<DirEntry *>(leftA),
                      const_cast<DirEntry *>(rightA)};
    const LevelName b{either(leftB, rightB)->name.toLower(), const_cast<DirEntry *>(leftB),
                      const_cast<DirEntry *>(rightB)};
    return compareLevelNames(a, b, column, direction);
}

// Depends on the depth-first order of buildDirRows. With depths 0, 1, 2, 1, 0 the first row looks
// at the next three and stops at the last, which is no descendant. A collapsed folder has no rows
// below it, so its own status alone decides.
QList<DirRow> filterDirRows(const QList<DirRow> &rows, const QSet<DiffStatus> &statusFilter)
{
    QList<DirRow> shown;
    for (int i = 0; i < rows.size(); ++i) {
        const DirRow &row = rows.at(i);
        bool show = statusFilter.contains(row.status());
        if (!show && row.isDirectory()) {
            for (int j = i + 1; j < rows.size() && rows.at(j).depth > row.depth && !show; ++j)
                show = statusFilter.contains(rows.at(j).status());
        }
        if (show)
            shown.append(row);
    }
    return shown;
}

// Selection and anchor are left alone: rows compare by depth and paths, so those taken from an
// earlier build can still match the new ones.
void DirTreeListState::setRows(QList<DirRow> rows, const QSet<DiffStatus> &statusFilter)
{
    m_rows = std::move(rows);
    m_filtered = filterDirRows(m_rows, statusFilter);
}

bool DirTreeListState::isOnlySelected(const DirRow &row) const
{
    return selectedRows.size() == 1 && selectedRows.first() == row;
}

bool DirTreeListState::isOneOfSeveralSelected(const DirRow &row) const
{
    return selectedRows.size() > 1 && selectedRows.contains(row);
}

// Control is tested first, so it wins over Shift when both are held. A plain click replaces the
// whole selection and sets the anchor for a later range.
void DirTreeListState::tapRow(const DirRow &row, bool leftSide, Qt::KeyboardModifiers modifiers)
{
    focusSideLeft = leftSide;
    const auto toggle = [this, &row] {
        if (!selectedRows.removeOne(row))
            selectedRows.append(row);
        anchorRow = row;
    };
    if (modifiers & Qt::ControlModifier) {
        toggle();
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        // An index of -1 means the row is not among the filtered ones, for example an anchor that
        // the filter now hides; the click then toggles instead of selecting a range.
        const int from = anchorRow ? m_filtered.indexOf(*anchorRow) : -1;
        const int to = m_filtered.indexOf(row);
        if (anchorRow && !(*anchorRow == row) && from >= 0 && to >= 0) {
            // Works in both directions: from 5 and to 2 give mid(2, 4), rows 2 to 5. The next
            // range starts at the row just clicked.
            selectedRows = m_filtered.mid(std::min(from, to), std::abs(to - from) + 1);
            anchorRow = row;
        } else {
            toggle();
        }
        return;
    }
    selectedRows = {row};
    anchorRow = row;
}

bool DirTreeListState::onKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    // Holding a key must not repeat its effect: a held Escape would otherwise run through the
    // rename, the selection and the mark in one go.
    if (autoRepeat)
        return false;
    switch (key) {
    case Qt::Key_F2:
        if (renamingRow || !anchorRow || selectedRows.size() != 1)
            return false;
        startRename(*anchorRow, focusSideLeft);
        return true;
    case Qt::Key_Escape:
        // Each press undoes one layer, the rename first; with nothing left to undo the key goes to
        // the screen.
        if (renamingRow) {
            cancelRename();
        } else if (!selectedRows.isEmpty()) {
            selectedRows.clear();
        } else if (markedEntry) {
            markedEntry = nullptr;
        } else {
            return false;
        }
        return true;
    case Qt::Key_A:
        if (!(modifiers & Qt::ControlModifier))
            return false;
        selectAllVisible();
        return true;
    default:
        return false;
    }
}

void DirTreeListState::selectAllVisible()
{
    selectedRows = m_filtered;
    if (!m_filtered.isEmpty())
        anchorRow = m_filtered.last();
}

void DirTreeListState::toggleCompareMark(DirEntry *entry)
{
    markedEntry = markedEntry == entry ? nullptr : entry;
}

void DirTreeListState::compareWithMarked(DirEntry *entry)
{
    if (!markedEntry || !entry)
        return;
    // The path is copied and the mark cleared before the callback runs, so code called from there
    // already sees no mark. The mark is used up even without a callback.
    const QString marked = markedEntry->path;
    markedEntry = nullptr;
    if (onCompareFiles)
        onCompareFiles(marked, entry->path);
}

void DirTreeListState::startRename(const DirRow &row, bool leftSide)
{
    const DirEntry *entry = entryOf(row, leftSide);
    if (!entry)
        return;
    renamingRow = row;
    renameSideLeft = leftSide;
    renameText = entry->name;
}

void DirTreeListState::cancelRename()
{
    renamingRow.reset();
    renameText.clear();
}

bool DirTreeListState::isRenaming(const DirRow &row, bool leftSide) const
{
    return renamingRow && *renamingRow == row && renameSideLeft == leftSide;
}

// Width 800 leaves (800 - 44) / 2 - 12 - 80 = 286 per side, where requests of 60 and 100 fit
// unchanged. Width 300 would leave 36 and is raised to 64, so both columns get 32. That floor also
// keeps the bounds of each clamp in order, which std::clamp requires.
DirColumnWidths dirColumnWidths(double width, double sizeColumnWidth, double modifiedColumnWidth)
{
    DirColumnWidths widths;
    widths.available = std::max(64.0, (width - 44) / 2 - 12 - 80);
    widths.size = std::clamp(sizeColumnWidth, dirMinColumnWidth, widths.available - 32);
    widths.modified =
        std::clamp(modifiedColumnWidth, dirMinColumnWidth, widths.available - widths.size);
    return widths;
}

// Moving right shrinks the size column. With 286 available and modified at 100 the limit is 186,
// so a drag of -20 takes 60 to 80. A limit below the minimum would give clamp crossed bounds, so
// the minimum is used directly.
void dragNameSizeHandle(DirTreeListState &state, double dx, double available)
{
    const double upper = available - state.modifiedColumnWidth;
    state.sizeColumnWidth = upper < dirMinColumnWidth
                                ? dirMinColumnWidth
                                : std::clamp(state.sizeColumnWidth - dx, dirMinColumnWidth, upper);
}

// The sum of both widths stays constant. From 60 and 100 the shift may range from -28 to 68, so a
// drag of 80 ends at 128 and 32. If the two together are narrower than two minimum columns,
// nothing moves.
void dragSizeModifiedHandle(DirTreeListState &state, double dx)
{
    const double lower = dirMinColumnWidth - state.sizeColumnWidth;
    const double upper = state.modifiedColumnWidth - dirMinColumnWidth;
    if (lower > upper)
        return;
    const double shift = std::clamp(dx, lower, upper);
    state.sizeColumnWidth += shift;
    state.modifiedColumnWidth -= shift;
}

QString formatFileSize(qint64 bytes)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = kib * 1024;
    constexpr qint64 gib = mib * 1024;
    if (bytes < kib)
        return QString::number(bytes) + QStringLiteral("B");
    if (bytes < mib)
        return QString::number(double(bytes) / kib, 'f', 1) + QStringLiteral("KB");
    if (bytes >= gib)
        return QString::number(double(bytes) / gib, 'f', 1) + QStringLiteral("GB");
    return QString::number(double(bytes) / mib, 'f', 1) + QStringLiteral("MB");
}

// Seconds are dropped, and timeDiffers relies on that. A missing or invalid time gives an empty
// string; fields are padded, so minute 5 prints as 05.
QString formatModifiedTime(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return QString();
    const QDate date = time->date();
    const QTime clock = time->time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour(), 2, 10, QLatin1Char('0'))
        .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

// The text after the last dot decides, in lower case: photo.tar.JPG counts as jpg. No dot, nothing
// after it or an unknown ending gives the plain icon.
FileIconKind fileIconForName(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FileIconKind::plainFile;
    static const QHash<QString, FileIconKind> kinds{
        {QStringLiteral("dart"), FileIconKind::sourceCode},
        {QStringLiteral("py"), FileIconKind::sourceCode},
        {QStringLiteral("js"), FileIconKind::script},
        {QStringLiteral("ts"), FileIconKind::script},
        {QStringLiteral("json"), FileIconKind::structuredData},
        {QStringLiteral("yaml"), FileIconKind::settings},
        {QStringLiteral("yml"), FileIconKind::settings},
        {QStringLiteral("md"), FileIconKind::textDocument},
        {QStringLiteral("png"), FileIconKind::image},
        {QStringLiteral("jpg"), FileIconKind::image},
        {QStringLiteral("jpeg"), FileIconKind::image},
        {QStringLiteral("gif"), FileIconKind::image},
        {QStringLiteral("svg"), FileIconKind::image},
        {QStringLiteral("pdf"), FileIconKind::pdfDocument},
        {QStringLiteral("html"), FileIconKind::webPage},
        {QStringLiteral("htm"), FileIconKind::webPage},
        {QStringLiteral("css"), FileIconKind::stylesheet},
        {QStringLiteral("sh"), FileIconKind::terminal},
        {QStringLiteral("bash"), FileIconKind::terminal},
    };
    return kinds.value(name.mid(dot + 1).toLower(), FileIconKind::plainFile);
}

DiffStatus cellStatus(const DirRow &row, bool leftSide)
{
    return entryOf(row, leftSide) ? row.status() : DiffStatus::same;
}

bool subtreeHasStatus(const DirEntry &entry, DiffStatus status)
{
    if (entry.status == status)
        return true;
    return std::any_of(entry.children.begin(), entry.children.end(),
                       [status](const DirEntry &child) { return subtreeHasStatus(child, status); });
}

QList<DirBadge> statusBadges(const DirRow &row, bool leftSide)
{
    const DirEntry *entry = entryOf(row, leftSide);
    if (!entry)
        return {};
    const DiffStatus status = cellStatus(row, leftSide);
    if (!row.isDirectory()) {
        // Fixed English texts on file rows.
        switch (status) {
        case DiffStatus::added:
            return {{DiffStatus::added, QStringLiteral("RIGHT ONLY")}};
        case DiffStatus::removed:
            return {{DiffStatus::removed, QStringLiteral("LEFT ONLY")}};
        case DiffStatus::modified:
            return {{DiffStatus::modified, QStringLiteral("CHANGED")}};
        default:
            return {};
        }
    }
    const AppLocalizations &texts = AppLocalizations::current();
    // The system's reason a folder could not be listed, in the error colour.
    QList<DirBadge> badges;
    if (!entry->listingError.isEmpty())
        badges.append({DiffStatus::removed, entry->listingError});
    // The entry exists here, so the missing one is on the other side and leftSide alone picks the
    // label.
    if (!row.left || !row.right) {
        badges.append(leftSide ? DirBadge{DiffStatus::removed, texts.leftOnlyLabel()}
                               : DirBadge{DiffStatus::added, texts.rightOnlyLabel()});
        return badges;
    }
    if (row.isExpanded())
        return badges;
    if (status == DiffStatus::modified)
        badges.append({DiffStatus::modified, texts.changedLabel()});
    // Each side names only what it has alone: the left looks for removed, the right for added,
    // both within the entries loaded so far.
    if (status == DiffStatus::removed || entry->hasOneSidedDescendants) {
        if (leftSide && subtreeHasStatus(*entry, DiffStatus::removed))
            badges.append({DiffStatus::removed, texts.leftOnlyLabel()});
        if (!leftSide && subtreeHasStatus(*entry, DiffStatus::added))
            badges.append({DiffStatus::added, texts.rightOnlyLabel()});
    }
    return badges;
}

bool sizeDiffers(const DirRow &row)
{
    return row.left && row.right && row.left->size != row.right->size;
}

// Compares the printed texts, so 10:05:01 and 10:05:59 are equal, and so are two missing times.
bool timeDiffers(const DirRow &row)
{
    return row.left && row.right &&
           formatModifiedTime(row.left->modified) != formatModifiedTime(row.right->modified);
}

} // namespace quorvane
