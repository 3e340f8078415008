#pragma once

#include <QString>

namespace quorvane {

// Space, tab, line feed, vertical tab, form feed or carriage return.
bool isAsciiSpace(QChar c);

// A URL of one of the remote schemes, or the user@host: form.
bool isRemoteLocation(const QString &text);
// The two halves of that test, for the location parser, on an already trimmed
// text: the remote scheme it begins with, in lower case (empty when none), and
// whether it begins with user@host: or user@[address]:.
QString remoteSchemeOf(const QString &trimmed);
bool beginsWithUserAtHost(const QString &trimmed);

} // namespace quorvane
