/*
 * Holds one process-wide comparison function behind a mutex: the setter replaces it, and a run
 * copies it under the lock, then calls the copy.
 */
#include "engine/semantic_hook.h"

#include <QMutex>
#include <QMutexLocker>

namespace quorvane {

namespace {

struct HookState
{
    QMutex mutex;
    SemanticLineDiff diff;
};

HookState &hookState()
{
    // Initialised once on first use, even when threads race here.
    static HookState state;
    return state;
}

} // namespace

void setSemanticLineDiff(SemanticLineDiff diff)
{
    HookState &s = hookState();
    QMutexLocker lock(&s.mutex);
    // A run that has already copied the old function still finishes with it.
    s.diff = std::move(diff);
}

std::optional<QList<DiffRow>> runSemanticLineDiff(const QStringList &left, const QStringList &right,
                                                  const DiffOptions &options)
{
    SemanticLineDiff diff;
    {
        // A copy, so that the comparison itself runs without the lock.
        HookState &s = hookState();
        QMutexLocker lock(&s.mutex);
        diff = s.diff;
    }
    if (!diff)
        return std::nullopt;
    return diff(left, right, options);
}

} // namespace quorvane
