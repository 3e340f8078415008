/*
 * Drives the Excel comparison screen through real widgets. Small workbooks are built in memory,
 * written to two paths, opened as a comparison tab and shown, and the tests then read the header,
 * the sheet tabs, the two grids and the stored result. ExcelScreen does this setup for the tests
 * of the Excel view, and the last test builds its screens through the registered factories
 * instead. Loading runs in the background, so results may be read only after settle() has
 * returned; the constructor calls it once, and a test that starts another load has to call it
 * again.
 */
#include "views/documents/office/excel_compare_view.h"

#include "app/ui/file_tab.h"
#include "app/ui/progress_panel.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/tab_content_factory.h"
#include "tests/app/ui/elements/elements_test_support.h"
#include "tests/support/keyboard_paths.h"
#include "tests/views/documents/office/office_test_files.h"
#include "views/documents/office/word_compare_view.h"
#include "views/documents/office/workbook_diff_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::office_test;

namespace {

// The number goes only into the row's own r attribute. The references inside the cells must name
// the same row, as nothing here compares the two.
QString row(int number, const QString &cells)
{
    return QStringLiteral("<row r=\"%1\">").arg(number) + cells + QStringLiteral("</row>");
}

// The other XlsxSpec fields keep their defaults, so there are no shared strings and just one cell
// format. Texts therefore have to come from inlineCell.
QByteArray workbook(const QList<SheetSpec> &sheets)
{
    XlsxSpec spec;
    spec.sheets = sheets;
    return xlsxOf(spec);
}

// The order of the members matters. The view holds pointers to the state and the remote, and as
// the last member it is destroyed first, while both still exist.
struct ExcelScreen
{
    // Uses EXPECT because the fatal ASSERT macros return from the function, which a constructor
    // does not allow. A failed step is recorded and the setup goes on, so a test that needs the
    // result asserts it before reading it.
    ExcelScreen(const QByteArray &left, const QByteArray &right)
    {
        leftPath = t.path(QStringLiteral("left.xlsx"));
        rightPath = t.path(QStringLiteral("right.xlsx"));
        EXPECT_TRUE(writeFile(leftPath, left));
        EXPECT_TRUE(writeFile(rightPath, right));
        // The files and the tab must come before the view, which is made from the last tab in the
        // list.
        t.tabs->addTab(leftPath, rightPath, QStringLiteral("t"), ComparisonType::excel);
        view = std::make_unique<ExcelCompareView>(t.tabs->tabs().last(), t.state.get(), nullptr,
                                                  &remote);
        view->resize(1000, 600);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    // Waits up to 30 seconds for the load to end, with a result or with an error, then handles
    // pending events once so that the widgets have caught up before they are read.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view->loading(); }, 30000));
        QApplication::processEvents();
    }
    SheetTabBar *tabs() const { return view->workbookView()->tabBar(); }

