#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace quorvane {

// Time as the state objects see it; tests hand in a clock they control.
class StateClock
{
public:
    virtual ~StateClock() = default;
    virtual qint64 nowMicros() const;
    virtual QDateTime nowLocal() const;
};

// Ids made from the clock (tabs, profiles) must tell apart objects created in
// one go: each id is the clock's microseconds, or one more than the last id
// when the clock has not moved on.
class MicrosIdSource
{
public:
    QString next(const StateClock &clock);

private:
    qint64 m_last = 0;
};

} // namespace quorvane
