/*
 * Checks the text for progress and elapsed time, then the panel that displays it.
 * elapsedTimeText() takes both its start and its end as arguments, so it is tested on fixed times,
 * while the panel tests start from the current time. Progress and start time are separate options:
 * the first decides about the bar, the second about the elapsed text.
 */
#include "app/ui/progress_panel.h"

#include <QApplication>
#include <QLabel>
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
    // Seconds are rounded, not cut: 999 ms gives 1s and 499 ms gives 0s. The 5% limit is
    // exclusive, so 0.05 shows no percent while 0.051 does, as 5%. NaN counts as no progress.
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
    // At 0.05 the bar is already shown, although the text has no percent yet. One panel takes the
    // rows in turn, so nothing shown for an earlier row may linger.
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
    // Holds while less than half a second has passed since now was taken, as 500 ms would round up
    // to 1s.
    EXPECT_EQ(panel.elapsedText(), QStringLiteral("0s"));
}

// However large the body that holds it, the panel's content is one compact column in its
// middle, with the gaps of the design between its parts.
TEST(ProgressPanelTest, ContentIsOneSmallColumnInTheMiddle)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        std::optional<double> progress;
        std::optional<QDateTime> startedAt;
    };
    const Case cases[] = {{0.4, now}, {std::nullopt, std::nullopt}};
    for (const Case &c : cases) {
        ProgressPanel panel;
        panel.resize(800, 600);
        panel.setState(QStringLiteral("Comparing files…"), c.progress, c.startedAt);
        panel.show();
        QCoreApplication::processEvents();
        const QRect spinner = panel.findChild<ProgressSpinner *>()->geometry();
        const QRect bar = panel.findChild<ThinProgressBar *>()->geometry();
        QRect label, elapsed;
        // The label is told from the elapsed text by its wording, as both are plain QLabels.
        for (const QLabel *l : panel.findChildren<QLabel *>())
            (l->text() == panel.labelText() ? label : elapsed) = l->geometry();
        QRect column = spinner.united(label);
        // QRect::bottom() is the last row inside the rectangle, so a gap is the difference less
        // one: a bottom of 99 and a top of 112 leave 12 rows.
        EXPECT_EQ(label.top() - spinner.bottom() - 1, 12);
        if (c.progress) {
            EXPECT_EQ(bar.top() - label.bottom() - 1, 8);
            EXPECT_EQ(elapsed.top() - bar.bottom() - 1, 4);
            EXPECT_EQ(bar.size(), QSize(160, 2));
            column = column.united(bar).united(elapsed);
        }
        // Compares the free space above and below; an odd remainder can't be split evenly, hence
        // the 1 pixel of slack.
        EXPECT_LE(std::abs(column.top() - (panel.height() - 1 - column.bottom())), 1);
        for (const QRect &part : {spinner, label})
            EXPECT_LE(std::abs(part.center().x() - panel.rect().center().x()), 1);
        EXPECT_LT(column.height(), 120);
    }
}

} // namespace
} // namespace quorvane
