#pragma once

#include <QString>
#include <optional>

namespace quorvane {

// A text file shipped inside the program, by its name below "assets/" (for example
// "eula.txt"); none when the build holds no such file.
std::optional<QString> bundleAssetText(const QString &name);

} // namespace quorvane
