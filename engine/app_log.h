#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace quorvane {

enum class LogLevel : int { all = 0, info = 800, warning = 900, severe = 1000 };

QString logLevelName(LogLevel level);

struct LogRecord
{
    LogLevel level = LogLevel::info;
    QString message;
    QString loggerName;
    QDateTime time;       // local time, millisecond part
    int microseconds = 0; // the three digits below the millisecond, 0..999
    std::optional<QString> error;
    std::optional<QString> stackTrace;
};

// The program's one logger ("quorvane"). Records are kept in memory only: a
// bounded buffer of the newest 500, shared by every thread (workers included),
// guarded by a mutex.
namespace appLog {
inline constexpr int bufferCapacity = 500;
inline constexpr int diagnosticsCount = 200;
inline const char *const loggerName = "quorvane";

void log(LogLevel level, const QString &message, const std::optional<QString> &error = {},
         const std::optional<QString> &stackTrace = {});
void info(const QString &message);
void severe(const QString &message, const QString &error, const QString &stackTrace);
LogLevel rootLevel();
QList<LogRecord> records();
// Test hook: forget all records and return to the unconfigured state.
void resetForTests();
} // namespace appLog

// Sets the root level: ALL when headless, else WARNING. Idempotent.
void configureLogging(bool headless);
void logWarning(const QString &message, const std::optional<QString> &error = {});
QString formatLogRecord(const LogRecord &record);
QString diagnosticsText();

} // namespace quorvane
