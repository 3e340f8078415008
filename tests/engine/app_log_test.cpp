/*
 * Checks the in-memory log: how much it keeps, which levels pass in each mode, and how records
 * turn into text. The log is shared state, so the fixture resets it before and after each test.
 * Tests that log call configureLogging first, since the mode decides what is kept.
 */
#include "engine/app_log.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace quorvane;

class AppLogTest : public ::testing::Test
{
protected:
    void SetUp() override { appLog::resetForTests(); }
    void TearDown() override { appLog::resetForTests(); }
};

TEST_F(AppLogTest, BufferKeepsNewest500)
{
    configureLogging(false);
    // One warning more than the buffer holds, so "1" is dropped and "2" becomes the oldest.
    for (int i = 1; i <= 501; ++i)
        logWarning(QString::number(i));
    const auto recs = appLog::records();
    ASSERT_EQ(recs.size(), 500);
    EXPECT_EQ(recs.first().message, "2");
    EXPECT_EQ(recs.last().message, "501");
}

TEST_F(AppLogTest, LevelFiltersByMode)
{
    configureLogging(false);
    appLog::info("dropped");
    EXPECT_TRUE(appLog::records().isEmpty());
    configureLogging(true);
    appLog::info("kept");
    ASSERT_EQ(appLog::records().size(), 1);
}

TEST_F(AppLogTest, DiagnosticsTakesLast200)
{
    configureLogging(false);
    EXPECT_EQ(diagnosticsText(), "");
    for (int i = 0; i < 150; ++i)
        logWarning("w");
    EXPECT_EQ(diagnosticsText().count("\n  error: null"), 150);
    // The buffer now holds 150 + 350 = 500 records, but the text covers just the last 200.
    for (int i = 0; i < 350; ++i)
        logWarning("w");
    const QString text = diagnosticsText();
    EXPECT_EQ(text.count("\n  error: null"), 200);
    EXPECT_FALSE(text.endsWith('\n'));
}

TEST_F(AppLogTest, FormatsRecord)
{
    LogRecord r;
    r.level = LogLevel::warning;
    r.loggerName = "quorvane";
    r.message = "Autosave failed";
    r.time = QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123));
    EXPECT_EQ(formatLogRecord(r),
              "[2026-03-01T14:05:09.123] [WARNING] quorvane: Autosave failed\n  error: null");
    // The 45 is padded to three digits after the milliseconds, giving 123045.
    r.microseconds = 45;
    r.error = "boom";
    EXPECT_EQ(formatLogRecord(r),
              "[2026-03-01T14:05:09.123045] [WARNING] quorvane: Autosave failed\n  error: boom");
    // Years past four digits take a sign and six digits.
    r.time = QDateTime(QDate(12345, 3, 1), QTime(14, 5, 9, 123));
    EXPECT_TRUE(formatLogRecord(r).startsWith("[+012345-03-01T14:05:09.123045] "));
}

TEST_F(AppLogTest, RecordsFromWorkersAreKept)
{
    configureLogging(false);
    QList<int> items{1, 2, 3, 4, 5, 6, 7, 8};
    // blockingMap returns once all calls are done. The workers' order is not fixed, so only the
    // number of records is checked.
    QtConcurrent::blockingMap(items, [](int i) { logWarning(QString::number(i)); });
    EXPECT_EQ(appLog::records().size(), 8);
}
