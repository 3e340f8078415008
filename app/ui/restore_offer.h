#pragma once

#include "app/ui/home_window_dialog.h"

namespace quorvane {

// Result of the restore offer's "Restore" button; "Start fresh" and a
// dismissal both mean no.
inline constexpr int kRestoreAccepted = 1;
inline constexpr int kRestoreDeclined = 0;

// Offers to reopen the `tabCount` tabs of the autosaved session.
OverlayDialog *showRestoreOffer(QWidget *context, int tabCount);

} // namespace quorvane
