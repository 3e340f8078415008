#pragma once

#include <QFile>
#include <QString>

namespace quorvane {

// Opens `file` (its name set) for reading when it names a regular file, or a
// link to one; gives the reason when it does not. A pipe, socket or device is
// never opened, so a side that is one cannot block a worker in open() for
// good or set off what opening a device does; the check is made again on the
// opened file, so nothing swapped in between is read either.
QString openRegularFileForReading(QFile &file);

} // namespace quorvane
