#include "remote/base/remote_content_kind.h"

namespace quorvane {

bool isTextMimeType(const std::optional<QString> &contentType)
{
    if (!contentType)
        return false;
    const QString type = contentType->toLower();
    if (type.startsWith(QLatin1String("text/")))
        return true;
    for (const char *part : {"json", "xml", "javascript", "yaml", "x-www-form-urlencoded"})
        if (type.contains(QLatin1String(part)))
            return true;
    return false;
}

bool isBinaryMimeType(const std::optional<QString> &contentType)
{
    if (!contentType)
        return false;
    const QString type = contentType->toLower();
    for (const char *prefix : {"image/", "audio/", "video/"})
        if (type.startsWith(QLatin1String(prefix)))
            return true;
    // Exact names only: a type with parameters goes on to the byte test.
    for (const char *name : {"application/pdf", "application/octet-stream", "application/zip"})
        if (type == QLatin1String(name))
            return true;
    return false;
}

bool looksLikeText(const QByteArray &bytes)
{
    return !bytes.left(8192).contains('\0');
}

RemoteContentKind remoteContentKind(const std::optional<QString> &contentType,
                                    const QByteArray &bytes)
{
    if (isTextMimeType(contentType))
        return RemoteContentKind::text;
    if (isBinaryMimeType(contentType))
        return RemoteContentKind::binary;
    return looksLikeText(bytes) ? RemoteContentKind::text : RemoteContentKind::binary;
}

} // namespace quorvane
