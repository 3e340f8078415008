#pragma once

#include <QString>

namespace quorvane {

// Whether the file belongs to the user running the program. Files the program
// keeps for itself are ignored when someone else planted them.
bool isOwnedByCurrentUser(const QString &path);

} // namespace quorvane
