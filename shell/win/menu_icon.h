#pragma once

#include "shell/core/menu_state.h"
#include "shell/win/win_includes.h"

namespace quorvane {

// The item's small triangle as a 32-bit top-down DIB section with alpha, at
// the system's small-icon size; null when it cannot be made.
HBITMAP createMenuIcon(RgbColour colour, IconShape shape);

// Inserts by position an item with its identifier, text and (when not null)
// bitmap.
bool insertMenuItem(HMENU menu, UINT position, UINT identifier, const std::u16string &text,
                    HBITMAP bitmap);

} // namespace quorvane
