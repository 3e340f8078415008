#pragma once

namespace quorvane {

// Makes the PDF compare screen the viewer of `pdf` file tabs.
void registerPdfViewer();

} // namespace quorvane
