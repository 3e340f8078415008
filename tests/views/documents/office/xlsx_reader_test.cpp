/*
 * Pins what the .xlsx reader makes of a package: cell texts, sheet order and extent, shared
 * formulas, and the errors for input it refuses. Each workbook is described by an XlsxSpec, packed
 * into bytes in memory and passed to readXlsxWorkbook, so unzipping, XML parsing and formatting
 * run together. Cells are then looked up by row and column counted from 0. Failures must arrive as
 * OfficeError, and their type name and message are compared word for word where users see them.
 */
#include "views/documents/office/xlsx_reader.h"

#include "tests/views/documents/office/office_test_files.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::office_test;

namespace {

XlsxWorkbook read(const XlsxSpec &spec)
{
    return readXlsxWorkbook(xlsxOf(spec));
}

// The error a package fails with, as the screens show it.
QString failure(const QByteArray &bytes)
{
    // Catches OfficeError alone; another exception type would escape and fail the test. The text
    // returned without an error matches none of the expected messages.
    try {
        readXlsxWorkbook(bytes);
    } catch (const OfficeError &error) {
        return error.typeName() + QStringLiteral(": ") + error.message();
    }
    return QStringLiteral("no error");
}

TEST(XlsxCellText, ValuesHaveTheirTextForms)
{
    // Styles: 0 general, 1 built-in date, 2 custom date-time, 3 built-in time,
    // 4 a number format whose letters sit in quotes and brackets.
    XlsxSpec spec;
    spec.numFmts =
        QStringLiteral("<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm:ss.000\"/>"
                       "<numFmt numFmtId=\"165\" formatCode=\"[Red]0.00&quot; days&quot;\"/>");
    // A cell's style number is an index into this list, not a format id: style 2 leads to format
    // 164, the custom date-time above.
    spec.cellFormatIds = {0, 14, 164, 21, 165};
    // The second string joins its runs "ri" and "ch" to "rich" and leaves out the phonetic text of
    // the rPh element.
    spec.sharedStrings =
        QStringList{QStringLiteral("<t>plain</t>"),
                    QStringLiteral("<r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r>"
                                   "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh>")};
    struct Case
    {
        const char *cell;
        QString element;
        QString text;
    };
    // Serial 45322 is 2024-01-31. The 1900 system counts a 29 February 1900 that never existed as
    // 60, so 59 is 28 February and 61 is 1 March. Fractions are parts of a day: 0.75 is 18:00:00,
    // and .500001423611 of 86400 seconds is 43200.123. An exponent makes a number a real, so 2E0
    // gives "2.0" while 5.0 gives "5". A formula is shown as its source when its result is numeric
    // or absent, but as its result when that is a text or an error.
    const QList<Case> cases = {
        {"integer", numberCell("A1", "42"), "42"},
        {"negative integer", numberCell("A1", "-7"), "-7"},
        {"5.0 is the integer 5", numberCell("A1", "5.0"), "5"},
        {"real", numberCell("A1", "2.5"), "2.5"},
        {"whole real in exponent form", numberCell("A1", "2E0"), "2.0"},
        {"1E3 is a real", numberCell("A1", "1E3"), "1000.0"},
        {"exponent at 10^21", numberCell("A1", "1E21"), "1e+21"},
        {"just below 10^21", numberCell("A1", "9.5E20"), "950000000000000000000.0"},
        {"below 10^-6", numberCell("A1", "1.5E-7"), "1.5e-7"},
        {"at 10^-6", numberCell("A1", "0.000001"), "0.000001"},
        {"boolean true", "<c r=\"A1\" t=\"b\"><v>1</v></c>", "true"},
        {"boolean false", "<c r=\"A1\" t=\"b\"><v>0</v></c>", "false"},
        {"date", numberCell("A1", "45322", 1), "2024-01-31T00:00:00.000Z"},
        {"date ignores the time", numberCell("A1", "45322.75", 1), "2024-01-31T00:00:00.000Z"},
        {"1900 leap-year bug", numberCell("A1", "61", 1), "1900-03-01T00:00:00.000Z"},
        {"before the bug", numberCell("A1", "59", 1), "1900-02-28T00:00:00.000Z"},
        {"date-time with milliseconds", numberCell("A1", "45322.500001423611", 2),
         "2024-01-31T12:00:00.123Z"},
        {"date-time with microseconds", numberCell("A1", "45322.500001428912", 2),
         "2024-01-31T12:00:00.123458Z"},
        {"time", numberCell("A1", "0.75", 3), "18:00:00"},
        {"quoted letters make no date", numberCell("A1", "3", 4), "3"},
        {"formula with numeric result", "<c r=\"A1\"><f>SUM(B1:B2)</f><v>3</v></c>", "=SUM(B1:B2)"},
        {"formula without result", "<c r=\"A1\"><f>NOW()</f></c>", "=NOW()"},
        {"formula with text result", "<c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>",
         "ab"},
        {"error", "<c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>", "#DIV/0!"},
        {"shared string", "<c r=\"A1\" t=\"s\"><v>0</v></c>", "plain"},
        {"rich shared string without its phonetic run", "<c r=\"A1\" t=\"s\"><v>1</v></c>", "rich"},
        {"inline string", inlineCell("A1", "in & line"), "in & line"},
        {"inline rich string",
         "<c r=\"A1\" t=\"inlineStr\"><is><r><t>x</t></r><r><t>y</t></r></is></c>", "xy"},
        {"ISO date cell", "<c r=\"A1\" t=\"d\"><v>2024-01-31T08:30:00</v></c>",
         "2024-01-31T08:30:00.000Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        // Replaces just the sheet; the styles and shared strings set above serve each case.
        spec.sheets = {{QStringLiteral("S"),
                        QStringLiteral("<row r=\"1\">") + c.element + QStringLiteral("</row>")}};
        const XlsxWorkbook workbook = read(spec);
        ASSERT_EQ(workbook.sheets.size(), 1);
        EXPECT_EQ(cellText(workbook.sheets[0], 0, 0), c.text);
    }

    // The 1904 system starts 1462 days later, so 43860 names the same day as 45322 does above:
    // 43860 + 1462 = 45322.
    spec.date1904 = true;
    spec.sheets = {{QStringLiteral("S"), QStringLiteral("<row r=\"1\">") +
                                             numberCell("A1", "43860", 1) +
                                             QStringLiteral("</row>")}};
    EXPECT_EQ(cellText(read(spec).sheets[0], 0, 0), QStringLiteral("2024-01-31T00:00:00.000Z"));
}

TEST(XlsxSheets, OrderExtentAndSharedFormulas)
{
    XlsxSpec spec;
    // The names run against the alphabet to show that sheets keep the workbook's order. In the
    // second sheet A1 owns the shared formula, and the cells that refer to it by si="0" carry no
    // formula text. That sheet also leaves out some row and cell references, which the reader must
    // fill in by counting on.
    spec.sheets = {
        {QStringLiteral("Second"), QStringLiteral("<row r=\"2\"><c r=\"C2\" s=\"0\"/></row>")},
        {QStringLiteral("First"),
         QStringLiteral(
             "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:B3\" si=\"0\">B1*$C$1+C$1</f>"
             "<v>1</v></c><c><v>2</v></c></row><row><c><f t=\"shared\" si=\"0\"/>"
             "<v>9</v></c><c><f t=\"shared\" si=\"0\"/></c></row>")},
    };
    const XlsxWorkbook workbook = read(spec);
    ASSERT_EQ(workbook.sheets.size(), 2);
    EXPECT_EQ(workbook.sheets[0].name, QStringLiteral("Second"));
    // A cell element without a value still reaches the extent.
    EXPECT_EQ(workbook.sheets[0].rowCount, 2);
    EXPECT_EQ(workbook.sheets[0].colCount, 3);
    EXPECT_FALSE(cellText(workbook.sheets[0], 1, 2));

    const XlsxSheet &first = workbook.sheets[1];
    EXPECT_EQ(cellText(first, 0, 1), QStringLiteral("2")); // no reference: the next column
    EXPECT_EQ(cellText(first, 1, 0), QStringLiteral("=B2*$C$1+C$1")); // a row without a number
    // B2 lies one row down and one column right of A1, so B1 becomes C2. A dollar sign holds its
    // part still: $C$1 stays, and C$1 moves in its column only, to D$1.
    EXPECT_EQ(cellText(first, 1, 1), QStringLiteral("=C2*$C$1+D$1"));
    EXPECT_EQ(first.rowCount, 2);

    // Shifting down one row moves real references and nothing else. The quoted sheet name, the
    // string "A1" and the function name LOG10, which looks like a cell, stay as they are.
    EXPECT_EQ(
        shiftFormulaReferences(QStringLiteral("SUM(A1:A2)+'My A1'!B2+\"A1\"+LOG10(A1)"), 1, 0),
        QStringLiteral("SUM(A2:A3)+'My A1'!B3+\"A1\"+LOG10(A2)"));
    // Row 1 moved up by one has no row to land on, so the reference turns into an error.
    EXPECT_EQ(shiftFormulaReferences(QStringLiteral("A1"), -1, 0), QStringLiteral("#REF!"));
}

TEST(XlsxErrors, PinnedMessages)
{
    // The message itself begins with a line break, which is why one follows the type name and
    // colon.
    const QString damaged = QStringLiteral("ArgumentError: \nDamaged Excel file: ");
    XlsxSpec spec;
    spec.sheets = {{QStringLiteral("S"), QString()}};
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString error;
    };
    // Works on a copy of the spec, so each case lacks exactly one part and the others remain
    // complete.
    auto without = [&](const char *part) {
        XlsxSpec s = spec;
        s.leaveOut = QStringList{QString::fromLatin1(part)};
        return xlsxOf(s);
    };
    // A legacy workbook is an OLE2 compound file.
    const QByteArray legacy = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
    // Bytes that are no package at all get the "unsupported" error, an empty file included. A
    // .docx does open as a package and fails at the first part it lacks, xl/workbook.xml.
    const QList<Case> cases = {
        {"legacy .xls", legacy,
         QStringLiteral(
             "UnsupportedError: Excel format unsupported. Only .xlsx files are supported")},
        {"empty file", QByteArray(),
         QStringLiteral(
             "UnsupportedError: Excel format unsupported. Only .xlsx files are supported")},
        {"a .docx", docxOf(paragraphs({"text"})), damaged + QStringLiteral("xl/workbook.xml")},
        {"no content types", without("[Content_Types].xml"),
         damaged + QStringLiteral("[Content_Types].xml")},
        {"no workbook relationships", without("xl/_rels/workbook.xml.rels"),
         damaged + QStringLiteral("xl/_rels/workbook.xml.rels")},
        {"no styles", without("xl/styles.xml"), damaged + QStringLiteral("xl/styles.xml")},
        {"no sheet part", without("xl/worksheets/sheet1.xml"),
         damaged + QStringLiteral("xl/worksheets/sheet1.xml")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.bytes), c.error);
    }
}

