/*
 * Shows two byte sequences side by side as rows of hex and ASCII, marks where they differ and lets
 * the user overtype single bytes. HexSide supplies the bytes from memory or, window by window,
 * from a file. setBytes or a new row width makes computeRows count the rows on a worker, and
 * applySummary takes the result, while painting fetches the exposed rows itself. The list forwards
 * its paint, mouse and key events to HexDiffView, which holds caret, hover and half-typed digit.
 * An edit leaves as a whole new byte array through m_onBytesChanged. A failed read sets
 * m_readError, which blanks the rows until setBytes brings other sides.
 */
#include "views/documents/hex/hex_diff_view.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "engine/regular_file.h"
#include "l10n/app_localizations.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>

namespace quorvane {

namespace {

constexpr char32_t arrowUpwardIcon = 0xe5d8;
constexpr char32_t arrowDownwardIcon = 0xe5db;
constexpr int columnHeaderHeight = HexDiffView::rowHeight;
constexpr int rightPadding = 12;
constexpr int stripWidth = 2;
// Strip, offset box, line, gap and the ASCII column's extra: a pane part
// besides its cells.
constexpr int paneFixedWidth = 89;

// The table of two-digit upper-case texts is built on the first call, so painting formats nothing
// per cell: 10 gives "0A", 255 gives "FF". The reference stays valid because the table is static.
const QString &hexByte(quint8 value)
{
    static const auto texts = [] {
        std::array<QString, 256> all;
        for (int i = 0; i < 256; ++i)
            all[i] = QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        return all;
    }();
    return texts[value];
}

// Takes lower-case digits only: 'b' gives 98 - 97 + 10 = 11, but 'B' gives -1, so handleKey lowers
// the character first.
int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    return -1;
}

} // namespace

// The size is read from the member because the parameter has been moved from by then; m_bytes must
// therefore stay declared before m_size.
HexSide::HexSide(QByteArray bytes)
    : m_bytes(std::move(bytes))
    , m_size(m_bytes.size())
{
}

// Opens nothing: the size is the caller's measurement, and later reads treat a file that no longer
// fits it as changed. The counter is atomic, so sides made on different threads still get
// different numbers.
HexSide HexSide::ofFile(const QString &path, qint64 size)
{
    // Each load is its own side: a reload of the same path reads anew.
    static std::atomic<quint64> loads{0};
    HexSide side;
    side.m_path = path;
    side.m_size = size;
    side.m_load = ++loads;
    return side;
}

// A cheap test that reads no bytes. File sides match by load number, sides in memory by sharing
// the same buffer, so two separate arrays with equal content count as different; that costs
// setBytes a recount but never hides a change.
bool HexSide::sameAs(const HexSide &other) const
{
    if (isFile() || other.isFile())
        return m_load == other.m_load;
    return m_bytes.constData() == other.m_bytes.constData() && m_size == other.m_size;
}

QString HexSide::changedText() const
{
    return QStringLiteral("%1 changed on disk while it was shown")
        .arg(QDir::toNativeSeparators(m_path));
}

// Makes sure m_window holds the bytes from offset up to, not including, end, or throws. The window
// moves inside a const method, so two threads must not read through the same HexSide object.
void HexSide::readWindow(qint64 offset, qint64 end) const
{
    // Windows of whole rows at any width: a screen of rows is one read.
    constexpr qint64 windowSize = 64 << 10;
    if (offset >= m_windowStart && end <= m_windowStart + m_window.size())
        return;
    // The start is rounded down to a multiple of 65536: offset 70000 gives 1 * 65536. Row widths
    // of 8, 16 and 32 divide that number, so a row never straddles two windows; a request reaching
    // further stretches the length instead.
    const qint64 start = offset / windowSize * windowSize;
    const qint64 length = std::min(m_size - start, std::max(windowSize, end - start));
    QFile file(m_path);
    // Emptied before the attempt, so that after a failure no old bytes can pass for the new range
    // and the next call tries the file again. Start and content are then set together, only once
    // the read has succeeded.
    m_window.clear();
    if (!openRegularFileForReading(file).isEmpty() || !file.seek(start))
        throw std::runtime_error(changedText().toStdString());
    QByteArray window = file.read(length);
    if (window.size() != length)
        throw std::runtime_error(changedText().toStdString());
    m_windowStart = start;
    m_window = std::move(window);
}

// The index must lie inside the side. On a file side this can read a new window and so throw
// std::runtime_error, which the callers in the view catch.
char HexSide::at(qint64 index) const
{
    if (!isFile())
        return m_bytes.at(int(index));
    readWindow(index, index + 1);
    return m_window.at(int(index - m_windowStart));
}

// Clamps at the end of the side: with 20 bytes, offset 16 and count 16 give 4 bytes, and offset 20
// gives none. mid() copies, so the result outlives the next move of the window.
QByteArray HexSide::read(qint64 offset, int count) const
{
    const qint64 end = std::min(m_size, offset + count);
    if (offset >= end)
        return QByteArray();
    if (!isFile())
        return m_bytes.mid(int(offset), int(end - offset));
    readWindow(offset, end);
    return m_window.mid(int(offset - m_windowStart), int(end - offset));
}

// Reads past the window in one go and leaves the window as it is.
QByteArray HexSide::readAll() const
{
    if (!isFile())
        return m_bytes;
    QFile file(m_path);
    if (!openRegularFileForReading(file).isEmpty())
        throw std::runtime_error(changedText().toStdString());
    QByteArray bytes = file.read(m_size);
    // Checks both directions: too few bytes means the file shrank, bytes left over mean it grew.
    // An edited copy therefore never starts from a file of another length than the one shown.
    if (bytes.size() != m_size || !file.atEnd())
        throw std::runtime_error(changedText().toStdString());
    return bytes;
}

