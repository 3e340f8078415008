#include "app/ui/progress_panel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace quorvane {
namespace {

TEST(ElapsedTimeTextTest, PercentOnlyPastFivePercent)
{
    const QDateTime start =
        QDateTime::fromString(QStringLiteral("2024-03-07T10:00:00.000"), Qt::ISODateWithMs);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::optional<double> progress;
        qint64 elapsedMs;
        const char *expected;
    };
    const Case cases[] = {
        {std::nullopt, 4200, "4s"},
        {0.0, 4200, "4s"},
        {nan, 4200, "4s"},
        {0.05, 4200, "4s"},
        {0.051, 4200, "5%  \u2022  4s"},
        {0.347, 12500, "35%  \u2022  13s"}, // halves round away from zero
        {1.0, 3000, "100%  \u2022  3s"},
        {std::nullopt, 0, "0s"},
        {std::nullopt, 999, "1s"},
        {std::nullopt, 499, "0s"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(elapsedTimeText(c.progress, start, start.addMSecs(c.elapsedMs)),
                  QString::fromUtf8(c.expected))
            << c.elapsedMs;
}

TEST(ProgressPanelTest, BarAndElapsedTextFollowTheState)
{
    ProgressPanel panel;
    const QDateTime now = QDateTime::currentDateTime();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::optional<double> progress;
        bool started;
        bool bar;
    };
    const Case cases[] = {
        {std::nullopt, true, false}, {0.0, true, false}, {nan, true, false},
        {0.05, true, true},          {1.0, false, true},
    };
    for (const Case &c : cases) {
        panel.setState(QStringLiteral("Comparing…"), c.progress,
                       c.started ? std::optional<QDateTime>(now) : std::nullopt);
        EXPECT_EQ(panel.labelText(), QStringLiteral("Comparing…"));
        EXPECT_EQ(panel.barShown(), c.bar);
        if (c.bar) {
            EXPECT_EQ(panel.barValue(), c.progress);
        }
        EXPECT_EQ(panel.elapsedText().has_value(), c.started);
    }
    panel.setState(QStringLiteral("Reading"), std::nullopt, now);
    EXPECT_EQ(panel.elapsedText(), QStringLiteral("0s"));
}

} // namespace
} // namespace quorvane
