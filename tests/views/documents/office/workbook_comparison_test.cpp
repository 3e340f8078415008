/*
 * Pins how two workbooks are compared sheet by sheet and cell by cell, and how the totals are
 * counted. Most cases build small packages in memory, read them back with the real reader and
 * compare the decoded workbooks, so cell texts follow the reader's rules. The last test goes
 * through files on disk, where reading errors must reach the caller. Rows and columns in the
 * expected cell differences count from 0, while the sheet XML counts rows from 1.
 */
#include "views/documents/office/workbook_comparison.h"

#include "tests/views/documents/office/office_test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::office_test;

namespace {

XlsxWorkbook workbookOf(const QList<SheetSpec> &sheets)
{
    XlsxSpec spec;
    spec.sheets = sheets;
    return readXlsxWorkbook(xlsxOf(spec));
}

QString row(int number, const QString &cells)
{
    return QStringLiteral("<row r=\"%1\">").arg(number) + cells + QStringLiteral("</row>");
}

TEST(WorkbookComparison, SheetsMatchByExactNameInLeftThenRightOrder)
{
    const WorkbookDiff diff =
        compareDecodedWorkbooks(workbookOf({{"A", row(1, numberCell("A1", "1"))},
                                            {"B", {}},
                                            {"Sheet1", row(1, inlineCell("A1", "x"))}}),
                                workbookOf({{"B", {}},
                                            {"X", row(1, numberCell("B1", "2"))},
                                            {"A", row(1, numberCell("A1", "1"))},
                                            {"sheet1", {}}}));
    // A trailing "<" marks a sheet found only on the left and ">" one found only on the right, so
    // one list checks both order and side.
    QStringList order;
    for (const SheetDiff &sheet : diff.sheets)
        order << sheet.name + (sheet.onlyLeft ? "<" : "") + (sheet.onlyRight ? ">" : "");
    // Sheet1 and sheet1 differ in case alone and stay two one-sided sheets. Right-only sheets
    // follow the left ones in their own order.
    EXPECT_EQ(order, (QStringList{"A", "B", "Sheet1<", "X>", "sheet1>"}));
    const SheetDiff &x = diff.sheets[3];
    // B1 is row 0, column 1. The empty A1 before it widens the extent to 1 x 2 but gives no
    // difference.
    EXPECT_EQ(x.cells, (QList<CellDiff>{{0, 1, std::nullopt, QString("2"), DiffStatus::added}}));
    EXPECT_EQ(x.rows, 1);
    EXPECT_EQ(x.cols, 2);
    EXPECT_EQ(diff.sheets[2].removed, 1);
    EXPECT_EQ(diff.added, 1);
    EXPECT_EQ(diff.removed, 1);
    // A 1 x 1 and B 0 x 0: one equal position.
    EXPECT_EQ(diff.same, 1);
}

TEST(WorkbookComparison, PositionsOverTheLargerExtent)
{
    // 3 x 2 on the left, 2 x 4 on the right: compared over 3 x 4.
    const QString left = row(1, numberCell("A1", "5.0") + numberCell("B1", "1")) +
                         row(2, inlineCell("A2", "") + numberCell("B2", "2")) +
                         row(3, numberCell("A3", "3") + numberCell("B3", "4"));
    // A1 holds 5.0 on one side and 5 on the other, which read as the same text. D1 has a style but
    // no value, so it equals the missing cell on the left.
    const QString right = row(1, numberCell("A1", "5") + numberCell("B1", "9") +
                                     numberCell("C1", "7") + "<c r=\"D1\" s=\"0\"/>") +
                          row(2, numberCell("B2", "2") + inlineCell("D2", "z"));
    const WorkbookDiff diff =
        compareDecodedWorkbooks(workbookOf({{"S", left}}), workbookOf({{"S", right}}));
    ASSERT_EQ(diff.sheets.size(), 1);
    const SheetDiff &sheet = diff.sheets[0];
    EXPECT_EQ(sheet.rows, 3);
    EXPECT_EQ(sheet.cols, 4);
    const QList<CellDiff> expected = {
        {0, 1, QString("1"), QString("9"), DiffStatus::modified},
        {0, 2, std::nullopt, QString("7"), DiffStatus::added},
        {1, 0, QString(""), std::nullopt, DiffStatus::removed}, // an empty text is a text
        {1, 3, std::nullopt, QString("z"), DiffStatus::added},
        {2, 0, QString("3"), std::nullopt, DiffStatus::removed},
        {2, 1, QString("4"), std::nullopt, DiffStatus::removed},
    };
    EXPECT_EQ(sheet.cells, expected);
    EXPECT_EQ(sheet.modified, 1);
    EXPECT_EQ(sheet.added, 2);
    EXPECT_EQ(sheet.removed, 3);
    // Equal positions include those empty on both sides: A1 and B2 match by text, and D1, C2, C3
    // and D3 are empty, which makes 6.
    EXPECT_EQ(diff.same, 12 - 6);
}

TEST(WorkbookComparison, HugeExtentsCountExactlyWithoutVisitingEveryPosition)
{
    // XFD1048576 is the last cell a worksheet can have, so a single value stretches the extent to
    // its maximum.
    const QString far = row(1048576, numberCell("XFD1048576", "1"));
    const WorkbookDiff diff =
        compareDecodedWorkbooks(workbookOf({{"S", far}}), workbookOf({{"S", far}}));
    EXPECT_TRUE(diff.sheets[0].cells.isEmpty());
    // The product is 17179869184, beyond 32 bits, hence the cast before multiplying.
    EXPECT_EQ(diff.same, qint64(1048576) * 16384);
}

TEST(WorkbookComparison, FilesAreReadLeftFirstAndErrorsPassOn)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.xlsx");
    const QString legacy = dir.filePath("legacy.xlsx");
    XlsxSpec spec;
    spec.sheets = {{"S", row(1, numberCell("A1", "1"))}};
    ASSERT_TRUE(writeFile(good, xlsxOf(spec)));
    ASSERT_TRUE(writeFile(legacy, QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, 0)));

    // The entry point takes both paths as one argument and returns the decoded workbooks next to
    // the diff.
    const WorkbookComparison same = compareWorkbooksEntry({good, good});
    EXPECT_EQ(same.diff.same, 1);
    ASSERT_TRUE(same.left && same.right);
    EXPECT_EQ(same.left->sheets.size(), 1);
    try {
        compareWorkbooks(good, legacy);
        FAIL() << "no error";
    } catch (const OfficeError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Excel format unsupported. Only .xlsx files are supported"));
    }
    EXPECT_THROW(compareWorkbooks(dir.filePath("missing.xlsx"), good), OfficeError);
}

} // namespace
