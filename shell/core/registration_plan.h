#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// The extension's per-user COM registration as data: the values written, in
// order, and the trees removed. All keys are under HKEY_CURRENT_USER.

inline constexpr char16_t shellClassIdText[] = u"{C7B2F5D3-8A1E-4F6B-9C3D-E2A0B7F1D4E5}";

struct RegistryEntry
{
    std::u16string key;
    std::u16string valueName; // empty: the key's default value
    std::u16string data;      // a REG_SZ, written with its terminating null

    bool operator==(const RegistryEntry &) const = default;
};

std::vector<RegistryEntry> registrationEntries(std::u16string_view modulePath);
std::vector<std::u16string> registrationTrees();

} // namespace quorvane
