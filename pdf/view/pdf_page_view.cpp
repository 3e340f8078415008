/*
 * Opens a PDF file in a worker, has the pages near the view rendered in the background, and paints
 * them as a column at the offset and scale of a viewport controller. A new source starts a load;
 * once the document is there, pages are requested and each answer is filed as rendered or failed.
 * A change in the controller requests pages that came near and repaints. Page images are cached
 * for one scale at a time, and those of earlier scales stand in until redrawn. Answers arrive
 * later through future watchers and count only if their generation is still the current one.
 */
#include "pdf/view/pdf_page_view.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "pdf/pdf_exception.h"
#include "pdf/view/pdf_page_painter.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvane {

namespace {

// One notch of a mouse wheel (120 eighths of a degree) scrolls this many pixels.
constexpr double kWheelNotchPixels = 60;
constexpr double kZoomStep = 1.1;
// A page raster above this many pixels (deep zoom) is not kept: the drawing is
// drawn directly, clipped to the pane.
constexpr qint64 kMaxRasterPixels = 24'000'000;
// After a zoom step the old rasters are drawn scaled until no step followed for this long.
constexpr int kZoomSettleMs = 150;

// Result of openFile: either the document is set, or error and errorText are. The exception_ptr
// keeps the concrete exception type, which reportFailure needs to tell reader failures from
// others.
struct OpenedFile
{
    std::optional<PdfRenderDocument> document;
    std::exception_ptr error;
    QString errorText;
};

// Reads and opens the file; runs in a worker so that a large file never blocks
// the window.
OpenedFile openFile(const QString &path)
{
    // Every exception is caught here and carried as data, so that taking the watcher's result on
    // the widget's thread does not throw.
    OpenedFile out;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw QuorvaneError(QStringLiteral("FileError"), QStringLiteral("read"),
                                file.errorString());
        out.document = openPdfRenderDocument(file.readAll());
    } catch (const std::exception &error) {
        out.error = std::current_exception();
        out.errorText = pdfErrorText(error);
    } catch (...) {
        out.error = std::current_exception();
        out.errorText = QStringLiteral("unknown error");
    }
    return out;
}

} // namespace

// The settle timer is single shot and exists before the controller is attached, because a change
// of raster scale starts it. layoutPages runs last and hands the still empty layout to whichever
// controller is attached.
PdfPageView::PdfPageView(PdfViewportController *viewport, QWidget *parent)
    : QWidget(parent)
    , m_zoomSettle(new QTimer(this))
{
    m_zoomSettle->setSingleShot(true);
    m_zoomSettle->setInterval(kZoomSettleMs);
    connect(m_zoomSettle, &QTimer::timeout, this, &PdfPageView::redrawStaleRasters);
    setFocusPolicy(Qt::ClickFocus);
    // Qt does not clear the background for this widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setViewMode(PdfViewMode::pan);
    setViewportController(viewport);
    layoutPages();
}

PdfPageView::~PdfPageView()
{
    // The caller owns the controller, which may outlive this view, so its signal is cut before the
    // members go.
    disconnect(m_viewportConnection);
}

// Moves the view to another controller, or to none with null. The old connection is cut first so
// that only one controller drives the view, and the new one gets the current layout at once.
void PdfPageView::setViewportController(PdfViewportController *viewport)
{
    if (viewport == m_viewport)
        return;
    disconnect(m_viewportConnection);
    m_viewport = viewport;
    if (viewport) {
        m_viewportConnection = connect(viewport, &PdfViewportController::changed, this,
                                       &PdfPageView::onViewportChanged);
        viewport->setLayout(m_layout);
    }
    // No widget has this size, so the next applyViewportSize gets past its early return and gives
    // the new controller the size and the fit scale.
    m_appliedSize = {-1, -1};
    if (isVisible())
        applyViewportSize();
    update();
}

void PdfPageView::setSource(const QString &path, const QList<QSizeF> &pageSizes, int pageCount)
{
    // Another path drops everything keyed by page number, since page 3 of the old file says
    // nothing about page 3 of the new one. Highlights stay as they are; they come in through
    // setHighlights.
    if (path != m_path) {
        m_path = path;
        m_pageSizes = pageSizes;
        m_pageCount = pageCount;
        m_document.reset();
        m_loadError.reset();
        m_renderedPages.clear();
        m_pendingPages.clear();
        m_failedPages.clear();
        m_rasters.clear();
        m_staleRasters.clear();
        m_entries.clear();
        // No page count equals -1, so the next selection drag builds its entries anew.
        m_entriesBuiltFrom = -1;
        clearSelection();
        layoutPages();
        openDocument();
        update();
        return;
    }
    if (pageSizes != m_pageSizes || pageCount != m_pageCount) {
        m_pageSizes = pageSizes;
        m_pageCount = pageCount;
        // Images drawn for the old page sizes no longer fit the sheets. The drawings are kept, so
        // nothing has to be read or parsed again.
        m_rasters.clear();
        layoutPages();
        update();
    }
}