    TestState t;
    FakeRemote remote;
    QString leftPath;
    QString rightPath;
    std::unique_ptr<ExcelCompareView> view;
};

TEST(ExcelCompareView, TotalsTabsAndBannersOfAOneSidedSheet)
{
    // Sheet A: 2 modified, 2 added and 10 equal positions over 2 x 7; sheet X
    // adds the third added cell.
    QString leftRow;
    QString rightRow;
    for (int c = 0; c < 7; ++c) {
        const QString ref = columnLetters(c + 1) + QStringLiteral("1");
        leftRow += numberCell(ref, QString::number(c));
        // Only B1 (1 against 10) and C1 (2 against 20) differ. The other five cells of row 1
        // match, and C2 to G2 are empty on both sides, which gives 5 + 5 = 10 same.
        rightRow += numberCell(ref, QString::number(c == 1 || c == 2 ? 10 * c : c));
    }
    const QString leftA = row(1, leftRow);
    const QString rightA = row(1, rightRow) + row(2, inlineCell("A2", "x") + inlineCell("B2", "y"));
    // The right file lists B before A. Sheets must be paired by name, not by position, and the
    // tabs keep the left file's order with X, found only on the right, at the end.
    ExcelScreen s(workbook({{"A", leftA}, {"B", {}}}),
                  workbook({{"B", {}}, {"A", rightA}, {"X", row(1, inlineCell("A1", "only"))}}));
    ASSERT_TRUE(s.view->result());
    ASSERT_FALSE(s.view->error());
    EXPECT_TRUE(s.view->header()->isVisible());
    EXPECT_EQ(s.view->header()->badgeTexts(),
              (QStringList{QStringLiteral("~2 modified"), QStringLiteral("+3 added")}));
    EXPECT_EQ(s.view->header()->sameText(), QStringLiteral("10 same"));

    QStringList names;
    QList<SheetTab::Marker> markers;
    for (SheetTab *tab : s.tabs()->tabs()) {
        names << tab->text();
        markers << tab->marker();
    }
    EXPECT_EQ(names, (QStringList{"A", "B", "X"}));
    EXPECT_EQ(markers, (QList<SheetTab::Marker>{SheetTab::Marker::dot, SheetTab::Marker::none,
                                                SheetTab::Marker::onlyRight}));

    QTest::mouseClick(s.tabs()->tabs()[2], Qt::LeftButton);
    SheetPage *page = s.view->workbookView()->currentPage();
    ASSERT_TRUE(page && page->leftGrid());
    EXPECT_EQ(page->leftGrid()->banner()->text(), QStringLiteral("Not present in this file"));
    EXPECT_FALSE(page->leftGrid()->banner()->present());
    EXPECT_EQ(page->rightGrid()->banner()->text(), QStringLiteral("Only in right file"));
    EXPECT_TRUE(page->rightGrid()->model()->isChanged(0, 0));
    // The left file has no sheet X, yet its grid marks the same position as changed and shows it
    // empty, so the difference is visible on both sides.
    EXPECT_TRUE(page->leftGrid()->model()->isChanged(0, 0));
    EXPECT_EQ(page->leftGrid()->model()->cellTextAt(0, 0), QString());
    EXPECT_EQ(page->rightGrid()->model()->cellTextAt(0, 0), QStringLiteral("only"));

    // Sheet A: the row numbers from 1 and the changed cells on both sides.
    QTest::mouseClick(s.tabs()->tabs()[0], Qt::LeftButton);
    // The page has to be fetched again, as the click changed which one is current.
    page = s.view->workbookView()->currentPage();
    SheetGridModel *left = page->leftGrid()->model();
    EXPECT_EQ(left->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    // Model sections count from 0, so section 6 is the seventh column, G, the last one used in row
    // 1.
    EXPECT_EQ(left->headerData(6, Qt::Horizontal).toString(), QStringLiteral("G"));
    EXPECT_EQ(left->cellTextAt(0, 1), QStringLiteral("1"));
    EXPECT_EQ(page->rightGrid()->model()->cellTextAt(0, 1), QStringLiteral("10"));
    EXPECT_FALSE(left->isChanged(0, 0));
    EXPECT_EQ(left->cellTextAt(0, 3), QStringLiteral("3")); // unchanged: from the sheet
    // Row 2 exists only in the right sheet. The left grid answers for it with an empty text.
    EXPECT_EQ(page->leftGrid()->model()->cellTextAt(1, 0), QString());
    EXPECT_EQ(page->rightGrid()->model()->cellTextAt(1, 0), QStringLiteral("x"));
}

// Sheet A is equal in both files and sheet B holds b against c, so finding c in the right grid
// proves that the second sheet is the one shown.
TEST(ExcelCompareView, TabReachesTheSheetTabsAndEnterOrSpaceShowsTheSheet)
{
    ExcelScreen s(
        workbook({{"A", row(1, inlineCell("A1", "a"))}, {"B", row(1, inlineCell("A1", "b"))}}),
        workbook({{"A", row(1, inlineCell("A1", "a"))}, {"B", row(1, inlineCell("A1", "c"))}}));
    // Key presses and focus need an active window. Without this wait Tab might not move the focus
    // at all.
    s.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.view.get()));
    SheetTab *second = s.tabs()->tabs().at(1);
    quorvane::keyboard::expectKeyboardButton(second, "second sheet tab", [&] {
        EXPECT_EQ(s.tabs()->currentIndex(), 1);
        EXPECT_TRUE(second->isChecked()) << "a second press keeps the sheet";
        SheetPage *page = s.view->workbookView()->currentPage();
        ASSERT_TRUE(page && page->rightGrid());
        EXPECT_EQ(page->rightGrid()->model()->cellTextAt(0, 0), QStringLiteral("c"));
    });
}

