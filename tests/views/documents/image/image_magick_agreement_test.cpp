// The statistics against ImageMagick's `compare` on real icons and their JPEG re-encodings.

#include "tests/views/documents/image/image_test_files.h"
#include "views/documents/image/image_comparison.h"

#include <QDir>
#include <QDirIterator>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The number `compare -metric <metric>` prints, and for RMSE the normalised one in brackets.
double compareMetric(const QString &metric, const QString &a, const QString &b)
{
    // compare writes the metric to standard error and the difference image to the output named
    // last; "null:" discards that image. Its exit code is not checked, because it is nonzero for
    // images that merely differ.
    QProcess compare;
    compare.start(QStringLiteral("compare"),
                  {QStringLiteral("-metric"), metric, a, b, QStringLiteral("null:")});
    EXPECT_TRUE(compare.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(compare.readAllStandardError()).trimmed();
    // RMSE output looks like "655.35 (0.01)", where the bracketed value lies between 0 and 1
    // whatever the quantum depth of the build; here 0.01 is taken. For other metrics the number at
    // the start of the output is used.
    const QRegularExpression number(metric == QLatin1String("RMSE")
                                        ? QStringLiteral("\\(([0-9.eE+-]+)\\)")
                                        : QStringLiteral("^([0-9.eE+-]+)"));
    const QRegularExpressionMatch match = number.match(out);
    EXPECT_TRUE(match.hasMatch()) << qPrintable(out);
    // Without a match the captured text is empty and the result 0; the expectation above has then
    // already failed the test.
    return match.captured(1).toDouble();
}

// Real icons of one size, flattened onto white so that they have no alpha channel.
QStringList icons(const QString &folder, int count)
{
    QStringList all;
    QDirIterator it(folder, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    // Directory iteration has no defined order; sorting makes the choice repeatable on one
    // installation.
    all.sort();
    QStringList picked;
    // Spreads the choice over the sorted list: 20 files and a count of 6 give a step of 3 and the
    // indices 0, 3, 6, 9, 12 and 15. With fewer files than count the division yields 0, and max
    // keeps the loop moving.
    for (int i = 0; i < all.size() && picked.size() < count;
         i += std::max(1, int(all.size()) / count))
        picked << all[i];
    return picked;
}

// The white fill has to come before the drawing, so that transparent parts blend with white and
// not with uninitialised pixels.
QImage flattened(const QString &path)
{
    const QImage icon(path);
    QImage flat(icon.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, icon);
    return flat;
}

TEST(ImageMagickAgreementTest, RmseAndDifferingPixelsOnIconsAndReencodings)
{
    if (QStandardPaths::findExecutable(QStringLiteral("compare")).isEmpty())
        GTEST_SKIP() << "ImageMagick's compare is not installed";
    const QStringList sources = icons(QStringLiteral("/usr/share/icons/Adwaita/48x48/legacy"), 6) +
                                icons(QStringLiteral("/usr/share/icons/Adwaita/256x256"), 2);
    ASSERT_GE(sources.size(), 4) << "adwaita-icon-theme is not installed";
    QTemporaryDir dir;
    QList<QPair<QString, QString>> pairs;
    QString previousOfSize;
    QSize previousSize;
    // Each icon yields its PNG against three JPEG qualities and the best JPEG against the worst,
    // plus a pair with the icon before it if the sizes match.
    for (int i = 0; i < sources.size(); ++i) {
        const QImage flat = flattened(sources[i]);
        const QString base = dir.filePath(QString::number(i));
        const QString png = testing::writeImage(flat, base + QStringLiteral(".png"));
        for (int quality : {95, 60, 15})
            pairs.append({png, testing::writeImage(
                                   flat, base + QStringLiteral("_%1.jpg").arg(quality), quality)});
        // Both names refer to files the loop above has just written, so 95 and 15 must stay in its
        // list of qualities.
        pairs.append({base + QStringLiteral("_95.jpg"), base + QStringLiteral("_15.jpg")});
        // Two different icons of one size.
        if (flat.size() == previousSize)
            pairs.append({previousOfSize, png});
        previousOfSize = png;
        // previousSize starts as an invalid QSize, which equals no image's size, so the first icon
        // gets no partner.
        previousSize = flat.size();
    }
    int differing = 0;
    for (const auto &[a, b] : pairs) {
        SCOPED_TRACE(
            qPrintable(QFileInfo(a).fileName() + QStringLiteral(" / ") + QFileInfo(b).fileName()));
        const ImageComparison ours = decodeAndDiffImages(a, b);
        ASSERT_FALSE(ours.result.sizeMismatch);
        const QImage image(a);
        const double pixels = double(image.width()) * image.height();
        // The normalised RMSE is scaled to the 0 to 255 range of our value.
        EXPECT_NEAR(ours.result.rms, compareMetric(QStringLiteral("RMSE"), a, b) * 255, 0.05);
        // AE is a count of differing pixels: 576 of the 2304 pixels of a 48 × 48 icon would be 25
        // percent.
        EXPECT_NEAR(ours.result.percentDiffering,
                    compareMetric(QStringLiteral("AE"), a, b) / pixels * 100, 1e-9);
        differing += ours.result.percentDiffering > 0;
    }
    // The pairs are not trivially equal.
    EXPECT_GT(differing, int(pairs.size()) / 2);
}

} // namespace
} // namespace quorvane
