/*
 * Helpers that make a one-coloured image and write an image to disk, for tests that need real
 * files.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <gtest/gtest.h>

namespace quorvane::testing {

inline QImage filledImage(int width, int height, QColor color,
                          QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// Writes the image in the format the suffix names.
inline QString writeImage(const QImage &image, const QString &path, int quality = -1)
{
    QImageWriter writer(path);
    if (quality >= 0)
        writer.setQuality(quality);
    // A failed write fails the calling test, but the path is returned all the same and the test
    // goes on.
    EXPECT_TRUE(writer.write(image)) << qPrintable(writer.errorString());
    return path;
}

} // namespace quorvane::testing
