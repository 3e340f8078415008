#pragma once

#include "app/core/one_shot_timer.h"
#include "app/core/state_clock.h"

#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace quorvane::testing {

// Names parametrised cases after their `name` member.
struct CaseName
{
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &testInfo) const
    {
        return testInfo.param.name;
    }
};

// A preferences store in a temporary INI file, never the user's own.
struct TempStore
{
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings = open();

    std::unique_ptr<QSettings> open() const
    {
        return std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")),
                                           QSettings::IniFormat);
    }
    // A second view of the file, as the next start of the program sees it.
    std::unique_ptr<QSettings> reopen()
    {
        settings->sync();
        return open();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
};

// Time that moves only when the test says so.
class FakeClock : public StateClock
{
public:
    qint64 micros = 1'700'000'000'000'000;
    QDateTime local = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10));

    qint64 nowMicros() const override { return micros; }
    QDateTime nowLocal() const override { return local; }
};

// A one-shot timer on a manual time line: advance() fires it when its delay
// has passed.
class ManualTimer : public OneShotTimer
{
public:
    struct Line
    {
        qint64 now = 0;
    };

    explicit ManualTimer(std::shared_ptr<Line> line)
        : m_line(std::move(line))
    {
    }

    void start(int milliseconds, std::function<void()> callback) override
    {
        m_due = m_line->now + milliseconds;
        m_callback = std::move(callback);
        ++starts;
    }
    void cancel() override { m_callback = nullptr; }
    bool isActive() const override { return bool(m_callback); }

    void advance(qint64 milliseconds)
    {
        m_line->now += milliseconds;
        if (m_callback && m_line->now >= m_due) {
            auto callback = std::move(m_callback);
            m_callback = nullptr;
            callback();
        }
    }

    int starts = 0;

private:
    std::shared_ptr<Line> m_line;
    qint64 m_due = 0;
    std::function<void()> m_callback;
};

} // namespace quorvane::testing