// Each call gives a device with its own position, so a full pass leaves the window used for
// painting alone. Throws when the file cannot be opened.
std::unique_ptr<QIODevice> HexSide::open() const
{
    if (isFile()) {
        auto file = std::make_unique<QFile>(m_path);
        if (!openRegularFileForReading(*file).isEmpty())
            throw std::runtime_error(changedText().toStdString());
        return file;
    }
    auto buffer = std::make_unique<QBuffer>();
    // Must come before open(), since QBuffer refuses new data while it is open. The buffer holds
    // its own reference to the bytes and does not depend on this side staying alive.
    buffer->setData(m_bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

std::optional<QString> HexSide::checkPassEnd(const QIODevice &device) const
{
    // A pass reads to the end: any other length means the file changed.
    if (device.pos() != m_size)
        return changedText();
    return std::nullopt;
}

// Walks both sides once from start to end on a worker. Errors come back in the summary instead of
// being thrown, because applySummary looks for them there.
HexRowSummary summarizeHexRows(const HexSide &left, const HexSide &right, int bytesPerRow)
{
    HexRowSummary summary;
    try {
        const std::unique_ptr<QIODevice> leftDevice = left.open();
        const std::unique_ptr<QIODevice> rightDevice = right.open();
        HexDiffRowReader reader(*leftDevice, *rightDevice, bytesPerRow);
        qint64 row = 0;
        for (;;) {
            // Each round skips the equal rows ahead and takes at most one differing row with it; a
            // round without a differing row means both sides are used up.
            const HexRowCounts counts = reader.countRest(true);
            row += counts.same;
            if (counts.differing == 0)
                break;
            // Ends are exclusive, so a range ending at this row touches it and grows. For rows
            // same, same, different, different, same: row 2 opens {2, 3}, row 3 extends it to {2,
            // 4}, and the last round adds one equal row, giving 5 rows, 2 differing and a single
            // range.
            if (!summary.changeRanges.isEmpty() && summary.changeRanges.last().end == row)
                summary.changeRanges.last().end = row + 1;
            else
                summary.changeRanges.append({row, row + 1});
            ++summary.differingRows;
            ++row;
        }
        summary.rowCount = row;
        // Valid only after the loop, when both devices have been read to their end. The left
        // side's error wins if both files changed.
        summary.error = left.checkPassEnd(*leftDevice);
        if (!summary.error)
            summary.error = right.checkPassEnd(*rightDevice);
    } catch (const HexReadError &error) {
        summary.error = error.message();
    } catch (const std::runtime_error &error) {
        summary.error = QString::fromUtf8(error.what());
    }
    // A failed pass hands back no partial counts: rows counted up to the failure would describe
    // neither the old nor the new file.
    if (summary.error)
        return HexRowSummary{0, 0, {}, summary.error};
    return summary;
}

// Different sizes settle it without opening anything; otherwise the first differing row does.
// Unlike summarizeHexRows this lets read errors out as exceptions, so the caller has to catch
// them.
bool hexSidesEqual(const HexSide &left, const HexSide &right)
{
    if (left.size() != right.size())
        return false;
    const std::unique_ptr<QIODevice> leftDevice = left.open();
    const std::unique_ptr<QIODevice> rightDevice = right.open();
    HexDiffRowReader reader(*leftDevice, *rightDevice);
    return reader.countRest(true).differing == 0;
}

// A side that ends before the row gives none rather than an empty array, and paintRows draws the
// two differently. With 20 bytes left and 40 right at 16 per row, row 2 starts at 32: the left has
// none, the right has 8 bytes.
HexDiffRow hexDiffRowAt(const HexSide &left, const HexSide &right, int bytesPerRow, qint64 row)
{
    const qint64 offset = row * bytesPerRow;
    auto runOf = [&](const HexSide &side) -> std::optional<QByteArray> {
        if (offset >= side.size())
            return std::nullopt;
        return side.read(offset, bytesPerRow);
    };
    return hexDiffRowOf(offset, runOf(left), runOf(right));
}

// Decimal is tried before hex, so digits alone are never read as hex: "10" is 10, "0x10" is 16,
// and "1F" fails as decimal and becomes 31. Empty text, other characters and negative numbers give
// none.
std::optional<qint64> parseByteOffset(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        value = trimmed.mid(2).toLongLong(&ok, 16);
    } else {
        value = trimmed.toLongLong(&ok, 10);
        if (!ok)
            value = trimmed.toLongLong(&ok, 16);
    }
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// The previous and next change buttons: an arrow on an accent tint while hovered.
class HexIconButton : public HoverButton
{
public:
    HexIconButton(char32_t icon, QWidget *parent)
        : HoverButton(parent)
        , m_icon(icon)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Looked up on each paint, so the button keeps no colour that a palette change would have
        // to refresh.
        const AppPalette &colors = AppPalette::of(palette());
        if (hovered()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(colors.accent, 0.15));
            painter.drawRoundedRect(QRectF(rect()), 3, 3);
        }
        paintIcon(painter, QRectF(rect()), m_icon, 14, colors.mutedText);
    }

private:
    char32_t m_icon;
};

namespace {

// The header bar's background and bottom border.
class HexHeaderBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const AppPalette &colors = AppPalette::of(palette());
        painter.fillRect(rect(), colors.deepBackground);
        painter.fillRect(QRect(0, height() - 1, width(), 1), colors.border);
    }
};

} // namespace

// The column header row above the list, aligned with the list's panes.
class HexColumnHeader : public QWidget
{
public:
    explicit HexColumnHeader(HexDiffView *view)
        : QWidget(view)
        , m_view(view)
    {
        setFixedHeight(columnHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The view does the painting because the pane widths come from the list's viewport, which
        // is narrower than this header by the scroll bar.
        m_view->paintColumnHeader(painter, width());
    }

private:
    HexDiffView *m_view;
};

HexRowList::HexRowList(HexDiffView *view)
    : QAbstractScrollArea(view)
    , m_view(view)
{
    setFrameShape(QFrame::NoFrame);
    // A bar that is there at all times keeps the viewport width fixed, so the panes do not shift
    // when the row count starts or stops filling the height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // be noticed.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(HexDiffView::rowHeight);
}

bool HexRowList::event(QEvent *event)
{
    // Tab toggles the caret's column instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // This has to happen here, since QWidget::event uses Tab to move the focus before
            // keyPressEvent would see it. When handleKey refuses, as it does without a caret, Tab
            // moves the focus as usual.
            if (m_view->handleKey(key)) {
                key->accept();
                return true;
            }
        }
    }
    return QAbstractScrollArea::event(event);
}

