#pragma once

#include "views/documents/office/office_package.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <optional>

namespace quorvane {

enum class CellValueKind { text, integer, real, boolean, date, dateTime, time, formula, error };

// A cell's value with its text form, the text the comparison compares.
struct CellValue
{
    CellValueKind kind = CellValueKind::text;
    QString text;

    friend bool operator==(const CellValue &, const CellValue &) = default;
};

// One cell element of a sheet (0-based position); a styled cell may have no value.
struct SheetCell
{
    int row = 0;
    int col = 0;
    std::optional<CellValue> value;
};

// One sheet as read: only the cells the file holds, in row-major order with one
// entry per position. The extent is the smallest rectangle from A1 holding
// every cell element (the stored dimension is not trusted).
struct XlsxSheet
{
    QString name;
    int rowCount = 0;
    int colCount = 0;
    QVector<SheetCell> cells;

    // The cell at a position, or null.
    const SheetCell *cellAt(int row, int col) const;
};

struct XlsxWorkbook
{
    QList<XlsxSheet> sheets; // workbook order
    bool date1904 = false;

    const XlsxSheet *sheet(const QString &name) const;
};

// The text form of a cell's value at a position; none for an absent cell or
// one without a value.
std::optional<QString> cellText(const XlsxSheet &sheet, int row, int col);

// Text forms of stored numbers, for the cell table and its tests.
QString realNumberText(double value);
// A stored number as integer (digits after "." all zeros) or real; none when
// it is no number.
std::optional<CellValue> storedNumberValue(const QString &stored);

enum class NumberFormatKind { number, date, dateTime, time };
NumberFormatKind builtInNumberFormatKind(int id);
NumberFormatKind numberFormatCodeKind(const QString &code);
// The serial date of a cell under a date, date-time or time format; none when
// the serial is outside the calendar.
std::optional<QString> serialDateText(double serial, NumberFormatKind kind, bool date1904);

// Reads an .xlsx package. Throws OfficeError(unsupported) "Excel format
// unsupported. Only .xlsx files are supported" for bytes that are no ZIP
// archive, OfficeError(invalidArgument) "\nDamaged Excel file: <part>" for a
// missing part and OfficeError(format) for parts that do not parse.
XlsxWorkbook readXlsxWorkbook(const QByteArray &bytes, const PackageLimits &limits = {});
// Reads the file first; an unreadable file throws OfficeError(invalidArgument).
XlsxWorkbook readXlsxFile(const QString &path, const PackageLimits &limits = {});

// The letters of a 1-based column number: 1 A, 26 Z, 27 AA, 703 AAA.
QString columnLetters(int number);

// A formula of a shared group moved by rows and columns: relative references
// shift, "$"-fixed parts stay.
QString shiftFormulaReferences(const QString &formula, int rows, int cols);

} // namespace quorvane
