/*
 * Checks the .docx and .xlsx readers against independent Python libraries. A script writes sample
 * files into a temporary folder and prints, as JSON, what those libraries read from them; the
 * tests then read the same files with our readers and compare. The fixture repeats this before
 * each test and skips the test when there is nothing to compare with.
 */
#include "views/documents/office/docx_reader.h"
#include "views/documents/office/xlsx_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Debian's own interpreter, which has the packaged readers.
const QString python = QStringLiteral("/usr/bin/python3");

// Files written by python-docx, openpyxl and xlsxwriter and what those
// libraries read back from them; none when they are not installed.
std::optional<QJsonObject> writeAgreementFiles(const QString &folder)
{
    QProcess probe;
    // Importing all three modules at once settles the question: a missing one makes the exit code
    // nonzero, and an interpreter that cannot start makes the wait fail. Either way the caller
    // skips.
    probe.start(python,
                {QStringLiteral("-c"), QStringLiteral("import docx, openpyxl, xlsxwriter")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return std::nullopt;
    QProcess run;
    run.start(python, {QStringLiteral(QUORVANE_TEST_DATA_DIR "/office_agreement.py"), folder});
    // With the libraries present, a failing script is a real error, so it is reported with its own
    // output before the empty answer is returned.
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        ADD_FAILURE() << run.readAllStandardError().constData();
        return std::nullopt;
    }
    // Output that is not JSON becomes an empty object here, which the size checks in the tests
    // catch.
    return QJsonDocument::fromJson(run.readAllStandardOutput()).object();
}

class OfficeAgreement : public ::testing::Test
{
protected:
    // A skip or a fatal failure here keeps the test body from running, so the tests may use
    // expected without checking it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        expected = writeAgreementFiles(dir.path());
        if (!expected)
            GTEST_SKIP() << "python3-docx, python3-openpyxl or python3-xlsxwriter is missing";
    }
    QTemporaryDir dir;
    std::optional<QJsonObject> expected;
};

TEST_F(OfficeAgreement, ParagraphsAsPythonDocxReadsThem)
{
    const QJsonObject documents = expected->value(QStringLiteral("docx")).toObject();
    // Fixes the number of files, as the loop would pass without a single check on an empty object.
    ASSERT_EQ(documents.size(), 2);
    for (auto it = documents.begin(); it != documents.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QStringList lines;
        for (const QJsonValue &line : it.value().toArray())
            lines << line.toString();
        EXPECT_EQ(readDocxParagraphs(dir.filePath(it.key())), lines);
    }
    // The word processor's own package named as a workbook is a damaged one.
    try {
        // The file is a sound ZIP package but has no workbook part, so the reader must throw and
        // name that part.
        readXlsxFile(dir.filePath(QStringLiteral("template.docx")));
        ADD_FAILURE() << "read as a workbook";
    } catch (const OfficeError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("\nDamaged Excel file: xl/workbook.xml"));
    }
}

TEST_F(OfficeAgreement, CellsAsOpenpyxlReadsThem)
{
    const QJsonObject workbooks = expected->value(QStringLiteral("xlsx")).toObject();
    ASSERT_EQ(workbooks.size(), 2);
    for (auto it = workbooks.begin(); it != workbooks.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const XlsxWorkbook workbook = readXlsxFile(dir.filePath(it.key()));
        const QJsonArray sheets = it.value().toArray();
        // Has to be fatal, because the loop uses one index for both lists.
        ASSERT_EQ(workbook.sheets.size(), sheets.size());
        for (int s = 0; s < sheets.size(); ++s) {
            const XlsxSheet &sheet = workbook.sheets[s];
            const QJsonArray expectedSheet = sheets[s].toArray();
            EXPECT_EQ(sheet.name, expectedSheet[0].toString());
            QStringList ours;
            // Cells without a value are left out. The others become lines such as "3,2 5" for row
            // 3, column 2 and text 5, so position, text and order are compared together.
            for (const SheetCell &cell : sheet.cells)
                if (cell.value)
                    ours << QStringLiteral("%1,%2 %3")
                                .arg(cell.row)
                                .arg(cell.col)
                                .arg(cell.value->text);
            QStringList theirs;
            for (const QJsonValue &cell : expectedSheet[1].toArray()) {
                const QJsonArray c = cell.toArray();
                theirs << QStringLiteral("%1,%2 %3")
                              .arg(c[0].toInt())
                              .arg(c[1].toInt())
                              .arg(c[2].toString());
            }
            EXPECT_EQ(ours, theirs) << sheet.name.toStdString();
        }
    }
}

} // namespace
