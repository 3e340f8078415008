/*
 * Scales a pane's whole content into a narrow strip picture and shows it beside the pane with a
 * rectangle for the visible part. setInput and resizeEvent both store into m_input and call
 * redraw, which compares it with the input last drawn and, when it differs, runs minimapPicture on
 * a copy in a worker thread. A finished picture is kept only if its number still equals m_request;
 * until then paintEvent goes on showing the previous one. Scrolling redraws just the rectangle,
 * while presses and drags set the scroll bar, whose signal brings the repaint.
 */
#include "views/text/diff_minimap.h"

#include "app/ui/plain_text_button.h"

#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QtConcurrent>
#include <algorithm>
#include <mutex>

namespace quorvane {

namespace {

// In strip pixels, so 64 / 0.8 = 80 characters fit; the cell table in drawCharacters has its 80
// entries from this ratio.
constexpr double characterWidth = 0.8;
const QColor minimapAccent = QColor::fromRgba(0xFFF85000);

QColor withOpacity(QColor colour, double opacity)
{
    // Scales the alpha the colour already has instead of replacing it: alpha 0.5 with opacity 0.3
    // gives 0.15.
    colour.setAlphaF(std::clamp(colour.alphaF() * opacity, 0.0, 1.0));
    return colour;
}

// Fills on the picture's pixels, blended as source-over on premultiplied
// ARGB, without anti-aliasing: a pixel is filled when its centre lies inside
// the rectangle. Millions of tiny fills for a long side are too many for a
// painter.
class Raster
{
public:
    // Keeps a raw pointer into the image, so the image must outlive the raster and hold 32 bits
    // per pixel. The stride is counted in pixels, not bytes, because rows are reached by
    // arithmetic on QRgb pointers.
    explicit Raster(QImage &image)
        : m_bits(reinterpret_cast<QRgb *>(image.bits()))
        , m_stride(image.bytesPerLine() / 4)
        , m_width(image.width())
        , m_height(image.height())
    {
    }

    void fill(double x, double y, double w, double h, const QColor &colour)
    {
        fill(x, y, w, h, qPremultiply(colour.rgba()));
    }
    // The same with a premultiplied colour.
    void fill(double x, double y, double w, double h, QRgb source)
    {
        // The pixel centre rule: x = 2.4 with w = 0.8 gives ceil(1.9) = 2 and ceil(2.7) = 3, so
        // just pixel 2 is filled. One fill's end is rounded like the next one's start, so
        // neighbours neither overlap nor leave a gap.
        const int x0 = std::max(0, static_cast<int>(std::ceil(x - 0.5)));
        const int x1 = std::min(m_width, static_cast<int>(std::ceil(x + w - 0.5)));
        const int y0 = std::max(0, static_cast<int>(std::ceil(y - 0.5)));
        const int y1 = std::min(m_height, static_cast<int>(std::ceil(y + h - 0.5)));
        if (x0 >= x1 || y0 >= y1)
            return;
        const uint alpha = qAlpha(source);
        const uint keep = 255 - alpha;
        for (int row = y0; row < y1; ++row) {
            QRgb *line = m_bits + row * m_stride;
            for (int column = x0; column < x1; ++column) {
                const QRgb pixel = line[column];
                // An opaque source replaces the pixel outright. Otherwise the sums stay within
                // 255, since a premultiplied channel is at most alpha and the kept part at most
                // 255 - alpha.
                line[column] = keep == 0 ? source
                                         : qRgba(qRed(source) + qRed(pixel) * keep / 255,
                                                 qGreen(source) + qGreen(pixel) * keep / 255,
                                                 qBlue(source) + qBlue(pixel) * keep / 255,
                                                 alpha + qAlpha(pixel) * keep / 255);
            }
        }
    }