void HexRowList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    m_view->paintRows(painter, event->rect());
}

// A new height changes how far the list can scroll, and a new width moves the panes, which the
// column header has to follow.
void HexRowList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_view->updateScrollRange();
    m_view->m_columns->update();
}

// An ignored key travels on to the parent widgets, so a shortcut that handleKey refuses, such as
// Ctrl+S, can still be served there.
void HexRowList::keyPressEvent(QKeyEvent *event)
{
    if (m_view->handleKey(event))
        event->accept();
    else
        event->ignore();
}

void HexRowList::mouseMoveEvent(QMouseEvent *event)
{
    m_view->hoverAt(event->pos());
}

void HexRowList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_view->pressAt(event->pos());
}

// No move event arrives once the mouse is outside, so the highlight would otherwise stay on the
// last cell.
void HexRowList::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    if (m_view->m_hover) {
        m_view->m_hover.reset();
        viewport()->update();
    }
}

HexDiffView::HexDiffView(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto *spinnerPage = new QWidget(m_stack);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(spinnerPage), 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);

    auto *content = new QWidget(m_stack);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new HexHeaderBar(content);
    m_header->setFixedHeight(headerHeight);
    auto *bar = new QHBoxLayout(m_header);
    // The bottom margin of 1 keeps the row of pixels free where HexHeaderBar draws its border.
    bar->setContentsMargins(12, 0, 12, 1);
    bar->setSpacing(0);
    m_title = new QLabel(m_header);
    m_title->setFont(elementFont(9, QFont::Bold, 1.5));
    bar->addWidget(m_title);
    bar->addSpacing(12);
    m_previous = new HexIconButton(arrowUpwardIcon, m_header);
    m_next = new HexIconButton(arrowDownwardIcon, m_header);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { jumpToChange(false); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { jumpToChange(true); });
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addStretch(1);
    m_goTo = new PlainTextButton(QString(), m_header, AppPalette::of(palette()).accent);
    connect(m_goTo, &QAbstractButton::clicked, this, &HexDiffView::showGoToOffset);
    bar->addWidget(m_goTo);
    bar->addSpacing(12);
    m_summaryLabel = new QLabel(m_header);
    m_summaryLabel->setFont(monoFont(11));
    bar->addWidget(m_summaryLabel);
    column->addWidget(m_header);

    // The constructor takes the view both as parent and as the object to call back; setParent then
    // moves the widget into the page while the back pointer stays. The list below is made the same
    // way.
    m_columns = new HexColumnHeader(this);
    m_columns->setParent(content);
    column->addWidget(m_columns);
    m_list = new HexRowList(this);
    m_list->setParent(content);
    column->addWidget(m_list, 1);
    m_stack->addWidget(content);
    // Page 0 is the spinner and page 1 the rows. computeRows and applySummary switch by these
    // numbers, so the order of the addWidget calls on the stack matters.
    m_stack->setCurrentIndex(1);

    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(150);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_scroll->setEasingCurve(easeOut);
    // The animation only drives the scroll bar. Painting and hit testing read the position from
    // the bar, so they agree at each step of the movement.
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_list->verticalScrollBar()->setValue(value.toInt());
    });

    // The cell widths come first: choosing a row width and placing cells both depend on them.
    measureCells();
    refreshHeader();
    computeRows();
}

// The running pass is not stopped; it finishes on its own copies of the sides. Cutting the
// connection keeps its result from reaching a view that is being destroyed.
HexDiffView::~HexDiffView()
{
    if (m_watcher)
        m_watcher->disconnect(this);
}

// One hex cell is two digits and a gap, hence the three glyphs. With 1000 units per em and an
// advance of 600, each glyph adds 600 * 11 / 1000 = 6.6, so the hex cell is 19.8 wide and the
// ASCII cell, one glyph, 6.6.
void HexDiffView::measureCells()
{
    // The face's design advances, measured at one pixel per font unit: font
    // metrics round to 1/64 px, which would move the width limits by a pixel.
    QRawFont face = QRawFont::fromFont(monoFont(11));
    const qreal unitsPerEm = face.unitsPerEm();
    face.setPixelSize(unitsPerEm);
    const QVector<quint32> glyphs = face.glyphIndexesForString(QStringLiteral("MM "));
    qreal width = 0;
    for (const QPointF &advance : face.advancesForGlyphIndexes(glyphs))
        width += advance.x() * 11 / unitsPerEm;
    // Reached when the raw font gives no advances; a zero width would break the divisions in
    // hitAt.
    if (width <= 0)
        width = QFontMetricsF(monoFont(11)).horizontalAdvance(QStringLiteral("MM "));
    m_hexCellWidth = width;
    m_asciiCellWidth = m_hexCellWidth / 3;
}

// Picks the widest row for which two panes and the gutter fit. With cells of 19.8 and 6.6 the unit
// is 26.4, so 32 bytes need (844.8 + 89) * 2 = 1867.6 plus the gutter, and 16 need 1022.8 plus the
// gutter. Below that it is 8, whether they fit or not.
int HexDiffView::bytesPerRowFor(int width) const
{
    const qreal unit = m_hexCellWidth + m_asciiCellWidth;
    if (width >= (32 * unit + paneFixedWidth) * 2 + gutterWidth)
        return 32;
    if (width >= (16 * unit + paneFixedWidth) * 2 + gutterWidth)
        return 16;
    return 8;
}

void HexDiffView::setBytes(const HexSide &left, const HexSide &right)
{
    // Being handed the sides already shown must neither start another pass nor drop a half-typed
    // digit.
    if (left.sameAs(m_left) && right.sameAs(m_right))
        return;
    // An edit hands back lists of the same lengths: the caret stays on its
    // byte so that typing goes on; other new lists start without one.
    const bool sameLengths = left.size() == m_left.size() && right.size() == m_right.size();
    m_left = left;
    m_right = right;
    // The error belonged to the old sides; kept, it would leave the rows of the new ones blank and
    // refuse edits.
    m_readError.reset();
    m_pendingNibble.reset();
    if (!sameLengths)
        m_caret.reset();
    computeRows();
}

