#pragma once

#include "remote/base/remote_fetch_state.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvane {

// Whether fetched bytes show as text or as binary: by the content type first,
// then by the bytes themselves.
bool isTextMimeType(const std::optional<QString> &contentType);
bool isBinaryMimeType(const std::optional<QString> &contentType);
// True when the first 8192 bytes hold no NUL byte; an empty file is text.
bool looksLikeText(const QByteArray &bytes);
RemoteContentKind remoteContentKind(const std::optional<QString> &contentType,
                                    const QByteArray &bytes);

} // namespace quorvane
