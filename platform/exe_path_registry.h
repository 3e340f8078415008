#pragma once

#include <QString>
#include <optional>

namespace quorvane {

// The `ExePath` value that tells the Explorer extension where the program
// lives: HKCU\Software\Quorvane on Windows, a per-user settings file elsewhere.

// Writes the resolved path of the running executable; never fails (a failed
// write keeps the previous value).
void registerExePath();
void writeExePath(const QString &exePath);
std::optional<QString> registeredExePath();

} // namespace quorvane