// Starts a counting pass for the current sides and row width in place of one that may still run.
// The old worker cannot be called back, so its watcher is disconnected and the request number lets
// applySummary turn away a late result.
void HexDiffView::computeRows()
{
    const quint64 request = ++m_request;
    // A same-length replacement (an edit) keeps the rows on screen until the
    // new counts arrive; they are painted from the new bytes meanwhile.
    const qint64 expectedRows =
        (std::max(m_left.size(), m_right.size()) + m_bytesPerRow - 1) / m_bytesPerRow;
    m_computing = true;
    // The row count is rounded up: 33 bytes at 16 per row give (33 + 15) / 16 = 3. If the count on
    // screen is the same, the rows stay visible; if it changes, is still zero, or the spinner is
    // already up, the spinner shows until applySummary switches back.
    if (expectedRows != m_summary.rowCount || m_stack->currentIndex() == 0 ||
        m_summary.rowCount == 0) {
        m_stack->setCurrentIndex(0);
    }
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
    }
    m_watcher = new QFutureWatcher<HexRowSummary>(this);
    QFutureWatcher<HexRowSummary> *watcher = m_watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        if (watcher != m_watcher)
            return;
        applySummary(request, watcher->result());
    });
    // run() copies its arguments, so the worker has its own HexSide objects and shares no read
    // window with the painting thread.
    watcher->setFuture(QtConcurrent::run(summarizeHexRows, m_left, m_right, m_bytesPerRow));
    m_list->viewport()->update();
}

void HexDiffView::applySummary(quint64 request, const HexRowSummary &summary)
{
    if (request != m_request)
        return;
    // The previous summary stays in place on failure. The page is switched back from the spinner
    // all the same, and readFailed reports the error.
    if (summary.error) {
        m_computing = false;
        m_stack->setCurrentIndex(1);
        readFailed(std::runtime_error(summary.error->toStdString()));
        return;
    }
    // Asked before the page switch, because QStackedWidget may move the focus when its current
    // page changes.
    const bool hadFocus = m_list->hasFocus();
    m_summary = summary;
    m_computing = false;
    m_stack->setCurrentIndex(1);
    // Scroll range and header are both worked out from m_summary, so they have to follow its
    // assignment.
    updateScrollRange();
    refreshHeader();
    m_list->viewport()->update();
    m_columns->update();
    if (hadFocus)
        m_list->setFocus();
}

void HexDiffView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateWidth(width());
}

// Most resizes end at the comparison, since only crossing a limit of bytesPerRowFor regroups the
// bytes. Rows and columns then stand for other bytes, so the hovered cell is dropped along with
// caret and half-typed digit, and the rows are counted again.
void HexDiffView::updateWidth(int width)
{
    const int perRow = bytesPerRowFor(width);
    if (perRow == m_bytesPerRow)
        return;
    m_bytesPerRow = perRow;
    m_caret.reset();
    m_pendingNibble.reset();
    m_hover.reset();
    computeRows();
}

void HexDiffView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The labels and the go-to button hold copies of texts and colours, which do not follow a new
    // palette or language by themselves.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        refreshHeader();
}

void HexDiffView::refreshHeader()
{
    const AppLocalizations &texts = AppLocalizations::of(this);
    const AppPalette &colors = AppPalette::of(palette());
    m_title->setText(texts.binaryHexLabel());
    setTextColor(m_title, colors.dimText);
    m_summaryLabel->setText(summaryText());
    setTextColor(m_summaryLabel, colors.mutedText);
    m_goTo->setText(texts.goToEllipsis());
    m_goTo->setColor(colors.accent);
    m_previous->setToolTip(texts.previousChangeTooltip());
    m_next->setToolTip(texts.nextChangeTooltip());
    // Without a change range the arrows have nowhere to go, so they are hidden rather than left
    // without effect.
    const bool navigation = !m_summary.changeRanges.isEmpty();
    m_previous->setVisible(navigation);
    m_next->setVisible(navigation);
}

QString HexDiffView::titleText() const
{
    return m_title->text();
}

QString HexDiffView::summaryText() const
{
    return AppLocalizations::of(this).bytesAndDifferingRows(std::max(m_left.size(), m_right.size()),
                                                            m_summary.differingRows);
}

QWidget *HexDiffView::previousButton() const
{
    return m_previous;
}

QWidget *HexDiffView::nextButton() const
{
    return m_next;
}

HexDiffRow HexDiffView::rowAt(qint64 row) const
{
    // After a failed read a row has no bytes on either side.
    if (!m_readError) {
        try {
            return hexDiffRowAt(m_left, m_right, m_bytesPerRow, row);
        } catch (const std::runtime_error &error) {
            readFailed(error);
        }
    }
    return HexDiffRow{};
}

// Const because painting and cell lookups find the failure. Only the first error is kept: each
// further row of the same paint would otherwise report again.
void HexDiffView::readFailed(const std::exception &error) const
{
    if (m_readError)
        return;
    m_readError = QString::fromUtf8(error.what());
    // Told after the paint or key that found it, never from inside it.
    QMetaObject::invokeMethod(
        const_cast<HexDiffView *>(this),
        [this] {
            // Checked again on delivery, as setBytes may have cleared the error while the call was
            // queued.
            if (m_readError && m_onReadFailed)
                m_onReadFailed(*m_readError);
        },
        Qt::QueuedConnection);
}

qint64 HexDiffView::sideLength(bool onLeft) const
{
    return onLeft ? m_left.size() : m_right.size();
}

// Row 3 at 16 bytes per row gives 48, shown as "00000030"; eight digits are a minimum, not a
// limit. Past the end of the side the text is empty.
QString HexDiffView::offsetText(qint64 row, bool onLeft) const
{
    const qint64 offset = row * m_bytesPerRow;
    if (offset >= sideLength(onLeft))
        return QString();
    return QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0')).toUpper();
}

