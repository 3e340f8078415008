#pragma once

#include <functional>
#include <memory>

namespace quorvane {

// A restartable single-shot timer on the event loop. Behind an interface so
// that the autosave and the geometry save can be driven by a test clock.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    // Replaces a pending run.
    virtual void start(int milliseconds, std::function<void()> callback) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

std::unique_ptr<OneShotTimer> makeOneShotTimer();

} // namespace quorvane
