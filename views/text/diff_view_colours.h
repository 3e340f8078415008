#pragma once

#include "views/text/diff_line.h"

class QWidget;

namespace quorvane {

// The palette roles the diff view paints with, for the theme around widget.
DiffLineColours diffViewColours(const QWidget *widget);

} // namespace quorvane
