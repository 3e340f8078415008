/*
 * Tests the parts of the guided tour that need no main window: where the bubble goes, when the
 * sample is opened or closed, what the steps contain and how the dimming layer is painted. The
 * first two are tables of inputs and expected results for plain functions. The last reads single
 * pixels from the returned image.
 */
#include "app/ui/tour_steps.h"
#include "app/ui/tutorial_overlay.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// One row of the placement table. A target of nullopt stands for a step that points at nothing.
struct PlacementCase
{
    const char *name;
    std::optional<QRectF> target;
    QPointF expected;
};

TEST(TourBubblePlacement, Table)
{
    const QSizeF window(1000, 700);
    const qreal height = 150;
    // The bubble is 340 wide, centred on its target and 12 below it: for x 400 to 500 and bottom
    // 80 that gives 450 - 170 = 280 and 80 + 12 = 92. Results are then kept inside the window, so
    // the left edge case, 20 - 170 = -150, becomes 12.
    const PlacementCase cases[] = {
        // Centred, its bottom edge 24 above the window's.
        {"no target", std::nullopt, {330, 700 - 24 - 150}},
        {"centred under the target", QRectF(400, 50, 100, 30), {280, 92}},
        {"left edge", QRectF(0, 50, 40, 30), {12, 92}},
        {"right edge", QRectF(960, 50, 40, 30), {1000 - 340 - 12, 92}},
        // Near the bottom the bubble overlaps its target rather than leave the window.
        {"near the bottom", QRectF(400, 600, 100, 60), {280, 700 - 222}},
        {"above the top", QRectF(400, -100, 100, 50), {280, 12}},
    };
    for (const PlacementCase &c : cases)
        EXPECT_EQ(tourBubblePosition(c.target, window, height), c.expected) << c.name;
}

TEST(TourSampleEffect, OnlyTheMiddleStepsTouchTheSample)
{
    using C = TourCommand;
    using E = TourSampleEffect;
    const std::optional<int> none;
    struct Row
    {
        std::optional<int> step;
        C command;
        E effect;
    };
    // Next opens the sample on leaving step 1 and closes it on leaving step 3, and Back closes it
    // on leaving step 2. Back from step 4 does not reopen it, and Skip leaves it alone.
    const Row rows[] = {
        {none, C::next, E::none}, {0, C::next, E::none},  {1, C::next, E::open},
        {2, C::next, E::none},    {3, C::next, E::close}, {4, C::next, E::none},
        {1, C::back, E::none},    {2, C::back, E::close}, {3, C::back, E::none},
        {4, C::back, E::none},    {2, C::skip, E::none},  {3, C::skip, E::none},
    };
    for (const Row &r : rows)
        EXPECT_EQ(tourSampleEffect(r.step, r.command), r.effect)
            << (r.step ? *r.step : -1) << " " << int(r.command);
}

TEST(TourSteps, LastStepLinksTheDocumentationAndNamesTheButtons)
{
    const AppLocalizations &en = AppLocalizations::current();
    int opened = 0;
    const QVector<TourStep> steps = buildTourSteps(en, [&opened] { ++opened; });
    // Fatal on purpose, since the lines below index the steps up to 4.
    ASSERT_EQ(steps.size(), tourStepCount);
    EXPECT_TRUE(steps[0].target.isEmpty());
    EXPECT_TRUE(steps[1].body.contains(en.files()));
    EXPECT_EQ(steps[4].actionLabel, QStringLiteral("Read the docs →"));
    EXPECT_TRUE(steps[4].body.endsWith(QStringLiteral("\n\n") + en.alsoDiffsMoreFormats()));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(steps[i].actionLabel.isEmpty()) << i;
    steps[4].action();
    EXPECT_EQ(opened, 1);
}

TEST(TourSpotlight, DimsOutsideTheRoundedHoleOnly)
{
    // With the 8-pixel margin the hole runs from 92 to 168 across and from 92 to 128 down. So x =
    // 95 is clear and x = 90 is dimmed, while (92, 92) is the hole's own corner, which the
    // rounding leaves partly dark.
    const QRectF target(100, 100, 60, 20);
    const QImage layer = tourSpotlightLayer(QSize(400, 300), 1, target);
    const int dim = qAlpha(layer.pixel(10, 10));
    // 65 % of 255 is 165.75, hence 166 with a tolerance of 1.
    EXPECT_NEAR(dim, 166, 1) << "black at 65 %";
    EXPECT_EQ(qRed(layer.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(layer.pixel(130, 110)), 0) << "inside the target";
    EXPECT_EQ(qAlpha(layer.pixel(95, 110)), 0) << "inside the 8-pixel margin";
    EXPECT_NEAR(qAlpha(layer.pixel(90, 110)), dim, 1) << "beyond the margin";
    EXPECT_GT(qAlpha(layer.pixel(92, 92)), 0) << "the rounded corner stays dimmed";
    // Without a target there is no hole, so the pixel that was clear above is now dimmed.
    const QImage whole = tourSpotlightLayer(QSize(400, 300), 1, std::nullopt);
    EXPECT_NEAR(qAlpha(whole.pixel(130, 110)), dim, 1);
}

} // namespace
} // namespace quorvane
