#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvane {

// Stands for the uncommitted state of the working folder wherever a revision
// is expected; never passed to git.
inline const QString gitWorkingTreeRevision = QStringLiteral("__working_tree__");

struct GitCommit
{
    QString hash;
    QString shortHash;
    QString subject;
    QString authorName;
    QString authorEmail;
    QDateTime date; // UTC
    QStringList refs;

    friend bool operator==(const GitCommit &, const GitCommit &) = default;
};

struct GitBranch
{
    QString name; // without "remotes/"
    bool isRemote = false;
    bool isCurrent = false;

    friend bool operator==(const GitBranch &, const GitBranch &) = default;
};

struct GitFileChange
{
    // "A", "D", "R", "C", "U" (a merge conflict), "?" (untracked) and git's
    // other letters.
    QString status;
    QString path; // relative to the top folder, "/" separators; the new path of a rename
    std::optional<QString> oldPath;

    // Where the left text of the change is read: the old path of a rename or
    // copy, so that a rename with an edit shows the edit.
    QString leftPath() const { return oldPath.value_or(path); }

    friend bool operator==(const GitFileChange &, const GitFileChange &) = default;
};

struct GitCommitDetail
{
    GitCommit commit;
    QStringList bodyLines; // the non-empty lines of the body, untrimmed

    friend bool operator==(const GitCommitDetail &, const GitCommitDetail &) = default;
};

} // namespace quorvane