TEST(XlsxErrors, InflationCapsFailTheWorkbook)
{
    XlsxSpec spec;
    // The 4 MiB of spaces hold no cell; they just make the sheet part large once inflated.
    spec.sheets = {{QStringLiteral("S"), QStringLiteral("<row r=\"1\">") +
                                             QString(4 << 20, QLatin1Char(' ')) +
                                             QStringLiteral("</row>")}};
    const QByteArray bytes = xlsxOf(spec);
    // The default limits must accept this workbook, otherwise the throws below would prove nothing
    // about the changed limit.
    EXPECT_NO_THROW(readXlsxWorkbook(bytes));
    PackageLimits entryCap;
    // 1 MiB for one entry, against a sheet of more than 4 MiB. Each block alters a single limit
    // and leaves the others at their defaults.
    entryCap.maxEntryBytes = 1 << 20;
    EXPECT_THROW(readXlsxWorkbook(bytes, entryCap), OfficeError);
    PackageLimits totalCap;
    // The 2 MiB total is passed by the sheet alone, although the default entry limit lets that
    // sheet through.
    totalCap.maxTotalBytes = 2 << 20;
    EXPECT_THROW(readXlsxWorkbook(bytes, totalCap), OfficeError);
    PackageLimits entryCount;
    // A complete package has at least five parts: content types, workbook, its relationships,
    // styles and a sheet.
    entryCount.maxEntries = 3;
    EXPECT_THROW(readXlsxWorkbook(bytes, entryCount), OfficeError);
}

TEST(XlsxErrors, BrokenSheetsFail)
{
    XlsxSpec spec;
    // Three separate faults: column XFE lies one past the last column, XFD; shared string 7 is
    // asked for where the spec sets no strings; and the c element is never closed, so the XML is
    // malformed.
    for (const QString &data :
         {QStringLiteral("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"),
          QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"),
          QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")}) {
        SCOPED_TRACE(data.toStdString());
        spec.sheets = {{QStringLiteral("S"), data}};
        EXPECT_THROW(read(spec), OfficeError);
    }
}

} // namespace
