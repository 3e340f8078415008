#include "pdf/render/pdf_page_renderer.h"

#include "pdf/pdf_document.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_interpreter.h"
#include "pdf/render/pdf_image_decoding.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QPainter>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvane {

namespace {

struct Mapper
{
    const PdfMatrix *m = nullptr;
    QPointF operator()(double x, double y) const
    {
        if (!m)
            return {x, y};
        return {m->a * x + m->c * y + m->e, m->b * x + m->d * y + m->f};
    }
};

void appendCanvasPath(QPainterPath &out, const PdfPath &path, const PdfMatrix *matrix)
{
    const Mapper map{matrix};
    for (const PdfPathOp &op : path.ops()) {
        const auto &c = op.coords;
        switch (op.kind) {
        case PdfPathOpKind::moveTo:
            out.moveTo(map(c[0], c[1]));
            break;
        case PdfPathOpKind::lineTo:
            out.lineTo(map(c[0], c[1]));
            break;
        case PdfPathOpKind::quadTo:
            out.quadTo(map(c[0], c[1]), map(c[2], c[3]));
            break;
        case PdfPathOpKind::cubicTo:
            out.cubicTo(map(c[0], c[1]), map(c[2], c[3]), map(c[4], c[5]));
            break;
        case PdfPathOpKind::close:
            out.closeSubpath();
            break;
        }
    }
}

QTransform toTransform(const PdfMatrix &m)
{
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

QString pageText(int pageIndex)
{
    return QString::number(pageIndex);
}

// The glyph outlines of a page as Qt paths in ems, each built once however
// often the page shows it.
class CanvasGlyphs
{
public:
    explicit CanvasGlyphs(const QList<PdfGlyphCache> &caches)
        : m_caches(caches)
    {
    }
    // None for a glyph without an outline.
    const QPainterPath *path(int cacheIndex, int glyphId)
    {
        const auto key = std::pair(cacheIndex, glyphId);
        auto found = m_paths.find(key);
        if (found == m_paths.end()) {
            std::optional<QPainterPath> path;
            const PdfGlyphCache &cache = m_caches[cacheIndex];
            const auto it = cache.outlines.constFind(glyphId);
            if (it != cache.outlines.constEnd() && !it->isEmpty()) {
                const double u = cache.unitsPerEm > 0 ? cache.unitsPerEm : 1000;
                path = buildCanvasPath(*it, false, PdfMatrix{1 / u, 0, 0, 1 / u, 0, 0});
            }
            found = m_paths.insert(key, path);
        }
        return found->has_value() ? &**found : nullptr;
    }

private:
    const QList<PdfGlyphCache> &m_caches;
    QHash<std::pair<int, int>, std::optional<QPainterPath>> m_paths;
};

void paintTextRun(QPainter &painter, const PdfTextRun &run, qsizetype cacheCount,
                  CanvasGlyphs &glyphs)
{
    if (run.glyphCacheIndex < 0 || run.glyphCacheIndex >= cacheCount)
        return;
    bool started = false;
    for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
        // Glyph id 0 is what the fonts give for a code they found no glyph for; its
        // outline is the program's missing-glyph box, never text.
        const int glyphId = run.glyphs.glyphId(i);
        if (glyphId == 0)
            continue;
        const QPainterPath *path = glyphs.path(run.glyphCacheIndex, glyphId);
        if (!path)
            continue;
        if (!started) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(pdfPaintColor(run.color, run.alpha));
            started = true;
        }
        painter.drawPath(toTransform(run.glyphs.matrix(i)).map(*path));
    }
}