void PdfPageView::setHighlights(const QHash<int, QList<QRectF>> &highlightsByPage)
{
    m_highlights = highlightsByPage;
    update();
}

void PdfPageView::setViewMode(PdfViewMode mode)
{
    // Leaving select mode drops the selection. Setting the mode already in effect keeps it, and
    // mouseReleaseEvent relies on that to restore the cursor.
    if (m_viewMode == PdfViewMode::select && mode == PdfViewMode::pan)
        clearSelection();
    m_viewMode = mode;
    setCursor(mode == PdfViewMode::select ? Qt::IBeamCursor : Qt::OpenHandCursor);
}

void PdfPageView::layoutPages()
{
    m_layout = quorvane::layoutPages(m_pageSizes, m_pageCount);
    if (m_viewport)
        m_viewport->setLayout(m_layout);
    // The widest page may have changed: fit again to the current size.
    m_appliedSize = {-1, -1};
    if (isVisible())
        applyViewportSize();
}

void PdfPageView::openDocument()
{
    // Counted up even for an empty path, so that an answer still under way for the former file is
    // dropped.
    const int generation = ++m_generation;
    if (m_path.isEmpty())
        return;
    // The watcher is a child of the view and goes with it if the view is destroyed first;
    // otherwise it deletes itself once its result is taken.
    auto *watcher = new QFutureWatcher<OpenedFile>(this);
    connect(watcher, &QFutureWatcher<OpenedFile>::finished, this, [this, watcher, generation] {
        const OpenedFile opened = watcher->result();
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        if (opened.document) {
            m_document = opened.document;
        } else {
            std::fprintf(stderr, "PdfPageView: failed to open %s: %s\n", qPrintable(m_path),
                         qPrintable(opened.errorText));
            m_loadError = opened.errorText;
            reportFailure(opened.error);
        }
        // Pages could not be requested while there was no document, so the first request is made
        // here. After a failed load it returns at once.
        renderVisiblePages();
        update();
        emit documentLoaded();
    });
    // The worker gets its own copy of the path and no pointer to the view, so it can finish after
    // the view is gone.
    watcher->setFuture(QtConcurrent::run([path = m_path] { return openFile(path); }));
}

// Rethrows the stored exception to find its type and passes only a PdfException to the callback.
// Without a callback or an error it does nothing.
void PdfPageView::reportFailure(const std::exception_ptr &error)
{
    if (!m_onPaneFailed || !error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const PdfException &pdfError) {
        m_onPaneFailed(pdfError);
    } catch (...) {
        // Not a reader failure (an unreadable file): the pane shows it, nobody else.
    }
}

// Tells the controller the widget's size and the scale at which the widest page fills it. A size
// already applied is skipped, so callers may call this freely; layoutPages and
// setViewportController reset m_appliedSize to force it.
void PdfPageView::applyViewportSize()
{
    if (!m_viewport || size() == m_appliedSize)
        return;
    m_appliedSize = size();
    m_viewport->setViewportSize(width(), height());
    const double contentWidth = m_viewport->contentWidth();
    // A widget 1190 pixels wide over content 595 points wide gives a fit scale of 2, held between
    // kMinScale and kMaxScale. Without any content width the scale is 1, which avoids dividing by
    // zero.
    const double fit = contentWidth > 0
                           ? std::clamp(width() / contentWidth, PdfViewportController::kMinScale,
                                        PdfViewportController::kMaxScale)
                           : 1.0;
    m_viewport->setFitScale(fit);
    // Comes after both the size and the fit scale are set, since either may change which offsets
    // are valid.
    m_viewport->reclamp();
    renderVisiblePages();
}