    // The pixel rows and columns a fill covers, by the same centre rule.
    static std::pair<int, int> span(double from, double length, int limit)
    {
        return {std::max(0, static_cast<int>(std::ceil(from - 0.5))),
                std::min(limit, static_cast<int>(std::ceil(from + length - 0.5)))};
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Blends a premultiplied colour over the pixels [x0, x1) × [y0, y1).
    void blend(int x0, int x1, int y0, int y1, QRgb source)
    {
        const uint alpha = qAlpha(source);
        const uint keep = 255 - alpha;
        // The bounds are not clamped here, unlike in fill; callers pass ranges from span, which
        // are already cut to the picture.
        for (int row = y0; row < y1; ++row) {
            QRgb *line = m_bits + row * m_stride;
            for (int column = x0; column < x1; ++column) {
                const QRgb pixel = line[column];
                line[column] = qRgba(qRed(source) + qRed(pixel) * keep / 255,
                                     qGreen(source) + qGreen(pixel) * keep / 255,
                                     qBlue(source) + qBlue(pixel) * keep / 255,
                                     alpha + qAlpha(pixel) * keep / 255);
            }
        }
    }

private:
    QRgb *m_bits;
    int m_stride;
    int m_width;
    int m_height;
};

// Each character's colour, opaque: its span's, or the foreground.
void characterColours(const QString &text, const QList<HighlightSpan> *spans,
                      const QColor &foreground, std::vector<QRgb> &colours)
{
    const QRgb plain = foreground.rgb() | 0xFF000000u;
    colours.clear();
    if (spans) {
        for (const HighlightSpan &span : *spans) {
            const QRgb colour = span.colour ? (span.colour->rgb() | 0xFF000000u) : plain;
            colours.insert(colours.end(), static_cast<std::size_t>(span.text.size()), colour);
        }
    }
    // Spans may cover less or more than the text. This pads with the foreground or cuts the
    // excess, so that colours has an entry for each index of text.
    colours.resize(static_cast<std::size_t>(text.size()), plain);
}

void drawCharacters(Raster &painter, const QString &text, const std::vector<QRgb> &colours,
                    double top, double bandHeight, const GlyphDensityTable *glyphs)
{
    // Text is one or two pixels tall however high the row's band is; the rest of a taller band
    // keeps its background.
    const double cb = std::clamp(bandHeight, 1.0, 2.0);
    const int shown = std::min<int>(static_cast<int>(text.size()),
                                    static_cast<int>(std::ceil(minimapWidth / characterWidth)));
    if (!glyphs) {
        // Runs of equal colours, one fill each.
        int i = 0;
        // Without a density table only the colour counts, so spaces are filled like letters.
        while (i < shown) {
            int j = i + 1;
            while (j < shown && colours[size_t(j)] == colours[size_t(i)])
                ++j;
            const double x = characterWidth * i;
            const double w = std::min(characterWidth * (j - i), minimapWidth - x);
            painter.fill(x, top, w, cb, colours[size_t(i)]);
            i = j;
        }
        return;
    }
    // Columns of each character cell and rows of the two halves, worked out
    // once: a long side draws millions of these blocks.
    static const auto columns = [] {
        // Both the size and the loop bound follow from minimapWidth / characterWidth. The static
        // is initialised once even when several workers get here together.
        std::array<std::pair<int, int>, 80> out{};
        for (int i = 0; i < 80; ++i)
            out[size_t(i)] = Raster::span(characterWidth * i, characterWidth, minimapWidth);
        return out;
    }();
    // With cb = 1 each half is 0.5 high and just one of them can contain a pixel centre: for top =
    // 3.0 the upper half covers no row and the lower half covers row 3. That row then shows the
    // density of one half.
    const std::pair<int, int> halves[2] = {Raster::span(top, cb / 2, painter.height()),
                                           Raster::span(top + cb / 2, cb / 2, painter.height())};
    const std::pair<int, int> whole = Raster::span(top, cb, painter.height());
    const auto at = [](QRgb opaque, uint alpha) {
        // Premultiplies by hand, as blend expects: a channel of 200 at alpha 128 becomes 100.
        return qRgba(qRed(opaque) * alpha / 255, qGreen(opaque) * alpha / 255,
                     qBlue(opaque) * alpha / 255, alpha);
    };
    for (int i = 0; i < shown && i < 80; ++i) {
        const auto [x0, x1] = columns[size_t(i)];
        // 80 cells share 64 pixels, so some cells hold no pixel centre. Cell 2 spans 1.6 to 2.4
        // and gets the empty range [2, 2); its character is not drawn.
        if (x0 >= x1)
            continue;
        const char16_t code = text[i].unicode();
        const QRgb colour = colours[size_t(i)];
        // The range matches the 95 table entries. Control characters below 32, tabs among them,
        // take neither branch and leave the background visible.
        if (code >= 32 && code <= 126) {
            const std::array<double, 2> &density = glyphs->entries[size_t(code - 32)];
            for (int half = 0; half < 2; ++half) {
                const double d = density[size_t(half)];
                // Skips halves with next to no ink, such as those of a space, and halves without a
                // pixel row.
                if (d < 0.01 || halves[half].first >= halves[half].second)
                    continue;
                painter.blend(x0, x1, halves[half].first, halves[half].second,
                              at(colour, static_cast<uint>(d * 255 + 0.5)));
            }
        } else if (code > 126 && whole.first < whole.second) {
            painter.blend(x0, x1, whole.first, whole.second, at(colour, 77)); // 30 %
        }
    }
}

} // namespace

GlyphDensityTable measureGlyphDensity()
{
    GlyphDensityTable table;
    // Ten cells of 44 across and ten of 80 down. Code 65 has i = 33, so it lies in column 3, row
    // 3, with its corner at (132, 240). The drawing and the summing below must use the same grid.
    QImage image(440, 800, QImage::Format_RGBA8888);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        const QFont font = monoFont(60);
        for (int i = 0; i < 95; ++i) {
            QTextLayout layout(QString(QChar(32 + i)), font);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid())
                line.setLineWidth(44);
            layout.endLayout();
            layout.draw(&painter, QPointF(44 * (i % 10), 80 * (i / 10)));
        }
    }
    const uchar *bytes = image.constBits();
    if (!bytes)
        return table;
    for (int i = 0; i < 95; ++i) {
        const int column = i % 10;
        const int row = i / 10;
        for (int half = 0; half < 2; ++half) {
            double sum = 0;
            int count = 0;
            for (int y = 80 * row + 40 * half; y < 80 * row + 40 * half + 40; ++y) {
                const uchar *line = bytes + y * image.bytesPerLine();
                // White on black makes the red byte, the first of each RGBA8888 pixel, a measure
                // of ink. The mean is taken over 40 × 44 = 1760 pixels per half.
                for (int x = 44 * column; x < 44 * column + 44; ++x, ++count)
                    sum += line[x * 4] / 255.0;
            }
            table.entries[size_t(i)][size_t(half)] = count ? sum / count : 0;
        }
    }
    return table;
}

