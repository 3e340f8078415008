#pragma once

#include <QString>

namespace quorvane {

// The location as it may be kept in path history, recent comparisons and
// workspace files: a password in the user part and signing query parameters
// (presigned object-store links, shared access signatures) are removed. Any
// other text is returned unchanged.
QString withoutLocationSecrets(const QString &location);

} // namespace quorvane
