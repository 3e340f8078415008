#pragma once

#include "engine/quorvane_error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace quorvane {

enum class ImageLoadErrorKind { readFailed, decodeFailed, tooLarge };

// Why an image file could not be turned into pixels; the message is shown to the user.
class ImageLoadError : public KindedError<ImageLoadError, ImageLoadErrorKind>
{
public:
    ImageLoadError(ImageLoadErrorKind kind, const QString &message)
        : KindedError("ImageLoadError", kind, message, kindText(kind))
    {
    }

private:
    static QString kindText(ImageLoadErrorKind kind);
};

// Images of more pixels than this (1 GiB at 4 bytes a pixel) are refused before any pixel
// memory is allocated: a small file can announce an enormous image.
inline constexpr qint64 maxDecodedImagePixels = 268'435'456;
// No image format worth comparing needs a larger file.
inline constexpr qint64 maxImageFileBytes = qint64(1) << 30;

// All bytes of an image file; throws ImageLoadError.
QByteArray readImageFile(const QString &path);

// The first frame of an encoded image at full resolution, by whichever of the toolkit's image
// plugins reads it. The size is read first and checked against the cap, and so is every
// frame of a GIF; a PNG's text chunks are not decoded. Throws ImageLoadError with the decoder's
// error text.
QImage decodeImageBytes(const QByteArray &bytes);

} // namespace quorvane