std::shared_ptr<const GlyphDensityTable> glyphDensityTable()
{
    // Fonts are measured on the thread that asks first (the user-interface
    // thread); everyone after shares the one table.
    static std::once_flag once;
    static std::shared_ptr<const GlyphDensityTable> table;
    // Callers arriving during the measurement wait here, so none of them sees an empty pointer.
    std::call_once(once,
                   [] { table = std::make_shared<GlyphDensityTable>(measureGlyphDensity()); });
    return table;
}

bool MinimapInput::sameAs(const MinimapInput &other) const
{
    // A field that affects the picture must be compared here, or redraw would keep the old one.
    // The surface colour is not in the picture but tints the viewport rectangle; comparing it gets
    // that repainted after a change. The lists that are compared element by element come last, so
    // that a cheaper difference ends the test first.
    return rows == other.rows && spans == other.spans && glyphs == other.glyphs &&
           isLeft == other.isLeft && rowHeight == other.rowHeight && height == other.height &&
           gutter == other.gutter && foreground == other.foreground &&
           faintText == other.faintText && movedStrong == other.movedStrong &&
           modifiedStrong == other.modifiedStrong && surface == other.surface &&
           bookmarks == other.bookmarks && items == other.items;
}

double minimapContentHeight(const std::vector<DisplayItem> &items, int rowHeight)
{
    // minimapPicture advances by the same heights per item, which makes the last item end at the
    // strip's bottom.
    double total = 0;
    for (const DisplayItem &item : items)
        total += item.isFold() ? foldItemHeight : rowHeight;
    return total;
}

