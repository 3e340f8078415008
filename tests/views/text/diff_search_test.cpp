/*
 * Tests the search in the diff view on two levels. findSearchHits is called directly on rows, and
 * the fixture drives a shown DiffView with key presses and field text, then reads hits, folds,
 * scroll position and labels back. Each side has its own field, hits and current hit. Revealing a
 * hit happens after the query is set, so type() lets the event loop run before a test looks at the
 * result.
 */
#include "app/ui/plain_text_button.h"
#include "tests/support/diff_rows.h"
#include "views/text/diff_search.h"
#include "views/text/diff_search_bar.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

namespace {

// Start and end are offsets in the row's text with the end exclusive, so "foo" in "class Foo" is 6
// to 9; row is the index in the list, not a line number.
struct Hit
{
    int start, end, row;
};

TEST(DiffSearchTest, FindsEveryCaseInsensitiveLiteralOccurrenceInTheRowsOwnText)
{
    DiffRow header = diffRow(DiffStatus::modified, 1, 1, "class Foo", "class Foo");
    header.isHeader = true;
    const QList<DiffRow> rows = {
        header,
        diffRow(DiffStatus::modified, 2, 2, "foo FOO fOo", "axb a.b"),
        diffRow(DiffStatus::removed, 3, std::nullopt, "aaaa", {}),
        diffRow(DiffStatus::added, std::nullopt, 3, {}, "aaaa"),
        // The lower case of "İ" is two code units long.
        sameRow(4, 4, QStringLiteral("\u0130x \u0130x")),
        // Letters beyond ASCII and beyond the basic plane fold as well.
        sameRow(5, 5, QStringLiteral("\u00c4\u00d6 \U00010428y")),
    };
    // Offsets count UTF-16 units of the original text. In the row with two "İx" the hits for "x"
    // start at 1 and 4, where lower-cased text would give 2 and 6. The surrogate pair at 3 and 4
    // counts as two units, so its hit with the "y" ends at 6. In "aaaa" the query "aa" is found at
    // 0, 1 and 2, since the search goes on one unit after a hit's start, not at its end.
    const struct
    {
        const char *name;
        Side side;
        QString query;
        std::vector<Hit> hits;
    } cases[] = {
        {"case folded, header rows included",
         Side::left,
         "foo",
         {{6, 9, 0}, {0, 3, 1}, {4, 7, 1}, {8, 11, 1}}},
        {"a dot is only a dot", Side::right, "a.b", {{4, 7, 1}}},
        {"overlapping, rows without a text skipped",
         Side::left,
         "aa",
         {{0, 2, 2}, {1, 3, 2}, {2, 4, 2}}},
        {"the other side alone", Side::right, "AA", {{0, 2, 3}, {1, 3, 3}, {2, 4, 3}}},
        {"offsets of the original text", Side::left, "x", {{1, 2, 4}, {4, 5, 4}}},
        {"folded beyond ASCII", Side::right, QStringLiteral("\u00e4\u00f6"), {{0, 2, 5}}},
        {"folded surrogate pairs", Side::right, QStringLiteral("\U00010400Y"), {{3, 6, 5}}},
        {"empty query", Side::left, "", {}},
        {"no occurrence", Side::left, "zzz", {}},
    };
    for (const auto &c : cases) {
        QVector<SearchHit> expected;
        for (const Hit &h : c.hits)
            expected.push_back({h.start, h.end, h.row});
        // Comparing whole vectors also fixes the order: by row, then by start.
        EXPECT_EQ(findSearchHits(rows, c.side, c.query), expected) << c.name;
    }
}

class DiffSearchViewTest : public ::testing::Test
{
protected:
    // Replaces the view with a shown one. The wait matters because the tests go on to check
    // visibility and focus, which need a window on the screen.
    void show(QList<DiffRow> rows)
    {
        DiffViewParams p;
        p.rows = makeRowList(std::move(rows));
        view = std::make_unique<DiffView>(std::move(p));
        view->resize(900, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The event goes to the given widget whether or not it has the focus, and is handled before
    // sendEvent returns, so state can be read right after. The result tells whether the key was
    // accepted.
    bool key(QWidget *to, int k, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(to, &event);
        return event.isAccepted();
    }
    void ctrlF(QWidget *to) { key(to, Qt::Key_F, Qt::ControlModifier); }
    QLineEdit *field(Side side) const { return view->searchBar(side)->field(); }
    // Replaces the whole query rather than adding to it.
    void type(Side side, const QString &text)
    {
        field(side)->setText(text);
        QTest::qWait(1); // the reveal follows the frame
    }
    int current(Side side) const { return view->search(side).currentHit; }
    // Needs a current hit on that side, since current() is dereferenced; without hits, check
    // current() for -1 instead.
    int currentRow(Side side) const { return view->search(side).current()->row; }

    std::unique_ptr<DiffView> view;
};

// Sixty rows; "needle" at rows 5 (twice) and 40 on the left, 20 on the right.
QList<DiffRow> haystack()
{
    QList<DiffRow> rows;
    for (int r = 0; r < 60; ++r) {
        QString left = QStringLiteral("line %1").arg(r + 1);
        QString right = left;
        if (r == 5)
            left = "needle and NEEDLE";
        if (r == 40)
            left = "a needle";
        if (r == 20)
            right = "Needle";
        // Only the first and last rows are changed, so rows 1 to 58 form one fold region, and
        // collapsing it hides row 40.
        rows.push_back(r == 0 || r == 59 ? diffRow(DiffStatus::modified, r + 1, r + 1, left, "x")
                                         : sameRow(r + 1, r + 1, left));
        // Both row builders filled the right side from other text; this sets it, so row 5 has no
        // needle on the right and row 20 has one only there.
        rows.back().rightText = right;
    }
    return rows;
}

TEST_F(DiffSearchViewTest, CtrlFOpensTheBarAndAlternatesBetweenTheFields)
{
    show(haystack());
    EXPECT_FALSE(view->searchBar(Side::left)->isVisible());
    ctrlF(view.get());
    QTest::qWait(1);
    EXPECT_TRUE(view->searchOpen());
    EXPECT_TRUE(view->searchBar(Side::left)->isVisible());
    EXPECT_TRUE(field(Side::left)->hasFocus());
    // The key now goes to the field that has the focus, where it must hand the focus to the other
    // side and leave the search open.
    ctrlF(field(Side::left));
    EXPECT_TRUE(field(Side::right)->hasFocus());
    ctrlF(field(Side::right));
    EXPECT_TRUE(field(Side::left)->hasFocus());
}

TEST_F(DiffSearchViewTest, StepsThroughTheHitsInOrderAndWrapsBothWays)
{
    show(haystack());
    ctrlF(view.get());
    type(Side::left, "needle");
    ASSERT_EQ(view->search(Side::left).hits.size(), 3);
    EXPECT_EQ(current(Side::left), 0);
    // Both hits of row 5 reach the pane, the first as the current one.
    DiffLine line = view->describeLine(5, Side::left);
    // "needle" takes 0 to 6, " and " five more characters, so the second hit runs from 11 to 17.
    EXPECT_EQ(line.searchHits, (QVector<QPair<int, int>>{{0, 6}, {11, 17}}));
    EXPECT_EQ(line.currentSearchHit, (QPair<int, int>(0, 6)));

    // The steps share one view, so each starts where the last ended: 0, 1, 2, round to 0, back
    // over the start to 2, then 1. Hit 1 is the second one in row 5, which the check after the
    // loop relies on.
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } steps[] = {
        {Qt::Key_Return, {}, 1},
        {Qt::Key_Enter, {}, 2},
        {Qt::Key_Return, {}, 0},
        {Qt::Key_Return, Qt::ShiftModifier, 2},
        {Qt::Key_Return, Qt::ShiftModifier, 1},
    };
    for (const auto &s : steps) {
        EXPECT_TRUE(key(field(Side::left), s.key, s.modifiers));
        EXPECT_EQ(current(Side::left), s.expected);
    }
    EXPECT_EQ(view->describeLine(5, Side::left).currentSearchHit, (QPair<int, int>(11, 17)));
    // The right side stepped nothing and holds its own hit.
    EXPECT_EQ(view->search(Side::right).hits.size(), 0);
    // Return in a field without hits must leave the index at -1 rather than step to a hit that
    // does not exist.
    key(field(Side::right), Qt::Key_Return);
    EXPECT_EQ(current(Side::right), -1);
}

TEST_F(DiffSearchViewTest, TheSidesAreIndependentAndClearingEmptiesOnlyItsSide)
{
    show(haystack());
    ctrlF(view.get());
    type(Side::left, "needle");
    type(Side::right, "needle");
    EXPECT_EQ(view->search(Side::left).hits.size(), 3);
    ASSERT_EQ(view->search(Side::right).hits.size(), 1);
    EXPECT_EQ(currentRow(Side::right), 20);
    // Row 20 matches on the right only, so the left pane must get no highlight for it although
    // both sides search for the same word.
    EXPECT_TRUE(view->describeLine(20, Side::left).searchHits.isEmpty());
    type(Side::left, "");
    EXPECT_TRUE(view->search(Side::left).hits.isEmpty());
    EXPECT_EQ(current(Side::left), -1);
    EXPECT_EQ(view->search(Side::right).hits.size(), 1);
}

TEST_F(DiffSearchViewTest, AHitInACollapsedFoldIsUnfoldedAndCentred)
{
    show(haystack());
    // New rows start unfolded, so this first toggle collapses the region.
    view->toggleAllFolds();
    ASSERT_TRUE(view->model().foldRegions()[0].collapsed);
    // A negative item index means the row is hidden inside a fold.
    ASSERT_LT(view->model().geometry().itemOfRow(40), 0);
    ctrlF(view.get());
    // Only row 40 contains "a needle"; plain "needle" would make the first hit in row 5 the
    // current one.
    type(Side::left, "a needle");
    QTest::qWait(1); // the second frame, after the unfolded layout
    EXPECT_FALSE(view->model().foldRegions()[0].collapsed);
    const int item = view->model().geometry().itemOfRow(40);
    ASSERT_GE(item, 0);
    const int rowTop = view->model().geometry().itemTop(item);
    const int scroll = view->body()->scrollBar(Side::left)->value();
    const int viewportHeight = view->body()->viewport()->height();
    // The tolerance of 20 px allows for the difference between centring the row's top and centring
    // its middle.
    EXPECT_NEAR(rowTop - scroll, viewportHeight / 2, 20);
}

TEST_F(DiffSearchViewTest, EscapeAndNewRowsCloseTheSearch)
{
    show(haystack());
    ctrlF(view.get());
    type(Side::left, "needle");
    type(Side::right, "needle");
    EXPECT_TRUE(key(field(Side::left), Qt::Key_Escape));
    EXPECT_FALSE(view->searchOpen());
    EXPECT_TRUE(field(Side::left)->text().isEmpty());
    EXPECT_TRUE(field(Side::right)->text().isEmpty());
    EXPECT_TRUE(view->search(Side::right).hits.isEmpty());
    // The fields disappear with the bar, so the focus has to return to the view for further keys
    // to reach it.
    EXPECT_TRUE(view->hasFocus());

    // Escape in the view closes the search before anything else.
    ctrlF(view.get());
    type(Side::left, "needle");
    view->setCaret(2, Side::left, 0);
    view->extendSelection(2, Side::left, 3);
    // Search and selection are both active here; this press may use up only the search, and the
    // selection has to survive it.
    EXPECT_TRUE(key(view.get(), Qt::Key_Escape));
    EXPECT_FALSE(view->searchOpen());
    EXPECT_TRUE(view->hasSelection());

    // New rows close it, and the search bar's hits go with it.
    ctrlF(view.get());
    type(Side::left, "needle");
    // Hits store indexes into the old rows, so none of them may outlive the change, even though
    // the new rows have the same content.
    view->setRows(makeRowList(haystack()));
    EXPECT_FALSE(view->searchOpen());
    EXPECT_TRUE(view->search(Side::left).query.isEmpty());
    EXPECT_TRUE(view->search(Side::left).hits.isEmpty());
}

TEST_F(DiffSearchViewTest, OnlyTheViewOnTheVisiblePageTakesCtrlF)
{
    QStackedWidget pages;
    // Both views are children of pages, which deletes them when it goes out of scope.
    auto *first = new DiffView(DiffViewParams{}, &pages);
    auto *second = new DiffView(DiffViewParams{}, &pages);
    pages.addWidget(first);
    pages.addWidget(second);
    // The view made last sees the key first: it is the hidden one here.
    pages.setCurrentWidget(first);
    pages.resize(600, 300);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    ctrlF(first);
    EXPECT_TRUE(first->searchOpen());
    // The hidden view must leave the key to the other one, or the search would open on a page that
    // is not shown.
    EXPECT_FALSE(second->searchOpen());
}

TEST_F(DiffSearchViewTest, TheBarShowsTheHitPositionOrNoResults)
{
    show(haystack());
    ctrlF(view.get());
    DiffSearchBar *bar = view->searchBar(Side::left);
    // Without a query there is nothing to count or step through, but the bar can still be closed.
    EXPECT_FALSE(bar->status()->isVisible());
    EXPECT_FALSE(bar->previousButton()->isEnabled());
    EXPECT_FALSE(bar->nextButton()->isEnabled());
    EXPECT_TRUE(bar->closeButton()->isEnabled());
    type(Side::left, "needle");
    EXPECT_TRUE(bar->status()->isVisible());
    // The label counts from 1 while currentHit counts from 0, so index 0 reads "1 of 3".
    EXPECT_EQ(bar->status()->text(), QStringLiteral("1 of 3"));
    EXPECT_TRUE(bar->nextButton()->isEnabled());
    // Stepping back from the first hit wraps to index 2, the last.
    key(field(Side::left), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar->status()->text(), QStringLiteral("3 of 3"));
    type(Side::left, "nothing here");
    EXPECT_EQ(bar->status()->text(), QStringLiteral("No results"));
    EXPECT_FALSE(bar->nextButton()->isEnabled());
    EXPECT_EQ(bar->previousButton()->toolTipText(), QStringLiteral("Previous match (Shift+Enter)"));
    EXPECT_EQ(field(Side::left)->placeholderText(), QStringLiteral("Search…"));
}

} // namespace
