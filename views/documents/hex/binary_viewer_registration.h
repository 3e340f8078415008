#pragma once

namespace quorvane {

// Makes the byte comparison screen the viewer of `binary` file tabs.
void registerBinaryViewer();

} // namespace quorvane