TEST(ExcelCompareView, ColumnLettersAndLinkedScrolling)
{
    // The pairs sit where the lettering rolls over. There is no zero digit: 26 is still Z, 27 is 1
    // * 26 + 1 = AA, 702 is 26 * 26 + 26 = ZZ, and 703 needs a third letter.
    const QList<QPair<int, QString>> letters = {{1, "A"},   {26, "Z"},  {27, "AA"},  {28, "AB"},
                                                {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto &[n, text] : letters)
        EXPECT_EQ(columnLetters(n), text) << n;

    QString tall;
    for (int r = 1; r <= 200; ++r)
        tall += row(r, numberCell(QStringLiteral("A%1").arg(r), QString::number(r)));
    ExcelScreen s(workbook({{"S", tall}}), workbook({{"S", tall}}));
    SheetPage *page = s.view->workbookView()->currentPage();
    ASSERT_TRUE(page && page->leftGrid());
    QScrollBar *leftBar = page->leftGrid()->table()->verticalScrollBar();
    QScrollBar *rightBar = page->rightGrid()->table()->verticalScrollBar();
    ASSERT_GT(leftBar->maximum(), 0);
    // A scroll bar clamps what it is given, so the sheet must be tall enough for 500 to lie within
    // both ranges. Both directions are tried, since each bar has to move the other.
    leftBar->setValue(500);
    EXPECT_EQ(rightBar->value(), 500);
    rightBar->setValue(120);
    EXPECT_EQ(leftBar->value(), 120);
    // A page whose grids differ in height: the taller range stops the other at its end.
    page->rightGrid()->setFixedHeight(page->leftGrid()->height() - 150);
    // The new height reaches the layout and the scroll range only through events. The lower right
    // grid shows less at once, so its maximum grows past the left one's.
    QApplication::processEvents();
    ASSERT_GT(rightBar->maximum(), leftBar->maximum());
    rightBar->setValue(rightBar->maximum());
    EXPECT_EQ(leftBar->value(), leftBar->maximum());
    // Position 10 lies within both ranges again, so the bars must meet at the same value after
    // having been apart.
    leftBar->setValue(10);
    EXPECT_EQ(rightBar->value(), 10);
}

TEST(ExcelCompareView, ErrorsShowAfterThePrefixAndTheLatestLoadWins)
{
    // Eight leading bytes and 504 zeros make 512 bytes that are no ZIP archive, so the very first
    // load ends in an error.
    const QByteArray legacy = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
    ExcelScreen s(legacy, workbook({{"S", {}}}));
    EXPECT_TRUE(s.view->errorLabel()->isVisible());
    EXPECT_EQ(s.view->errorLabel()->text(),
              QStringLiteral("Error: Excel format unsupported. Only .xlsx files are supported"));
    EXPECT_FALSE(s.view->header()->isVisible());

    // Three loads in a row: only the last one's answer is shown.
    ASSERT_TRUE(writeFile(s.leftPath, workbook({{"S", row(1, numberCell("A1", "1"))}})));
    QTest::keyClick(s.view.get(), Qt::Key_F5);
    // No events have been handled since the key press, so the load must have started within the
    // key handler, with the progress panel already in place.
    EXPECT_TRUE(s.view->loading());
    EXPECT_EQ(s.view->currentBody(), static_cast<QWidget *>(s.view->progressPanel()));
    ASSERT_TRUE(writeFile(s.leftPath, workbook({{"S", row(1, numberCell("A1", "2"))}})));
    QTest::keyClick(s.view.get(), Qt::Key_F5);
    s.view->load();
    // The load made during setup, two by F5 and one direct call make 4.
    EXPECT_EQ(s.view->generation(), 4u);
    s.settle();
    ASSERT_TRUE(s.view->result());
    // The right sheet S is empty, so the single left cell A1 counts as removed. Its text 2 shows
    // that the answer belongs to the file as last written.
    EXPECT_EQ(s.view->result()->diff.removed, 1);
    EXPECT_EQ(s.view->result()->left->sheets[0].cells[0].value->text, QStringLiteral("2"));
    // Answers of the earlier loads arriving later change nothing.
    QTest::qWait(200);
    EXPECT_EQ(s.view->result()->left->sheets[0].cells[0].value->text, QStringLiteral("2"));
}

TEST(ExcelCompareView, PathEditedInASourceBarComparesAnew)
{
    ExcelScreen s(workbook({{"S", row(1, numberCell("A1", "1"))}}),
                  workbook({{"S", row(1, numberCell("A1", "1"))}}));
    EXPECT_EQ(s.view->result()->diff.modified, 0);
    const QString other = s.t.path(QStringLiteral("other.xlsx"));
    ASSERT_TRUE(writeFile(other, workbook({{"S", row(1, numberCell("A1", "9"))}})));
    const quint64 before = s.view->generation();
    // Submitting must store the path in the tab and start exactly one load. Both are checked
    // before settle(), so they have to happen within this call.
    s.view->rightBar()->submitPath(other);
    EXPECT_EQ(s.t.tabs->tabs().last().rightPath, other);
    EXPECT_EQ(s.view->generation(), before + 1);
    s.settle();
    // A1 now holds 1 on the left and 9 on the right, where the first comparison had found 1 on
    // both sides.
    EXPECT_EQ(s.view->result()->diff.modified, 1);
}

TEST(ExcelCompareView, ShiftWheelScrollsTheGridSideways)
{
    // ZZ is column 702, so a single cell makes the sheet far wider than the 1000 pixel window.
    const QString wide = row(1, numberCell(QStringLiteral("ZZ1"), QStringLiteral("1")));
    ExcelScreen s(workbook({{"S", wide}}), workbook({{"S", wide}}));
    SheetPage *page = s.view->workbookView()->currentPage();
    ASSERT_TRUE(page && page->leftGrid());
    QTableView *table = page->leftGrid()->table();
    QScrollBar *across = table->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    const int down = table->verticalScrollBar()->value();
    const QPoint at = table->viewport()->rect().center();
    // One notch away from the user, as a wheel gives it.
    QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table->viewport(), &wheel);
    EXPECT_GT(across->value(), 0);
    EXPECT_EQ(table->verticalScrollBar()->value(), down);
}

