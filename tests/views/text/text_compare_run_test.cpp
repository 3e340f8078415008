/*
 * Checks the helpers behind a text comparison through tables of cases: the content hash and the
 * key for cached results, and the patch that updates one row after an edit. Where a case expects
 * no status, patchRow has to decline, and the edit is left to a full comparison.
 */
#include "tests/support/diff_rows.h"
#include "tests/views/text/test_support.h"
#include "views/text/text_compare_run.h"

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

TEST(TextCompareRun, ContentHashAndCacheKey)
{
    struct Case
    {
        QStringList lines;
        const char *hash;
    };
    const Case cases[] = {
        {{}, "cbf29ce484222325"},            // no bytes: the start value, top bit and all
        {{"a", "b"}, "65beb1190415e670"},    // joined with a line feed
        {{"caf\u00E9"}, "48e8823acfa40d89"}, // over UTF-8 bytes
        {{"10"}, "7f89207b4ba08a4"},         // below 2^60: fifteen digits
        {{"13900"}, "0f5898e9456454c"},      // padded with a zero to fifteen
    };
    for (const Case &c : cases)
        EXPECT_EQ(contentHash(c.lines), QLatin1String(c.hash)) << c.hash;

    // The first two parts are the sides' hashes. A side with no chosen encoding is written as
    // auto, which keeps its results apart from those of an explicit UTF-8.
    EXPECT_EQ(diffCacheKey("1", "2", DiffOptions(), std::nullopt, QStringLiteral("UTF-8")),
              QStringLiteral("1_2_000021||||0_auto_UTF-8"));
}

TEST(TextCompareRun, OneRowPatchAfterAnEdit)
{
    // The move and block marks are set on these rows so that the last check can show that a
    // patched row has lost them.
    DiffRow moved = diffRow(DiffStatus::moved, 3, std::nullopt, "m");
    moved.moveId = 1;
    DiffRow block = diffRow(DiffStatus::same, 1, 1, "Hello", "Hello");
    block.blockId = 4;
    block.isBlockStart = true;
    const QList<DiffRow> rows = {
        block,
        diffRow(DiffStatus::modified, 2, 2, "x", "y"),
        moved,
        diffRow(DiffStatus::added, std::nullopt, 3, {}, "new"),
    };
    struct Case
    {
        const char *name;
        int index;
        bool left;
        QString text;
        bool ignoreCase;
        std::optional<DiffStatus> status; // none: no patch, a comparison instead
    };
    const Case cases[] = {
        {"same turns modified", 0, true, "Hello!", false, DiffStatus::modified},
        {"case only, ignored", 0, true, "hello", true, DiffStatus::same},
        {"case only, not ignored", 0, true, "hello", false, DiffStatus::modified},
        {"typed back to the other side", 1, false, "x", false, DiffStatus::same},
        {"added stays added", 2, false, "newer", false, DiffStatus::added},
        {"moved row", 2, true, "m2", false, std::nullopt},
        {"no row with that line", 7, true, "z", false, std::nullopt},
    };
    for (const Case &c : cases) {
        QStringList left = {"Hello", "x", "m"};
        QStringList right = {"Hello", "y", "new"};
        (c.left ? left : right)[std::min(c.index, 2)] = c.text;
        const DiffOptions options = DiffOptions().copyWith({.ignoreCase = c.ignoreCase});
        const std::optional<std::pair<int, DiffRow>> row =
            patchRow(c.index, c.left, left, rows, options, right);
        ASSERT_EQ(row.has_value(), c.status.has_value()) << c.name;
        if (!row)
            continue;
        std::optional<QList<DiffRow>> patched = rows;
        (*patched)[size_t(row->first)] = row->second;
        int changed = -1;
        // Just one row was replaced, so this finds where. It stays at -1 if the patch equals the
        // old row.
        for (int i = 0; i < int(rows.size()); ++i)
            if (!((*patched)[size_t(i)] == rows[size_t(i)]))
                changed = changed < 0 ? i : -2;
        ASSERT_GE(changed, 0) << c.name << ": exactly one row changes";
        const DiffRow &r = (*patched)[size_t(changed)];
        EXPECT_EQ(r.status, *c.status) << c.name;
        EXPECT_EQ(c.left ? r.leftText : r.rightText, c.text) << c.name;
        EXPECT_FALSE(r.blockId || r.isBlockStart || r.moveId) << c.name;
    }
}
