#pragma once

#include "remote/base/remote_fetch.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// Whether a watch probe shows a change against the stat of the last fetch: by
// ETag when both have one, else by modification time, else by size; a probe
// without any of them always counts as changed.
bool differsFrom(const RemoteStat &probe, const RemoteStat &stored);

// A periodic timer of a watch. The watches own it; dropping it stops the ticks.
class WatchTicker
{
public:
    virtual ~WatchTicker() = default;
};
using WatchTickerFactory =
    std::function<std::unique_ptr<WatchTicker>(int intervalSeconds, std::function<void()> tick)>;

// The watches of the remote sides: a timer per watched side, and the stat of each
// side's last fetch that a probe is held against.
class RemoteWatches
{
public:
    // The timers (tests tick them by hand); without a factory, a QTimer.
    void setTickerFactory(WatchTickerFactory factory) { m_tickerFactory = std::move(factory); }
    // Starts the side's watch anew; `tick` runs at every tick.
    void start(const QString &side, int intervalSeconds, std::function<void()> tick);
    // Whether the side was watched.
    bool stop(const QString &side) { return m_tickers.remove(side) > 0; }
    bool isWatching(const QString &side) const { return m_tickers.contains(side); }
    // The side's running timer; another one once the watch stopped or started anew.
    std::shared_ptr<WatchTicker> tickerOf(const QString &side) const
    {
        return m_tickers.value(side);
    }
    void stopAll() { m_tickers.clear(); }

    void recordFetched(const QString &side, const RemoteStat &stat)
    {
        m_lastStats.insert(side, stat);
    }
    void forget(const QString &side) { m_lastStats.remove(side); }
    std::optional<RemoteStat> lastStatOf(const QString &side) const;
    // Whether a probe of the side shows a change since its last fetch (always,
    // when none is known).
    bool changedSince(const QString &side, const RemoteStat &probe) const;

private:
    QHash<QString, std::shared_ptr<WatchTicker>> m_tickers;
    QHash<QString, RemoteStat> m_lastStats;
    WatchTickerFactory m_tickerFactory;
};

} // namespace quorvane