// One cell in the far corner stretches the grid to 1048576 rows by 16384 columns, about 17 billion
// positions, so the models cannot afford work or storage for each of them. XFD is 24 * 676 + 6 *
// 26 + 4 = 16384, which is section 16383 counted from 0.
TEST(ExcelCompareView, HugeSheetBuildsOnlyWhatShows)
{
    const QString far = row(1048576, numberCell("XFD1048576", "1"));
    ExcelScreen s(workbook({{"S", far}}), workbook({{"S", row(1, numberCell("A1", "1")) + far}}));
    ASSERT_TRUE(s.view->result());
    SheetPage *page = s.view->workbookView()->currentPage();
    ASSERT_TRUE(page && page->leftGrid());
    EXPECT_EQ(page->leftGrid()->model()->rowCount(), 1048576);
    EXPECT_EQ(page->leftGrid()->model()->columnCount(), 16384);
    EXPECT_EQ(page->leftGrid()->model()->headerData(16383, Qt::Horizontal).toString(),
              QStringLiteral("XFD"));
    page->leftGrid()->table()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(page->rightGrid()->table()->verticalScrollBar()->value(),
              page->leftGrid()->table()->verticalScrollBar()->value());
}

} // namespace

namespace {

TEST(OfficeScreens, RegisteredForExcelTabsAndWordViewers)
{
    // Must run before the tab content is built, because the factory finds the Excel screen and the
    // Word viewer through this registration.
    registerOfficeScreens();
    TestState t;
    // Nothing is written to these paths here. The test looks only at which screen the file names
    // lead to, not at what it shows.
    t.tabs->openComparison(t.path(QStringLiteral("a.xlsx")), t.path(QStringLiteral("b.xlsx")));
    ASSERT_EQ(t.tabs->tabs().last().type, ComparisonType::excel);
    std::unique_ptr<TabPage> page(
        buildTabContent(t.tabs->tabs().last(), t.state.get(), nullptr, nullptr));
    EXPECT_TRUE(qobject_cast<ExcelCompareView *>(page->screen()));

    t.tabs->addFileComparisonTab(t.path(QStringLiteral("a.docx")),
                                 t.path(QStringLiteral("b.docx")));
    FileTabView files(t.tabs->tabs().last().id, t.state.get(), nullptr, nullptr);
    files.show();
    // The viewer is picked some time after the widget is shown, so its type is awaited before the
    // viewer is read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return files.viewType() == FileViewType::word; }, 30000));
    EXPECT_TRUE(qobject_cast<WordCompareView *>(files.viewer()));
}

} // namespace
