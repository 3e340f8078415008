/*
 * Keeps one ticker per watched side and compares a probe's stat with the one recorded at the
 * side's last fetch. Starting a watch replaces the side's ticker but leaves the recorded stat
 * alone, because the two live in separate hashes, so a restarted watch still has something to
 * compare with.
 */
#include "remote/remote_watches.h"

#include <QTimer>
#include <algorithm>

namespace quorvane {

namespace {

class TimerTicker : public WatchTicker
{
public:
    TimerTicker(int intervalSeconds, std::function<void()> tick)
    {
        // An interval below 1 becomes one second, since a QTimer at 0 fires on every pass of the
        // event loop.
        m_timer.setInterval(std::max(1, intervalSeconds) * 1000);
        QObject::connect(&m_timer, &QTimer::timeout, [tick] { tick(); });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

bool differsFrom(const RemoteStat &probe, const RemoteStat &stored)
{
    if (probe.etag && stored.etag)
        return *probe.etag != *stored.etag;
    if (probe.lastModified && stored.lastModified)
        return *probe.lastModified != *stored.lastModified;
    // Reached when neither an ETag nor a time is present on both sides: a probe with only an ETag
    // against a stat with only a size counts as changed.
    if (!probe.size)
        return true;
    return !stored.size || *stored.size != *probe.size;
}

void RemoteWatches::start(const QString &side, int intervalSeconds, std::function<void()> tick)
{
    m_tickers.remove(side);
    std::unique_ptr<WatchTicker> ticker =
        m_tickerFactory ? m_tickerFactory(intervalSeconds, std::move(tick))
                        : std::make_unique<TimerTicker>(intervalSeconds, std::move(tick));
    m_tickers.insert(side, std::shared_ptr<WatchTicker>(std::move(ticker)));
}

std::optional<RemoteStat> RemoteWatches::lastStatOf(const QString &side) const
{
    if (const auto it = m_lastStats.constFind(side); it != m_lastStats.constEnd())
        return *it;
    return std::nullopt;
}

bool RemoteWatches::changedSince(const QString &side, const RemoteStat &probe) const
{
    const std::optional<RemoteStat> stored = lastStatOf(side);
    return !stored || differsFrom(probe, *stored);
}

} // namespace quorvane
