/*
 * Checks how the window's size and position are worked out at start, fitted to the screens, stored
 * and saved, on plain lists of numbers instead of real displays. A display list gives a signature
 * and a first size; stored values and that signature give a placement; the placement is then
 * fitted to the available areas. The signature decides whether a stored position still counts, so
 * its text must stay stable between runs. The last test drives the save debouncer with a
 * hand-moved clock.
 */
#include "app/core/window_geometry.h"
#include "state_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

TEST(WindowGeometryTest, DisplaySignature)
{
    // Width and height round to whole numbers and the scale to one decimal, with halves going up.
    // The double nearest 1.15 lies just below it, and 1.25 is an exact tie, so printf-style
    // formatting would give 1.1 and 1.2 where 1.2 and 1.3 are expected.
    const struct
    {
        QList<DisplayInfo> displays;
        QString signature;
    } cases[] = {
        {{{1920, 1080, 1.0}, {2560, 1440, 1.5}}, "2:1920x1080@1.0,2560x1440@1.5"},
        {{{2879.5, 1799.4, 2.0}}, "1:2880x1799@2.0"},
        {{{1920, 1200, 1.25}}, "1:1920x1200@1.3"},
        {{{1920, 1200, 1.15}}, "1:1920x1200@1.2"},
        {{{1920, 1200, 1.75}}, "1:1920x1200@1.8"},
        {{}, "0:"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(screenConfigSignature(c.displays), c.signature);
}

TEST(WindowGeometryTest, FirstStartSize)
{
    // The sizes fit 90% of the first display after dividing by its scale, capped at 1200x800 and
    // raised to the minimum. For 1600x1200 at 2.0 that is 800x600: the height becomes 540, while
    // 720 wide is below the minimum of 820 and rises only to the screen's own 800.
    const struct
    {
        QList<DisplayInfo> displays;
        QSizeF size;
    } cases[] = {
        {{{2560, 1440, 1.5}}, {1200, 800}},
        {{{1366, 768, 1.0}}, {1200, 691.2}},
        // A first screen narrower than the minimum: the window fits it.
        {{{800, 600, 1.0}, {3840, 2160, 1.0}}, {800, 540}},
        {{{1600, 1200, 2.0}}, {800, 540}},
        {{{1024, 400, 1.0}}, {921.6, 400}},
        {{}, {1200, 800}},
    };
    for (const auto &c : cases) {
        const QSizeF size = firstStartWindowSize(c.displays);
        // Products such as 0.9 * 768 are not exact in binary, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(size.width(), c.size.width(), 1e-9);
        EXPECT_NEAR(size.height(), c.size.height(), 1e-9);
    }
}

TEST(WindowGeometryTest, MinimumWidthNeverExceedsTheScreen)
{
    EXPECT_EQ(minimumWindowSizeFor({}), minimumWindowSize);
    EXPECT_EQ(minimumWindowSizeFor({{2560, 1440, 1.0}}), minimumWindowSize);
    // Only the width gives way, from 820 to 800; the minimum height stays 400.
    EXPECT_EQ(minimumWindowSizeFor({{800, 600, 1.0}}), QSizeF(800, 400));
    EXPECT_EQ(minimumWindowSizeFor({{1600, 1200, 2.0}}), QSizeF(800, 400));
    // A stored size keeps its value; the minimum still gives way.
    StoredWindowGeometry stored;
    stored.width = 900;
    stored.height = 500;
    EXPECT_EQ(computeWindowPlacement(stored, {{800, 600, 1.0}}).minimumSize, QSizeF(800, 400));
}

namespace {

struct PlacementCase
{
    const char *name;
    StoredWindowGeometry stored;
    QSizeF size;
    std::optional<QPointF> position;
};

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

// The signature on the next line must describe this list, or the SameArrangement case would lose
// its position.
const QList<DisplayInfo> oneDisplay{{1920, 1080, 1.0}};
const QString oneDisplaySignature = QStringLiteral("1:1920x1080@1.0");

} // namespace

TEST_P(WindowPlacementTest, StoredValuesAndArrangement)
{
    const PlacementCase &c = GetParam();
    const WindowPlacement placement = computeWindowPlacement(c.stored, oneDisplay);
    EXPECT_EQ(placement.size, c.size);
    EXPECT_EQ(placement.position, c.position);
    EXPECT_EQ(placement.centred, !c.position.has_value());
    EXPECT_EQ(placement.minimumSize, QSizeF(820, 400));
}

// The stored values run width, height, x, y, signature. Size and position each count only as a
// complete pair, and a changed arrangement drops the position but keeps the size. 3000x2000 passes
// unchanged on a 1920x1080 display because cutting to the screen belongs to fitWindowPlacement.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacementTest,
    ::testing::Values(
        PlacementCase{"FirstStart", {}, {1200, 800}, std::nullopt},
        PlacementCase{"StoredSizeUnclamped", {3000.0, 2000.0}, {3000, 2000}, std::nullopt},
        PlacementCase{"HalfSizeIgnored", {1000.0, std::nullopt}, {1200, 800}, std::nullopt},
        PlacementCase{"SameArrangement",
                      {900.0, 500.0, 10.0, 20.0, oneDisplaySignature},
                      {900, 500},
                      QPointF(10, 20)},
        PlacementCase{"NoSignatureCountsAsSame",
                      {900.0, 500.0, -5.0, 0.0, std::nullopt},
                      {900, 500},
                      QPointF(-5, 0)},
        PlacementCase{"XWithoutY", {900.0, 500.0, 10.0, std::nullopt}, {900, 500}, std::nullopt},
        PlacementCase{"ArrangementChanged",
                      {900.0, 500.0, 2000.0, 20.0, QStringLiteral("2:1920x1080@1.0,1920x1080@1.0")},
                      {900, 500},
                      std::nullopt}),
    CaseName());

// Numbers a settings file may hold, fitted to the displays at start.
TEST(WindowGeometryTest, PlacementFitsTheAvailableAreas)
{
    const QList<QRectF> one{{0, 0, 1920, 1040}};
    // The second area starts 200 lower than the first, which leaves a gap above it.
    const QList<QRectF> two{{0, 0, 1920, 1040}, {1920, 200, 1280, 984}};
    const auto at = [](double x, double y) { return std::optional<QPointF>(QPointF(x, y)); };
    // What counts is whether the top strip can be grabbed, not whether the window overlaps a
    // screen. At x -880 a 900 wide window shows 20 pixels and loses its position; at x 1800 it
    // shows 120 and keeps it. At (2000, 50) the body reaches the second area, but its top lies in
    // the gap.
    const struct
    {
        const char *name;
        QList<QRectF> areas;
        QSizeF size;
        std::optional<QPointF> position;
        QSizeF fittedSize;
        std::optional<QPointF> fittedPosition;
    } cases[] = {
        {"fits", one, {900, 500}, at(10, 20), {900, 500}, at(10, 20)},
        {"far off every screen", one, {900, 500}, at(-40000, 90000), {900, 500}, std::nullopt},
        {"only its right edge shows", one, {900, 500}, at(-880, 20), {900, 500}, std::nullopt},
        {"title bar above the screen", one, {900, 500}, at(100, -300), {900, 500}, std::nullopt},
        {"partly off, still taken by its bar",
         one,
         {900, 500},
         at(1800, 20),
         {900, 500},
         at(1800, 20)},
        {"on the second screen", two, {900, 500}, at(2000, 300), {900, 500}, at(2000, 300)},
        {"in the gap above the second screen",
         two,
         {900, 500},
         at(2000, 50),
         {900, 500},
         std::nullopt},
        {"negative size", one, {-900, -5}, std::nullopt, {1200, 800}, std::nullopt},
        {"larger than every screen", one, {3000, 2000}, std::nullopt, {1920, 1040}, std::nullopt},
        {"below the minimum", one, {100, 50}, at(10, 20), {820, 400}, at(10, 20)},
        {"no display: size only", {}, {-1, 2000}, at(-40000, 5), {1200, 2000}, at(-40000, 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowPlacement placement;
        placement.size = c.size;
        placement.position = c.position;
        placement.centred = !c.position;
        const WindowPlacement fitted = fitWindowPlacement(placement, c.areas);
        EXPECT_EQ(fitted.size, c.fittedSize);
        EXPECT_EQ(fitted.position, c.fittedPosition);
        // Dropping a position must also turn centring on, or the window would have neither.
        EXPECT_EQ(fitted.centred, !c.fittedPosition);
    }
}

TEST(WindowGeometryTest, StoredGeometryRoundTrip)
{
    TempStore store;
    EXPECT_FALSE(readStoredWindowGeometry(*store.settings).width);
    writeWindowGeometry(*store.settings, {1000.5, 700}, {-30, 40.25}, oneDisplaySignature);
    auto reopened = store.reopen();
    const StoredWindowGeometry stored = readStoredWindowGeometry(*reopened);
    // The fractions used here are exact in binary, so plain equality holds after the trip through
    // text.
    EXPECT_EQ(stored.width, 1000.5);
    EXPECT_EQ(stored.height, 700.0);
    EXPECT_EQ(stored.x, -30.0);
    EXPECT_EQ(stored.y, 40.25);
    EXPECT_EQ(stored.screenConfig, oneDisplaySignature);
    EXPECT_EQ(computeWindowPlacement(stored, oneDisplay).position, QPointF(-30, 40.25));

    // Text that is no number reads as absent instead of as 0, which would be a valid position.
    store.settings->setValue("windowX", "left");
    EXPECT_FALSE(readStoredWindowGeometry(*store.settings).x);
}

TEST(WindowGeometryTest, SaveRunsOnce500msAfterLastEvent)
{
    auto line = std::make_shared<ManualTimer::Line>();
    auto timer = std::make_unique<ManualTimer>(line);
    // The debouncer takes over the timer, so this pointer is good only while the debouncer lives.
    ManualTimer *clock = timer.get();
    int saves = 0;
    GeometrySaveDebouncer debouncer([&] { ++saves; }, std::move(timer));
    // Events fall at 0, 100, 200, 300 and 400 ms and the loop ends at 500. A timer that was not
    // restarted by each event would have saved by then; the save is due at 900, which the steps of
    // 399 and 1 reach.
    for (int event = 0; event < 5; ++event) {
        debouncer.schedule();
        clock->advance(100);
    }
    EXPECT_EQ(saves, 0);
    clock->advance(399);
    EXPECT_EQ(saves, 0);
    clock->advance(1);
    EXPECT_EQ(saves, 1);
    clock->advance(5000);
    EXPECT_EQ(saves, 1);

    debouncer.schedule();
    debouncer.cancel();
    clock->advance(1000);
    EXPECT_EQ(saves, 1);
}
