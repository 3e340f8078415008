#pragma once

#include <QSettings>
#include <memory>

namespace quorvane {

// The per-user preferences store of the program (the registry on Windows, a
// per-user file elsewhere). State objects take a QSettings so tests can hand
// them a temporary file instead.
std::unique_ptr<QSettings> openPreferencesStore();

} // namespace quorvane
