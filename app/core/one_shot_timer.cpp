/*
 * Implements the timer interface with a QTimer whose timeout runs a stored callback; starting
 * replaces that callback and cancelling drops it.
 */
#include "app/core/one_shot_timer.h"

#include <QTimer>

namespace quorvane {

namespace {

class QtOneShotTimer final : public OneShotTimer
{
public:
    QtOneShotTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The callback may restart the timer, so take it out first.
            auto callback = std::move(m_callback);
            // A moved-from std::function has an unspecified state, so it is cleared explicitly.
            // Clearing after the call instead would wipe a callback that a restart had just
            // stored.
            m_callback = nullptr;
            if (callback)
                callback();
        });
    }

    void start(int milliseconds, std::function<void()> callback) override
    {
        m_callback = std::move(callback);
        m_timer.start(milliseconds);
    }

    void cancel() override
    {
        m_timer.stop();
        m_callback = nullptr;
    }

    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

} // namespace

std::unique_ptr<OneShotTimer> makeOneShotTimer()
{
    return std::make_unique<QtOneShotTimer>();
}

} // namespace quorvane
