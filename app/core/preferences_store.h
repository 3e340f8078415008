#pragma once

#include <QSettings>
#include <memory>
#include <optional>

namespace quorvane {

// The per-user preferences store of the program (the registry on Windows, a
// per-user file elsewhere, readable by its owner only: it holds path history).
// State objects take a QSettings so tests can hand them a temporary file
// instead.
std::unique_ptr<QSettings> openPreferencesStore();
// The same for a store file at `path`. A file that is a symbolic link is
// written through only when it leads to the user's own regular file; else the
// refusal goes to the log and to standard error, and the store keeps what the
// file held in a private copy that is never written back.
std::unique_ptr<QSettings> openPreferencesStoreAt(const QString &path, QSettings::Format format);
// Why a store file at `path` is not written; none when it may be.
std::optional<QString> preferencesLinkRefusal(const QString &path);

// Makes the store's file owner-only (0600) before anything is written to it;
// its rewrites keep that. Nothing for a registry store.
void restrictPreferencesStore(const QSettings &store);

} // namespace quorvane
