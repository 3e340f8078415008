#include "pdf/render/pdf_page_renderer.h"

#include "pdf/pdf_document.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_interpreter.h"
#include "pdf/render/pdf_image_decoding.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QMutex>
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
// often the page shows it; all of them are built before drawing starts, so that
// drawing only reads.
class CanvasGlyphs
{
public:
    CanvasGlyphs(const QVector<PdfDisplayItem> &items, const QList<PdfGlyphCache> &caches)
    {
        for (const PdfDisplayItem &item : items) {
            const auto *run = std::get_if<PdfTextRun>(&item);
            if (!run || run->glyphCacheIndex < 0 || run->glyphCacheIndex >= caches.size())
                continue;
            const PdfGlyphCache &cache = caches[run->glyphCacheIndex];
            const double u = cache.unitsPerEm > 0 ? cache.unitsPerEm : 1000;
            for (qsizetype i = 0; i < run->glyphs.size(); ++i) {
                const auto key = std::pair(run->glyphCacheIndex, run->glyphs.glyphId(i));
                if (m_paths.contains(key))
                    continue;
                std::optional<QPainterPath> path;
                const auto it = cache.outlines.constFind(key.second);
                if (it != cache.outlines.constEnd() && !it->isEmpty())
                    path = buildCanvasPath(*it, false, PdfMatrix{1 / u, 0, 0, 1 / u, 0, 0});
                m_paths.insert(key, std::move(path));
            }
        }
    }
    // None for a glyph without an outline.
    const QPainterPath *path(int cacheIndex, int glyphId) const
    {
        const auto found = m_paths.constFind(std::pair(cacheIndex, glyphId));
        return found != m_paths.constEnd() && found->has_value() ? &**found : nullptr;
    }

private:
    QHash<std::pair<int, int>, std::optional<QPainterPath>> m_paths;
};

void paintTextRun(QPainter &painter, const PdfTextRun &run, const CanvasGlyphs &glyphs)
{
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

// What drawing one page may cost, counted as the bytes its paths and images
// take once mapped for the paint engine: about twenty bytes a path element, each
// glyph use whole. The pane draws a kept page again at deep zoom, on its own
// thread; a real page comes to a few megabytes.
constexpr qint64 kPdfPageDrawingBound = qint64(192) << 20;
constexpr qint64 kDrawnBytesPerElement = 20;
constexpr qint64 kDrawnBytesPerCommand = 64;

qint64 recordedPathBytes(const PdfPath &path)
{
    return kDrawnBytesPerCommand + qint64(path.ops().size()) * kDrawnBytesPerElement;
}

// What drawing the list costs, images decoded as given.
qint64 drawingBytes(const PdfDisplayList &list, const QHash<int, std::optional<QImage>> &images)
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
            total += kDrawnBytesPerCommand + (*found)->sizeInBytes();
        }
        if (total > kPdfPageDrawingBound)
            break;
    }
    return total;
}

// Runs the drawing on a painter of the device and ends it. Ending a painter may
// allocate, and a failure in QPainter's destructor would end the process: the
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

// Documents opened from one file's bytes, kept between the pages its workers
// render: opening walks the whole page tree through the object streams, which
// costs more than most pages take to draw. A worker takes one for itself, with
// the fonts it has read, and gives it back when its page is done.
class PdfOpenedDocuments
{
public:
    struct Opened
    {
        PdfDocument document;
        std::shared_ptr<PdfFontCache> fonts = std::make_shared<PdfFontCache>();
    };

    explicit PdfOpenedDocuments(PdfDocument first)
    {
        m_free.push_back(std::make_unique<Opened>(Opened{std::move(first)}));
    }

    std::unique_ptr<Opened> take(const QByteArray &bytes)
    {
        {
            const QMutexLocker lock(&m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<Opened> opened = std::move(m_free.back());
                m_free.pop_back();
                return opened;
            }
        }
        return std::make_unique<Opened>(Opened{PdfDocument::open(bytes)});
    }

    // Beyond one per core a document would only wait.
    void give(std::unique_ptr<Opened> opened)
    {
        const QMutexLocker lock(&m_mutex);
        if (int(m_free.size()) < std::max(1, QThread::idealThreadCount()))
            m_free.push_back(std::move(opened));
    }

private:
    QMutex m_mutex;
    std::vector<std::unique_ptr<Opened>> m_free;
};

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
    return QtConcurrent::run([folder = defaultFallbackFontFolder(), bytes = bytes, opened = opened,
                              pageIndex, rasterScale] {
        loadFallbackFonts(folder);
        return resultOf({bytes, fallbackFontBytes(), pageIndex, rasterScale, opened});
    });
}

