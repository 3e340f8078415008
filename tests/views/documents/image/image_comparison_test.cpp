/*
 * Checks the way from an image file to a finished comparison, step by step: decoding bytes held in
 * memory, reading a file, comparing two files in one call, and a job that does the same
 * asynchronously and reports by signals. Broken input has to end in an ImageLoadError whose kind
 * tells a read failure, a decoding failure and an excessive size apart. Input is assembled byte by
 * byte where its exact layout matters and written by the shared image helpers elsewhere. The job
 * tests depend on a running event loop, which QSignalSpy::wait provides while it waits.
 */
#include "views/documents/image/image_comparison.h"

#include "tests/views/documents/image/image_test_files.h"
#include "views/documents/image/image_decoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

using testing::filledImage;
using testing::writeImage;

// A PNG file's signature, header and the start of its pixel data (one 64-byte row): the
// decoder tells the size before it sees that the data ends early.
const QByteArray pngHeader20000 =
    QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200004e2000004e200806000000e3704639"
                        "0000000c49444154789c6360a00c000000400001b7347cef");
// Same layout with 0xc8 (200) in the width and height fields instead of 0x4e20 (20000). The
// header's checksum differs too, because it covers those fields.
const QByteArray pngHeader200 =
    QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000c8000000c80806000000ad58ae9e"
                        "0000000c49444154789c6360a00c000000400001b7347cef");

// Returns the kind of the error that decoding raises and checks in passing that it carries a
// message. If decoding succeeds, the failure is recorded and readFailed returned, a kind no caller
// here expects, so the caller's comparison fails as well.
ImageLoadErrorKind decodeErrorKind(const QByteArray &bytes)
{
    try {
        decodeImageBytes(bytes);
    } catch (const ImageLoadError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        return e.kind();
    }
    ADD_FAILURE() << "decoded";
    return ImageLoadErrorKind::readFailed;
}

TEST(DecodeImageBytesTest, RefusesWhatIsNoImageOrTooLarge)
{
    EXPECT_EQ(decodeErrorKind("just some text\n"), ImageLoadErrorKind::decodeFailed);
    EXPECT_EQ(decodeErrorKind(QByteArray()), ImageLoadErrorKind::decodeFailed);
    // 400 million pixels announced by 33 bytes: refused before decoding.
    EXPECT_EQ(decodeErrorKind(pngHeader20000), ImageLoadErrorKind::tooLarge);
    // A truncated file of a sane size is the decoder's error.
    EXPECT_EQ(decodeErrorKind(pngHeader200), ImageLoadErrorKind::decodeFailed);
}

// CRC-32 as PNG chunks carry it, computed bit by bit with the reflected polynomial. The register
// starts with all bits set and is inverted at the end, so empty input gives 0.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // Without the cast, a byte such as 0x89 would be sign-extended where char is signed and
        // would flip the upper 24 bits too.
        crc ^= uchar(byte);
        // 0u - (crc & 1u) is all ones when the bit about to be shifted out is 1 and zero
        // otherwise, so the polynomial is applied only in the first case, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 13 becomes 00 00 00 0d. The length 4 is
// passed explicitly because the bytes may be zero and have no terminator.
QByteArray bigEndian32(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// Builds length, type, data and checksum in that order. The length counts the data alone, while
// the checksum covers type and data; an empty IEND therefore has length 0 but still a checksum
// over its four letters.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32Of(type + data));
}

// A valid 1 × 1 PNG with `count` compressed text chunks that inflate to
// `textBytes` each.
QByteArray pngWithTexts(int count, int textBytes)
{
    // The five bytes are one row: a filter byte and the four RGBA bytes of the single pixel.
    // qCompress puts a four-byte length before its zlib stream, which PNG does not know, hence
    // mid(4).
    const QByteArray pixels = qCompress(QByteArray(5, '\0'), 9).mid(4); // the zlib stream
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") +
                     pngChunk("IHDR", QByteArray::fromHex("00000001000000010806000000"));
    // A zTXt chunk holds a keyword, a zero byte that ends it, the compression method 0 and then
    // the zlib stream. The explicit size 3 keeps both zero bytes in the array.
    const QByteArray text =
        QByteArray("k\0\0", 3) + qCompress(QByteArray(textBytes, 'a'), 9).mid(4);
    for (int i = 0; i < count; ++i)
        png += pngChunk("zTXt", text);
    return png + pngChunk("IDAT", pixels) + pngChunk("IEND", {});
}

