#pragma once

#include "pdf/view/pdf_view_mode.h"

namespace quorvane {

// Which body the result view of the PDF screen shows.
enum class PdfContentMode { rendered, text };

} // namespace quorvane