void paintPathItem(QPainter &painter, const PdfPathPaint &item)
{
    const QPainterPath path = buildCanvasPath(item.path, item.evenOdd);
    if (item.fillColor) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pdfPaintColor(*item.fillColor, item.fillAlpha));
        painter.drawPath(path);
    }
    if (item.strokeColor) {
        QPen pen(pdfPaintColor(*item.strokeColor, item.strokeAlpha));
        pen.setWidthF(item.lineWidth > 0 ? item.lineWidth : 0.4);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

void paintImage(QPainter &painter, const PdfImageItem &item, const std::optional<QImage> &image)
{
    painter.save();
    painter.setTransform(toTransform(item.matrix), true);
    if (!image) {
        QPen pen(QColor(128, 128, 128, 85));
        pen.setWidthF(0.01);
        painter.setPen(pen);
        painter.setBrush(QColor(128, 128, 128, 34));
        painter.drawRect(QRectF(0, 0, 1, 1));
    } else {
        painter.translate(0, 1);
        painter.scale(1, -1);
        painter.setOpacity(std::clamp(item.fillAlpha, 0.0, 1.0));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 1, 1), *image,
                          QRectF(0, 0, image->width(), image->height()));
    }
    painter.restore();
}

// Bytes the recorded picture of one page may take. A picture stores every path
// whole, about twenty bytes an element, and its buffer doubles as it grows; a
// real page records a few megabytes.
constexpr qint64 kPdfPagePictureBound = qint64(192) << 20;
constexpr qint64 kPictureBytesPerElement = 20;
constexpr qint64 kPictureBytesPerCommand = 64;

qint64 recordedPathBytes(const PdfPath &path)
{
    return kPictureBytesPerCommand + qint64(path.ops().size()) * kPictureBytesPerElement;
}

// What recording the list would take, images decoded as given.
qint64 pictureBytes(const PdfDisplayList &list, const QHash<int, std::optional<QImage>> &images)
{
    qint64 total = 0;
    for (int i = 0; i < list.items.size(); ++i) {
        const PdfDisplayItem &item = list.items[i];
        if (const auto *run = std::get_if<PdfTextRun>(&item)) {
            if (run->glyphCacheIndex < 0 || run->glyphCacheIndex >= list.glyphCaches.size())
                continue;
            const PdfGlyphCache &cache = list.glyphCaches[run->glyphCacheIndex];
            for (qsizetype g = 0; g < run->glyphs.size(); ++g) {
                const int glyphId = run->glyphs.glyphId(g);
                const auto it = cache.outlines.constFind(glyphId);
                if (glyphId != 0 && it != cache.outlines.constEnd())
                    total += recordedPathBytes(*it);
            }
        } else if (const auto *paint = std::get_if<PdfPathPaint>(&item)) {
            total += recordedPathBytes(paint->path) *
                     ((paint->fillColor ? 1 : 0) + (paint->strokeColor ? 1 : 0));
        } else if (const auto *clip = std::get_if<PdfClipPush>(&item)) {
            total += recordedPathBytes(clip->path);
        } else if (const auto found = images.constFind(i); found != images.constEnd() && *found) {
            total += kPictureBytesPerCommand + (*found)->sizeInBytes();
        }
        if (total > kPdfPagePictureBound)
            break;
    }
    return total;
}

// Runs the drawing on a painter of the device and ends it. Ending a recording
// allocates, and a failure in QPainter's destructor would end the process: the
// painter ends inside the try, and one whose ending failed as well is let go
// rather than destroyed, so that only the page fails.
template <typename Draw> void paintOn(QPaintDevice *device, Draw &&draw)
{
    auto painter = std::make_unique<QPainter>(device);
    try {
        draw(*painter);
        painter->end();
    } catch (...) {
        try {
            if (painter->isActive())
                painter->end();
        } catch (...) {
            static_cast<void>(painter.release());
        }
        throw;
    }
}

[[noreturn]] void failWith(const QString &prefix, int pageIndex, const std::exception *error)
{
    throw PdfRenderException(prefix + pageText(pageIndex) + QStringLiteral(": ") +
                             (error ? pdfErrorText(*error) : QStringLiteral("unknown error")));
}

PdfRenderException pageIndexError(int pageIndex)
{
    return PdfRenderException(QStringLiteral("Page index ") + pageText(pageIndex) +
                              QStringLiteral(" out of range."));
}

