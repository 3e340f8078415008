/*
 * Compares two workbooks cell by cell, by the text of their values, and totals the changes.
 * compareWorkbooksEntry() decodes both files in parallel and passes them to
 * compareDecodedWorkbooks(), which pairs sheets by name. A sheet found on both sides goes through
 * a merge walk, a sheet on one side counts wholly as added or removed. Sheet counts are then
 * summed into the workbook's totals.
 */
#include "views/documents/office/workbook_comparison.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace quorvane {

namespace {

// Adds nothing to the count of equal positions: a 10 by 3 sheet with 4 values gives 4 changes, and
// its 26 other positions are not counted.
SheetDiff oneSidedSheet(const XlsxSheet &sheet, bool onLeft)
{
    SheetDiff diff;
    diff.name = sheet.name;
    diff.onlyLeft = onLeft;
    diff.onlyRight = !onLeft;
    diff.rows = sheet.rowCount;
    diff.cols = sheet.colCount;
    for (const SheetCell &cell : sheet.cells) {
        if (!cell.value)
            continue;
        CellDiff d;
        d.row = cell.row;
        d.col = cell.col;
        (onLeft ? d.left : d.right) = cell.value->text;
        d.status = onLeft ? DiffStatus::removed : DiffStatus::added;
        diff.cells << d;
    }
    (onLeft ? diff.removed : diff.added) = int(diff.cells.size());
    return diff;
}

// None means no value, which differs from a value with empty text; the comparison therefore
// reports an empty text against nothing as a change.
std::optional<QString> valueText(const SheetCell &cell)
{
    if (!cell.value)
        return std::nullopt;
    return cell.value->text;
}

// Both cell lists are row-major with one entry per position, so one merge
// walk visits every position either side holds, in order.
SheetDiff twoSidedSheet(const XlsxSheet &left, const XlsxSheet &right, qint64 &same)
{
    // The count in same is added to, not set, because the caller passes one running total for all
    // sheets.
    SheetDiff diff;
    diff.name = left.name;
    diff.rows = std::max(left.rowCount, right.rowCount);
    diff.cols = std::max(left.colCount, right.colCount);
    const auto before = [](const SheetCell &a, const SheetCell &b) {
        return a.row < b.row || (a.row == b.row && a.col < b.col);
    };
    int i = 0;
    int j = 0;
    while (i < left.cells.size() || j < right.cells.size()) {
        const SheetCell *l = i < left.cells.size() ? &left.cells[i] : nullptr;
        const SheetCell *r = j < right.cells.size() ? &right.cells[j] : nullptr;
        std::optional<QString> a;
        std::optional<QString> b;
        int row = 0;
        int col = 0;
        // The smaller position goes first; equal positions advance both sides. Left (0,0), (1,0)
        // and right (0,1), (1,0) give left (0,0), right (0,1), then (1,0) from both.
        if (l && (!r || before(*l, *r))) {
            a = valueText(*l);
            row = l->row;
            col = l->col;
            ++i;
        } else if (r && (!l || before(*r, *l))) {
            b = valueText(*r);
            row = r->row;
            col = r->col;
            ++j;
        } else {
            a = valueText(*l);
            b = valueText(*r);
            row = l->row;
            col = l->col;
            ++i;
            ++j;
        }
        // Two missing values are equal too, so a valueless cell facing nothing is no change. Past
        // this point at least one side has a value.
        if (a == b)
            continue;
        const DiffStatus status = !a   ? DiffStatus::added
                                  : !b ? DiffStatus::removed
                                       : DiffStatus::modified;
        diff.cells << CellDiff{row, col, a, b, status};
        if (status == DiffStatus::added)
            ++diff.added;
        else if (status == DiffStatus::removed)
            ++diff.removed;
        else
            ++diff.modified;
    }
    // Positions empty on both sides count as equal: 3 by 2 against 2 by 4 spans 3 by 4, so 2
    // changes leave 10. The product is taken in 64 bits because 1048576 rows by 16384 columns
    // exceed 32.
    same += qint64(diff.rows) * qint64(diff.cols) - qint64(diff.cells.size());
    return diff;
}

} // namespace

WorkbookDiff compareDecodedWorkbooks(const XlsxWorkbook &left, const XlsxWorkbook &right)
{
    // Left order comes first, then sheets found only on the right: A, B against B, C gives A, B,
    // C. A repeated name is compared once.
    QStringList names;
    QSet<QString> seen;
    for (const XlsxSheet &sheet : left.sheets)
        if (!seen.contains(sheet.name)) {
            seen.insert(sheet.name);
            names << sheet.name;
        }
    for (const XlsxSheet &sheet : right.sheets)
        if (!seen.contains(sheet.name)) {
            seen.insert(sheet.name);
            names << sheet.name;
        }

    WorkbookDiff result;
    for (const QString &name : names) {
        const XlsxSheet *l = left.sheet(name);
        const XlsxSheet *r = right.sheet(name);
        SheetDiff sheet =
            l && r ? twoSidedSheet(*l, *r, result.same) : oneSidedSheet(l ? *l : *r, l != nullptr);
        result.modified += sheet.modified;
        result.added += sheet.added;
        result.removed += sheet.removed;
        result.sheets << std::move(sheet);
    }
    return result;
}

// Keeps just the differences; the decoded workbooks are released on return.
WorkbookDiff compareWorkbooks(const QString &leftPath, const QString &rightPath)
{
    return compareWorkbooksEntry({leftPath, rightPath}).diff;
}

// Blocks the calling thread until both files are decoded, and lets decoding errors through to the
// caller.
WorkbookComparison compareWorkbooksEntry(const WorkbookCompareRequest &request)
{
    WorkbookComparison result;
    // The right workbook decodes on a second thread meanwhile; the left one's
    // error still comes first, as if they were read one after the other.
    struct Decoded
    {
        std::shared_ptr<const XlsxWorkbook> workbook;
        // Carries the exception across threads with its type intact; when it is set, workbook
        // stays null.
        std::exception_ptr error;
    };
    QFuture<Decoded> right = QtConcurrent::run([path = request.rightPath] {
        Decoded decoded;
        try {
            decoded.workbook = std::make_shared<const XlsxWorkbook>(readXlsxFile(path));
        } catch (...) {
            decoded.error = std::current_exception();
        }
        return decoded;
    });
    try {
        result.left = std::make_shared<const XlsxWorkbook>(readXlsxFile(request.leftPath));
    } catch (...) {
        // Dropping a future does not wait for its task, so the wait keeps the right decode from
        // running on after this call fails. An error of the right side is then ignored.
        right.waitForFinished();
        throw;
    }
    const Decoded decoded = right.result();
    if (decoded.error)
        std::rethrow_exception(decoded.error);
    result.right = decoded.workbook;
    result.diff = compareDecodedWorkbooks(*result.left, *result.right);
    return result;
}

} // namespace quorvane
