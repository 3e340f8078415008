#pragma once

#include "views/documents/image/pixel_diff.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>
#include <utility>

namespace quorvane {

// What the pixel comparison made of a pair of images.
struct ImageComparison
{
    PixelDiffResult result;
    // The diff as an image; null when the canvas was too large to compare.
    QImage diffImage;
};

// Places both images on their common canvas and compares them. Above the pixel-diff cap no
// canvas is made and the result carries zero statistics.
ImageComparison diffDecodedImages(const QImage &left, const QImage &right);

// The whole comparison of two image files: read, decode, compare. Throws ImageLoadError.
ImageComparison decodeAndDiffImages(const QString &leftPath, const QString &rightPath);

// Images are shown at most this many pixels wide or high: no screen needs more, and scaling
// larger ones for every paint after a resize would hold up the window.
inline constexpr int maxShownImageSide = 4096;

// Both images shrunk by one factor so that neither side exceeds the shown size (the pair
// itself when it fits), so that the overlay keeps their relative scale.
std::pair<QImage, QImage> imagesForShowing(const QImage &left, const QImage &right);

enum class ImageLoadStage { loadingLeft, decodingLeft, loadingRight, decodingRight };

// The share of the load done when a stage begins.
double imageLoadProgress(ImageLoadStage stage);

// The background work of one pair: reads and decodes both files, hands the images over (as
// shown, see imagesForShowing), then compares them at full size, all in one worker, so the
// overlay and the statistics come from the same decoded images. The signals arrive on the
// thread that started the job. The worker reaches the job only through a channel that the
// job closes when it is cancelled or destroyed, and what it posts carries no reference to
// the job: the caller may drop it at any time, also while the program ends.
class ImagePairJob : public QObject
{
    Q_OBJECT
public:
    static std::shared_ptr<ImagePairJob> start(const QString &leftPath, const QString &rightPath);
    ~ImagePairJob() override;

    void cancel();
    bool isCancelled() const;

signals:
    void stageReached(quorvane::ImageLoadStage stage);
    void imagesDecoded(const QImage &left, const QImage &right);
    void compared(const quorvane::ImageComparison &comparison);
    void failed(const QString &message);

private:
    struct Channel;
    ImagePairJob();
    static void run(const std::shared_ptr<Channel> &channel, const QString &leftPath,
                    const QString &rightPath);

    std::shared_ptr<Channel> m_channel;
};

} // namespace quorvane

Q_DECLARE_METATYPE(quorvane::ImageComparison)
Q_DECLARE_METATYPE(quorvane::ImageLoadStage)