QImage minimapPicture(const MinimapInput &input)
{
    // Works from input alone, because redraw calls this on a worker thread.
    const double H = input.height;
    const double T = minimapContentHeight(input.items, input.rowHeight);
    if (H <= 0 || T <= 0 || !input.rows)
        return QImage();
    QImage image(minimapWidth, static_cast<int>(std::lround(H)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(input.gutter);
    Raster painter(image);
    const GlyphDensityTable *glyphs = input.glyphs.get();
    std::vector<QRgb> colours;
    double y = 0;
    for (const DisplayItem &item : input.items) {
        const double g = item.isFold() ? foldItemHeight : input.rowHeight;
        // Content position scaled to the strip: with H = 500 and T = 2000, a 20 pixel row at y =
        // 200 gets t = 50 and b = 5. In long content b is raised to 1, so neighbouring bands
        // overlap and blend instead of vanishing.
        const double t = H / T * y;
        const double b = std::clamp(H / T * g, 1.0, H);
        // Must come before the continue statements below, or a skipped item would shift everything
        // after it.
        y += g;
        if (item.isFold()) {
            painter.fill(0, t, minimapWidth, b, withOpacity(input.faintText, 0.3));
            continue;
        }
        if (item.row < 0 || item.row >= input.rows->size())
            continue;
        const DiffRow &row = (*input.rows)[item.row];
        // The whole band is tinted before the text, even when this side has no line in the row.
        // Statuses other than same and moved share the modified colour.
        if (row.status != DiffStatus::same) {
            painter.fill(0, t, minimapWidth, b,
                         row.status == DiffStatus::moved ? withOpacity(input.movedStrong, 0.35)
                                                         : withOpacity(input.modifiedStrong, 0.5));
        }
        const std::optional<int> &line = input.isLeft ? row.leftLine : row.rightLine;
        const std::optional<QString> &text = input.isLeft ? row.leftText : row.rightText;
        if (line && text && !text->isEmpty()) {
            const QList<HighlightSpan> *spans = nullptr;
            // Line numbers start at 1 and the span lists at 0. A line without spans leaves the
            // pointer null and is drawn in the foreground colour.
            if (input.spans && *line - 1 >= 0 && *line - 1 < input.spans->size() &&
                !(*input.spans)[*line - 1].isEmpty())
                spans = &(*input.spans)[*line - 1];
            characterColours(*text, spans, input.foreground, colours);
            drawCharacters(painter, *text, colours, t, b, glyphs);
        }
        // Drawn last, over the text, in the three rightmost pixels (61 to 63).
        if (line && input.bookmarks.contains(*line))
            painter.fill(61, t, 3, b, withOpacity(minimapAccent, 0.85));
    }
    return image;
}

std::optional<MinimapViewport> minimapViewport(double offset, double viewportHeight,
                                               double contentHeight, double stripHeight)
{
    if (viewportHeight <= 0 || contentHeight <= 0 || stripHeight <= 0)
        return std::nullopt;
    MinimapViewport rect;
    // For offset 500, viewport 400, content 2000 and strip 500 the result is top 125 and height
    // 100. The height is at least 4 so that it stays visible in long content, but the strip's
    // bottom edge takes precedence: at top 498 it is 2.
    rect.top = std::clamp(offset / contentHeight * stripHeight, 0.0, stripHeight);
    rect.height = std::min(std::max(viewportHeight / contentHeight * stripHeight, 4.0),
                           stripHeight - rect.top);
    return rect;
}

DiffMinimap::DiffMinimap(QScrollBar *paneBar, QWidget *parent)
    : QWidget(parent)
    , m_bar(paneBar)
{
    setFixedWidth(minimapWidth);
    setCursor(Qt::PointingHandCursor);
    // paintEvent reads the bar's value afresh, so a plain repaint is enough for a scroll. The bar
    // is not owned and has to outlive the strip's use of it.
    connect(m_bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
}

void DiffMinimap::setInput(MinimapInput input)
{
    // Any height the caller set is overwritten, since the picture has to fit the widget.
    input.height = height();
    m_input = std::move(input);
    redraw();
}

void DiffMinimap::setContentHeight(double contentHeight, double viewportHeight)
{
    // These two affect just the viewport rectangle, so no new picture is requested.
    m_contentHeight = contentHeight;
    m_viewportHeight = viewportHeight;
    update();
}

void DiffMinimap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_input.height = height();
    redraw();
}

void DiffMinimap::redraw()
{
    if (m_drawn && m_drawn->sameAs(m_input))
        return;
    // Recorded when the work starts, not when it ends, so a repeated identical input does not
    // start a second worker.
    m_drawn = m_input;
    const int request = ++m_request;
    // The picture is drawn in a worker; the answer of an older input is dropped.
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture so that a quick result is not missed. With this as context, the
    // handler runs in the widget's thread.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        // If request 4 finishes after request 5 was started, 4 no longer equals m_request and its
        // picture is dropped.
        if (request != m_request)
            return;
        m_image = watcher->result();
        update();
        emit imageReady();
    });
    // The worker gets its own copy, because m_input may be replaced while it runs.
    watcher->setFuture(QtConcurrent::run([input = m_input] { return minimapPicture(input); }));
}