// The worker's whole job, with the failures worded for the caller.
PdfRenderedPage renderRequest(const PdfRenderRequest &request)
{
    PdfDisplayList list;
    try {
        list = renderPdfPageInWorker(request);
    } catch (const PdfException &) {
        throw;
    } catch (const std::exception &error) {
        failWith(QStringLiteral("Failed to interpret page "), request.pageIndex, &error);
    } catch (...) {
        failWith(QStringLiteral("Failed to interpret page "), request.pageIndex, nullptr);
    }
    try {
        return paintPdfDisplayList(list, request.rasterScale);
    } catch (const std::exception &error) {
        failWith(QStringLiteral("Failed to render page "), request.pageIndex, &error);
    } catch (...) {
        failWith(QStringLiteral("Failed to render page "), request.pageIndex, nullptr);
    }
}

PdfRenderResult resultOf(const PdfRenderRequest &request)
{
    PdfRenderResult result;
    try {
        result.page = renderRequest(request);
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

QFuture<PdfRenderResult> failedFuture(const PdfException &error)
{
    QFutureInterface<PdfRenderResult> promise;
    promise.reportStarted();
    PdfRenderResult result;
    result.error = std::make_exception_ptr(error);
    promise.reportResult(result);
    promise.reportFinished();
    return promise.future();
}

} // namespace

QString PdfRenderResult::errorText() const
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return pdfErrorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void PdfRenderResult::rethrow() const
{
    if (error)
        std::rethrow_exception(error);
}

QFuture<PdfRenderResult> PdfRenderDocument::renderPage(int pageIndex, double rasterScale) const
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        return failedFuture(pageIndexError(pageIndex));
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        return failedFuture(PdfRenderException(
            QStringLiteral("Rendering must be started on the platform thread.")));
    }
    // The substitute faces are read once per process; the first worker reads them,
    // so that the window never waits for the font files.
    return QtConcurrent::run(
        [folder = defaultFallbackFontFolder(), bytes = bytes, pageIndex, rasterScale] {
            loadFallbackFonts(folder);
            return resultOf({bytes, fallbackFontBytes(), pageIndex, rasterScale});
        });
}

PdfRenderedPage PdfRenderDocument::renderPageNow(int pageIndex, double rasterScale) const
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        throw pageIndexError(pageIndex);
    loadFallbackFonts();
    return renderRequest({bytes, fallbackFontBytes(), pageIndex, rasterScale});
}

PdfRenderDocument openPdfRenderDocument(const QByteArray &bytes)
{
    const PdfDocument document = PdfDocument::open(bytes);
    PdfRenderDocument out;
    out.bytes = bytes;
    for (const PdfPage &page : document.pages()) {
        double width = std::abs(page.mediaBox.x1 - page.mediaBox.x0);
        double height = std::abs(page.mediaBox.y1 - page.mediaBox.y0);
        if (page.rotation == 90 || page.rotation == 270)
            std::swap(width, height);
        out.pageSizes.append(QSizeF(width, height));
    }
    return out;
}

PdfDisplayList renderPdfPageInWorker(const PdfRenderRequest &request)
{
    // The registry is the process's; a worker fills it only when nobody has yet.
    if (!request.fallbackFonts.isEmpty())
        installFallbackFonts(request.fallbackFonts);
    const PdfDocument document = PdfDocument::open(request.pdfBytes);
    if (request.pageIndex < 0 || request.pageIndex >= document.pages().size())
        throw pageIndexError(request.pageIndex);
    PdfPageInterpreter interpreter(document.xref(), nullptr, true);
    return interpreter.interpretPage(document.pages()[request.pageIndex], request.pageIndex);
}

