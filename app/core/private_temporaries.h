#pragma once

#include <QString>

namespace quorvane {

// The private temporary files and folders of this process (extraction folders,
// fetched copies of remote sides, export folders) that must not outlive it: the
// code that makes one registers it and forgets it again once it removed it.
// Thread-safe. Every copy of the application code (the executable and each
// module it loads) keeps its own list, so the copy that registers paths also
// installs the clean-up.
void registerPrivateTemporary(const QString &path);
void forgetPrivateTemporary(const QString &path);

// On SIGINT, SIGTERM and SIGHUP every registered path is removed before the
// process ends by that signal as it would have without the handler. Safe to call
// more than once; does nothing where the platform has no such signals.
void removePrivateTemporariesOnSignals();

// Folders and copies are kept at least this long before a later start takes
// them for left behind: a running instance may still use younger ones.
inline constexpr qint64 stalePrivateTemporaryAgeSeconds = 24 * 60 * 60;

// Removes what a process that ended without its clean-up (a crash, kill -9) left
// in `folder`: the user's own extraction folders ("quorvane_archive_…"), export
// folders ("quorvane_run_…") and fetched copies ("quorvane_<digits>_…"), last
// changed at least `minimumAgeSeconds` ago. Links and other users' entries are
// never touched. Returns how many entries it removed.
int removeStalePrivateTemporaries(const QString &folder,
                                  qint64 minimumAgeSeconds = stalePrivateTemporaryAgeSeconds);

} // namespace quorvane
