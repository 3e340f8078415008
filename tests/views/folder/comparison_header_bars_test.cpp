/*
 * Exercises the bars of the folder comparison and the set function behind the status filter. The
 * widgets are shown, clicked with simulated mouse events, and judged by text, geometry and colour.
 * Clicks come back through callback members that the tests set beforehand, and expected colours
 * are taken from the palette in use rather than written out.
 */
#include "views/folder/comparison_header_bars.h"

#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/ellipsis_text.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"

#include <QTest>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Toggling removes a status that is present and adds one that is absent, so two toggles of the
// same status restore the set.
TEST(ToggleStatusFilterTest, FlipsOneStatusAndMayEmptyTheSet)
{
    const QSet<DiffStatus> all = allFolderStatuses();
    const QSet<DiffStatus> noSame = toggleStatusFilter(all, DiffStatus::same);
    EXPECT_EQ(noSame,
              (QSet<DiffStatus>{DiffStatus::added, DiffStatus::removed, DiffStatus::modified}));
    EXPECT_EQ(toggleStatusFilter(noSame, DiffStatus::same), all);
    QSet<DiffStatus> none = all;
    // Iterates over the untouched full set while the copy shrinks by one status per step, from
    // four down to none.
    for (DiffStatus status : all)
        none = toggleStatusFilter(none, status);
    EXPECT_TRUE(none.isEmpty());
}

TEST(FolderSummaryBarTest, ShowsTheCountsInOrderAndColourAndRefreshes)
{
    FolderSummaryBar bar;
    bar.resize(600, 32);
    // The order is added, removed, changed, unchanged. The zero is deliberate input: a count of 0
    // must still be shown, as "0 removed" behind its sign.
    bar.setCounts({3, 0, 12, 1});
    bar.show();
    const AppPalette &palette = paletteOf(&bar);
    EXPECT_EQ(bar.label()->text(), QStringLiteral("DIR DIFF"));
    // The escape takes exactly four hex digits, so the text is the minus sign U+2212 followed by
    // the digit 0, not a hyphen.
    const QStringList texts{QStringLiteral("+3 added"), QString::fromUtf8("\u22120 removed"),
                            QStringLiteral("~12 changed"), QStringLiteral("1 unchanged")};
    const QColor colors[4] = {palette.addedText, palette.removedText, palette.modifiedText,
                              palette.dimText};
    // Starts below any valid position so that a first count at x = 0 would pass; after that each
    // count must lie strictly to the right of the one before.
    int lastX = -1;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar.countText(i)->text(), texts[i]);
        EXPECT_EQ(bar.countText(i)->color(), colors[i]);
        EXPECT_GT(bar.countText(i)->x(), lastX);
        lastX = bar.countText(i)->x();
    }
    // The counts sit at the right edge, after the refresh button's gap only.
    EXPECT_GT(bar.countText(0)->x(), bar.label()->geometry().right() + 100);
    EXPECT_EQ(bar.refreshButton()->toolTip(), QStringLiteral("Refresh"));
    int refreshes = 0;
    bar.onRefresh = [&] { ++refreshes; };
    QTest::mouseClick(bar.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
}

