/*
 * Keeps one process-wide record of the running save flow and the files it may write.
 * WriteGuard::begin opens the flow and addTarget extends it; checkWrite throws for a path outside
 * it, and the Flow's destructor closes it. They share one mutex, and paths are compared by their
 * targetKey.
 */
#include "app/core/write_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace quorvane {

namespace {

// Writers may run in workers, so the flow state is guarded.
QMutex guardMutex;
// Stays at 0 or 1, because begin refuses a second flow.
int runningFlows = 0;
QSet<QString> flowTargets;

// "a/../b.txt" and "b.txt" give the same key. Symbolic links are not resolved, so a link and its
// target count as different files.
QString targetKey(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    return absolute.toCaseFolded();
#else
    return absolute;
#endif
}

} // namespace

WriteGuard::Flow::~Flow()
{
    // A moved-from Flow is inactive, so the flow ends once, with its last holder.
    if (!m_active)
        return;
    QMutexLocker lock(&guardMutex);
    --runningFlows;
    flowTargets.clear();
}

void WriteGuard::Flow::addTarget(const QString &path)
{
    if (!m_active)
        return;
    QMutexLocker lock(&guardMutex);
    flowTargets.insert(targetKey(path));
}

WriteGuard::Flow WriteGuard::begin(const QStringList &targets)
{
    QMutexLocker lock(&guardMutex);
    // Tested before anything changes, which leaves the running flow's targets intact.
    if (runningFlows >= 1)
        throw WriteGuardError(
            QStringLiteral("WriteGuard.run is not reentrant. A save flow is already in progress."));
    ++runningFlows;
    flowTargets.clear();
    for (const QString &target : targets)
        flowTargets.insert(targetKey(target));
    return Flow();
}

void WriteGuard::checkWrite(const QString &path)
{
    QMutexLocker lock(&guardMutex);
    if (runningFlows == 0)
        throw WriteGuardError(
            QStringLiteral("User-file write to \"%1\" attempted outside WriteGuard.run(). All "
                           "writes to user files must go through an explicit save flow.")
                .arg(path));
    if (!flowTargets.contains(targetKey(path)))
        throw WriteGuardError(
            QStringLiteral("User-file write to \"%1\" is not a target of the running save flow. "
                           "All writes to user files must go through an explicit save flow.")
                .arg(path));
}

bool WriteGuard::isRunning()
{
    QMutexLocker lock(&guardMutex);
    return runningFlows > 0;
}

} // namespace quorvane
