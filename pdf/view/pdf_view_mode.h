#pragma once

namespace quorvane {

// What a drag does in a rendered pane.
enum class PdfViewMode { pan, select };

} // namespace quorvane
