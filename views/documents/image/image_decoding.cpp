#include "views/documents/image/image_decoding.h"

#include "engine/regular_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <algorithm>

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

quint16 littleEndian16(const char *p)
{
    return quint16(uchar(p[0]) | (uchar(p[1]) << 8));
}

quint32 bigEndian32(const char *p)
{
    return (quint32(uchar(p[0])) << 24) | (quint32(uchar(p[1])) << 16) |
           (quint32(uchar(p[2])) << 8) | quint32(uchar(p[3]));
}

// A GIF's screen says one size and each frame another; the decoder grows its
// canvas to hold every frame, so each frame is checked before anything is
// decoded. A file that ends early is left to the decoder's own error.
void checkGifFrames(const QByteArray &bytes)
{
    if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a"))
        return;
    const qint64 size = bytes.size();
    const char *data = bytes.constData();
    if (size < 13)
        return;
    const qint64 screenWidth = littleEndian16(data + 6);
    const qint64 screenHeight = littleEndian16(data + 8);
    const auto colourTableBytes = [](uchar flags) {
        return (flags & 0x80) ? qint64(3) << ((flags & 0x07) + 1) : 0;
    };
    qint64 at = 13 + colourTableBytes(uchar(data[10]));
    // Data sub-blocks: a length byte, that many bytes, until a zero length.
    const auto skipSubBlocks = [&] {
        while (at < size) {
            const uchar length = uchar(data[at++]);
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < size) {
        const char introducer = data[at++];
        if (introducer == 0x3B) // trailer
            return;
        if (introducer == 0x21) { // extension: label, then sub-blocks
            ++at;
            if (!skipSubBlocks())
                return;
            continue;
        }
        if (introducer != 0x2C || at + 9 > size)
            return;
        const qint64 left = littleEndian16(data + at);
        const qint64 top = littleEndian16(data + at + 2);
        const qint64 width = littleEndian16(data + at + 4);
        const qint64 height = littleEndian16(data + at + 6);
        const uchar flags = uchar(data[at + 8]);
        const qint64 canvasWidth = std::max(screenWidth, left + width);
        const qint64 canvasHeight = std::max(screenHeight, top + height);
        if (canvasWidth * canvasHeight > maxDecodedImagePixels)
            throw tooLargeError(canvasWidth, canvasHeight);
        at += 9 + colourTableBytes(flags) + 1; // the LZW code size byte
        if (!skipSubBlocks())
            return;
    }
}

// The PNG without its text chunks. The decoder inflates every compressed text
// before the first pixel and keeps it all, so a small file could hold
// gigabytes of it; the screens show no image text.
QByteArray withoutPngText(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.startsWith(signature))
        return bytes;
    QByteArray kept = signature;
    qint64 at = signature.size();
    const qint64 size = bytes.size();
    while (at + 12 <= size) {
        const qint64 chunkBytes = 12 + qint64(bigEndian32(bytes.constData() + at));
        if (at + chunkBytes > size)
            break;
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type != "tEXt" && type != "zTXt" && type != "iTXt")
            kept += bytes.mid(at, chunkBytes);
        at += chunkBytes;
    }
    // Whatever does not parse as chunks is the decoder's to judge.
    kept += bytes.mid(at);
    return kept;
}

} // namespace

QByteArray readImageFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (const QString error = openRegularFileForReading(file); !error.isEmpty())
        throw ImageLoadError(ImageLoadErrorKind::readFailed, shown + QStringLiteral(": ") + error);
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
    checkGifFrames(bytes);
    QBuffer buffer;
    buffer.setData(withoutPngText(bytes));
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