// Files of a few bytes or kilobytes that once took gigabytes to open: each is
// decoded in a process of its own with at most 1.5 GiB of address space, and
// must stay far below that.
TEST(DecodeImageBytesTest, CraftedSmallFilesStayInBoundedMemory)
{
#ifndef QUORVANE_IMAGE_DECODE_PROBE
    GTEST_SKIP() << "no decoding probe in a sanitizer build";
#else
    // Screen 1 × 1, one frame of 65535 × 65535, 43 bytes in all.
    const QByteArray gif = QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13) +
                           QByteArray("\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00", 10) +
                           QByteArray("\x02\x10", 2) + QByteArray(16, '\x44') +
                           QByteArray("\x00\x3b", 2);
    // Guards the explicit lengths above, which are needed because the literals contain zero bytes:
    // 13 + 10 + 2 + 16 + 2 = 43.
    ASSERT_EQ(gif.size(), 43);
    // The texts inflate to 200 × 5 MiB = 1000 MiB and 100 × 5 MiB = 500 MiB in total. Both are
    // above the 256 MiB allowed below, so a decoder that kept all of them would fail the test.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray outcome;
    } cases[] = {
        {"frame.gif", gif, "error tooLarge"},
        {"texts200.png", pngWithTexts(200, 5 << 20), "ok 1x1"},
        {"texts100.png", pngWithTexts(100, 5 << 20), "ok 1x1"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.bytes.size(), 1100 * 1024);
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing flushes the buffered bytes, so the probe process sees the whole file.
        file.close();
        QProcess probe;
        probe.start(QUORVANE_IMAGE_DECODE_PROBE, {file.fileName(), "1536"});
        ASSERT_TRUE(probe.waitForFinished(120000));
        const QList<QByteArray> lines = probe.readAllStandardOutput().split('\n');
        // An allocation that fails under the limit and ends the process by an abort shows up here
        // as a crash, not as a line of output.
        ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
        // The lines are indexed below, so output that stopped early has to end the test here.
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], c.outcome);
        ASSERT_TRUE(lines[1].startsWith("maxrss "));
        // mid(7) skips "maxrss "; the probe has already divided the kernel's KiB by 1024.
        EXPECT_LT(lines[1].mid(7).toLongLong(), 256) << "MiB at the peak";
    }
#endif
}

TEST(DecodeImageBytesTest, DecodesTheFormatsOfThePlugins)
{
    QTemporaryDir dir;
    // Unequal sides make a swap of width and height visible. Only the size is compared below,
    // since JPEG does not keep exact colours.
    const QImage source = filledImage(7, 5, QColor(10, 200, 30));
    for (const char *suffix : {"png", "bmp", "jpg", "webp", "tiff"}) {
        SCOPED_TRACE(suffix);
        const QString path = dir.filePath(QStringLiteral("a.") + QLatin1String(suffix));
        writeImage(source, path);
        const QImage decoded = decodeImageBytes(readImageFile(path));
        EXPECT_EQ(decoded.size(), source.size());
    }
}

TEST(DecodeImageBytesTest, TakesTheFirstFrameOfAnAnimation)
{
    // A 2 × 2 GIF of two frames: red, then blue.
    const QByteArray gif = QByteArray::fromHex(
        "47494638396102000200800000ff00000000ff21ff0b4e45545343415045322e300301000000"
        "21f904000a0000002c0000000002000200000204044110050021f904000a0000002c00000000"
        "020002000002040cc33005003b");
    QBuffer buffer;
    buffer.setData(gif);
    // Makes sure that the data really holds two frames; otherwise the check for red would say
    // nothing about which frame is taken.
    EXPECT_EQ(QImageReader(&buffer).imageCount(), 2);
    const QImage first = decodeImageBytes(gif);
    ASSERT_EQ(first.size(), QSize(2, 2));
    EXPECT_EQ(first.pixel(1, 1), qRgb(255, 0, 0));
}

TEST(ReadImageFileTest, MissingFileIsAReadError)
{
    try {
        readImageFile(QStringLiteral("/nonexistent/quorvane_missing.png"));
        ADD_FAILURE() << "read";
    } catch (const ImageLoadError &e) {
        EXPECT_EQ(e.kind(), ImageLoadErrorKind::readFailed);
        // Only the path and the separator are fixed; the reason after them is left open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("/nonexistent/quorvane_missing.png: ")))
            << qPrintable(e.message());
    }
}

