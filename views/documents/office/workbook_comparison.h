#pragma once

#include "engine/diff_model.h"
#include "views/documents/office/xlsx_reader.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace quorvane {

struct CellDiff
{
    int row = 0;
    int col = 0;
    std::optional<QString> left;
    std::optional<QString> right;
    DiffStatus status = DiffStatus::modified;

    friend bool operator==(const CellDiff &, const CellDiff &) = default;
};

struct SheetDiff
{
    QString name;
    bool onlyLeft = false;
    bool onlyRight = false;
    int rows = 0;
    int cols = 0;
    QList<CellDiff> cells; // row-major
    int modified = 0;
    int added = 0;
    int removed = 0;
};

struct WorkbookDiff
{
    QList<SheetDiff> sheets;
    qint64 modified = 0;
    qint64 added = 0;
    qint64 removed = 0;
    // Equal positions of the sheets on both sides, empty ones included.
    qint64 same = 0;
};

// Compares two decoded workbooks sheet by sheet (matched by exact name) and,
// within a sheet on both sides, position by position over the larger extent.
// Only the positions either side holds are visited; the rest are equal.
WorkbookDiff compareDecodedWorkbooks(const XlsxWorkbook &left, const XlsxWorkbook &right);

// Reads both files (the left first) and compares them; throws OfficeError.
WorkbookDiff compareWorkbooks(const QString &leftPath, const QString &rightPath);

struct WorkbookCompareRequest
{
    QString leftPath;
    QString rightPath;
};

// What the worker hands back: the comparison and the decoded workbooks the
// grids show, so that a load reads each file once.
struct WorkbookComparison
{
    WorkbookDiff diff;
    std::shared_ptr<const XlsxWorkbook> left;
    std::shared_ptr<const XlsxWorkbook> right;
};

WorkbookComparison compareWorkbooksEntry(const WorkbookCompareRequest &request);

} // namespace quorvane
