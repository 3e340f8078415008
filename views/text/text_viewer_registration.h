#pragma once

namespace quorvane {

// Makes file tabs whose two sides are text show the text comparison screen;
// called once by the program's start-up.
void registerTextViewer();

} // namespace quorvane