TEST(DecodeAndDiffImagesTest, ComparesTwoFiles)
{
    QTemporaryDir dir;
    QImage right = filledImage(4, 4, Qt::white);
    // One of 16 pixels goes from white to (255, 0, 255). Only green differs, by 255, so the
    // difference image is pure green there and 100 / 16 = 6.25 percent of the pixels differ.
    right.setPixel(3, 3, qRgb(255, 0, 255));
    const QString a = writeImage(filledImage(4, 4, Qt::white), dir.filePath("a.png"));
    const QString b = writeImage(right, dir.filePath("b.png"));
    const ImageComparison same = decodeAndDiffImages(a, a);
    EXPECT_EQ(same.result.rms, 0);
    EXPECT_EQ(same.diffImage.pixel(0, 0), qRgb(0, 0, 0));
    const ImageComparison differ = decodeAndDiffImages(a, b);
    EXPECT_EQ(differ.result.maxDelta, 255);
    EXPECT_DOUBLE_EQ(differ.result.percentDiffering, 100.0 / 16);
    EXPECT_EQ(differ.diffImage.pixel(3, 3), qRgb(0, 255, 0));

    QFile text(dir.filePath("c.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image\n");
    text.close();
    EXPECT_THROW(decodeAndDiffImages(a, text.fileName()), ImageLoadError);
}

TEST(ImagePairJobTest, DeliversStagesImagesAndComparisonInOrder)
{
    QTemporaryDir dir;
    const QString a = writeImage(filledImage(30, 20, Qt::white), dir.filePath("a.png"));
    const QString b = writeImage(filledImage(20, 30, Qt::black), dir.filePath("b.png"));
    // The handlers are connected after the start, yet the first stage is expected among the
    // events: the job's signals have to arrive through the event loop, which first runs in
    // compared.wait below.
    std::shared_ptr<ImagePairJob> job = ImagePairJob::start(a, b);
    std::vector<QString> events;
    QObject::connect(job.get(), &ImagePairJob::stageReached, [&](ImageLoadStage s) {
        events.push_back(QStringLiteral("stage %1").arg(imageLoadProgress(s)));
    });
    QObject::connect(
        job.get(), &ImagePairJob::imagesDecoded, [&](const QImage &l, const QImage &r) {
            events.push_back(QStringLiteral("images %1 %2").arg(l.width()).arg(r.width()));
        });
    QSignalSpy compared(job.get(), &ImagePairJob::compared);
    ASSERT_TRUE(compared.wait(10000));
    // The images come after the last stage and before the comparison, so a view can show them
    // while the difference is still being computed.
    const std::vector<QString> expected{"stage 0", "stage 0.2", "stage 0.45", "stage 0.65",
                                        "images 30 20"};
    EXPECT_EQ(events, expected);
    const auto comparison = compared.at(0).at(0).value<ImageComparison>();
    EXPECT_TRUE(comparison.result.sizeMismatch);
    // The canvas takes the larger width and the larger height: 30 × 20 and 20 × 30 give 30 × 30.
    EXPECT_EQ(comparison.diffImage.size(), QSize(30, 30));
}

// The longer side may be 4096 at most, and a pair that fits is left alone. A width of 8192 needs
// the factor 0.5, which is applied to the partner as well: 1000 × 1000 becomes 500 × 500, and the
// two keep their relative scale.
TEST(ImagesForShowingTest, ShrinksLargePairsByOneFactor)
{
    const QImage small = filledImage(40, 30, Qt::red);
    const auto [a, b] = imagesForShowing(small, filledImage(4096, 2, Qt::red));
    EXPECT_EQ(a.size(), QSize(40, 30));
    EXPECT_EQ(b.size(), QSize(4096, 2));
    const auto [wide, square] =
        imagesForShowing(filledImage(8192, 100, Qt::red), filledImage(1000, 1000, Qt::blue));
    EXPECT_EQ(wide.size(), QSize(4096, 50));
    EXPECT_EQ(square.size(), QSize(500, 500));
    EXPECT_EQ(square.pixel(250, 250), qRgb(0, 0, 255));
}

TEST(ImagePairJobTest, FailsWithTheDecoderErrorAndCanBeSilenced)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("b.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    const QString a = writeImage(filledImage(3, 3, Qt::white), dir.filePath("a.png"));

    std::shared_ptr<ImagePairJob> job = ImagePairJob::start(a, text.fileName());
    QSignalSpy decoded(job.get(), &ImagePairJob::imagesDecoded);
    QSignalSpy failed(job.get(), &ImagePairJob::failed);
    ASSERT_TRUE(failed.wait(10000));
    // The left file is a valid image, but no images are delivered unless both sides decode.
    EXPECT_EQ(decoded.count(), 0);
    // The expected message is taken from Qt itself, so the test holds in whatever wording Qt uses.
    // canRead comes first because errorString describes the outcome of that attempt.
    QImageReader reader(text.fileName());
    EXPECT_FALSE(reader.canRead());
    EXPECT_EQ(failed.at(0).at(0).toString(), reader.errorString());

    // Both sides are a valid image, so this job would deliver stages and a comparison if it were
    // not cancelled. The wait runs the event loop for 300 ms to give signals already under way a
    // chance to arrive.
    std::shared_ptr<ImagePairJob> silenced = ImagePairJob::start(a, a);
    QSignalSpy silencedCompared(silenced.get(), &ImagePairJob::compared);
    QSignalSpy silencedStages(silenced.get(), &ImagePairJob::stageReached);
    silenced->cancel();
    EXPECT_FALSE(silencedCompared.wait(300));
    EXPECT_EQ(silencedStages.count(), 0);
}

} // namespace
} // namespace quorvane
