#pragma once

#include "engine/quorvane_error.h"

#include <QString>
#include <QStringList>
#include <utility>

namespace quorvane {

// The guard's refusals ("StateError(badState, …)").
class WriteGuardError : public QuorvaneError
{
public:
    explicit WriteGuardError(const QString &message)
        : QuorvaneError(QStringLiteral("StateError"), QStringLiteral("badState"), message)
    {
    }
};

// The only way to write a user's file. A save flow names the files it is
// going to write; a writer checks its path against the running flow, so a
// write that belongs to no flow, or to a file the flow did not name, is
// refused even while some other flow runs. One flow at a time.
class WriteGuard
{
public:
    // A running save flow; ends when destroyed, whether the flow completed or
    // failed.
    class Flow
    {
    public:
        Flow(Flow &&other) noexcept
            : m_active(std::exchange(other.m_active, false))
        {
        }
        Flow(const Flow &) = delete;
        Flow &operator=(const Flow &) = delete;
        Flow &operator=(Flow &&) = delete;
        ~Flow();

        // A target chosen while the flow runs (a path from a save dialog).
        void addTarget(const QString &path);

    private:
        friend class WriteGuard;
        Flow() = default;
        bool m_active = true;
    };

    // Starts a flow; throws WriteGuardError when one is running already.
    static Flow begin(const QStringList &targets);

    // Runs the action as one save flow and passes its result or its error on.
    template <typename Action>
    static auto run(const QStringList &targets, Action &&action) -> decltype(action())
    {
        Flow flow = begin(targets);
        return std::forward<Action>(action)();
    }

    // Returns when a running flow names the path; throws WriteGuardError
    // before anything is written otherwise.
    static void checkWrite(const QString &path);

    static bool isRunning();
};

} // namespace quorvane
