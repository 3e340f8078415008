/*
 * Loads a pair of images and measures how their pixels differ, either directly on the calling
 * thread or in one pool worker that reports back by queued signals. The worker reads and decodes
 * the left file, then the right, hands over copies shrunk for showing, and only then compares the
 * full-size pixels. Job and worker share nothing but a channel: its mutex guards the pointer back
 * to the job, and its flag tells the worker to stop. Load and memory errors end as the failed
 * signal instead of leaving the pool thread.
 */
#include "views/documents/image/image_comparison.h"

#include "views/documents/image/image_decoding.h"

#include <QMutex>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <new>

namespace quorvane {

ImageComparison diffDecodedImages(const QImage &left, const QImage &right)
{
    ImageComparison comparison;
    const bool sizeMismatch = left.size() != right.size();
    // Width and height are maximised separately, so the canvas can be larger than both images:
    // 100×50 and 60×80 share a canvas of 100×80.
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

// Blocks the caller and holds both encoded files at once. Both are read before either is decoded,
// so an unreadable right file is reported ahead of a damaged left one.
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
    // One factor from the longest of the four sides: 8192×4096 beside 2048×1024 gives 0.5, hence
    // 4096×2048 and 1024×512.
    const double factor = double(maxShownImageSide) / longest;
    const auto shrink = [factor](const QImage &image) {
        // At least one pixel each way, or a thin image would vanish: a height of 1 at factor 0.4
        // rounds to 0.
        const QSize size(std::max(1, int(std::lround(image.width() * factor))),
                         std::max(1, int(std::lround(image.height() * factor))));
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    return {shrink(left), shrink(right)};
}

double imageLoadProgress(ImageLoadStage stage)
{
    // There is no stage for the comparison, so the span above 0.65 covers both decoding the right
    // image and comparing.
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

// Owned jointly by the job and its worker, so it outlives whichever ends first.
struct ImagePairJob::Channel
{
    QMutex mutex;
    ImagePairJob *job = nullptr; // null once the job is cancelled or gone
    std::atomic_bool cancelled{false};

    // Runs `deliver` on the job's thread, unless the job is cancelled or gone by then.
    template <typename F> void post(F deliver)
    {
        // Held from the check until the event is queued: cancel() waits for the same mutex, so the
        // job cannot be destroyed in between.
        const QMutexLocker lock(&mutex);
        if (!job)
            return;
        ImagePairJob *target = job;
        // Events to a destroyed object are dropped, so `target` is alive when this runs.
        QMetaObject::invokeMethod(
            target,
            [target, deliver] {
                // The job may be cancelled after the event was queued but before it is delivered.
                if (!target->isCancelled())
                    deliver(*target);
            },
            Qt::QueuedConnection);
    }
};

ImagePairJob::ImagePairJob()
    : m_channel(std::make_shared<Channel>())
{
    m_channel->job = this;
}

ImagePairJob::~ImagePairJob()
{
    cancel();
}

void ImagePairJob::cancel()
{
    Channel *channel = m_channel.get();
    if (!channel)
        return;
    const QMutexLocker lock(&channel->mutex);
    // The flag ends the worker at its next check; the null pointer turns its later posts into
    // no-ops. Cancelling twice is harmless, as happens when the deleter and then the destructor do
    // it.
    channel->cancelled = true;
    channel->job = nullptr;
}

bool ImagePairJob::isCancelled() const
{
    return m_channel->cancelled;
}

std::shared_ptr<ImagePairJob> ImagePairJob::start(const QString &leftPath, const QString &rightPath)
{
    qRegisterMetaType<ImageComparison>();
    qRegisterMetaType<ImageLoadStage>();
    // Released by its owner only, on its own thread; deleteLater lets a handler of one of its
    // signals drop it.
    std::shared_ptr<ImagePairJob> job(new ImagePairJob, [](ImagePairJob *j) {
        // Cancelled at once, because the object itself lives on until the event loop deletes it
        // and must deliver nothing meanwhile.
        j->cancel();
        j->deleteLater();
    });
    // The worker captures the channel and not the job, so a running load does not keep a dropped
    // job alive.
    std::shared_ptr<Channel> channel = job->m_channel;
    QThreadPool::globalInstance()->start(
        [channel, leftPath, rightPath] { run(channel, leftPath, rightPath); });
    return job;
}

void ImagePairJob::run(const std::shared_ptr<Channel> &channel, const QString &leftPath,
                       const QString &rightPath)
{
    Channel &c = *channel;
    const auto stage = [&c](ImageLoadStage s) {
        c.post([s](ImagePairJob &job) { emit job.stageReached(s); });
    };
    try {
        stage(ImageLoadStage::loadingLeft);
        QByteArray bytes = readImageFile(leftPath);
        // Cancellation is noticed only between steps; a read or decode under way runs to its end.
        if (c.cancelled)
            return;
        stage(ImageLoadStage::decodingLeft);
        const QImage left = decodeImageBytes(bytes);
        if (c.cancelled)
            return;
        stage(ImageLoadStage::loadingRight);
        bytes = readImageFile(rightPath);
        if (c.cancelled)
            return;
        stage(ImageLoadStage::decodingRight);
        const QImage right = decodeImageBytes(bytes);
        // Frees the encoded file before the shrunken copies and the comparison canvases need
        // memory.
        bytes = QByteArray();
        if (c.cancelled)
            return;
        const auto [leftShown, rightShown] = imagesForShowing(left, right);
        // Sent before the comparison, so the images can be shown while the statistics are still
        // being computed. A failure while comparing therefore arrives after this signal.
        c.post([leftShown, rightShown](ImagePairJob &job) {
            emit job.imagesDecoded(leftShown, rightShown);
        });
        const ImageComparison comparison = diffDecodedImages(left, right);
        c.post([comparison](ImagePairJob &job) { emit job.compared(comparison); });
    } catch (const ImageLoadError &e) {
        // Copied out, since the exception is gone by the time the queued call runs.
        const QString message = e.message();
        c.post([message](ImagePairJob &job) { emit job.failed(message); });
    } catch (const std::bad_alloc &) {
        c.post([](ImagePairJob &job) {
            emit job.failed(QStringLiteral("Not enough memory to compare the images"));
        });
    } catch (const std::exception &e) {
        const QString message = QString::fromLocal8Bit(e.what());
        c.post([message](ImagePairJob &job) { emit job.failed(message); });
    }
}

} // namespace quorvane
