#pragma once

#include "views/folder/git/git_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace quorvane {

// The formats the queries ask git for. Fields are separated by the unit
// separator and records by the record separator, two characters that cannot
// occur in a subject, a name or a ref, so a "|" in a subject is just a "|".
inline constexpr char gitFieldSeparator = '\x1f';
inline constexpr char gitRecordSeparator = '\x1e';
extern const char *const gitLogFormat;    // one record per commit
extern const char *const gitDetailFormat; // the same fields, then the body

// "HEAD -> main, origin/main, tag: v1" -> its parts, trimmed, empty ones dropped.
QStringList parseGitRefs(const QString &text);
// "2024-05-01 12:34:56 +0200" -> the instant in UTC; none when it does not parse.
std::optional<QDateTime> parseGitDate(const QString &text);

// Output of the log query: one commit per record of at least seven fields, in
// the order given; a date that does not parse is the epoch.
QList<GitCommit> parseGitLog(const QByteArray &output);
// Output of the detail query; none with fewer than seven fields. A date that
// does not parse is `now`.
std::optional<GitCommitDetail> parseGitCommitDetail(const QByteArray &output, const QDateTime &now);
// Output of "branch -a --no-color": detached-HEAD lines and symbolic refs
// ("remotes/origin/HEAD -> origin/main") are left out.
QList<GitBranch> parseGitBranches(const QByteArray &output);
// Output of "diff --name-status -M -z": status tokens, each followed by its
// path, or by the old and the new path for a rename or copy.
QList<GitFileChange> parseGitNameStatus(const QByteArray &output);
// Output of "status --porcelain -z": "XY path" entries, a rename or copy
// followed by its old path.
QList<GitFileChange> parseGitPorcelain(const QByteArray &output);
// The status letter of a porcelain XY pair.
QString porcelainStatusLetter(QChar x, QChar y);

} // namespace quorvane
