#pragma once

#include <QString>

namespace quorvane {

// The location as it may be kept or shown (path history, recent comparisons,
// workspace and autosave files, error texts): the password of the user part
// (`scheme://user:secret@host`, `user:secret@host:/path`) and credential
// parameters of the query and the fragment (items separated by "&" or ";",
// names compared case-insensitively) are removed. Works on the text, so a
// location that does not parse as a URL is cleaned as well; the rest of the
// text stays as it was. Local paths are returned unchanged.
QString withoutLocationSecrets(const QString &location);

} // namespace quorvane
