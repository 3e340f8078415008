#pragma once

#include "platform/secret_store.h"

#include <memory>

namespace quorvane {

// The user's secret store of this platform: QtKeychain (the Windows credential
// store, the Secret Service on Linux) under the given service name, never with
// its plaintext fallback. Without QtKeychain in the build every operation fails
// with "No secret store is available".
std::unique_ptr<SecretStore>
createUserSecretStore(const QString &service = QStringLiteral("Quorvane"));

// The store's own entry that lists the keys it holds (the keychain itself cannot
// list them); never a key of the callers.
inline constexpr const char *secretStoreIndexKey = "quorvane.index";

} // namespace quorvane
