#pragma once

#include <QString>

namespace quorvane {

// The toolbar's statistics chips, one decimal where there are decimals, every space a thin
// space: "RMSE 0.0", "Max Δ 0", "0.0% differ".
QString rmseChipText(double rms);
QString maxDeltaChipText(int maxDelta);
QString percentDifferingChipText(double percent);

} // namespace quorvane
