#pragma once

#include "app/core/window_geometry.h"

#include <QList>

namespace quorvane {

// The displays of the running toolkit, in its order; empty without a
// graphical application.
QList<DisplayInfo> currentDisplays();

} // namespace quorvane
