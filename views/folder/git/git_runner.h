#pragma once

#include "views/folder/git/git_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace quorvane {

struct GitRun
{
    int exitCode = 0;
    QByteArray output; // standard output as bytes; standard error is dropped
};

// Starts the user's git (the plain name "git", found on the PATH) in `folder`
// with `arguments` as an argument list, never through a shell, and waits for
// it to end. None when it cannot start. Blocks: callers run it off the
// user-interface thread.
//
// A repository may come from anywhere, so reading it must not run any program
// its configuration names: every call switches off the file-system monitor,
// signature checks and every clean, smudge and process filter the
// configuration defines, and takes no optional locks. Submodules, whose
// configuration is their own, are never read.
std::optional<GitRun> runGit(const QStringList &arguments, const QString &folder);

using GitConfigOverrides = QList<std::pair<QString, QString>>;

// The settings runGit overrides, in the environment (GIT_CONFIG_KEY_n): the
// fixed ones, then one set per filter driver that `git config --get-regexp`
// (which runs nothing) lists.
GitConfigOverrides gitSafetyOverrides(const QString &folder);

// The queries. Each gives its failure value (none, empty) when git fails or
// exits with an error.
std::optional<QString> gitTopLevel(const QString &folder);
QList<GitBranch> gitBranches(const QString &folder);
QList<GitCommit> gitLog(const QString &folder, const QString &ref); // newest 200
std::optional<GitCommitDetail> gitCommitDetail(const QString &folder, const QString &revision);
QList<GitFileChange> gitChangedFiles(const QString &folder, const QString &from, const QString &to);
QList<GitFileChange> gitWorkingTreeStatus(const QString &folder);
// The file's bytes at the revision ("HEAD", "<hash>^"); none when git has none.
std::optional<QByteArray> gitShowFile(const QString &folder, const QString &revision,
                                      const QString &path);
// Stage 1 (common ancestor), 2 (ours) or 3 (theirs) of a conflicted path.
std::optional<QByteArray> gitShowStage(const QString &folder, int stage, const QString &path);

} // namespace quorvane