PdfRenderedPage PdfRenderDocument::renderPageNow(int pageIndex, double rasterScale) const
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        throw pageIndexError(pageIndex);
    loadFallbackFonts();
    return renderRequest({bytes, fallbackFontBytes(), pageIndex, rasterScale, opened});
}

PdfRenderDocument openPdfRenderDocument(const QByteArray &bytes)
{
    PdfDocument document = PdfDocument::open(bytes);
    PdfRenderDocument out;
    out.bytes = bytes;
    for (const PdfPage &page : document.pages()) {
        double width = std::abs(page.mediaBox.x1 - page.mediaBox.x0);
        double height = std::abs(page.mediaBox.y1 - page.mediaBox.y0);
        if (page.rotation == 90 || page.rotation == 270)
            std::swap(width, height);
        out.pageSizes.append(QSizeF(width, height));
    }
    out.opened = std::make_shared<PdfOpenedDocuments>(std::move(document));
    return out;
}

PdfDisplayList renderPdfPageInWorker(const PdfRenderRequest &request)
{
    // The registry is the process's; a worker fills it only when nobody has yet.
    if (!request.fallbackFonts.isEmpty())
        installFallbackFonts(request.fallbackFonts);
    std::unique_ptr<PdfOpenedDocuments::Opened> opened =
        request.opened ? request.opened->take(request.pdfBytes)
                       : std::make_unique<PdfOpenedDocuments::Opened>(
                             PdfOpenedDocuments::Opened{PdfDocument::open(request.pdfBytes)});
    const PdfDocument &document = opened->document;
    if (request.pageIndex < 0 || request.pageIndex >= document.pages().size())
        throw pageIndexError(request.pageIndex);
    const PdfPage &page = document.pages()[request.pageIndex];
    PdfPageInterpreter interpreter(document.xref(), opened->fonts, true);
    PdfDisplayList list = interpreter.interpretPage(page, request.pageIndex);
    // A page that failed may have left the document's caches half filled: that
    // document goes with it. A kept one keeps its parsed dictionaries, not the
    // page's streams (contents, images, font programs already read).
    if (request.opened) {
        document.xref()->releaseStreams();
        request.opened->give(std::move(opened));
    }
    return list;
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

// The list without its outlines in font units: the glyphs' Qt paths stand for them.
struct PdfPageDrawing::Data
{
    double height = 0;
    QVector<PdfDisplayItem> items;
    QHash<int, std::optional<QImage>> images;
    CanvasGlyphs glyphs;
};

PdfPageDrawing PdfPageDrawing::fromDisplayList(const PdfDisplayList &displayList)
{
    QHash<int, std::optional<QImage>> images = decodedImages(displayList);
    if (drawingBytes(displayList, images) > kPdfPageDrawingBound)
        throw PdfRenderException(
            QStringLiteral("The page needs more memory to draw than its bound allows."));
    PdfPageDrawing out;
    out.m_data = std::make_shared<const Data>(
        Data{displayList.height, displayList.items, std::move(images),
             CanvasGlyphs(displayList.items, displayList.glyphCaches)});
    return out;
}

void PdfPageDrawing::draw(QPainter &painter) const
{
    if (!m_data)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, m_data->height);
    painter.scale(1, -1);
    int openClips = 0;
    for (int i = 0; i < m_data->items.size(); ++i) {
        const PdfDisplayItem &item = m_data->items[i];
        if (const auto *run = std::get_if<PdfTextRun>(&item)) {
            paintTextRun(painter, *run, m_data->glyphs);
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
            paintImage(painter, *image, m_data->images.value(i));
        }
    }
    for (; openClips > 0; --openClips)
        painter.restore();
    painter.restore();
}

PdfRenderedPage paintPdfDisplayList(const PdfDisplayList &displayList, double rasterScale)
{
    PdfRenderedPage out;
    out.drawing = PdfPageDrawing::fromDisplayList(displayList);
    if (rasterScale > 0) {
        out.raster = rasterizePdfPage(out.drawing, QSizeF(displayList.width, displayList.height),
                                      rasterScale, Qt::white);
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

QImage rasterizePdfPage(const PdfPageDrawing &drawing, const QSizeF &pageSize,
                        double pixelsPerPoint, const QColor &background)
{
    QImage image = whiteSheet(pageSize, pixelsPerPoint, background);
    paintOn(&image, [&](QPainter &painter) {
        painter.scale(pixelsPerPoint, pixelsPerPoint);
        drawing.draw(painter);
    });
    return image;
}

QColor pdfPaintColor(const PdfDeviceColor &color, double alpha)
{
    const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return QColor(byte(color.r), byte(color.g), byte(color.b), byte(alpha));
}

} // namespace quorvane
