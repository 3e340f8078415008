#pragma once

#include <QSettings>
#include <memory>

namespace quorvane {

// The per-user preferences store of the program (the registry on Windows, a
// per-user file elsewhere, readable by its owner only: it holds path history).
// State objects take a QSettings so tests can hand them a temporary file
// instead.
std::unique_ptr<QSettings> openPreferencesStore();

// Makes the store's file owner-only (0600) before anything is written to it;
// its rewrites keep that. Nothing for a registry store.
void restrictPreferencesStore(const QSettings &store);

} // namespace quorvane
