#include "views/documents/image/image_comparison.h"

#include "views/documents/image/image_decoding.h"

#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace quorvane {

ImageComparison diffDecodedImages(const QImage &left, const QImage &right)
{
    ImageComparison comparison;
    const bool sizeMismatch = left.size() != right.size();
    const int width = std::max(left.width(), right.width());
    const int height = std::max(left.height(), right.height());
    // Checked before any canvas exists: two thin images can span an enormous canvas.
    if (qint64(width) * height > pixelDiffMaxPixels) {
        comparison.result.sizeMismatch = sizeMismatch;
        return comparison;
    }
    PixelDiffJob job;
    job.left = padToCanvas(left, width, height);
    job.right = padToCanvas(right, width, height);
    job.width = width;
    job.height = height;
    job.sizeMismatch = sizeMismatch;
    comparison.result = pixelDiff(job);
    if (comparison.result.diff)
        comparison.diffImage = imageFromRgba(*comparison.result.diff, width, height);
    return comparison;
}

ImageComparison decodeAndDiffImages(const QString &leftPath, const QString &rightPath)
{
    const QByteArray leftBytes = readImageFile(leftPath);
    const QByteArray rightBytes = readImageFile(rightPath);
    const QImage left = decodeImageBytes(leftBytes);
    const QImage right = decodeImageBytes(rightBytes);
    return diffDecodedImages(left, right);
}

std::pair<QImage, QImage> imagesForShowing(const QImage &left, const QImage &right)
{
    const int longest = std::max({left.width(), left.height(), right.width(), right.height()});
    if (longest <= maxShownImageSide)
        return {left, right};
    const double factor = double(maxShownImageSide) / longest;
    const auto shrink = [factor](const QImage &image) {
        const QSize size(std::max(1, int(std::lround(image.width() * factor))),
                         std::max(1, int(std::lround(image.height() * factor))));
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    return {shrink(left), shrink(right)};
}

double imageLoadProgress(ImageLoadStage stage)
{
    switch (stage) {
    case ImageLoadStage::loadingLeft:
        return 0.0;
    case ImageLoadStage::decodingLeft:
        return 0.2;
    case ImageLoadStage::loadingRight:
        return 0.45;
    case ImageLoadStage::decodingRight:
        return 0.65;
    }
    return 0.0;
}

std::shared_ptr<ImagePairJob> ImagePairJob::start(const QString &leftPath, const QString &rightPath)
{
    qRegisterMetaType<ImageComparison>();
    qRegisterMetaType<ImageLoadStage>();
    // Whichever thread lets go last, the object goes on its own thread.
    std::shared_ptr<ImagePairJob> job(new ImagePairJob, [](ImagePairJob *j) { j->deleteLater(); });
    job->m_self = job;
    QThreadPool::globalInstance()->start(
        [job, leftPath, rightPath] { job->run(leftPath, rightPath); });
    return job;
}

template <typename F> void ImagePairJob::post(F deliver)
{
    std::shared_ptr<ImagePairJob> self = m_self.lock();
    if (!self || m_cancelled)
        return;
    QMetaObject::invokeMethod(
        this,
        [self, deliver] {
            if (!self->m_cancelled)
                deliver(*self);
        },
        Qt::QueuedConnection);
}

void ImagePairJob::run(const QString &leftPath, const QString &rightPath)
{
    const auto stage = [this](ImageLoadStage s) {
        post([s](ImagePairJob &job) { emit job.stageReached(s); });
    };
    try {
        stage(ImageLoadStage::loadingLeft);
        QByteArray bytes = readImageFile(leftPath);
        if (m_cancelled)
            return;
        stage(ImageLoadStage::decodingLeft);
        const QImage left = decodeImageBytes(bytes);
        if (m_cancelled)
            return;
        stage(ImageLoadStage::loadingRight);
        bytes = readImageFile(rightPath);
        if (m_cancelled)
            return;
        stage(ImageLoadStage::decodingRight);
        const QImage right = decodeImageBytes(bytes);
        bytes = QByteArray();
        if (m_cancelled)
            return;
        const auto [leftShown, rightShown] = imagesForShowing(left, right);
        post([leftShown, rightShown](ImagePairJob &job) {
            emit job.imagesDecoded(leftShown, rightShown);
        });
        const ImageComparison comparison = diffDecodedImages(left, right);
        post([comparison](ImagePairJob &job) { emit job.compared(comparison); });
    } catch (const ImageLoadError &e) {
        const QString message = e.message();
        post([message](ImagePairJob &job) { emit job.failed(message); });
    } catch (const std::bad_alloc &) {
        post([](ImagePairJob &job) {
            emit job.failed(QStringLiteral("Not enough memory to compare the images"));
        });
    } catch (const std::exception &e) {
        const QString message = QString::fromLocal8Bit(e.what());
        post([message](ImagePairJob &job) { emit job.failed(message); });
    }
}

} // namespace quorvane
