// Lines in reading order, columns, headers and footers, and change blocks with
// their highlighted items.

#include "engine/line_diff_job.h"
#include "pdf/pdf_text_compare.h"
#include "tests/pdf/pdf_test_support.h"

#include <QRandomGenerator>

using namespace quorvane;

namespace {

// A negative right or bottom asks for a default: 10 units of width per character and a height of
// 10. item("ab", 10, 100) thus spans 10 to 30 across and 100 to 110 down.
PdfTextItem item(const QString &text, double left, double top, double right = -1,
                 double bottom = -1, int page = 0)
{
    PdfTextItem out;
    out.pageIndex = page;
    out.text = text;
    out.bounds = {left, top, right < 0 ? left + 10 * text.size() : right,
                  bottom < 0 ? top + 10 : bottom};
    // Keeps one box per character, as many as the text is long; each is simply the box of the
    // whole item.
    for (int i = 0; i < text.size(); ++i)
        out.charBoxes.append(out.bounds);
    return out;
}

QStringList textsOf(const QList<PdfTextLine> &lines)
{
    QStringList out;
    for (const PdfTextLine &line : lines)
        out.append(line.text);
    return out;
}

const QList<QSizeF> kA4{QSizeF(595, 842)};

// An item of the given height whose baseline lies a fifth of it above its bottom.
PdfTextItem sized(const QString &text, double left, double baseline, double right, double em,
                  double spaceWidth = 0)
{
    // The top lies 0.8 em above the baseline and the bottom 0.2 em below: baseline 100 with em 10
    // gives 92 to 102. Items of different sizes can so share a baseline while their tops differ.
    PdfTextItem out = item(text, left, baseline - 0.8 * em, right, baseline + 0.2 * em);
    out.emSize = em;
    out.spaceWidth = spaceWidth;
    return out;
}

// The item turned a number of quarter turns clockwise about (cx, cy), as text
// running down (1), upside down (2) or up (3) the page lies.
PdfTextItem turned(PdfTextItem out, int quarterTurns, double cx, double cy)
{
    // With y growing downwards, (dx, dy) to (-dy, dx) is a clockwise turn: a point 10 to the right
    // of the centre ends up 10 below it.
    auto turn = [&](double x, double y) -> std::pair<double, double> {
        double dx = x - cx, dy = y - cy;
        // The pair is built from the old values before tie assigns them, so neither is overwritten
        // too early.
        for (int k = 0; k < quarterTurns; ++k)
            std::tie(dx, dy) = std::pair(-dy, dx);
        return {cx + dx, cy + dy};
    };
    // Two opposite corners are enough, but a turn changes which one is left or top, hence the min
    // and max. The box 100 to 120 by 100 to 110, turned once about (100, 100), becomes 90 to 100
    // by 100 to 120.
    const auto [x0, y0] = turn(out.bounds.left, out.bounds.top);
    const auto [x1, y1] = turn(out.bounds.right, out.bounds.bottom);
    out.bounds = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    out.quarterTurns = quarterTurns;
    return out;
}

TEST(PdfTextLines, WordsAsAReaderSeesThem)
{
    struct Case
    {
        const char *name;
        QList<PdfTextItem> items;
        QStringList lines;
    };
    // The numbers sit close to the limits. Default items are 10 high, so baselines 4 apart share a
    // line and 6 apart do not. With a font space of 3, the gap of 1.4 joins a word and 1.6 splits
    // it, on either side of 1.5. "Right" has a higher top than "Left" because of its size, so
    // sorting by top would put it first. In the upward case the later word is listed first, and
    // "up" stands higher on the page than "level" but must follow it.
    const Case cases[] = {
        {"a space's gap", {item("a", 10, 100), item("b", 30, 100)}, {"a b"}},
        {"baselines within half an em", {item("a", 10, 100), item("b", 30, 104)}, {"a b"}},
        {"baselines further apart", {item("a", 10, 100), item("b", 30, 106)}, {"a", "b"}},
        {"a gap of 26 is a column's", {item("a", 10, 100, 50), item("b", 76, 100)}, {"a", "b"}},
        {"a gap of 25 is not", {item("a", 10, 100, 50), item("b", 75, 100)}, {"a b"}},
        {"two operators, one word",
         {item("Set v", 10, 100, 60), item("ersion", 60, 100)},
         {"Set version"}},
        {"one operator per glyph",
         {item("C", 10, 100, 18), item("o", 18, 100, 24), item("n", 24.5, 100, 30)},
         {"Con"}},
        {"against the font's space: below half of it",
         {sized("pac", 10, 100, 40, 10, 3), sized("k", 41.4, 100, 46, 10, 3)},
         {"pack"}},
        {"against the font's space: above half of it",
         {sized("pac", 10, 100, 40, 10, 3), sized("k", 41.6, 100, 46, 10, 3)},
         {"pac k"}},
        {"a space of its own", {item("a ", 10, 100, 30), item("b", 30, 100)}, {"a b"}},
        {"left to right on one baseline, whatever the size",
         {sized("Right", 60, 108, 100, 12), sized("Left", 10, 108, 50, 10)},
         {"Left Right"}},
        {"in any order", {item("c", 50, 102), item("b", 30, 100), item("a", 10, 101)}, {"a b c"}},
        {"text running down the page",
         {turned(item("ab", 100, 100, 120), 1, 100, 100),
          turned(item("cd", 125, 100, 145), 1, 100, 100)},
         {"ab cd"}},
        {"text running up the page",
         {turned(item("cd", 125, 300, 145), 3, 100, 300),
          turned(item("ab", 100, 300, 120), 3, 100, 300)},
         {"ab cd"}},
        {"upright text first",
         {turned(item("up", 100, 300, 120), 3, 100, 300), item("level", 10, 400)},
         {"level", "up"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textsOf(buildPdfTextLines({c.items}, kA4, false)), c.lines) << c.name;

    // Pages stay apart and keep their order; an empty page gives nothing.
    const QList<PdfTextLine> lines = buildPdfTextLines(
        {{item("one", 10, 100)}, {}, {item("three", 10, 100, -1, -1, 2)}}, {}, false);
    // Three pages with an empty one between give two lines, and the second still reports page 2,
    // so the empty page is counted though it has no line. The missing page sizes do no harm with
    // the band filter off.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].pageIndex, 2);
}

TEST(PdfTextLines, TwoColumnsReadColumnByColumn)
{
    // Left items span 72 to 250 and right ones run from rightStart to 520. Both use the same rows,
    // 20 apart, so the order of the result tells whether the page was read across or column by
    // column.
    auto page = [](double rightStart, int leftLines, int rightLines) {
        QList<PdfTextItem> items;
        for (int i = 0; i < std::max(leftLines, rightLines); ++i) {
            if (i < leftLines)
                items.append(item(QStringLiteral("L%1").arg(i), 72, 100 + 20 * i, 250));
            if (i < rightLines)
                items.append(item(QStringLiteral("R%1").arg(i), rightStart, 100 + 20 * i, 520));
        }
        return items;
    };
    // The gap from 250 to 320 with ten lines on either side makes columns: L0 to L9 fill places 0
    // to 9 and R0 follows at 10.
    const QStringList columns = textsOf(buildPdfTextLines({page(320, 10, 10)}, kA4, false));
    ASSERT_EQ(columns.size(), 20);
    EXPECT_EQ(columns[9], QStringLiteral("L9"));
    EXPECT_EQ(columns[10], QStringLiteral("R0"));

    // The same gap with only two lines on the right is not enough for a column, so each row is
    // read across.
    const QStringList twoRight = textsOf(buildPdfTextLines({page(320, 10, 2)}, kA4, false));
    EXPECT_EQ(twoRight.mid(0, 4), (QStringList{"L0", "R0", "L1", "R1"}));

    // Ten lines on the right, but they start at 480 and are only 40 wide; these are read across as
    // well.
    const QStringList notColumns = textsOf(buildPdfTextLines({page(480, 10, 10)}, kA4, false));
    EXPECT_EQ(notColumns.mid(0, 2), (QStringList{"L0", "R0"}));

    // A centred title above full-width body lines is no column: it stays first.
    QList<PdfTextItem> titled;
    // The title spans 220 to 380, inside the body's 72 to 520, and its three rows end above the
    // body's first row at 130.
    for (int i = 0; i < 3; ++i)
        titled.append(item(QStringLiteral("T%1").arg(i), 220, 50 + 20 * i, 380));
    for (int i = 0; i < 10; ++i)
        titled.append(item(QStringLiteral("B%1").arg(i), 72, 130 + 20 * i, 520));
    const QStringList title = textsOf(buildPdfTextLines({titled}, kA4, false));
    EXPECT_EQ(title.mid(0, 4), (QStringList{"T0", "T1", "T2", "B0"}));

    // Left lines that reach past the right lines' start (on rows between theirs)
    // make no columns either.
    QList<PdfTextItem> crossing;
    // Left lines end at 400 and right ones start at 320, so no clear gap runs down the page. The
    // rows are 10 apart, too far to join, and the lines alternate by height.
    for (int i = 0; i < 10; ++i) {
        crossing.append(item(QStringLiteral("L%1").arg(i), 72, 100 + 20 * i, 400));
        crossing.append(item(QStringLiteral("R%1").arg(i), 320, 110 + 20 * i, 520));
    }
    const QStringList crossed = textsOf(buildPdfTextLines({crossing}, kA4, false));
    EXPECT_EQ(crossed.mid(0, 2), (QStringList{"L0", "R0"}));
}

TEST(PdfTextLines, HeaderAndFooterBands)
{
    // One line per page, so that they do not join.
    const QList<QList<PdfTextItem>> pages{{item("header", 72, 50, 200, 56)},
                                          {item("body", 72, 60, 200, 780, 1)},
                                          {item("footer", 72, 785, 200, 790, 2)}};
    // One size per page, as the pages and the sizes are matched by position.
    const QList<QSizeF> sizes{kA4[0], kA4[0], kA4[0]};
    // The header ends at 56 and the footer starts at 785, while the body, from 60 to 780, lies
    // between the bands. With the filter off, below, all three lines stay.
    EXPECT_EQ(textsOf(buildPdfTextLines(pages, sizes, true)), QStringList{"body"});
    EXPECT_EQ(textsOf(buildPdfTextLines(pages, sizes, false)).size(), 3);
    // Without a size a page is taken as 842 high.
    EXPECT_EQ(textsOf(buildPdfTextLines(pages, {}, true)), QStringList{"body"});
    // Just inside both bands, and a bottom just past 783.06 on a page 1000 high.
    EXPECT_TRUE(isBodyLine({0, {item("x", 72, 59, 100, 783)}, "x"}, kA4));
    // 783 passes and 783.1 does not, which pins the limit between them. The next check has a
    // bottom of 900 on the taller page and passes, so the band follows the page's height and is no
    // fixed position.
    EXPECT_FALSE(isBodyLine({0, {item("x", 72, 59, 100, 783.1)}, "x"}, kA4));
    EXPECT_TRUE(isBodyLine({0, {item("x", 72, 100, 100, 900)}, "x"}, {QSizeF(595, 1000)}));
}

// Stands in for a real extraction: a comparison gets one A4 size per page and a page count that
// agrees with the list.
PdfExtraction extractionOf(const QList<QList<PdfTextItem>> &pages)
{
    PdfExtraction out;
    out.pages = pages;
    for (int i = 0; i < pages.size(); ++i)
        out.pageSizes.append(QSizeF(595, 842));
    out.pageCount = int(pages.size());
    return out;
}

TEST(PdfTextCompare, BlocksAndHighlights)
{
    // The first three items lie 10 apart on one row and make the line "The quick fox"; the other
    // three are lines of their own.
    const QList<PdfTextItem> left{item("The", 72, 100, 100),  item("quick", 110, 100, 160),
                                  item("fox", 170, 100, 200), item("Second", 72, 200),
                                  item("Third", 72, 300),     item("Fourth", 72, 400)};
    // A copy with two edits: index 1 turns "quick" into "slow", and index 4 takes out "Third". The
    // replacement has to come before the removal only for reading; neither shifts the other's
    // index.
    QList<PdfTextItem> right = left;
    right[1] = item("slow", 110, 100, 160);
    right.removeAt(4);

    // The callback appends to this list by reference, so it must outlive the comparison. result()
    // waits for the end, and the list is read only after that.
    QList<double> progress;
    const PdfCompareResult result =
        comparePdfTexts(extractionOf({left}), extractionOf({right}), defaultDiffOptions(),
                        [&](double f) { progress.append(f); })
            .result();
    // The exact list also fixes the order and that no further report, such as 1.0, is sent.
    EXPECT_EQ(progress, (QList<double>{0.65, 0.9}));
    ASSERT_EQ(result.blocks.size(), 2);
    // One word changed: only that item is highlighted.
    const PdfChangeBlock &changed = result.blocks[0];
    EXPECT_EQ(changed.status, DiffStatus::modified);
    // The flags run parallel to the block's items, so the second one stands for "quick" on the
    // left and "slow" on the right.
    EXPECT_EQ(changed.leftHighlight, (QList<bool>{false, true, false}));
    EXPECT_EQ(changed.rightHighlight, (QList<bool>{false, true, false}));
    // A removed line only.
    EXPECT_EQ(result.blocks[1].status, DiffStatus::removed);
    // A removed block has nothing to show on the right side.
    EXPECT_TRUE(result.blocks[1].rightItems.isEmpty());
    EXPECT_EQ(result.blocks[1].leftItems[0].text, QStringLiteral("Third"));
    EXPECT_EQ(result.modifiedCount, 1);
    EXPECT_EQ(result.removedCount, 1);
    EXPECT_EQ(result.addedCount, 0);
    EXPECT_EQ(result.leftPageCount, 1);

    // Identical sides give no blocks.
    const PdfCompareResult same =
        comparePdfTextsNow(extractionOf({left}), extractionOf({left}), defaultDiffOptions());
    // Equal documents still go through the whole comparison, but without a changed row no block is
    // opened and the counts stay 0.
    EXPECT_TRUE(same.blocks.isEmpty());
    EXPECT_EQ(same.modifiedCount + same.addedCount + same.removedCount, 0);
}

TEST(PdfTextCompare, RunsOfRowsMakeOneBlock)
{
    const QList<PdfTextLine> left{{0, {item("a", 0, 0)}, "a"}, {0, {item("b", 0, 20)}, "b"}};
    const QList<PdfTextLine> right{{0, {item("c", 0, 0)}, "c"}};
    // Line numbers count from 1, so row(1, ...) means left[0]; an empty optional means that the
    // row has no line on that side.
    auto row = [](std::optional<int> l, std::optional<int> r, DiffStatus status) {
        DiffRow out;
        out.leftLine = l;
        out.rightLine = r;
        out.status = status;
        return out;
    };
    // Removed and added rows in one run: one modified block.
    const QList<PdfChangeBlock> mixed =
        pdfChangeBlocks({row(1, {}, DiffStatus::removed), row({}, 1, DiffStatus::added),
                         row(2, {}, DiffStatus::removed)},
                        left, right);
    ASSERT_EQ(mixed.size(), 1);
    EXPECT_EQ(mixed[0].status, DiffStatus::modified);
    // Both left lines are gathered although an added row stands between them: only a same row ends
    // a run.
    EXPECT_EQ(mixed[0].leftItems.size(), 2);
    // Same rows split runs; line numbers out of range add nothing.
    const QList<PdfChangeBlock> split =
        pdfChangeBlocks({row(1, {}, DiffStatus::removed), row(2, 1, DiffStatus::same),
                         row({}, 7, DiffStatus::added), row({}, 1, DiffStatus::moved)},
                        left, right);
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split[0].status, DiffStatus::removed);
    EXPECT_EQ(split[1].status, DiffStatus::added);
    EXPECT_EQ(split[1].rightItems.size(), 1);
}

// Pages of one-item lines, top to bottom.
QList<QList<PdfTextItem>> pagesOf(const QList<QStringList> &texts)
{
    // The page index comes from the position in the list. Leaving out a page therefore renumbers
    // those behind it, as an extraction of the shorter document would. Rows are 20 apart and 10
    // high, so every text becomes a line of its own.
    QList<QList<PdfTextItem>> pages;
    for (int p = 0; p < texts.size(); ++p) {
        QList<PdfTextItem> page;
        for (int i = 0; i < texts[p].size(); ++i)
            page.append(item(texts[p][i], 72, 100 + 20 * i, -1, -1, p));
        pages.append(page);
    }
    return pages;
}

TEST(PdfTextCompare, ARemovedPageIsRemovedWhereItWas)
{
    // The middle page is the one taken out. Repeated heads make the cut ambiguous: removing "two 2
    // Head" leaves the same lines as removing "Head two 2", but only the second is the page as it
    // stood.
    const QList<QList<QStringList>> documents{
        // The histogram diff pairs the rarest repeated line ("a") with its later
        // copy, on the removed page, and "9" comes out added.
        {{"U1", "a", "9"}, {"a"}, {"9", "U2"}},
        // Every page begins with the same running head.
        {{"Head", "one", "1"}, {"Head", "two", "2"}, {"Head", "three", "3"}},
        {{"Head", "one", "Foot"}, {"Head", "two", "Foot"}, {"Head", "three", "Foot"}},
    };
    for (const QList<QStringList> &document : documents) {
        const QList<QList<PdfTextItem>> pages = pagesOf(document);
        const QList<QList<PdfTextItem>> without =
            pagesOf(QList<QStringList>{document[0], document[2]});
        SCOPED_TRACE(document[1].join(' ').toStdString());
        const PdfCompareResult removed =
            comparePdfTextsNow(extractionOf(pages), extractionOf(without), defaultDiffOptions());
        // One block that holds as many items as the page has lines, all from page 1, shows that
        // the cut falls on the page's borders and takes in no neighbour's line.
        ASSERT_EQ(removed.blocks.size(), 1);
        EXPECT_EQ(removed.blocks[0].status, DiffStatus::removed);
        EXPECT_EQ(removed.blocks[0].leftItems.size(), document[1].size());
        for (const PdfTextItem &item : removed.blocks[0].leftItems)
            EXPECT_EQ(item.pageIndex, 1) << item.text.toStdString();
        // The same page added.
        const PdfCompareResult added =
            comparePdfTextsNow(extractionOf(without), extractionOf(pages), defaultDiffOptions());
        // With the sides swapped the full document is on the right, so the block's items again
        // carry page index 1.
        ASSERT_EQ(added.blocks.size(), 1);
        EXPECT_EQ(added.blocks[0].status, DiffStatus::added);
        for (const PdfTextItem &item : added.blocks[0].rightItems)
            EXPECT_EQ(item.pageIndex, 1) << item.text.toStdString();
    }
    // Lines equal under the options pair at the ends as in the line diff.
    const PdfCompareResult ignoringCase = comparePdfTextsNow(
        extractionOf(pagesOf({{"Title", "a", "b"}})), extractionOf(pagesOf({{"TITLE", "b"}})),
        defaultDiffOptions().copyWith({.ignoreCase = true}));
    // "Title" and "TITLE" pair as the same line and "b" matches itself, which leaves "a" as the
    // one removed line.
    ASSERT_EQ(ignoringCase.blocks.size(), 1);
    EXPECT_EQ(ignoringCase.blocks[0].leftItems[0].text, QStringLiteral("a"));
    EXPECT_EQ(ignoringCase.rows[0].status, DiffStatus::same);
}

TEST(PdfTextCompare, LineDiffJobHonoursTheOptions)
{
    // "Alpha" and "alpha" differ only in case, so the first row turns from modified to same once
    // copyWith sets ignoreCase; the lines of the job stay as they are.
    LineDiffJob job{{"Alpha", "beta"}, {"alpha", "beta"}, defaultDiffOptions()};
    EXPECT_EQ(computeLineDiffJob(job).rows[0].status, DiffStatus::modified);
    job.options = job.options.copyWith({.ignoreCase = true});
    EXPECT_EQ(computeLineDiffJob(job).rows[0].status, DiffStatus::same);
}

TEST(PdfTextCompare, DocumentsTooDifferentToAlignSaySo)
{
    // Over 50,000 lines of four words in random order: more work than the line
    // diff may spend, so the lines are paired by position, and the result says so.
    QRandomGenerator rng(1);
    QList<PdfTextLine> left;
    QList<PdfTextLine> right;
    // 25001 lines on each side make 50002 in all. The generator's fixed seed gives the same lines
    // on every run, so the outcome does not vary.
    for (int i = 0; i < 25001; ++i) {
        // Both sides draw in turn from one generator, so their texts differ; two generators with
        // equal seeds would give equal sides.
        for (QList<PdfTextLine> *side : {&left, &right}) {
            // bounded(4) yields 0 to 3, so the words are w, x, y and z. With so few, nearly every
            // line has a great many possible partners.
            const QString text(QChar(u'w' + char16_t(rng.bounded(4))));
            // Fifty lines go on a page, 14 apart, from 100 down to 786.
            side->append({i / 50, {item(text, 72, 100 + (i % 50) * 14)}, text});
        }
    }
    EXPECT_TRUE(diffPdfLines(left, right, defaultDiffOptions()).pairedByPosition);
    // The same number of lines, but equal on both sides, is aligned normally, so size alone does
    // not lead to pairing by position.
    EXPECT_FALSE(diffPdfLines(left, left, defaultDiffOptions()).pairedByPosition);
}

TEST(PdfTextCompare, ExtractionErrorsReachTheFuture)
{
    // The call itself must return a future even though neither file exists. It stands outside the
    // macro, so an exception thrown here would fail the test; the error is expected only when the
    // future is waited for, which rethrows it.
    QFuture<PdfExtractionPair> future =
        extractBothPdfs(QStringLiteral("/nonexistent/a.pdf"), QStringLiteral("/nonexistent/b.pdf"));
    EXPECT_ANY_THROW(future.waitForFinished());
}

} // namespace