TEST(StatusFilterBarTest, ChipsFlipTheirStatusThroughTheOwner)
{
    StatusFilterBar bar;
    bar.resize(700, 32);
    bar.show();
    EXPECT_EQ(bar.label()->text(), QStringLiteral("FILTER"));
    QStringList labels;
    for (StatusFilterChip *chip : bar.chips())
        labels << chip->text();
    EXPECT_EQ(labels, (QStringList{"Left only", "Right only", "Changed", "Same"}));
    EXPECT_EQ(bar.expandButton()->text(), QStringLiteral("Collapse all"));

    // The bar keeps no state: the owner hands the new set back.
    bar.onFilterChanged = [&](const QSet<DiffStatus> &filter) { bar.setStatusFilter(filter); };
    // Index 3 is the "Same" chip, according to the label order checked above; reordering the chips
    // means changing this index too.
    StatusFilterChip *same = bar.chips().at(3);
    QTest::mouseClick(same, Qt::LeftButton);
    // The chip goes off only by the round trip: click, onFilterChanged with the reduced set, then
    // setStatusFilter from the handler.
    EXPECT_FALSE(same->isSelected());
    EXPECT_FALSE(bar.statusFilter().contains(DiffStatus::same));
    QTest::mouseClick(same, Qt::LeftButton);
    EXPECT_TRUE(same->isSelected());
    EXPECT_EQ(bar.statusFilter(), allFolderStatuses());

    int toggles = 0;
    bar.onExpandToggle = [&] { ++toggles; };
    QTest::mouseClick(bar.expandButton(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    // The click above is only counted; the caption is driven separately by telling the bar that
    // not everything is expanded.
    bar.setAllExpanded(false);
    EXPECT_EQ(bar.expandButton()->text(), QStringLiteral("Expand all"));
}

TEST(StatusFilterBarTest, ShowsTheCopiedPathOnlyWhileItIsGiven)
{
    StatusFilterBar bar;
    bar.resize(800, 32);
    bar.show();
    EXPECT_FALSE(bar.busyText()->isVisible());
    // An empty string is a given value, unlike std::nullopt, yet it must leave the text hidden as
    // well.
    bar.setBusyText(QString());
    EXPECT_FALSE(bar.busyText()->isVisible());
    // 20 characters of folders plus 80 of padding make a 100-character path, too long for the room
    // left in an 800 px bar.
    const QString path = QStringLiteral("/home/user/projects/") + QString(80, QLatin1Char('x'));
    bar.setBusyText(path);
    // Lets pending layout work run, and the grab then forces a paint, before the visibility and
    // the shortened text are read.
    QApplication::processEvents();
    bar.grab();
    EXPECT_TRUE(bar.busyText()->isVisible());
    EXPECT_TRUE(bar.busyIcon()->isVisible());
    // text() keeps the whole path; only shownText() carries the ellipsis.
    EXPECT_EQ(bar.busyText()->text(), path);
    EXPECT_TRUE(bar.busyText()->shownText().contains(QChar(0x2026)));
    // The button keeps its place at the right end.
    EXPECT_GT(bar.expandButton()->geometry().right(), 750);
    bar.setBusyText(std::nullopt);
    EXPECT_FALSE(bar.busyText()->isVisible());
}

TEST(ArchivePathsHeaderTest, TwoEqualCellsWithBadgesAndCutPaths)
{
    ArchivePathsHeader header;
    header.resize(400, ArchivePathCell::cellHeight);
    // 78 characters, far more than fit in one of two cells sharing 400 px, so the left path has to
    // be cut.
    const QString longPath =
        QStringLiteral("/srv/archives/") + QString(60, QLatin1Char('a')) + QStringLiteral(".zip");
    header.setPaths(longPath, QString());
    header.show();
    QApplication::processEvents();
    EXPECT_EQ(header.leftCell()->width(), header.rightCell()->width());
    EXPECT_EQ(header.leftCell()->sideLetter(), QStringLiteral("L"));
    EXPECT_EQ(header.rightCell()->sideLetter(), QStringLiteral("R"));
    // The ellipsis comes last, so the cut removes the end of the path, extension included.
    EXPECT_TRUE(header.leftCell()->shownPath().endsWith(QChar(0x2026)));
    EXPECT_EQ(header.leftCell()->pathColor(), paletteOf(&header).primaryText);
    // An empty path leaves the badge alone in its cell.
    const QImage image = header.rightCell()->grab().toImage();
    // Samples a point 6 px above the cell's middle, where the badge's plain fill is expected. The
    // comparison is exact, so moving or resizing the badge can break it.
    const QColor badge = image.pixelColor(14, ArchivePathCell::cellHeight / 2 - 6);
    EXPECT_EQ(badge, paletteOf(&header).accent);
    EXPECT_EQ(header.rightCell()->shownPath(), QString());
    // A path without a base name is drawn faint.
    header.setPaths(QStringLiteral("/"), QString());
    // "/" has nothing after its last slash, so it gets the dim colour, whereas the long path above
    // got the primary one.
    EXPECT_EQ(header.leftCell()->pathColor(), paletteOf(&header).dimText);
}

} // namespace
} // namespace quorvane
