#pragma once

#include "pdf/pdf_display_list.h"
#include "pdf/pdf_text_extraction.h"

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class QPainter;

namespace quorvane {

class PdfOpenedDocuments;

// A page kept to be drawn again at any scale: its display list with the images
// decoded and the glyph outlines built as Qt paths. Read-only once made, so the
// worker that made it and the pane that draws it share it without copies.
class PdfPageDrawing
{
public:
    // Decodes the images and builds the glyph paths; raises PdfRenderException
    // for a page whose drawing would pass the renderer's bound.
    static PdfPageDrawing fromDisplayList(const PdfDisplayList &displayList);

    bool isNull() const { return !m_data; }
    // Draws on a painter whose user space is the displayed page in points (origin
    // top left, y down); nothing when null.
    void draw(QPainter &painter) const;

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
};

// One rendered page: its drawing in page points of the displayed page (origin at
// the top-left corner, y down, no scale) and the page's text for selection.
struct PdfRenderedPage
{
    PdfPageDrawing drawing;
    QList<PdfTextItem> textItems;
    // The white sheet with the drawing at the pixels per point the request asked
    // for, made in the worker; null when none was asked for.
    QImage raster;
};

// What a render worker gets: plain values. The byte arrays are shared, not copied.
struct PdfRenderRequest
{
    QByteArray pdfBytes;
    QHash<int, QByteArray> fallbackFonts;
    int pageIndex = 0;
    double rasterScale = 0; // pixels per point of the raster to make; 0: none
    // Documents opened from the bytes before, to take one from; none: open anew.
    std::shared_ptr<PdfOpenedDocuments> opened;
};

// The answer of one asynchronous render: the page, or the PdfException that
// failed it (a PdfRenderException when nothing more specific applies).
struct PdfRenderResult
{
    std::optional<PdfRenderedPage> page;
    std::exception_ptr error;

    // The failure's printed form; empty on success.
    QString errorText() const;
    // Raises the failure, if any.
    void rethrow() const;
};

// One PDF file held for rendering.
struct PdfRenderDocument
{
    QByteArray bytes;
    QList<QSizeF> pageSizes; // per page, rotation applied
    // Shared by the copies; none in a document not made by openPdfRenderDocument.
    std::shared_ptr<PdfOpenedDocuments> opened;

    int pageCount() const { return int(pageSizes.size()); }

    // Starts a worker for the page; call on the user-interface thread. A page
    // index out of range or a call from another thread gives a failed result.
    // With a raster scale the worker also draws the page at that scale.
    QFuture<PdfRenderResult> renderPage(int pageIndex, double rasterScale = 0) const;
    // The same work on the caller's thread; raises PdfException kinds.
    PdfRenderedPage renderPageNow(int pageIndex, double rasterScale = 0) const;
};

// Opens the bytes (raises PdfException kinds) and reads every page's size.
PdfRenderDocument openPdfRenderDocument(const QByteArray &bytes);

// Interprets one page in render mode, on a document opened from the request.
PdfDisplayList renderPdfPageInWorker(const PdfRenderRequest &request);

// Makes the list's drawing, images decoded first; with a raster scale also draws
// it onto a white sheet at that many pixels per point.
PdfRenderedPage paintPdfDisplayList(const PdfDisplayList &displayList, double rasterScale = 0);

// The path's elements as a Qt path, each point mapped by the matrix when given.
QPainterPath buildCanvasPath(const PdfPath &path, bool evenOdd,
                             const std::optional<PdfMatrix> &matrix = std::nullopt);

// The drawing over the background at a scale (image pixels per page point).
QImage rasterizePdfPage(const PdfPageDrawing &drawing, const QSizeF &pageSize,
                        double pixelsPerPoint, const QColor &background = Qt::white);

// Components and alpha clamped to 0..1, then scaled to 8 bits.
QColor pdfPaintColor(const PdfDeviceColor &color, double alpha);

} // namespace quorvane