// Returns two characters in each case, which keeps the runs of text in paintRows aligned with
// their cells. A half-typed digit a shows as "A_" in place of the byte.
QString HexDiffView::cellText(qint64 row, bool onLeft, int column) const
{
    const qint64 index = row * m_bytesPerRow + column;
    // The column is tested as well because an index past the row's width would name a byte of the
    // next row.
    if (column >= m_bytesPerRow || index >= sideLength(onLeft))
        return QStringLiteral("  ");
    if (m_caret && m_caret->inHex && m_caret->onLeft == onLeft && m_caret->index == index &&
        m_pendingNibble)
        return m_pendingNibble->toUpper() + QLatin1Char('_');
    if (m_readError)
        return QStringLiteral("  ");
    try {
        return hexByte(quint8((onLeft ? m_left : m_right).at(index)));
    } catch (const std::runtime_error &error) {
        readFailed(error);
        return QStringLiteral("  ");
    }
}

// Codes 32 to 126 stand for themselves and the rest become dots: 0x41 shows as A, 0x0A and 0xC3 as
// a dot. A side without bytes in the row gives an empty text.
QString HexDiffView::asciiText(qint64 row, bool onLeft) const
{
    const HexDiffRow shown = rowAt(row);
    const std::optional<QByteArray> &bytes = onLeft ? shown.leftBytes : shown.rightBytes;
    QString text;
    for (char c : bytes.value_or(QByteArray())) {
        const auto value = quint8(c);
        text += value < 32 || value > 126 ? QLatin1Char('.') : QChar(value);
    }
    return text;
}

// Both panes share what the gutter and the right padding leave over. In a viewport too narrow for
// those two the width is 0, not negative.
qreal HexDiffView::paneWidth() const
{
    return std::max(0, m_list->viewport()->width() - rightPadding - gutterWidth) / 2.0;
}

qreal HexDiffView::paneLeft(bool onLeft) const
{
    return onLeft ? 0 : paneWidth() + gutterWidth;
}

qreal HexDiffView::hexLeft() const
{
    return stripWidth + offsetWidth;
}

// Counted from the pane's left edge, like hexLeft(): past the row's hex cells come 1 pixel for the
// dividing line and a gap of 6.
qreal HexDiffView::asciiLeft() const
{
    return hexLeft() + m_bytesPerRow * m_hexCellWidth + 1 + 6;
}

// In viewport coordinates, so the scroll position is already taken off. ASCII cells sit 2 pixels
// inside their column; hitAt and the text drawing in paintRows use the same 2 and have to change
// with it.
QRectF HexDiffView::cellRect(qint64 row, bool onLeft, int column, bool inHex) const
{
    const qreal y = row * rowHeight - m_list->verticalScrollBar()->value();
    const qreal x = paneLeft(onLeft) + (inHex ? hexLeft() + column * m_hexCellWidth
                                              : asciiLeft() + 2 + column * m_asciiCellWidth);
    return QRectF(x, y, inHex ? m_hexCellWidth : m_asciiCellWidth, rowHeight);
}

qint64 HexDiffView::firstVisibleRow() const
{
    return m_list->verticalScrollBar()->value() / rowHeight;
}

// The height is multiplied in 64 bits and cut to INT_MAX only at the end, because a scroll bar
// takes an int. Rows that fit the viewport give a range of 0.
void HexDiffView::updateScrollRange()
{
    const qint64 content = m_summary.rowCount * rowHeight;
    const qint64 range = std::max<qint64>(0, content - m_list->viewport()->height());
    m_list->verticalScrollBar()->setRange(0, int(std::min<qint64>(range, INT_MAX)));
    m_list->verticalScrollBar()->setPageStep(std::max(rowHeight, m_list->viewport()->height()));
}

