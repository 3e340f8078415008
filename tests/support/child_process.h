#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvane::testing {

struct ChildOutcome
{
    bool exited = false; // false: ended by a signal
    int signal = 0;      // the signal that ended it
    std::string text;    // what the child wrote to its descriptor
};

// Runs work in a forked child, which reports through the descriptor it is
// given, so that what the work does to memory, limits or signals stays out of
// this process. killWhen sees the text so far after each read; true sends the
// child SIGKILL there, at a point the child itself reached and announced.
inline ChildOutcome runInChild(const std::function<void(int)> &work,
                               const std::function<bool(const std::string &)> &killWhen = {})
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        work(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildOutcome out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        out.text.append(buffer, size_t(n));
        if (killWhen && killWhen(out.text))
            ::kill(pid, SIGKILL);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return out;
}

// Writes the text whole to the descriptor, from a child.
inline void report(int fd, const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

} // namespace quorvane::testing
