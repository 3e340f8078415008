/*
 * Collects log records from all threads in one process-wide buffer and turns them into text. Every
 * logging call ends in appLog::log, which stamps the record, drops it if it is below the root
 * level and evicts the oldest ones when the buffer is full. Readers copy the buffer under the
 * mutex and format the copy without holding it. Until configureLogging(true) is called the root
 * level is warning, so info records are lost.
 */
#include "engine/app_log.h"

#include <QMutex>
#include <QMutexLocker>
#include <chrono>
#include <deque>

namespace quorvane {

namespace {

struct LogState
{
    QMutex mutex;
    LogLevel root = LogLevel::warning;
    std::deque<LogRecord> buffer;
};

// Created on first use, which C++ makes thread-safe, so logging works from any thread without a
// setup call.
LogState &state()
{
    static LogState s;
    return s;
}

// Years outside 0..9999 get a sign and six digits, so 12000 becomes +012000. No zone is appended.
QString isoTime(const LogRecord &r)
{
    const QDate d = r.time.date();
    const QTime t = r.time.time();
    QString year;
    if (d.year() >= 0 && d.year() <= 9999)
        year = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    else
        year = (d.year() < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QStringLiteral("%1").arg(qAbs(d.year()), 6, 10, QLatin1Char('0'));
    QString s = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                    .arg(year)
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                    .arg(t.hour(), 2, 10, QLatin1Char('0'))
                    .arg(t.minute(), 2, 10, QLatin1Char('0'))
                    .arg(t.second(), 2, 10, QLatin1Char('0'))
                    .arg(t.msec(), 3, 10, QLatin1Char('0'));
    // 5 ms and 42 µs give ".005042"; with zero microseconds the fraction stays ".005".
    if (r.microseconds != 0)
        s += QStringLiteral("%1").arg(r.microseconds, 3, 10, QLatin1Char('0'));
    return s;
}

} // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::all:
        return QStringLiteral("ALL");
    case LogLevel::info:
        return QStringLiteral("INFO");
    case LogLevel::warning:
        return QStringLiteral("WARNING");
    case LogLevel::severe:
        return QStringLiteral("SEVERE");
    }
    // Reached just by a number cast to LogLevel that matches no enumerator.
    return QStringLiteral("LEVEL");
}

namespace appLog {

void log(LogLevel level, const QString &message, const std::optional<QString> &error,
         const std::optional<QString> &stackTrace)
{
    LogState &s = state();
    // One clock reading feeds both time fields, so they can't disagree: 1234567 µs split into 1234
    // ms and 567 µs.
    const auto now = std::chrono::system_clock::now();
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    LogRecord r;
    r.level = level;
    r.message = message;
    r.loggerName = QString::fromLatin1(loggerName);
    r.time = QDateTime::fromMSecsSinceEpoch(us / 1000);
    r.microseconds = int(us % 1000);
    r.error = error;
    r.stackTrace = stackTrace;

    // Taken after the record is built, to keep the locked stretch short.
    QMutexLocker lock(&s.mutex);
    // Levels compare by number: with the root at warning (900), info (800) is dropped and warning
    // itself is kept.
    if (int(level) < int(s.root))
        return;
    s.buffer.push_back(std::move(r));
    while (s.buffer.size() > std::size_t(bufferCapacity))
        s.buffer.pop_front();
}

void info(const QString &message)
{
    log(LogLevel::info, message);
}

void severe(const QString &message, const QString &error, const QString &stackTrace)
{
    log(LogLevel::severe, message, error, stackTrace);
}

LogLevel rootLevel()
{
    QMutexLocker lock(&state().mutex);
    return state().root;
}

// Returns a copy, so callers can walk it while other threads go on logging.
QList<LogRecord> records()
{
    QMutexLocker lock(&state().mutex);
    return QList<LogRecord>(state().buffer.begin(), state().buffer.end());
}

void resetForTests()
{
    QMutexLocker lock(&state().mutex);
    state().buffer.clear();
    state().root = LogLevel::warning;
}

} // namespace appLog

void configureLogging(bool headless)
{
    QMutexLocker lock(&state().mutex);
    state().root = headless ? LogLevel::all : LogLevel::warning;
}

void logWarning(const QString &message, const std::optional<QString> &error)
{
    appLog::log(LogLevel::warning, message, error);
}

// The error line is always written, with "null" when there is no error; the stack trace is not
// part of the text.
QString formatLogRecord(const LogRecord &record)
{
    return QLatin1Char('[') + isoTime(record) + QStringLiteral("] [") + logLevelName(record.level) +
           QStringLiteral("] ") + record.loggerName + QStringLiteral(": ") + record.message +
           QStringLiteral("\n  error: ") + record.error.value_or(QStringLiteral("null"));
}

QString diagnosticsText()
{
    const QList<LogRecord> all = appLog::records();
    // With 500 records this starts at 300; with 120 the difference is -80 and qMax makes it 0.
    const qsizetype first = qMax<qsizetype>(0, all.size() - appLog::diagnosticsCount);
    QStringList lines;
    for (qsizetype i = first; i < all.size(); ++i)
        lines << formatLogRecord(all[i]);
    return lines.join(QLatin1Char('\n'));
}

} // namespace quorvane