void HexDiffView::paintColumnHeader(QPainter &painter, int width)
{
    const AppPalette &colors = AppPalette::of(palette());
    painter.fillRect(QRect(0, 0, width, columnHeaderHeight), colors.deepBackground);
    const qreal pane = paneWidth();
    for (bool onLeft : {true, false}) {
        const qreal x0 = paneLeft(onLeft);
        painter.save();
        // The clip keeps a pane's columns out of the gutter and the other pane when even 8 bytes
        // do not fit.
        painter.setClipRect(QRectF(x0, 0, pane, columnHeaderHeight));
        QFont bold = monoFont(11);
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(colors.dimText);
        painter.drawText(QRectF(x0 + stripWidth + 8, 0, offsetWidth - 14, columnHeaderHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("OFFSET"));
        painter.setFont(monoFont(11));
        for (int j = 0; j < m_bytesPerRow; ++j)
            painter.drawText(
                QRectF(x0 + hexLeft() + j * m_hexCellWidth, 0, m_hexCellWidth, columnHeaderHeight),
                Qt::AlignVCenter | Qt::AlignLeft, hexByte(quint8(j)));
        painter.fillRect(
            QRectF(x0 + hexLeft() + m_bytesPerRow * m_hexCellWidth, 0, 1, columnHeaderHeight),
            colors.border);
        painter.setFont(monoFont(9));
        painter.drawText(
            QRectF(x0 + asciiLeft(), 0, m_bytesPerRow * m_asciiCellWidth + 4, columnHeaderHeight),
            Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ASCII"));
        painter.restore();
    }
    const QRectF gutter(pane, 0, gutterWidth, columnHeaderHeight);
    painter.fillRect(QRectF(gutter.left(), 0, 1, columnHeaderHeight), colors.border);
    painter.fillRect(QRectF(gutter.right() - 1, 0, 1, columnHeaderHeight), colors.border);
    painter.fillRect(QRectF(gutter.left(), columnHeaderHeight - 1, gutterWidth, 1), colors.border);
}

void HexDiffView::paintRows(QPainter &painter, const QRect &exposed)
{
    const AppPalette &colors = AppPalette::of(palette());
    painter.fillRect(exposed, colors.surface);
    const int scroll = m_list->verticalScrollBar()->value();
    // Only rows touching the exposed area are painted, and last is exclusive. If rows were 20
    // high, scroll 50 and an area from 0 to 99 would give first = 50 / 20 = 2 and last = 149 / 20
    // + 1 = 8, so rows 2 to 7, including the two cut off at the edges.
    const qint64 first = (scroll + exposed.top()) / rowHeight;
    const qint64 last =
        std::min<qint64>(m_summary.rowCount, (scroll + exposed.bottom()) / rowHeight + 1);
    const qreal pane = paneWidth();
    const QFont mono = monoFont(11);
    painter.setFont(mono);
    const QFontMetricsF metrics(mono);
    const qreal textBaseline = (rowHeight - metrics.height()) / 2 + metrics.ascent();

    for (qint64 k = first; k < last; ++k) {
        const HexDiffRow row = rowAt(k);
        // rowAt may have failed just now; stopping leaves the plain surface fill instead of
        // drawing empty rows.
        if (m_readError)
            break;
        const qreal y = qreal(k * rowHeight - scroll);
        for (bool onLeft : {true, false}) {
            const std::optional<QByteArray> &bytes = onLeft ? row.leftBytes : row.rightBytes;
            const qreal x0 = paneLeft(onLeft);
            const QRectF part(x0, y, pane, rowHeight);
            painter.save();
            painter.setClipRect(part);
            // This side ended before the row, so its part gets a plain dark fill and neither
            // offset nor text.
            if (!bytes) {
                painter.fillRect(part, colors.deepBackground);
                painter.restore();
                continue;
            }
            // A modified row keeps the normal background, since its differing cells are tinted one
            // by one further down. A row that is neither modified nor the same is tinted across
            // the whole pane.
            if (row.status == DiffStatus::modified)
                painter.fillRect(part, colors.surface);
            else if (row.status != DiffStatus::same)
                painter.fillRect(part, colors.modifiedFill);
            if (row.status != DiffStatus::same)
                painter.fillRect(QRectF(x0, y, stripWidth, rowHeight),
                                 withAlpha(colors.modifiedStrong, 0.6));
            painter.setPen(colors.gutterText);
            painter.drawText(QPointF(x0 + stripWidth + 8, y + textBaseline), offsetText(k, onLeft));

            // Backgrounds cell by cell, then the text in runs of one colour:
            // one text draw per run keeps a full repaint cheap.
            const int count = int(bytes->size());
            // 32 is the widest row bytesPerRowFor returns; a wider one would need a larger array
            // here.
            QColor textColors[32];
            for (int j = 0; j < count; ++j) {
                // The flags may be missing or shorter than the row, and a byte without a flag
                // counts as not differing.
                const bool differs = row.differs && j < row.differs->size() && row.differs->at(j);
                const qint64 index = k * m_bytesPerRow + j;
                const bool hovered = m_hover && m_hover->onLeft == onLeft && m_hover->row == k &&
                                     m_hover->column == j;
                const bool caretHere =
                    m_caret && m_caret->onLeft == onLeft && m_caret->index == index;
                // Hover wins over the caret, and the caret over a difference. Hover lights the
                // byte in both columns, while the caret lights only the column that typing goes
                // to.
                auto backgroundOf = [&](bool hexColumn) -> std::optional<QColor> {
                    if (hovered)
                        return withAlpha(colors.accent, 0.22);
                    if (caretHere && m_caret->inHex == hexColumn)
                        return withAlpha(colors.cyan, 0.45);
                    if (differs)
                        return colors.modifiedFill;
                    return std::nullopt;
                };
                if (const auto background = backgroundOf(true))
                    painter.fillRect(cellRect(k, onLeft, j, true), *background);
                if (const auto background = backgroundOf(false))
                    painter.fillRect(cellRect(k, onLeft, j, false), *background);
                const bool modifiedText =
                    row.status == DiffStatus::added || row.status == DiffStatus::removed || differs;
                textColors[j] = modifiedText ? colors.modifiedText : colors.primaryText;
            }
            const qreal baseline = y + textBaseline;
            // Each round takes the longest run of one text colour. Colours P P M M P give the runs
            // 0 to 2, 2 to 4 and 4 to 5, so three draws per column instead of five.
            for (int from = 0; from < count;) {
                int to = from + 1;
                while (to < count && textColors[to] == textColors[from])
                    ++to;
                QString hex;
                QString ascii;
                for (int j = from; j < to; ++j) {
                    // The space stands for the third character of a cell measured as "MM ", so in
                    // a monospaced font each byte of the run falls on its own cell.
                    if (j > from)
                        hex += QLatin1Char(' ');
                    hex += cellText(k, onLeft, j);
                    const auto value = quint8(bytes->at(j));
                    ascii += value < 32 || value > 126 ? QLatin1Char('.') : QChar(value);
                }
                painter.setPen(textColors[from]);
                painter.drawText(QPointF(x0 + hexLeft() + from * m_hexCellWidth, baseline), hex);
                painter.setPen(withAlpha(textColors[from], 0.65));
                painter.drawText(QPointF(x0 + asciiLeft() + 2 + from * m_asciiCellWidth, baseline),
                                 ascii);
                from = to;
            }
            painter.fillRect(
                QRectF(x0 + hexLeft() + m_bytesPerRow * m_hexCellWidth, y, 1, rowHeight),
                colors.border);
            painter.restore();
        }
        // Drawn after restore(), because the pane's clip would cut the gutter off.
        const QRectF gutter(pane, y, gutterWidth, rowHeight);
        painter.fillRect(gutter, row.status == DiffStatus::same
                                     ? colors.deepBackground
                                     : withAlpha(colors.modifiedStrong, 0.15));
        painter.fillRect(QRectF(gutter.left(), y, 1, rowHeight), colors.border);
        painter.fillRect(QRectF(gutter.right() - 1, y, 1, rowHeight), colors.border);
    }
}

// Maps a viewport position to a byte and the column it was hit in. The gutter, the offsets, the
// gaps and a side without bytes in that row give none.
std::optional<HexDiffView::Hit> HexDiffView::hitAt(const QPoint &pos) const
{
    const qint64 row = (qint64(pos.y()) + m_list->verticalScrollBar()->value()) / rowHeight;
    // The test on y is needed because integer division rounds towards zero: with no scrolling, a
    // point just above the viewport would come out as row 0.
    if (pos.y() < 0 || row >= m_summary.rowCount)
        return std::nullopt;
    const qreal pane = paneWidth();
    bool onLeft = true;
    qreal x = pos.x();
    if (x >= pane + gutterWidth && x < 2 * pane + gutterWidth) {
        onLeft = false;
        x -= pane + gutterWidth;
    } else if (x >= pane) {
        return std::nullopt;
    }
    // The number of bytes this side has in the row. With 20 bytes at 16 per row, row 1 gives 4,
    // and row 2 gives -12, which is clamped to 0.
    const qint64 count =
        std::clamp<qint64>(sideLength(onLeft) - row * m_bytesPerRow, 0, m_bytesPerRow);
    if (count == 0)
        return std::nullopt;
    const qreal hexEnd = hexLeft() + m_bytesPerRow * m_hexCellWidth;
    const qreal asciiStart = asciiLeft();
    const qreal asciiEnd = asciiStart + m_bytesPerRow * m_asciiCellWidth + 4;
    // A hit to the right of a short row's last byte counts as that byte, so the result names an
    // existing one.
    if (x >= hexLeft() && x < hexEnd) {
        const int column = int(std::floor((x - hexLeft()) / m_hexCellWidth));
        return Hit{row, onLeft, int(std::clamp<qint64>(column, 0, count - 1)), true};
    }
    if (x >= asciiStart && x < asciiEnd) {
        // Within the first 2 pixels the difference is negative and rounds down to -1; the clamp
        // makes that column 0.
        const int column = int(std::floor((x - asciiStart - 2) / m_asciiCellWidth));
        return Hit{row, onLeft, int(std::clamp<qint64>(column, 0, count - 1)), false};
    }
    return std::nullopt;
}

// Repaints only when the mouse reaches another byte, since move events arrive far more often than
// that. Moving between the hex and ASCII cell of one byte changes nothing, as both are highlighted
// together.
void HexDiffView::hoverAt(const QPoint &pos)
{
    std::optional<Hover> hover;
    if (const std::optional<Hit> hit = hitAt(pos))
        hover = Hover{hit->column, hit->onLeft, hit->row};
    const bool same = hover.has_value() == m_hover.has_value() &&
                      (!hover || (hover->column == m_hover->column &&
                                  hover->onLeft == m_hover->onLeft && hover->row == m_hover->row));
    if (same)
        return;
    m_hover = hover;
    m_list->viewport()->update();
}

// A press beside the cells leaves the caret where it is. A hit gives the list the focus, without
// which typed keys would not arrive, and drops a digit typed for the previous byte.
void HexDiffView::pressAt(const QPoint &pos)
{
    const std::optional<Hit> hit = hitAt(pos);
    if (!hit)
        return;
    m_list->setFocus(Qt::MouseFocusReason);
    m_caret = HexCaret{hit->row * m_bytesPerRow + hit->column, hit->inHex, hit->onLeft};
    m_pendingNibble.reset();
    m_list->viewport()->update();
}

// Returns whether the key was used; a refused key goes on to the parent widgets. Ctrl+G and F7
// work without a caret, the rest need one. Auto-repeat is refused, so holding a key down edits or
// moves once.
bool HexDiffView::handleKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    const int key = event->key();
    if (key == Qt::Key_G && (event->modifiers() & Qt::ControlModifier)) {
        showGoToOffset();
        return true;
    }
    if (key == Qt::Key_F7) {
        jumpToChange(!(event->modifiers() & Qt::ShiftModifier));
        return true;
    }
    if (!m_caret)
        return false;
    switch (key) {
    case Qt::Key_Escape:
        m_caret.reset();
        m_pendingNibble.reset();
        m_list->viewport()->update();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        m_caret->inHex = !m_caret->inHex;
        m_pendingNibble.reset();
        m_list->viewport()->update();
        return true;
    case Qt::Key_Left:
        return moveCaret(m_caret->index - 1);
    case Qt::Key_Right:
        return moveCaret(m_caret->index + 1);
    case Qt::Key_Up:
        return moveCaret(m_caret->index - m_bytesPerRow);
    case Qt::Key_Down:
        return moveCaret(m_caret->index + m_bytesPerRow);
    default:
        break;
    }
    // Shortcuts (Ctrl+S, Meta+S) may carry their letter as text: never an edit.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    const QString text = event->text();
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    if (!m_caret->inHex) {
        // In the ASCII column one printable character is a whole edit, stored as its code: typing
        // A writes 65.
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
        editByte(quint8(c.unicode()));
        return true;
    }
    const QChar lower = c.toLower();
    if (hexDigit(lower) < 0)
        return false;
    // The first hex digit only waits and shows in its cell; nothing is edited until the second one
    // arrives. Moving the caret, Tab, Escape or a click discards it.
    if (!m_pendingNibble) {
        m_pendingNibble = lower;
        m_list->viewport()->update();
        return true;
    }
    // Typing a and then 5 gives 10 << 4 | 5 = 165, the byte A5.
    editByte(quint8(hexDigit(*m_pendingNibble) << 4 | hexDigit(lower)));
    return true;
}

// Needs a caret. A target outside the side leaves the caret alone but still counts as handled, so
// an arrow key at the edge does not reach the parent. The index runs through the rows, so Left
// from a row's first byte lands on the last byte of the row above.
bool HexDiffView::moveCaret(qint64 index)
{
    if (index < 0 || index >= sideLength(m_caret->onLeft))
        return true;
    m_caret->index = index;
    m_pendingNibble.reset();
    // Keep the caret's row in view.
    const qint64 top = index / m_bytesPerRow * rowHeight;
    QScrollBar *bar = m_list->verticalScrollBar();
    // Scrolls only as far as needed: a row above the view goes to its top edge, one below it to
    // the bottom edge, and a visible row moves nothing.
    if (top < bar->value())
        bar->setValue(int(top));
    else if (top + rowHeight > bar->value() + m_list->viewport()->height())
        bar->setValue(int(top + rowHeight - m_list->viewport()->height()));
    m_list->viewport()->update();
    return true;
}

// Changes one byte in a copy of the whole side and hands the copy to the callback. The view's own
// side stays as it was until setBytes brings the edited bytes back.
void HexDiffView::editByte(quint8 value)
{
    const bool onLeft = m_caret->onLeft;
    const qint64 index = m_caret->index;
    const HexSide &side = onLeft ? m_left : m_right;
    if (index >= side.size() || m_readError)
        return;
    // A file side is read whole only now that it gets an edited copy.
    QByteArray edited;
    try {
        edited = side.readAll();
    } catch (const std::runtime_error &error) {
        readFailed(error);
        return;
    }
    edited[int(index)] = char(value);
    const qint64 length = side.size();
    // Moved on before the callback, which may lead straight to setBytes; that keeps the caret for
    // sides of unchanged length, so typing continues at the next byte. On the last byte the caret
    // stays put.
    if (index + 1 < length)
        m_caret->index = index + 1;
    m_pendingNibble.reset();
    m_list->viewport()->update();
    if (m_onBytesChanged)
        m_onBytesChanged(onLeft, edited);
}

void HexDiffView::placeCaret(qint64 row, qint64 index)
{
    const HexDiffRow target = rowAt(row);
    // The left side is the first choice unless only the right has the row. With 20 bytes left and
    // 40 right at 16 per row, index 25 lies in a row both sides have, but the left stops at 19, so
    // the caret goes right.
    bool onLeft = target.status != DiffStatus::added;
    // A shorter side may end before the target: the caret goes to the side
    // that has the byte.
    if (index >= sideLength(onLeft))
        onLeft = !onLeft;
    scrollToRow(row);
    m_caret = HexCaret{index, true, onLeft};
    m_pendingNibble.reset();
    m_list->setFocus();
    m_list->viewport()->update();
}

// The search starts from the caret's row, or from -1 without a caret, so the first jump goes to
// the first range forwards and to the last one backwards. Both directions wrap around at the ends.
void HexDiffView::jumpToChange(bool forward)
{
    const QVector<HexChangeRange> &ranges = m_summary.changeRanges;
    if (ranges.isEmpty())
        return;
    const qint64 current = m_caret ? m_caret->index / m_bytesPerRow : -1;
    int target = -1;
    // For ranges {2, 4} and {9, 10}: from row 3, inside the first, the target is row 9; from row
    // 9, inside the last, it wraps to row 2; from row 12 no range matches and it wraps as well.
    if (forward) {
        for (int i = 0; i < ranges.size() && target < 0; ++i) {
            if (ranges[i].start <= current && current < ranges[i].end)
                target = i + 1 < ranges.size() ? i + 1 : 0;
            else if (ranges[i].start > current)
                target = i;
        }
        if (target < 0)
            target = 0;
    } else {
        // Compares starts only, so from row 3 inside {2, 4} the jump goes to the start of that
        // same range, row 2. From row 2 no range starts earlier, and it wraps to the last one.
        for (int i = ranges.size() - 1; i >= 0 && target < 0; --i)
            if (ranges[i].start < current)
                target = i;
        if (target < 0)
            target = ranges.size() - 1;
    }
    const qint64 row = ranges[target].start;
    const HexDiffRow first = rowAt(row);
    int column = 0;
    // Lands on the first differing byte of the row; without flags, or with none set, on the row's
    // first byte.
    if (first.differs) {
        const auto found = std::find(first.differs->begin(), first.differs->end(), true);
        if (found != first.differs->end())
            column = int(found - first.differs->begin());
    }
    placeCaret(row, row * m_bytesPerRow + column);
}

// Brings the row to the top of the view, or as near as the end of the range allows.
void HexDiffView::scrollToRow(qint64 row)
{
    QScrollBar *bar = m_list->verticalScrollBar();
    const int target = int(std::clamp<qint64>(row * rowHeight, 0, bar->maximum()));
    // Stopped before either branch, since a running animation would overwrite a position set
    // directly. A list that is not visible has nothing to animate and jumps at once.
    m_scroll->stop();
    if (!m_list->isVisible()) {
        bar->setValue(target);
        return;
    }
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

// Text that is no offset, or one at or past the end of the longer side, is ignored and the caret
// stays. "0x25" is 37, which at 16 bytes per row is row 2, column 5.
void HexDiffView::goToOffset(const QString &text)
{
    const std::optional<qint64> value = parseByteOffset(text);
    if (!value || *value >= std::max(m_left.size(), m_right.size()))
        return;
    placeCaret(*value / m_bytesPerRow, *value);
}

void HexDiffView::showGoToOffset()
{
    // Ctrl+G and the header button both lead here; while a dialog is open, a further request does
    // nothing.
    if (m_goToDialog)
        return;
    const AppLocalizations &texts = AppLocalizations::of(this);
    const AppPalette &colors = AppPalette::of(palette());
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(texts.goToByteOffset());
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(texts.goToByteOffset(), dialog);
    title->setObjectName(QStringLiteral("goToTitle"));
    column->addWidget(title);
    auto *field = new QLineEdit(dialog);
    field->setPlaceholderText(QStringLiteral("0x0000 or decimal"));
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new PlainTextButton(texts.cancel(), dialog);
    auto *go = new PlainTextButton(texts.go(), dialog, colors.accent, QFont::DemiBold);
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    column->addLayout(buttons);
    auto submit = [this, dialog, field] {
        // Copied first, because accepting closes the dialog and WA_DeleteOnClose then deletes it
        // together with the field.
        const QString text = field->text();
        dialog->accept();
        goToOffset(text);
    };
    connect(field, &QLineEdit::returnPressed, dialog, submit);
    connect(go, &QAbstractButton::clicked, dialog, submit);
    connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    m_goToDialog = dialog;
    // show() returns at once, so the answer arrives through the connections above. They have the
    // dialog as context and end with it.
    dialog->show();
    field->setFocus();
}

} // namespace quorvane
