/*
 * Reads the system clock and turns its time into strictly increasing decimal ids.
 */
#include "app/core/state_clock.h"

#include <algorithm>

namespace quorvane {

qint64 StateClock::nowMicros() const
{
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

QDateTime StateClock::nowLocal() const
{
    return QDateTime::currentDateTime();
}

QString MicrosIdSource::next(const StateClock &clock)
{
    // With m_last at 5000 and the clock at 5000 or earlier, the id is 5001.
    m_last = std::max(clock.nowMicros(), m_last + 1);
    return QString::number(m_last);
}

} // namespace quorvane
