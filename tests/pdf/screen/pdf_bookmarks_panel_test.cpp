// The outline panel: which rows show, what opening and closing keeps, and what
// a click does.

#include "pdf/screen/pdf_bookmarks_panel.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Builds small outline trees by hand, shows them in the panel and drives it with mouse clicks. The
// checks read three things: the flattened rows, the row widgets and the page numbers handed to the
// callback. Page numbers count from 0, and an entry without one carries nullopt. A panel is shown
// and exposed before it is clicked or measured, because rows need a layout first.
PdfOutlineItem entry(const QString &title, std::optional<int> page,
                     QList<PdfOutlineItem> children = {})
{
    return PdfOutlineItem{title, page, std::move(children)};
}

// Entry 1; Entry 2 with Child A (holding A.1) and Child B (holding B.1); Entry 3.
QList<PdfOutlineItem> sampleOutline()
{
    return {entry("Entry 1", 0),
            entry("Entry 2", 1,
                  {entry("Child A", 2, {entry("A.1", 3)}), entry("Child B", 4, {entry("B.1", 5)})}),
            entry("Entry 3", 6)};
}

// Each level of depth becomes one leading '>', so A.1 at depth 2 reads ">>A.1" and one string list
// checks order and nesting together.
QStringList titles(const PdfBookmarksPanel &panel)
{
    QStringList out;
    for (const PdfBookmarkRowRef &row : panel.flatten())
        out.append(QString(row.depth, QLatin1Char('>')) + row.item->title);
    return out;
}

// Aims at the middle of the arrow, since a click elsewhere on the row means "go to the page".
// Pending events run before the caller looks at the rows again.
void clickChevron(PdfBookmarkRow *row)
{
    QTest::mouseClick(row, Qt::LeftButton, {}, row->chevronRect().center());
    QCoreApplication::processEvents();
}

TEST(PdfBookmarksPanel, RowsOpenAndCloseKeepingTheChildrensState)
{
    QList<int> chosen;
    PdfBookmarksPanel panel(sampleOutline(), [&](int page) { chosen.append(page); });
    panel.resize(PdfBookmarksPanel::kWidth, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.width(), 240);
    EXPECT_EQ(titles(panel),
              (QStringList{"Entry 1", "Entry 2", ">Child A", ">Child B", "Entry 3"}));
    // Entry 2 starts open but its children start closed, so A.1 and B.1 are missing from the five.
    ASSERT_EQ(panel.rows().size(), 5);

    clickChevron(panel.rowTitled("Child A"));
    EXPECT_EQ(titles(panel),
              (QStringList{"Entry 1", "Entry 2", ">Child A", ">>A.1", ">Child B", "Entry 3"}));
    // Closing the top-level entry hides every descendant; opening it again
    // brings Child A back open and Child B closed.
    clickChevron(panel.rowTitled("Entry 2"));
    EXPECT_EQ(titles(panel), (QStringList{"Entry 1", "Entry 2", "Entry 3"}));
    clickChevron(panel.rowTitled("Entry 2"));
    EXPECT_EQ(titles(panel),
              (QStringList{"Entry 1", "Entry 2", ">Child A", ">>A.1", ">Child B", "Entry 3"}));
    EXPECT_EQ(panel.rows().size(), 6);

    // A click on a row's title goes to its page; a click on an arrow does not.
    QTest::mouseClick(panel.rowTitled("Child B"), Qt::LeftButton, {}, QPoint(150, 8));
    // Just one page in the list also proves that the three arrow clicks above chose nothing.
    EXPECT_EQ(chosen, (QList<int>{4}));
    EXPECT_TRUE(panel.rowTitled("Child B")->cursor().shape() == Qt::PointingHandCursor);
}

TEST(PdfBookmarksPanel, EntriesWithoutPageAndEmptyOutline)
{
    QList<int> chosen;
    PdfBookmarksPanel panel({entry("(untitled)", std::nullopt, {entry("Inner", 2)})},
                            [&](int page) { chosen.append(page); });
    panel.resize(PdfBookmarksPanel::kWidth, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    PdfBookmarkRow *group = panel.rowTitled("(untitled)");
    ASSERT_TRUE(group);
    // x 150 lies on the title, clear of the arrow.
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(150, group->height() / 2));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_NE(group->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(panel.rows().size(), 2);
    clickChevron(group);
    // Closing the group hides Inner, so an entry without a page can still be folded.
    EXPECT_EQ(panel.rows().size(), 1);

    PdfBookmarksPanel empty({}, {});
    ASSERT_TRUE(empty.emptyLabel());
    EXPECT_EQ(empty.emptyLabel()->text(), QStringLiteral("No bookmarks in this document"));
    EXPECT_TRUE(empty.rows().isEmpty());
}

TEST(PdfBookmarksPanel, LongTitlesTakeTwoLinesAtMost)
{
    const QString title = QString(QStringLiteral("word ")).repeated(60).trimmed();
    PdfBookmarksPanel panel({entry(title, 0), entry("Short", 1)}, {});
    panel.resize(PdfBookmarksPanel::kWidth, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const int shortHeight = panel.rowTitled("Short")->height();
    const int longHeight = panel.rowTitled(title)->height();
    EXPECT_GT(longHeight, shortHeight);
    // Under three single rows means the wrapped title was cut; 60 words would need far more lines
    // at this width.
    EXPECT_LT(longHeight, 3 * shortHeight);
}

} // namespace