// Requests each page near the view once and trims both image caches to those pages. It runs on
// every change of the controller, so it has to be cheap when there is nothing new to ask for.
void PdfPageView::renderVisiblePages()
{
    if (!m_document || !m_viewport)
        return;
    const QList<int> wanted =
        pagesNearView(m_layout, m_pageSizes, m_pageCount, m_viewport->offset().y(),
                      m_viewport->scale(), m_viewport->viewportHeight());
    // Rasters of pages far from the view go; their drawings stay.
    const QSet<int> near(wanted.begin(), wanted.end());
    for (QHash<int, QImage> *rasters : {&m_rasters, &m_staleRasters}) {
        for (auto it = rasters->begin(); it != rasters->end();)
            it = near.contains(it.key()) ? std::next(it) : rasters->erase(it);
    }
    // The worker draws the page at the scale in effect, unless that would be huge.
    const double scale = pixelsPerPoint();
    for (int page : wanted) {
        // A page that is rendered or under way is not asked for again. A failed page is not
        // retried until another path is set.
        if (m_renderedPages.contains(page) || m_pendingPages.contains(page) ||
            m_failedPages.contains(page))
            continue;
        m_pendingPages.insert(page);
        const int generation = m_generation;
        const QSizeF size = pdfPageSizeAt(m_pageSizes, page);
        // A 595 x 842 page has 500,990 square points. At 4 pixels per point that is about 8
        // million pixels and passes; at 7 it is about 24.5 million, over the limit, and 0 is
        // passed instead.
        const double rasterScale =
            size.width() * size.height() * scale * scale <= kMaxRasterPixels ? scale : 0;
        auto *watcher = new QFutureWatcher<PdfRenderResult>(this);
        connect(watcher, &QFutureWatcher<PdfRenderResult>::finished, this,
                [this, watcher, generation, page, rasterScale] {
                    PdfRenderResult result = watcher->result();
                    watcher->deleteLater();
                    // The image is taken out of the result before applyRendered stores it, so that
                    // m_renderedPages does not hold a second reference to pixels the raster cache
                    // is meant to release.
                    if (generation == m_generation && result.page &&
                        !result.page->raster.isNull()) {
                        // Kept only while the pane still shows that scale.
                        QImage raster = std::move(result.page->raster);
                        result.page->raster = QImage();
                        // If the user zoomed while the worker was busy, the image is dropped and
                        // only the drawing is kept. The cache is switched to the scale before the
                        // insert, because a switch afterwards would move the new image to the
                        // stale ones.
                        if (rasterScale == pixelsPerPoint()) {
                            useRasterScale(rasterScale);
                            raster.setDevicePixelRatio(devicePixelRatioF());
                            m_rasters.insert(page, raster);
                            m_staleRasters.remove(page);
                        }
                    }
                    // Runs after the image is cached, so that the repaint it asks for finds it.
                    applyRendered(generation, page, result);
                });
        watcher->setFuture(m_document->renderPage(page, rasterScale));
    }
}

void PdfPageView::applyRendered(int generation, int pageIndex, const PdfRenderResult &result)
{
    // The pending set now belongs to a newer file, so an old answer must not remove a page from
    // it.
    if (generation != m_generation)
        return;
    m_pendingPages.remove(pageIndex);
    if (result.page) {
        m_renderedPages.insert(pageIndex, *result.page);
    } else {
        const QString text = result.errorText();
        std::fprintf(stderr, "PdfPageView: renderPage(%d) failed: %s\n", pageIndex,
                     qPrintable(text));
        m_failedPages.insert(pageIndex, text);
        reportFailure(result.error);
    }
    update();
    emit pageFinished(pageIndex);
}

void PdfPageView::onViewportChanged()
{
    renderVisiblePages();
    update();
}

void PdfPageView::redrawStaleRasters()
{
    if (!m_document) {
        m_staleRasters.clear();
        return;
    }
    const double scale = m_rasterScale;
    const int generation = m_generation;
    for (auto it = m_staleRasters.begin(); it != m_staleRasters.end(); ++it) {
        const int page = it.key();
        // Skips pages whose redraw is still under way, so that repeated zooming does not queue the
        // same page twice, and pages without a stored drawing.
        if (m_rasterPending.contains(page) || !m_renderedPages.contains(page))
            continue;
        m_rasterPending.insert(page);
        auto *watcher = new QFutureWatcher<PdfRenderResult>(this);
        connect(watcher, &QFutureWatcher<PdfRenderResult>::finished, this,
                [this, watcher, generation, page, scale] {
                    const PdfRenderResult result = watcher->result();
                    watcher->deleteLater();
                    // Done before the generation check, so that a dropped answer does not leave
                    // the page marked as pending.
                    m_rasterPending.remove(page);
                    if (generation != m_generation)
                        return;
                    // An answer for a scale that has been left is not cached. If the settle timer
                    // has already run out for the newer scale, nobody else would ask again, so the
                    // pass starts over from here; if it is still running, its timeout does that.
                    if (scale == m_rasterScale && result.page && !result.page->raster.isNull()) {
                        QImage raster = result.page->raster;
                        raster.setDevicePixelRatio(devicePixelRatioF());
                        m_rasters.insert(page, raster);
                    }
                    // Failing this time, the page is drawn from its drawing instead.
                    if (scale == m_rasterScale)
                        m_staleRasters.remove(page);
                    else if (!m_zoomSettle->isActive())
                        redrawStaleRasters();
                    update();
                });
        watcher->setFuture(m_document->renderPage(page, scale));
    }
}

