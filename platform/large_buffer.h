#pragma once

#include <QByteArray>

namespace quorvane {

// Reserves room for `size` bytes about to be written in one go (a download of an
// announced size). Large room is asked to be backed by huge pages where the
// system offers them, so that filling 50 MB takes a few dozen page faults
// instead of twelve thousand; elsewhere this is a plain reserve.
void reserveLargeBuffer(QByteArray &bytes, qsizetype size);

} // namespace quorvane
