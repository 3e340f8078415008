#pragma once

#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace quorvane {

// Work started on a thread of its own and collected with take(): its result,
// or its exception (out of memory above all) as itself. Where no thread can be
// had (memory short) take() runs the work on the caller instead; a thread pool
// would keep it queued for a thread that never starts.
template <typename Work> class BackgroundWork
{
public:
    using Result = std::invoke_result_t<Work &>;

    explicit BackgroundWork(Work work)
        : m_work(std::move(work))
    {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // take() runs it
        }
    }
    ~BackgroundWork()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    BackgroundWork(const BackgroundWork &) = delete;
    BackgroundWork &operator=(const BackgroundWork &) = delete;

    Result take()
    {
        if (m_thread.joinable())
            m_thread.join();
        else if (!m_done)
            run();
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_result);
    }

private:
    void run()
    {
        try {
            m_result.emplace(m_work());
        } catch (...) {
            m_error = std::current_exception();
        }
        m_done = true;
    }

    Work m_work;
    std::optional<Result> m_result;
    std::exception_ptr m_error;
    bool m_done = false;
    std::thread m_thread; // last: started once the rest exists
};

// Set by a program that ends right after its one comparison: what the comparison
// leaves behind is then left to the end of the process, which releases it whole,
// rather than freed piece by piece.
inline std::atomic<bool> &leaveResultsToProcessExit()
{
    static std::atomic<bool> leave{false};
    return leave;
}

// Frees what a finished computation leaves behind (two large trees, a file's lines,
// the threads that made them to be joined) on a pool thread while the caller goes
// on: freeing each of their many nodes costs about a tenth of the comparison that
// made them. A program that ends first loses nothing by it; where the pool cannot
// take the task, the value is freed here.
template <typename T> void freeInBackground(T &&value)
{
    if (leaveResultsToProcessExit()) {
        new std::decay_t<T>(std::forward<T>(value)); // released by the process's end
        return;
    }
    auto holder = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    try {
        QThreadPool::globalInstance()->start(
            [holder = std::move(holder)]() mutable { holder.reset(); });
    } catch (...) {
        // freed here, with the task that was not started
    }
}

} // namespace quorvane
