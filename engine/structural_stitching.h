#pragma once

#include "diff_model.h"

#include <QList>

namespace quorvane {

// The pairing and move passes of an anchored line diff whose stretches may hold rows a
// structural comparison built. Those rows stay as the matcher made them; the plain rows
// around them are paired stretch by stretch and searched for moves together. Block and
// move numbers are made unique over the whole result, in order of output.
QList<DiffRow> pairedWithMovesAroundStructure(const QList<DiffRow> &rows,
                                              const DiffOptions &options);

} // namespace quorvane
