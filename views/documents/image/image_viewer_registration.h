#pragma once

namespace quorvane {

// Makes file tabs whose two sides are local images show the image comparison screen;
// called once by the program's start-up.
void registerImageViewer();

} // namespace quorvane
