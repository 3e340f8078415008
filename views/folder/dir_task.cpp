/*
 * Lets callers chain callbacks onto asynchronous work; copies of a task share one state, so
 * finishing any copy runs the callbacks added through the others.
 */
#include "views/folder/dir_task.h"

namespace quorvane {

DirTask::DirTask()
    : m_state(std::make_shared<State>())
{
}

DirTask DirTask::done()
{
    DirTask task;
    task.finish();
    return task;
}

DirTask DirTask::all(const std::vector<DirTask> &tasks)
{
    DirTask joined;
    auto remaining = std::make_shared<size_t>(tasks.size());
    if (tasks.empty()) {
        joined.finish();
        return joined;
    }
    for (const DirTask &task : tasks) {
        task.then([joined, remaining] {
            // The counter is shared: with three tasks it falls 3, 2, 1, 0, and the last to
            // complete finishes the joined task.
            if (--*remaining == 0)
                joined.finish();
        });
    }
    return joined;
}

bool DirTask::isFinished() const
{
    return m_state->finished;
}

void DirTask::then(std::function<void()> f) const
{
    if (m_state->finished)
        f();
    else
        m_state->continuations.push_back(std::move(f));
}

void DirTask::finish() const
{
    if (m_state->finished)
        return;
    // Set before the callbacks run, so a then() made inside one runs at once.
    m_state->finished = true;
    // A continuation may add further ones to this task: run them all.
    std::vector<std::function<void()>> continuations;
    continuations.swap(m_state->continuations);
    for (const auto &f : continuations)
        f();
}

} // namespace quorvane
