#include "views/documents/image/image_decoding.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

namespace quorvane {

QString ImageLoadError::kindText(ImageLoadErrorKind kind)
{
    switch (kind) {
    case ImageLoadErrorKind::readFailed:
        return QStringLiteral("readFailed");
    case ImageLoadErrorKind::decodeFailed:
        return QStringLiteral("decodeFailed");
    case ImageLoadErrorKind::tooLarge:
        return QStringLiteral("tooLarge");
    }
    return QString();
}

namespace {

ImageLoadError tooLargeError(qint64 width, qint64 height)
{
    return ImageLoadError(ImageLoadErrorKind::tooLarge,
                          QStringLiteral("Image too large to decode (%1 × %2 pixels, at most %3 "
                                         "pixels)")
                              .arg(width)
                              .arg(height)
                              .arg(maxDecodedImagePixels));
}

} // namespace

QByteArray readImageFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImageLoadError(ImageLoadErrorKind::readFailed,
                             shown + QStringLiteral(": ") + file.errorString());
    if (file.size() > maxImageFileBytes)
        throw ImageLoadError(
            ImageLoadErrorKind::tooLarge,
            shown + QStringLiteral(": file too large for an image (%1 bytes)").arg(file.size()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ImageLoadError(ImageLoadErrorKind::readFailed,
                             shown + QStringLiteral(": ") + file.errorString());
    return bytes;
}

QImage decodeImageBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The reader's own default limit is lower than what the screen shows.
    reader.setAllocationLimit(int(maxDecodedImagePixels * 4 / (1024 * 1024)));
#endif
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxDecodedImagePixels)
        throw tooLargeError(size.width(), size.height());
    QImage image;
    if (!reader.read(&image))
        throw ImageLoadError(ImageLoadErrorKind::decodeFailed, reader.errorString());
    // Some formats tell their size only while decoding.
    if (qint64(image.width()) * image.height() > maxDecodedImagePixels)
        throw tooLargeError(image.width(), image.height());
    return image;
}

} // namespace quorvane
