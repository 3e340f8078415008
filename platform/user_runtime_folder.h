#pragma once

#include <QString>
#include <optional>

namespace quorvane {

// The one per-user folder for the files the program keeps for itself (the
// request channel's files, the autosave, the tour's samples): the per-user
// temporary folder on Windows; elsewhere the toolkit's runtime folder when it
// is ours alone, else "quorvane-<uid>" in the temporary folder, made here with
// mode 0700. None, with a logged warning, when neither is a folder of this user
// only: the callers then do without (no channel, no autosave).
std::optional<QString> userRuntimeFolder();

// A real folder (not a link) owned by the current user with mode 0700; always
// true on Windows, where the per-user temporary folder is the user's own.
bool isPrivateFolder(const QString &path);

} // namespace quorvane