void DiffMinimap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double H = height();
    if (H <= 0)
        return;
    // Covers the strip while there is no picture yet, or where an older one is shorter than the
    // widget.
    painter.fillRect(rect(), m_input.gutter);
    if (!m_image.isNull())
        painter.drawImage(0, 0, m_image);
    const std::optional<MinimapViewport> view =
        minimapViewport(m_bar->value(), m_viewportHeight, m_contentHeight, H);
    if (!view)
        return;
    const QRectF area(0, view->top, width(), view->height);
    painter.fillRect(area, withOpacity(m_input.surface, 0.25));
    painter.setPen(QPen(withOpacity(minimapAccent, 0.8), 1));
    // The half pixel offset centres the one pixel pen on pixels, and the reduced size keeps the
    // right and bottom edges inside.
    painter.drawRect(QRectF(0.5, view->top + 0.5, width() - 1, std::max(0.0, view->height - 1)));
}

void DiffMinimap::scrollToFraction(double f)
{
    if (m_contentHeight <= 0)
        return;
    // With f = 0.5, content 2000 and viewport 400 the target is 1000 - 200 = 800. Near the ends
    // the clamp wins, and the pressed point does not reach the middle.
    const double target = std::clamp(f * m_contentHeight - m_viewportHeight / 2, 0.0,
                                     static_cast<double>(m_bar->maximum()));
    m_bar->setValue(static_cast<int>(std::lround(target)));
}

void DiffMinimap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && height() > 0)
        scrollToFraction(event->pos().y() / static_cast<double>(height()));
}

void DiffMinimap::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no single button, so the held ones are tested. A drag may leave the
    // widget and give a fraction below 0 or above 1, which scrollToFraction clamps.
    if ((event->buttons() & Qt::LeftButton) && height() > 0)
        scrollToFraction(event->pos().y() / static_cast<double>(height()));
}

} // namespace quorvane