// Device pixels per page point: a scale of 1.5 on a display with a pixel ratio of 2 gives 3.
// Without a controller it is 0.
double PdfPageView::pixelsPerPoint() const
{
    return m_viewport ? m_viewport->scale() * devicePixelRatioF() : 0;
}

void PdfPageView::useRasterScale(double pixelsPerPoint)
{
    if (pixelsPerPoint == m_rasterScale)
        return;
    if (m_rasterScale > 0 && (!m_rasters.isEmpty() || !m_staleRasters.isEmpty())) {
        for (auto it = m_rasters.begin(); it != m_rasters.end(); ++it)
            m_staleRasters.insert(it.key(), it.value());
        // Starting a running timer restarts it, so a series of zoom steps leads to one redraw
        // after the last. With no old images there is nothing to wait for and the timer stays off.
        m_zoomSettle->start();
    }
    m_rasters.clear();
    m_rasterScale = pixelsPerPoint;
}

const QImage *PdfPageView::rasterFor(int pageIndex, double pixelsPerPoint)
{
    useRasterScale(pixelsPerPoint);
    auto it = m_rasters.find(pageIndex);
    if (it != m_rasters.end())
        return &*it;
    // A stretched raster stands in while the zoom settles and while its page is
    // drawn again at the new scale.
    if (m_zoomSettle->isActive() || m_staleRasters.contains(pageIndex))
        return nullptr;
    const QSizeF size = pdfPageSizeAt(m_pageSizes, pageIndex);
    const double pixels = size.width() * size.height() * pixelsPerPoint * pixelsPerPoint;
    // Too many pixels would cost too much memory, and less than one leaves nothing to draw into.
    if (pixels > kMaxRasterPixels || pixels < 1)
        return nullptr;
    QImage raster =
        rasterizePdfPage(m_renderedPages[pageIndex].drawing, size, pixelsPerPoint, Qt::white);
    // Makes Qt treat the image as logical size: 1190 pixels at a ratio of 2 cover 595 units.
    raster.setDevicePixelRatio(devicePixelRatioF());
    return &*m_rasters.insert(pageIndex, raster);
}

void PdfPageView::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::of(this->palette());
    QPainter painter(this);
    painter.fillRect(rect(), palette.background);
    // A file that could not be opened shows its error in place of any page.
    if (m_loadError) {
        painter.setFont(elementFont(13));
        painter.setPen(palette.removedText);
        painter.drawText(QRectF(rect()).adjusted(16, 16, -16, -16),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Could not load PDF: ") + *m_loadError);
        return;
    }
    if (!m_viewport)
        return;
    const double scale = m_viewport->scale();
    const QPointF offset = m_viewport->offset();
    const double pixelsPerPoint = scale * devicePixelRatioF();
    // The layout and the page count are bounded together so that the index stays valid for
    // pageTops.
    const int count = std::min<int>(m_pageCount, m_layout.pageTops.size());
    for (int i = 0; i < count; ++i) {
        const QSizeF size = pdfPageSizeAt(m_pageSizes, i);
        // Narrower pages are centred on the widest: with content 800 points wide, a 595 point page
        // starts at 102.5. At scale 2 that is 205 pixels right of the offset.
        const QPointF origin((m_layout.contentWidth - size.width()) / 2, m_layout.pageTops[i]);
        const QRectF onScreen(offset + origin * scale, size * scale);
        if (!onScreen.intersects(QRectF(rect())))
            continue;
        PdfPagePaintInput input;
        input.size = size;
        if (m_renderedPages.contains(i)) {
            // Called before m_staleRasters is looked at, because it may move images there when the
            // scale has changed. The pointer leads into the cache and is used up within this
            // round, before another page can alter the cache.
            input.raster = rasterFor(i, pixelsPerPoint);
            if (!input.raster && m_staleRasters.contains(i)) {
                input.raster = &m_staleRasters[i];
                input.rasterAtScale = false;
            } else if (!input.raster) {
                input.drawing = &m_renderedPages[i].drawing;
            }
        }
        input.failed = m_failedPages.contains(i);
        input.highlights = m_highlights.value(i);
        input.selection = m_selectionRects.value(i);
        // Each page sets its own origin and scale, which must not carry over to the next.
        painter.save();
        painter.translate(onScreen.topLeft());
        painter.scale(scale, scale);
        paintPdfPage(painter, input, palette);
        painter.restore();
    }
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyViewportSize();
}

