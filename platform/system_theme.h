#pragma once

#include <optional>

namespace quorvane {

// Whether the user chose dark applications in the system's own setting; none where the
// system keeps no such setting (the caller then judges by the platform palette).
std::optional<bool> systemSettingPrefersDark();

} // namespace quorvane