namespace {

// Images are decoded before drawing starts, so drawing never waits.
QHash<int, std::optional<QImage>> decodedImages(const PdfDisplayList &displayList)
{
    QHash<int, std::optional<QImage>> images;
    for (int i = 0; i < displayList.items.size(); ++i) {
        if (const auto *image = std::get_if<PdfImageItem>(&displayList.items[i]))
            images.insert(i, decodePdfImage(*image));
    }
    return images;
}

// Draws the list on a painter whose user space is the displayed page in points
// (origin top left, y down).
void drawDisplayList(QPainter &painter, const PdfDisplayList &displayList,
                     const QHash<int, std::optional<QImage>> &images, CanvasGlyphs &glyphs)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, displayList.height);
    painter.scale(1, -1);
    int openClips = 0;
    for (int i = 0; i < displayList.items.size(); ++i) {
        const PdfDisplayItem &item = displayList.items[i];
        if (const auto *run = std::get_if<PdfTextRun>(&item)) {
            paintTextRun(painter, *run, displayList.glyphCaches.size(), glyphs);
        } else if (const auto *paint = std::get_if<PdfPathPaint>(&item)) {
            paintPathItem(painter, *paint);
        } else if (const auto *clip = std::get_if<PdfClipPush>(&item)) {
            painter.save();
            painter.setClipPath(buildCanvasPath(clip->path, clip->evenOdd), Qt::IntersectClip);
            ++openClips;
        } else if (std::holds_alternative<PdfClipPop>(item)) {
            if (openClips > 0) {
                painter.restore();
                --openClips;
            }
        } else if (const auto *image = std::get_if<PdfImageItem>(&item)) {
            paintImage(painter, *image, images.value(i));
        }
    }
    for (; openClips > 0; --openClips)
        painter.restore();
}

QImage whiteSheet(const QSizeF &pageSize, double pixelsPerPoint, const QColor &background)
{
    // A side past this is no page a screen shows; it also keeps the conversion to
    // int defined for media boxes of any size.
    constexpr double kMaxRasterSide = 32767;
    const auto side = [&](double points) {
        const double pixels = std::ceil(points * pixelsPerPoint);
        return !(pixels >= 1) ? 1 : int(std::min(pixels, kMaxRasterSide));
    };
    QImage image(QSize(side(pageSize.width()), side(pageSize.height())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

} // namespace

PdfRenderedPage paintPdfDisplayList(const PdfDisplayList &displayList, double rasterScale)
{
    const QHash<int, std::optional<QImage>> images = decodedImages(displayList);
    if (pictureBytes(displayList, images) > kPdfPagePictureBound)
        throw PdfRenderException(
            QStringLiteral("The page needs more memory to draw than its bound allows."));

    PdfRenderedPage out;
    CanvasGlyphs glyphs(displayList.glyphCaches);
    paintOn(&out.picture,
            [&](QPainter &painter) { drawDisplayList(painter, displayList, images, glyphs); });
    // The raster is drawn from the list itself: playing the picture back would
    // decode and checksum all of it again.
    if (rasterScale > 0) {
        out.raster =
            whiteSheet(QSizeF(displayList.width, displayList.height), rasterScale, Qt::white);
        paintOn(&out.raster, [&](QPainter &painter) {
            painter.scale(rasterScale, rasterScale);
            drawDisplayList(painter, displayList, images, glyphs);
        });
    }
    for (const PdfDisplayItem &item : displayList.items) {
        if (const auto *run = std::get_if<PdfTextRun>(&item)) {
            if (auto text = textItemFromRun(*run, displayList.pageIndex, displayList.height))
                out.textItems.append(std::move(*text));
        }
    }
    return out;
}

QPainterPath buildCanvasPath(const PdfPath &path, bool evenOdd,
                             const std::optional<PdfMatrix> &matrix)
{
    QPainterPath out;
    out.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    appendCanvasPath(out, path, matrix ? &*matrix : nullptr);
    return out;
}

QImage rasterizePdfPage(const QPicture &picture, const QSizeF &pageSize, double pixelsPerPoint,
                        const QColor &background)
{
    QImage image = whiteSheet(pageSize, pixelsPerPoint, background);
    paintOn(&image, [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelsPerPoint, pixelsPerPoint);
        painter.drawPicture(0, 0, picture);
    });
    return image;
}

QColor pdfPaintColor(const PdfDeviceColor &color, double alpha)
{
    const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return QColor(byte(color.r), byte(color.g), byte(color.b), byte(alpha));
}

} // namespace quorvane