void PdfPageView::wheelEvent(QWheelEvent *event)
{
    if (!m_viewport)
        return;
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    // Positive dy scrolls down the content, as the wheel's pull towards the user does.
    double dy;
    // Touchpads report pixels, which are used as they are; wheels report angles, so 120 becomes 60
    // pixels. The horizontal delta is used when the vertical one is zero.
    if (!pixels.isNull())
        dy = -(pixels.y() != 0 ? pixels.y() : pixels.x());
    else
        dy = -(angle.y() != 0 ? angle.y() : angle.x()) / 120.0 * kWheelNotchPixels;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier) {
        // Only the direction counts here: each event is one step, so from scale 2 a turn away from
        // the user gives 2.2. The pointer position is passed as the point to zoom about.
        const double factor = dy >= 0 ? 1 / kZoomStep : kZoomStep;
        m_viewport->zoomBy(m_viewport->scale() * factor, event->position());
    } else if (modifiers & Qt::ShiftModifier) {
        m_viewport->panBy(QPointF(-dy, 0));
    } else {
        m_viewport->panBy(QPointF(0, -dy));
    }
    event->accept();
}

void PdfPageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Takes the keyboard focus so that Ctrl+C reaches this pane.
    setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    m_dragging = false;
    m_pressPosition = m_lastPosition = event->localPos();
    if (m_viewMode == PdfViewMode::pan)
        setCursor(Qt::ClosedHandCursor);
}

// A press turns into a drag only beyond Qt's drag distance, so a slightly shaky click stays a
// click.
void PdfPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !m_viewport)
        return;
    const QPointF position = event->localPos();
    if (!m_dragging) {
        if ((position - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        // The selection starts where the button went down, not where the drag was recognised.
        if (m_viewMode == PdfViewMode::select)
            startSelectDrag(m_pressPosition);
    }
    if (m_viewMode == PdfViewMode::pan) {
        // Until the drag starts, m_lastPosition stays at the press point, so the first step
        // includes the threshold distance and the page keeps up with the pointer.
        m_viewport->panBy(position - m_lastPosition);
    } else if (!m_entries.isEmpty()) {
        const int i = hitTestEntry(m_entries, m_viewport->toContent(position));
        // The rectangles are computed again only when the pointer reaches another entry.
        if (i != m_selectionEnd) {
            m_selectionEnd = i;
            updateSelectionRects();
        }
    }
    m_lastPosition = position;
}

void PdfPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A plain click in select mode removes the selection.
    if (!m_dragging && m_viewMode == PdfViewMode::select)
        clearSelection();
    m_pressed = false;
    m_dragging = false;
    // Restores the cursor that the press may have changed; the mode is the same, so the selection
    // stays.
    setViewMode(m_viewMode);
}

void PdfPageView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        const QString text = selectedText();
        if (text.isEmpty()) {
            // With nothing selected the key is left to the parent widgets.
            event->ignore();
            return;
        }
        QGuiApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PdfPageView::startSelectDrag(QPointF position)
{
    // The entries are rebuilt when more pages have been rendered since the last build. That
    // happens only at the start of a drag, because the selection holds indexes into m_entries and
    // a rebuild halfway would shift them.
    if (m_entries.isEmpty() || m_entriesBuiltFrom != m_renderedPages.size()) {
        QMap<int, QList<PdfTextItem>> items;
        for (auto it = m_renderedPages.begin(); it != m_renderedPages.end(); ++it)
            items.insert(it.key(), it.value().textItems);
        m_entries = buildSelectionEntries(items, m_pageSizes, m_layout);
        m_entriesBuiltFrom = int(m_renderedPages.size());
    }
    const int i = hitTestEntry(m_entries, m_viewport->toContent(position));
    // Start and end are the same entry at first; mouseMoveEvent then moves only the end.
    m_selectionStart = m_selectionEnd = i;
    updateSelectionRects();
}

void PdfPageView::updateSelectionRects()
{
    m_selectionRects =
        selectionRects(m_entries, m_selectionStart, m_selectionEnd, m_pageSizes, m_layout);
    update();
}

QString PdfPageView::selectedText() const
{
    return quorvane::selectedText(m_entries, m_selectionStart, m_selectionEnd);
}

void PdfPageView::clearSelection()
{
    if (!m_selectionStart && !m_selectionEnd && m_selectionRects.isEmpty())
        return;
    m_selectionStart.reset();
    m_selectionEnd.reset();
    m_selectionRects.clear();
    update();
}

} // namespace quorvane
