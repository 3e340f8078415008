#pragma once

#if __has_include("pdf/view/pdf_view_mode.h")
#include "pdf/view/pdf_view_mode.h"
#else
namespace quorvane {
enum class PdfViewMode { pan, select };
}
#endif

namespace quorvane {

// Which body the result view of the PDF screen shows.
enum class PdfContentMode { rendered, text };

} // namespace quorvane
