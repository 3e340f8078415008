#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace quorvane {

// The completion of asynchronous tree work, awaited on the user-interface
// thread: continuations run there, when the work has applied its results.
class DirTask
{
public:
    DirTask();
    static DirTask done();
    // Completes when every task has completed (at once for none).
    static DirTask all(const std::vector<DirTask> &tasks);

    bool isFinished() const;
    // Runs f when the task completes, at once when it has.
    void then(std::function<void()> f) const;
    void finish() const;

private:
    struct State
    {
        bool finished = false;
        std::vector<std::function<void()>> continuations;
    };
    std::shared_ptr<State> m_state;
};

} // namespace quorvane
