#pragma once

#include <QString>

namespace quorvane {

// The shortest decimal text that reads back as the same double.
QString pdfNumberText(double value);

} // namespace quorvane
