/*
 * Draws and drives the two-sided tree as one scroll area whose rows are painted, not built from
 * widgets. Entries come in through setTrees, rebuild turns them into rows for the sort order and
 * the status filter, and painting, hit tests and menus look those rows up in
 * m_state.filteredRows(). Clicks, keys and menu items either change m_state or leave through the
 * callbacks the owner sets; sorting, copying, deleting and renaming are only requested here.
 * Header and cells take their columns from the same columnWidths(), and a single line edit is laid
 * over the row being renamed.
 */
#include "views/folder/dir_tree_list.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

namespace quorvane {

namespace {

namespace glyphs {
constexpr char32_t chevronRight = 0xe5cc;
constexpr char32_t expandMore = 0xe5cf;
constexpr char32_t folder = 0xe2c7;
constexpr char32_t folderOpen = 0xe2c8;
constexpr char32_t pin = 0xf10d;
constexpr char32_t arrowBack = 0xe5c4;
constexpr char32_t arrowForward = 0xe5c8;
constexpr char32_t code = 0xe86f;
constexpr char32_t javascript = 0xeb7c;
constexpr char32_t dataObject = 0xead3;
constexpr char32_t settings = 0xe8b8;
constexpr char32_t article = 0xef42;
constexpr char32_t image = 0xe3f4;
constexpr char32_t pdf = 0xe415;
constexpr char32_t html = 0xeb7e;
constexpr char32_t css = 0xeb93;
constexpr char32_t terminal = 0xeb8e;
constexpr char32_t file = 0xe24d;
} // namespace glyphs

char32_t glyphOf(FileIconKind kind)
{
    switch (kind) {
    case FileIconKind::sourceCode:
        return glyphs::code;
    case FileIconKind::script:
        return glyphs::javascript;
    case FileIconKind::structuredData:
        return glyphs::dataObject;
    case FileIconKind::settings:
        return glyphs::settings;
    case FileIconKind::textDocument:
        return glyphs::article;
    case FileIconKind::image:
        return glyphs::image;
    case FileIconKind::pdfDocument:
        return glyphs::pdf;
    case FileIconKind::webPage:
        return glyphs::html;
    case FileIconKind::stylesheet:
        return glyphs::css;
    case FileIconKind::terminal:
        return glyphs::terminal;
    // Leaves the switch for the fallback below. With no default label, a compiler that checks enum
    // switches can point out a newly added kind here; until it has a case it is drawn as a plain
    // file.
    case FileIconKind::plainFile:
        break;
    }
    return glyphs::file;
}

// The palette has no role of its own for alternate rows and faint text: the
// window background and the dim text colour serve.
QColor alternateBackground(const AppPalette &palette)
{
    return palette.background;
}

// Equal entries get a fully transparent colour and moved ones their own. The remaining statuses,
// added and removed among them, share the modified colour; badgeColors is where those two are told
// apart.
QColor strongColor(const AppPalette &palette, DiffStatus status)
{
    switch (status) {
    case DiffStatus::same:
        return Qt::transparent;
    case DiffStatus::moved:
        return palette.movedStrong;
    default:
        return palette.modifiedStrong;
    }
}

QColor statusTextColor(const AppPalette &palette, DiffStatus status)
{
    switch (status) {
    case DiffStatus::same:
        return palette.primaryText;
    case DiffStatus::moved:
        return palette.movedText;
    default:
        return palette.modifiedText;
    }
}

std::pair<QColor, QColor> badgeColors(const AppPalette &palette, DiffStatus family)
{
    switch (family) {
    case DiffStatus::added:
        return {palette.addedStrong, palette.addedText};
    case DiffStatus::removed:
        return {palette.removedStrong, palette.removedText};
    default:
        return {palette.modifiedStrong, palette.modifiedText};
    }
}

QFont nameFont(bool heavy)
{
    return elementFont(12, heavy ? QFont::DemiBold : QFont::Normal);
}

QFont badgeFont()
{
    return elementFont(9, QFont::Bold, 0.3);
}

constexpr int stripeWidth = 2;
constexpr int separatorWidth = 6;
constexpr int arrowBox = 14;
constexpr int iconSize = 13;
constexpr int iconGap = 5;
constexpr int arrowButtonSize = 18;
constexpr int badgeHeight = 14;

// Leaves four pixels on each side of the text, which is drawn centred. The metrics must be those
// of badgeFont(), the font the badge is painted in, or the box will not fit the text.
int badgeWidth(const QFontMetrics &metrics, const DirBadge &badge)
{
    return metrics.horizontalAdvance(badge.text) + 8;
}

// Draws a 270 degree arc that makes one clockwise turn a second. Qt counts arc angles in
// sixteenths of a degree, positive counter-clockwise, hence the minus sign and the factor 16: at
// ms = 250 the start is -250 * 360 / 1000 = -90 degrees, passed as -1440. Only ms modulo 1000
// matters, so callers may pass an epoch time or an elapsed time.
void paintSpinner(QPainter &painter, const QPointF &centre, qreal radius, const QColor &color,
                  qint64 ms)
{
    painter.save();
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.drawArc(box, int(-(ms % 1000) * 360 / 1000) * 16, 270 * 16);
    painter.restore();
}

} // namespace

// ---- ColumnResizeHandle ------------------------------------------------------------------

ColumnResizeHandle::ColumnResizeHandle(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    setFixedWidth(separatorWidth);
    setMouseTracking(true);
}

void ColumnResizeHandle::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = paletteOf(this);
    QPainter painter(this);
    // The line sits at width() / 2, 3 pixels into the 6 pixel handle. paintCell draws its
    // separators at the same offset, so the lines of header and rows meet.
    painter.fillRect(QRect(width() / 2, 4, 1, height() - 8),
                     m_hovered ? palette.accent : palette.border);
}

void ColumnResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_lastX = event->globalPos().x();
}

void ColumnResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    // m_lastX holds a value only between a left press and the next release. Mouse tracking also
    // delivers moves outside that span, and those are not drags.
    if (!m_lastX || !(event->buttons() & Qt::LeftButton))
        return;
    // Global coordinates, because onDrag lays the header out again and so moves this handle under
    // the pointer; a local position would shift with it. Each event reports the step since the
    // previous one: going from 500 to 507 gives dx = 7, and 507 becomes the new base.
    const double x = event->globalPos().x();
    const double dx = x - *m_lastX;
    m_lastX = x;
    if (onDrag && dx != 0)
        onDrag(dx);
}

void ColumnResizeHandle::mouseReleaseEvent(QMouseEvent *)
{
    m_lastX.reset();
}

void ColumnResizeHandle::enterEvent(QEvent *)
{
    m_hovered = true;
    update();
}

void ColumnResizeHandle::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

// ---- DirTreeHeader -----------------------------------------------------------------------

DirTreeHeader::DirTreeHeader(DirTreeList *list)
    : QWidget(list)
    , m_list(list)
{
    setCursor(Qt::ArrowCursor);
    for (int side = 0; side < 2; ++side) {
        for (int which = 0; which < 2; ++which) {
            auto *handle = new ColumnResizeHandle(this);
            // Handle 0 lies between name and size, handle 1 between size and modified. The widths
            // are stored once in the list's state, not per side, so a drag on one side moves the
            // matching handle on the other too. relayout() places the handles again, and the
            // viewport repaint brings the rows along.
            handle->onDrag = [this, which](double dx) {
                DirTreeListState &state = m_list->state();
                if (which == 0)
                    dragNameSizeHandle(state, dx, m_list->columnWidths().available);
                else
                    dragSizeModifiedHandle(state, dx);
                relayout();
                m_list->viewport()->update();
            };
            m_handles[side][which] = handle;
        }
    }
}

ColumnResizeHandle *DirTreeHeader::nameSizeHandle(bool leftSide) const
{
    return m_handles[leftSide ? 0 : 1][0];
}

ColumnResizeHandle *DirTreeHeader::sizeModifiedHandle(bool leftSide) const
{
    return m_handles[leftSide ? 0 : 1][1];
}

// Works leftwards from the right edge of each side, since size and modified have given widths and
// the name takes the rest. With a 400 pixel cell, modified 120 and size 70, modifiedX is 280 and
// sizeX is 280 - 6 - 70 = 204, so the left side's handles start at 198 and 274. The right side
// uses width() - x0 and so takes the odd pixel that halving drops. paintCell and nameRect repeat
// this arithmetic and must change with it.
void DirTreeHeader::relayout()
{
    const DirColumnWidths widths = m_list->columnWidths();
    const int cell = m_list->cellWidth();
    for (int side = 0; side < 2; ++side) {
        const int x0 = side == 0 ? 0 : cell + DirTreeList::copyColumnWidth;
        const int cw = side == 0 ? cell : width() - x0;
        const int modifiedX = x0 + cw - int(widths.modified);
        const int sizeX = modifiedX - separatorWidth - int(widths.size);
        m_handles[side][0]->setGeometry(sizeX - separatorWidth, 0, separatorWidth, height());
        m_handles[side][1]->setGeometry(modifiedX - separatorWidth, 0, separatorWidth, height());
    }
    update();
}

// Reads the areas back from the handles' geometry, so the result is right only after relayout()
// has run. Painting and clicks both use it, which keeps a title and its clickable area the same.
// QRect::right() is the last pixel inside a rectangle, so the neighbouring title starts at right()
// + 1.
QRect DirTreeHeader::titleRect(DirSortColumn column, bool leftSide) const
{
    const int side = leftSide ? 0 : 1;
    const QRect nameSize = m_handles[side][0]->geometry();
    const QRect sizeModified = m_handles[side][1]->geometry();
    const int x0 = leftSide ? 0 : m_list->cellWidth() + DirTreeList::copyColumnWidth;
    const int cw = leftSide ? m_list->cellWidth() : width() - x0;
    switch (column) {
    case DirSortColumn::name: {
        const int chip = QFontMetrics(badgeFont()).horizontalAdvance(QStringLiteral("RIGHT")) + 12;
        const int from = x0 + 8 + chip + 8;
        return QRect(from, 0, std::max(0, nameSize.left() - from), height());
    }
    case DirSortColumn::size:
        return QRect(nameSize.right() + 1, 0, sizeModified.left() - nameSize.right() - 1, height());
    case DirSortColumn::modified:
        return QRect(sizeModified.right() + 1, 0, x0 + cw - sizeModified.right() - 1, height());
    }
    return QRect();
}

void DirTreeHeader::resizeEvent(QResizeEvent *)
{
    relayout();
}

void DirTreeHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Tests the same rectangles that paintEvent draws the titles in. A resize handle is a child
    // widget that takes its own presses, so starting a drag does not also sort.
    for (bool leftSide : {true, false}) {
        for (DirSortColumn column :
             {DirSortColumn::name, DirSortColumn::size, DirSortColumn::modified}) {
            if (titleRect(column, leftSide).contains(event->pos())) {
                m_list->sortTitleClicked(column);
                return;
            }
        }
    }
}

void DirTreeHeader::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = paletteOf(this);
    const AppLocalizations &texts = AppLocalizations::current();
    QPainter painter(this);
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette.border);
    const int cell = m_list->cellWidth();
    const QRect middle(cell, 0, DirTreeList::copyColumnWidth, height() - 1);
    painter.fillRect(middle, alternateBackground(palette));
    if (m_list->isIdle()) {
        painter.setPen(palette.dimText);
        painter.setFont(elementFont(13));
        painter.drawText(middle, Qt::AlignCenter, QStringLiteral("⇄"));
    } else {
        paintSpinner(painter, QRectF(middle).center(), 5, palette.accent,
                     QDateTime::currentMSecsSinceEpoch());
    }

    const auto title = [&](DirSortColumn column, const QString &text, bool leftSide,
                           Qt::Alignment align) {
        const QRect box = titleRect(column, leftSide).adjusted(2, 0, -2, 0);
        const bool current = column == m_list->sortColumn();
        QString shown = text;
        if (current)
            shown += m_list->sortDirection() == DirSortDirection::ascending ? QStringLiteral(" ▲")
                                                                            : QStringLiteral(" ▼");
        // Set before the font metrics are read: the sorted column is bold and so wider, and
        // eliding has to measure the weight that is drawn.
        painter.setFont(elementFont(11, current ? QFont::Bold : QFont::Normal));
        painter.setPen(current ? palette.accent : palette.dimText);
        painter.drawText(box, align | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(shown, Qt::ElideRight, box.width()));
    };
    for (bool leftSide : {true, false}) {
        const int x0 = leftSide ? 0 : cell + DirTreeList::copyColumnWidth;
        const QString chip = leftSide ? texts.leftLabel() : texts.rightLabel();
        painter.setFont(badgeFont());
        const int chipWidth = painter.fontMetrics().horizontalAdvance(chip) + 12;
        const QRectF chipRect(x0 + 8.5, 6.5, chipWidth, height() - 14);
        painter.setPen(palette.border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(chipRect, 3, 3);
        painter.setPen(palette.mutedText);
        painter.drawText(chipRect, Qt::AlignCenter, chip);
        title(DirSortColumn::name, texts.nameColumn(), leftSide, Qt::AlignLeft);
        title(DirSortColumn::size, texts.size(), leftSide, Qt::AlignRight);
        title(DirSortColumn::modified, texts.modified(), leftSide, Qt::AlignRight);
    }
}

// ---- DirTreeList -------------------------------------------------------------------------

DirTreeList::DirTreeList(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_header(new DirTreeHeader(this))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Frees a strip above the viewport for the header. The header is a child of the list itself,
    // so it stays in place while the rows scroll.
    setViewportMargins(0, DirTreeHeader::headerHeight, 0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row hover and the arrows' tooltips need move events with no button held.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(rowHeight);
    // cellTapped reads the time through this function, so its click intervals follow whatever
    // clock is set here.
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_spinnerClock.start();
    m_spinnerTimer.setInterval(80);
    connect(&m_spinnerTimer, &QTimer::timeout, viewport(), [this] { viewport()->update(); });
    // Started when the pointer enters an arrow and stopped when it leaves, so passing quickly over
    // the arrows shows no tooltip.
    m_toolTipTimer.setSingleShot(true);
    m_toolTipTimer.setInterval(500);
    connect(&m_toolTipTimer, &QTimer::timeout, this, &DirTreeList::showArrowToolTip);
    // Forwards to the list's own onCompareFiles, looked up at call time, so the owner may set or
    // change that callback after construction. While it is unset the request is dropped.
    m_state.onCompareFiles = [this](const QString &a, const QString &b) {
        if (onCompareFiles)
            onCompareFiles(a, b);
    };
}

DirTreeList::~DirTreeList() = default;

// Keeps the pointers without taking ownership. The rows built from them point into the entries, so
// both trees have to stay alive while the list shows them.
void DirTreeList::setTrees(DirEntryList *leftEntries, DirEntryList *rightEntries,
                           const QString &leftRoot, const QString &rightRoot)
{
    m_leftEntries = leftEntries;
    m_rightEntries = rightEntries;
    m_leftRoot = leftRoot;
    m_rightRoot = rightRoot;
    rebuild();
}

void DirTreeList::setStatusFilter(const QSet<DiffStatus> &statusFilter)
{
    m_statusFilter = statusFilter;
    rebuild();
}

void DirTreeList::setSortOrder(DirSortColumn column, DirSortDirection direction)
{
    m_sortColumn = column;
    m_sortDirection = direction;
    rebuild();
}

// Recomputes the rows and then what depends on them, in that order: the row count sets the scroll
// range, and the rename field is placed from the row's index and the scroll value. Hover marks are
// row indexes, which mean nothing in the new list, so they are dropped until the next mouse move.
// Selection, anchor and rename are kept as rows, which compare by paths and depth and so still
// match afterwards.
void DirTreeList::rebuild()
{
    m_state.setRows(buildDirRows(m_leftEntries, m_rightEntries, 0, m_sortColumn, m_sortDirection),
                    m_statusFilter);
    m_hoveredRow.reset();
    m_hoveredArrow.reset();
    updateScrollRange();
    placeRenameField();
    m_header->update();
    viewport()->update();
}

void DirTreeList::setBusyText(const std::optional<QString> &text)
{
    m_state.busyText = text;
    if (onBusyTextChanged)
        onBusyTextChanged(text);
    m_header->update();
    viewport()->update();
}

DirColumnWidths DirTreeList::columnWidths() const
{
    return dirColumnWidths(viewport()->width(), m_state.sizeColumnWidth,
                           m_state.modifiedColumnWidth);
}

// Half of what the copy column leaves, rounded down; a viewport narrower than that column gives 0
// instead of a negative width. Code for the right cell takes the remaining width rather than this
// value, so an odd pixel goes to the right.
int DirTreeList::cellWidth() const
{
    return std::max(0, (viewport()->width() - copyColumnWidth) / 2);
}

std::optional<int> DirTreeList::rowIndexAt(const QPoint &viewportPos) const
{
    // Integer division rounds towards zero, so without this test a point just above the first row
    // of an unscrolled list would count as row 0.
    if (viewportPos.y() < 0)
        return std::nullopt;
    const int index = (viewportPos.y() + verticalScrollBar()->value()) / rowHeight;
    if (index >= m_state.filteredRows().size())
        return std::nullopt;
    return index;
}

QRect DirTreeList::rowRect(int index) const
{
    return QRect(0, index * rowHeight - verticalScrollBar()->value(), viewport()->width(),
                 rowHeight);
}

// The left-pointing arrow copies from the right side, so it needs a right entry, and the other way
// round. Drawing, presses and the cursor obey this test; the tooltip does not, so a disabled arrow
// can still say that its source is missing.
bool DirTreeList::copyArrowEnabled(const DirRow &row, bool pointsLeft) const
{
    return isIdle() && m_fileOperations && (pointsLeft ? row.right : row.left) != nullptr;
}

void DirTreeList::setFileOperationsEnabled(bool enabled)
{
    if (enabled == m_fileOperations)
        return;
    m_fileOperations = enabled;
    viewport()->update();
}

QString DirTreeList::copyArrowToolTip(const DirRow &row, bool pointsLeft) const
{
    const AppLocalizations &texts = AppLocalizations::current();
    if (pointsLeft)
        return row.right ? texts.copyFromRightToLeft() : texts.noRightSideEntry();
    return row.left ? texts.copyFromLeftToRight() : texts.noLeftSideEntry();
}

// Shares the space beside the two buttons among three equal gaps: before, between and after them.
// A column of 48 pixels would give (48 - 36) / 3 = 4, which puts the left-pointing arrow at 4 and
// the other at 2 * 4 + 18 = 26 from the column's edge. Painting and hit tests both use this
// rectangle.
QRect DirTreeList::copyArrowRect(int index, bool pointsLeft) const
{
    const QRect row = rowRect(index);
    const double gap = (copyColumnWidth - 2.0 * arrowButtonSize) / 3;
    const int x = cellWidth() + int(std::lround(pointsLeft ? gap : 2 * gap + arrowButtonSize));
    return QRect(x, row.top() + (rowHeight - arrowButtonSize) / 2, arrowButtonSize,
                 arrowButtonSize);
}

// Gives the rename field its place, from the start of the name up to the separator before the size
// column. The offsets repeat those of paintCell, so change both together: at depth 2 in the left
// cell the name starts at 2 + 32 + 4 + 14 + 13 + 5 = 70. Badges are not subtracted, because
// paintCell draws none while renaming. The width never drops below 20, however narrow the cell.
// The index must be that of a filtered row.
QRect DirTreeList::nameRect(int index, bool leftSide) const
{
    const DirRow &row = m_state.filteredRows().at(index);
    const QRect r = rowRect(index);
    const int cell = cellWidth();
    const int x0 = leftSide ? 0 : cell + copyColumnWidth;
    const int cw = leftSide ? cell : viewport()->width() - x0;
    const DirColumnWidths widths = columnWidths();
    const int nameX = x0 + stripeWidth + row.depth * 16 + 4 + arrowBox + iconSize + iconGap;
    const int end = x0 + cw - int(widths.modified) - int(widths.size) - 2 * separatorWidth;
    return QRect(nameX, r.top() + 2, std::max(20, end - nameX - 4), rowHeight - 4);
}

// Scroll units are pixels. When the rows fit, the range is 0 to 0; otherwise its maximum puts the
// last row at the bottom edge, so 1000 pixels of rows in a 300 pixel viewport give 700. A smaller
// range can lower the current value, which makes Qt call scrollContentsBy.
void DirTreeList::updateScrollRange()
{
    const int total = int(m_state.filteredRows().size()) * rowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void DirTreeList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect area = contentsRect();
    // The viewport's width, not the list's: a visible vertical scroll bar narrows the viewport,
    // and the header's columns must line up with the rows.
    m_header->setGeometry(area.left(), area.top(), viewport()->width(),
                          DirTreeHeader::headerHeight);
    m_header->relayout();
    updateScrollRange();
    placeRenameField();
}

// Rows are painted from the scroll bar's value, so the deltas are not needed and a repaint is
// enough. The rename field is a real widget with a position of its own and has to be moved along.
void DirTreeList::scrollContentsBy(int, int)
{
    placeRenameField();
    viewport()->update();
}

void DirTreeList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const AppPalette &palette = paletteOf(this);
    painter.fillRect(event->rect(), palette.surface);
    const QList<DirRow> &rows = m_state.filteredRows();
    const int top = verticalScrollBar()->value();
    // Limits the work to rows that touch the exposed rectangle. For an empty list last is -1, so
    // the loop does not run.
    const int first = std::max(0, (top + event->rect().top()) / rowHeight);
    const int last = std::min(int(rows.size()) - 1, (top + event->rect().bottom()) / rowHeight);
    bool spinning = false;
    for (int i = first; i <= last; ++i) {
        paintRow(painter, palette, i, rowRect(i));
        const DirRow &row = rows.at(i);
        spinning =
            spinning || (row.isDirectory() && ((row.left && row.left->pendingDeepCompare) ||
                                               (row.right && row.right->pendingDeepCompare)));
    }
    // Painting steers the animation: the timer repaints the viewport every 80 ms, and a paint that
    // meets no waiting folder stops it. Folders scrolled out of view therefore do not keep it
    // running.
    if (spinning && !m_spinnerTimer.isActive())
        m_spinnerTimer.start();
    else if (!spinning)
        m_spinnerTimer.stop();
}

void DirTreeList::paintRow(QPainter &painter, const AppPalette &palette, int index,
                           const QRect &rect)
{
    const DirRow &row = m_state.filteredRows().at(index);
    QColor background = index % 2 ? alternateBackground(palette) : palette.surface;
    const bool onlySelected = m_state.isOnlySelected(row);
    // Selection goes before hover, and a sole selection gets more accent (0.18) than one of
    // several (0.1). Both tints start from the row's alternating background, while hover replaces
    // it.
    if (onlySelected)
        background = blendColor(background, palette.accent, 0.18);
    else if (m_state.isOneOfSeveralSelected(row))
        background = blendColor(background, palette.accent, 0.1);
    else if (m_hoveredRow == index)
        background = palette.surfaceRaised;
    painter.fillRect(rect, background);
    const int cell = cellWidth();
    paintCell(painter, palette, row, true, QRect(rect.left(), rect.top(), cell, rect.height()),
              onlySelected);
    paintCopyColumn(painter, palette, index, row,
                    QRect(cell, rect.top(), copyColumnWidth, rect.height()));
    const int rightX = cell + copyColumnWidth;
    paintCell(painter, palette, row, false,
              QRect(rightX, rect.top(), rect.width() - rightX, rect.height()), onlySelected);
}

// Draws one side of a row: stripe, arrow and icon from the left, then the columns and badges from
// the right, so the name gets what lies between. A missing entry leaves just a border line at the
// cell's left edge. Arrow and icon follow the row's kind, not the entry's; the left side decides
// when the kinds differ, so both cells agree.
void DirTreeList::paintCell(QPainter &painter, const AppPalette &palette, const DirRow &row,
                            bool leftSide, const QRect &rect, bool onlySelected)
{
    const DirEntry *entry = leftSide ? row.left : row.right;
    if (!entry) {
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), palette.border);
        return;
    }
    const DiffStatus status = cellStatus(row, leftSide);
    const bool isDirectory = row.isDirectory();
    const bool expanded = row.isExpanded();
    painter.fillRect(QRect(rect.left(), rect.top(), stripeWidth, rect.height()),
                     fadedColor(strongColor(palette, status), onlySelected ? 1.0 : 0.5));
    int x = rect.left() + stripeWidth + row.depth * 16 + 4;
    const QRectF arrow(x, rect.top(), arrowBox, rect.height());
    if (isDirectory)
        paintIcon(painter, arrow, expanded ? glyphs::expandMore : glyphs::chevronRight, 13,
                  palette.mutedText);
    x += arrowBox;
    const QRectF icon(x, rect.top(), iconSize, rect.height());
    if (isDirectory)
        paintIcon(painter, icon, expanded ? glyphs::folderOpen : glyphs::folder, 13,
                  status == DiffStatus::same ? palette.mutedText : palette.accent);
    else
        paintIcon(painter, icon, glyphOf(fileIconForName(entry->name)), 13,
                  statusTextColor(palette, status));
    x += iconSize + iconGap;

    const DirColumnWidths widths = columnWidths();
    const int modifiedX = rect.right() + 1 - int(widths.modified);
    const int sizeX = modifiedX - separatorWidth - int(widths.size);
    const int separatorX = sizeX - separatorWidth;
    const bool renaming = m_state.isRenaming(row, leftSide);

    // Badges right-aligned before the size column; the name takes what is left.
    int nameEnd = separatorX - 4;
    // The line edit covers this area during a rename, so badges, pin, name and folder spinner are
    // left out. The separators and columns below are still drawn.
    if (!renaming) {
        const QList<DirBadge> badges = statusBadges(row, leftSide);
        painter.setFont(badgeFont());
        const QFontMetrics metrics = painter.fontMetrics();
        int bx = nameEnd;
        // Placed from last to first, so the list reads in its own order from left to right. With
        // nameEnd at 200 and widths 30 and 20, the second badge starts at 180, the gap of 4 gives
        // 176, the first starts at 146, and the name must end by 142.
        for (int i = int(badges.size()) - 1; i >= 0; --i) {
            const DirBadge &badge = badges.at(i);
            const int w = badgeWidth(metrics, badge);
            bx -= w;
            const auto [strong, text] = badgeColors(palette, badge.family);
            const QRectF box(bx + 0.5, rect.top() + (rect.height() - badgeHeight) / 2 + 0.5, w - 1,
                             badgeHeight - 1);
            painter.setPen(fadedColor(strong, 0.6));
            painter.setBrush(fadedColor(strong, 0.15));
            painter.drawRoundedRect(box, 3, 3);
            painter.setPen(text);
            painter.drawText(box, Qt::AlignCenter, badge.text);
            bx -= 4;
        }
        nameEnd = bx;
        int nameX = x;
        if (m_state.markedEntry == entry) {
            paintIcon(painter, QRectF(nameX, rect.top(), 11, rect.height()), glyphs::pin, 11,
                      palette.accent);
            // The pin's 11 pixels and a gap of 4 come out of the room for the name.
            nameX += 15;
        }
        painter.setFont(nameFont(status != DiffStatus::same));
        painter.setPen(statusTextColor(palette, status));
        const QString name = painter.fontMetrics().elidedText(entry->name, Qt::ElideRight,
                                                              std::max(0, nameEnd - nameX));
        const QRect nameBox(nameX, rect.top(), std::max(0, nameEnd - nameX), rect.height());
        painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);
        if (isDirectory && entry->pendingDeepCompare) {
            // Measured on the elided text, so the spinner follows what is really drawn. Its centre
            // is 10 pixels on and its radius 4, which leaves a gap of about 6.
            const int textEnd = nameX + painter.fontMetrics().horizontalAdvance(name);
            paintSpinner(painter, QPointF(textEnd + 10, rect.center().y() + 0.5), 4, palette.accent,
                         m_spinnerClock.elapsed());
        }
    }

    for (int sepX : {separatorX, modifiedX - separatorWidth})
        painter.fillRect(QRect(sepX + separatorWidth / 2, rect.top() + 5, 1, rect.height() - 10),
                         palette.border);
    // Size and time are filled in for files only, though the separators above run through folder
    // rows too.
    if (isDirectory)
        return;
    painter.setFont(monoFont(10));
    const auto column = [&](int from, double width, const QString &text, bool highlighted) {
        const QRect box(from, rect.top(), int(width) - 2, rect.height());
        painter.setPen(highlighted ? palette.modifiedText : palette.dimText);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
    };
    // A size that is not set is formatted as 0. The highlight is decided for the whole row, so the
    // values on both sides change colour together.
    column(sizeX, widths.size, formatFileSize(entry->size.value_or(0)), sizeDiffers(row));
    column(modifiedX, widths.modified, formatModifiedTime(entry->modified), timeDiffers(row));
}

// Rows whose sides are equal get a plain strip without arrows. mousePressEvent and mouseMoveEvent
// make the same status test, so the empty strip does not react as if arrows were there. In other
// rows an arrow that copyArrowEnabled refuses is dimmed and does not light up under the pointer.
void DirTreeList::paintCopyColumn(QPainter &painter, const AppPalette &palette, int index,
                                  const DirRow &row, const QRect &rect)
{
    if (row.status() == DiffStatus::same) {
        painter.fillRect(rect, alternateBackground(palette));
        return;
    }
    painter.fillRect(rect, fadedColor(strongColor(palette, row.status()), 0.07));
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), palette.border);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), palette.border);
    for (bool pointsLeft : {true, false}) {
        const QRect button = copyArrowRect(index, pointsLeft);
        const bool enabled = copyArrowEnabled(row, pointsLeft);
        const bool hovered =
            enabled && m_hoveredArrow && *m_hoveredArrow == std::make_pair(index, pointsLeft);
        if (hovered) {
            painter.setPen(palette.accent);
            painter.setBrush(fadedColor(palette.accent, 0.15));
            painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        const QColor color =
            hovered ? palette.accent : (enabled ? palette.mutedText : palette.dimText);
        paintIcon(painter, button, pointsLeft ? glyphs::arrowBack : glyphs::arrowForward, 14,
                  color);
    }
}

// Asks for a new order but does not apply it: m_sortColumn changes only through setSortOrder,
// which is left to the receiver of onSortChanged. With size ascending, a click on size asks for
// descending and a click on name asks for name ascending.
void DirTreeList::sortTitleClicked(DirSortColumn column)
{
    DirSortDirection direction = DirSortDirection::ascending;
    if (column == m_sortColumn)
        direction = m_sortDirection == DirSortDirection::ascending ? DirSortDirection::descending
                                                                   : DirSortDirection::ascending;
    if (onSortChanged)
        onSortChanged(column, direction);
}

// Handles a completed left click in a cell. An empty cell, or the one being renamed, ignores it.
// Folders are selected by each click and toggle only near their arrow; files go on to the click
// timing further down.
void DirTreeList::cellTapped(int index, bool leftSide, int localX, Qt::KeyboardModifiers modifiers)
{
    if (index < 0 || index >= m_state.filteredRows().size())
        return;
    // A copy, because the callbacks below may lead to a rebuild, which replaces the list a
    // reference would point into.
    const DirRow row = m_state.filteredRows().at(index);
    if (!(leftSide ? row.left : row.right) || m_state.isRenaming(row, leftSide))
        return;
    const auto select = [&] {
        m_state.tapRow(row, leftSide, modifiers);
        setFocus(Qt::MouseFocusReason);
        viewport()->update();
    };
    if (row.isDirectory()) {
        select();
        // localX counts from the cell's left edge. The name starts at depth * 16 + 38, so the zone
        // covers indent, arrow, icon and 3 pixels more; at depth 2 it ends before 73.
        if (localX < row.depth * 16 + 41 && onToggleRow)
            onToggleRow(row);
        return;
    }
    const qint64 now = m_clock();
    const bool sameCell = m_lastClickRow && *m_lastClickRow == row && m_lastClickLeft == leftSide;
    // The time since the last file click decides, provided it hit the same row and side; otherwise
    // 99999 takes its place, which is above both limits. After a click at 0 ms that selected the
    // file, a second one at 200 opens it, one at 800 starts a rename if it is still the only
    // selected row, and one at 2000 just selects it again. An opening click is remembered too, so
    // a third click within 300 ms opens once more.
    const qint64 dt = sameCell ? now - m_lastClickTime : 99'999;
    m_lastClickRow = row;
    m_lastClickLeft = leftSide;
    m_lastClickTime = now;
    if (dt < 300) {
        if (onOpenRow)
            onOpenRow(row);
    } else if (!m_state.isOnlySelected(row) || dt >= 1500) {
        select();
    } else {
        startRename(row, leftSide);
    }
}

// Call this before the shown entries are freed. Rows, selection, anchor, mark and last click hold
// entry pointers that would dangle, and the hovered and pressed arrows hold indexes into the old
// list. The status filter and the tree pointers from setTrees stay as they are, so a rebuild()
// would read those trees again.
void DirTreeList::forgetRows()
{
    m_state.selectedRows.clear();
    m_state.anchorRow.reset();
    m_state.markedEntry = nullptr;
    m_state.cancelRename();
    m_state.setRows({}, m_statusFilter);
    m_lastClickRow.reset();
    m_hoveredRow.reset();
    m_hoveredArrow.reset();
    m_pressedArrow.reset();
    placeRenameField();
    viewport()->update();
}

void DirTreeList::startRename(const DirRow &row, bool leftSide)
{
    // The slow second click and the menu item both arrive here, so this covers them while file
    // operations are off. F2 goes through m_state instead and has its own check in keyPressEvent.
    if (!m_fileOperations)
        return;
    m_state.startRename(row, leftSide);
    placeRenameField();
    viewport()->update();
}

// Makes the line edit match m_state: shows it over the renamed row, moves it, or hides it. It has
// to run after the rows, the scroll position or the rename state change. A renamed row that the
// filter or a collapsed folder has removed gives index -1 and counts as no rename. The text is
// loaded only when the field goes from hidden to shown, so moving it keeps what has been typed.
void DirTreeList::placeRenameField()
{
    const int index =
        m_state.renamingRow ? int(m_state.filteredRows().indexOf(*m_state.renamingRow)) : -1;
    if (index < 0) {
        if (m_renameField && m_renameField->isVisible()) {
            // Read before hide(), which takes the focus away. The list then claims the focus, so
            // its keys work again at once.
            const bool hadFocus = m_renameField->hasFocus();
            m_renameField->hide();
            if (hadFocus)
                setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (!m_renameField) {
        // A child of the viewport, so the viewport coordinates of nameRect() fit it directly. It
        // is made on first use and reused for later renames.
        m_renameField = new QLineEdit(viewport());
        m_renameField->setObjectName(QStringLiteral("renameField"));
        m_renameField->setFrame(true);
        // The theme's field padding and text size are for full-height fields:
        // in a row they would leave no room for the name.
        const AppPalette &palette = paletteOf(this);
        m_renameField->setStyleSheet(
            QStringLiteral("QLineEdit#renameField { padding: 0 4px; font-size: 12px;"
                           " border: 1px solid %1; border-radius: 3px; }")
                .arg(palette.accent.name()));
        connect(m_renameField, &QLineEdit::returnPressed, this, [this] { finishRename(true); });
        // Return emits both signals and losing the focus emits this one alone, so clicking
        // elsewhere commits too. The second call after Return finds no rename in progress and does
        // nothing.
        connect(m_renameField, &QLineEdit::editingFinished, this, [this] { finishRename(true); });
    }
    const bool fresh = !m_renameField->isVisible();
    m_renameField->setGeometry(nameRect(index, m_state.renameSideLeft));
    m_renameField->setFont(nameFont(false));
    if (fresh) {
        m_renameField->setText(m_state.renameText);
        m_renameField->show();
        m_renameField->setFocus(Qt::OtherFocusReason);
        // A file's stem only, so typing keeps its extension; a leading dot is no extension.
        const int dot = m_state.renameText.lastIndexOf(QLatin1Char('.'));
        // For report.txt the dot is at 6 and "report" is selected; for archive.tar.gz it is at 11
        // and "archive.tar" is. A name like .profile has it at 0 and one without a dot gives -1,
        // so both are selected whole, as are folder names.
        if (!m_state.renamingRow->isDirectory() && dot >= 1)
            m_renameField->setSelection(0, dot);
        else
            m_renameField->selectAll();
    }
}

void DirTreeList::finishRename(bool commit)
{
    if (!m_state.renamingRow)
        return;
    // Row, side and text are copied out first, because ending the rename below clears the state
    // they come from.
    const DirRow row = *m_state.renamingRow;
    const bool leftSide = m_state.renameSideLeft;
    const QString text = m_renameField ? m_renameField->text() : m_state.renameText;
    // Must come before the field is hidden. Hiding it or moving the focus can emit editingFinished
    // again, and that nested call has to find no rename in progress, or the name would be
    // committed twice.
    m_state.cancelRename();
    placeRenameField();
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
    // Comes last, so a handler that rebuilds the rows or opens a dialog finds the rename already
    // over and the field gone.
    if (commit && onCommitRename)
        onCommitRename(row, leftSide, text);
}

// Builds the menu for one cell and gives it to parent. It also changes the selection: unless the
// clicked row is one of several selected, the selection is cleared and the items speak of a single
// entry. For one of several, the labels carry the count and the selection stays for the receiver
// to act on.
QMenu *DirTreeList::buildContextMenu(const DirRow &row, bool leftSide, QWidget *parent)
{
    const AppLocalizations &texts = AppLocalizations::current();
    const AppPalette &palette = paletteOf(this);
    // Counts of the moment of the click, before the selection may be cleared.
    const int count = int(m_state.selectedRows.size());
    const bool several = m_state.isOneOfSeveralSelected(row);
    if (!several && count > 0) {
        m_state.selectedRows.clear();
        viewport()->update();
    }
    DirEntry *entry = leftSide ? row.left : row.right;
    auto *menu = new QMenu(parent);
    const auto add = [this, menu](const QString &text, std::function<void()> action) {
        // The receiver of the connection is the list, not the menu, so the queued call still
        // arrives when the menu has been deleted on closing. The actions hold their row by value,
        // since they run after this method has returned.
        QAction *item = menu->addAction(text);
        // Runs once the menu has closed.
        connect(item, &QAction::triggered, this, std::move(action), Qt::QueuedConnection);
        return item;
    };
    if (m_fileOperations) {
        add(leftSide ? (several ? texts.copyCountItemsRight(count) : texts.copyToRight())
                     : (several ? texts.copyCountItemsLeft(count) : texts.copyToLeft()),
            [this, row, leftSide] {
                if (onCopyToOtherSide)
                    onCopyToOtherSide(row, leftSide);
            });
        menu->addSeparator();
        QAction *remove = add(several ? texts.deleteCountItems(count) : texts.deleteAction(),
                              [this, row, leftSide] {
                                  if (onDeleteEntries)
                                      onDeleteEntries(row, leftSide);
                              });
        // Menus take no colour per item: the icon carries the error colour.
        remove->setIcon(QIcon(iconPixmap(0xe872, palette.removedStrong, 16)));
        remove->setProperty("destructive", true);
        if (count <= 1) {
            menu->addSeparator();
            add(texts.rename(), [this, row, leftSide] { startRename(row, leftSide); });
        }
    }
    // Opening and comparing are for files and need an entry on the clicked side; a cell without
    // one gets none of these items.
    if (!row.isDirectory() && entry) {
        menu->addSeparator();
        add(texts.openInExternalEditor(), [this, entry] {
            if (onOpenExternal)
                onOpenExternal(entry->path);
        });
        menu->addSeparator();
        DirEntry *marked = m_state.markedEntry;
        const auto toggle = [this, entry] {
            m_state.toggleCompareMark(entry);
            viewport()->update();
        };
        // Three cases: the marked entry itself only offers to clear the mark, another file offers
        // a comparison with the marked one as well as marking, and with nothing marked there is
        // just the marking item.
        if (marked == entry) {
            add(texts.clearSelection(), toggle);
        } else {
            if (marked) {
                add(texts.compareWithName(marked->name), [this, entry] {
                    m_state.compareWithMarked(entry);
                    viewport()->update();
                });
            }
            add(texts.selectForComparison(), toggle);
        }
    }
    return menu;
}

void DirTreeList::showContextMenu(const DirRow &row, bool leftSide, const QPoint &globalPos)
{
    QMenu *menu = buildContextMenu(row, leftSide, this);
    // popup() returns at once, so nobody is left here to delete the menu; it has to do that itself
    // when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void DirTreeList::mousePressEvent(QMouseEvent *event)
{
    const std::optional<int> index = rowIndexAt(event->pos());
    m_pressedArrow.reset();
    if (!index || event->button() != Qt::LeftButton)
        return;
    for (bool pointsLeft : {true, false}) {
        if (copyArrowRect(*index, pointsLeft).contains(event->pos()) &&
            m_state.filteredRows().at(*index).status() != DiffStatus::same) {
            // The press ends here either way. On a disabled arrow m_pressedArrow stays empty, so
            // releasing over the arrow does nothing.
            if (copyArrowEnabled(m_state.filteredRows().at(*index), pointsLeft))
                m_pressedArrow = std::make_pair(*index, pointsLeft);
            return;
        }
    }
    const int cell = cellWidth();
    // Counted from the left edge of the cell on either side, because cellTapped compares it with
    // the toggle zone. With 400 pixel cells and a copy column of 48, a press at 460 becomes 12 in
    // the right cell.
    m_lastPressX =
        event->pos().x() < cell ? event->pos().x() : event->pos().x() - cell - copyColumnWidth;
}

void DirTreeList::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<int> index = rowIndexAt(event->pos());
    if (!index || event->button() != Qt::LeftButton)
        return;
    // A press that began on an arrow must end on the same arrow of the same row. Released over
    // another row or a cell it is cancelled and does not turn into a cell click. The callback's
    // second argument is the source side, and the left-pointing arrow copies from the right, hence
    // !pointsLeft.
    if (m_pressedArrow) {
        const auto [pressedIndex, pointsLeft] = *m_pressedArrow;
        m_pressedArrow.reset();
        if (pressedIndex == *index && copyArrowRect(*index, pointsLeft).contains(event->pos()) &&
            onCopyToOtherSide)
            onCopyToOtherSide(m_state.filteredRows().at(*index), !pointsLeft);
        return;
    }
    const int x = event->pos().x();
    const int cell = cellWidth();
    if (x < cell)
        cellTapped(*index, true, m_lastPressX, event->modifiers());
    else if (x >= cell + copyColumnWidth)
        cellTapped(*index, false, m_lastPressX, event->modifiers());
}

void DirTreeList::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<int> index = rowIndexAt(event->pos());
    std::optional<std::pair<int, bool>> arrow;
    if (index && m_state.filteredRows().at(*index).status() != DiffStatus::same) {
        for (bool pointsLeft : {true, false}) {
            if (copyArrowRect(*index, pointsLeft).contains(event->pos()))
                arrow = std::make_pair(*index, pointsLeft);
        }
    }
    // True only when the pointer enters, leaves or changes arrows. The old tip is hidden and the
    // 500 ms wait starts afresh, also when moving straight from one arrow to the other; moves
    // within one arrow let the wait run on.
    if (arrow != m_hoveredArrow) {
        QToolTip::hideText();
        m_hoveredArrow = arrow;
        m_toolTipPos = event->globalPos();
        if (arrow)
            m_toolTipTimer.start();
        else
            m_toolTipTimer.stop();
    }
    if (index != m_hoveredRow || arrow)
        viewport()->update();
    m_hoveredRow = index;
    // The click cursor over present cells and enabled arrows only.
    bool clickable = false;
    if (index) {
        const DirRow &row = m_state.filteredRows().at(*index);
        const int x = event->pos().x();
        const int cell = cellWidth();
        clickable = arrow ? copyArrowEnabled(row, arrow->second)
                          : (x < cell && row.left) || (x >= cell + copyColumnWidth && row.right);
    }
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Runs from the timer, later than the move that started it, so the arrow may be gone or its index
// past the end of a shorter list by then. Qt closes the tip once the pointer leaves the rectangle
// passed along, which is in viewport coordinates.
void DirTreeList::showArrowToolTip()
{
    if (!m_hoveredArrow || m_hoveredArrow->first >= m_state.filteredRows().size())
        return;
    const DirRow &row = m_state.filteredRows().at(m_hoveredArrow->first);
    QToolTip::showText(m_toolTipPos, copyArrowToolTip(row, m_hoveredArrow->second), viewport(),
                       copyArrowRect(m_hoveredArrow->first, m_hoveredArrow->second));
}

void DirTreeList::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    m_hoveredRow.reset();
    m_hoveredArrow.reset();
    m_toolTipTimer.stop();
    viewport()->update();
}

void DirTreeList::enterEvent(QEvent *event)
{
    QAbstractScrollArea::enterEvent(event);
    // Taking the focus on entry lets the keys work without a click. The rename field is spared,
    // because losing the focus would commit a half-typed name.
    if (!(m_renameField && m_renameField->hasFocus()))
        setFocus(Qt::MouseFocusReason);
}

bool DirTreeList::viewportEvent(QEvent *event)
{
    // The arrows show their own tooltips after a shorter wait.
    if (event->type() == QEvent::ToolTip)
        return true;
    // The event's position is the viewport's own: the rows are found from it
    // as the pointer's clicks find them, below the column titles.
    if (event->type() == QEvent::ContextMenu) {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        showContextMenuAt(menuEvent->pos(), menuEvent->globalPos());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DirTreeList::keyPressEvent(QKeyEvent *event)
{
    // m_state.onKey knows nothing of m_fileOperations here, so F2 is stopped before it gets there.
    // Ignoring the event passes the key on to the parent widget.
    if (event->key() == Qt::Key_F2 && !m_fileOperations) {
        event->ignore();
        return;
    }
    const bool handled = m_state.onKey(event->key(), event->modifiers(), event->isAutoRepeat());
    if (!handled) {
        event->ignore();
        return;
    }
    event->accept();
    // The key may have started or ended a rename, so the field is brought into line with the state
    // before the repaint.
    placeRenameField();
    viewport()->update();
}

void DirTreeList::contextMenuEvent(QContextMenuEvent *event)
{
    // Events of the viewport come through viewportEvent; what arrives here was
    // sent to the list itself: the menu key, or a click the header passed on.
    if (event->reason() != QContextMenuEvent::Keyboard)
        return;
    const QList<DirRow> &rows = m_state.filteredRows();
    const int index = m_state.anchorRow ? int(rows.indexOf(*m_state.anchorRow)) : -1;
    if (index < 0)
        return;
    // bottomLeft() lies inside the row and on the name of the focused side, so showContextMenuAt
    // finds the same cell from it as from a click there.
    const QRect name = nameRect(index, m_state.focusSideLeft);
    showContextMenuAt(name.bottomLeft(), viewport()->mapToGlobal(name.bottomLeft()));
}

// Mouse and keyboard menus both end here. The copy column, the space below the rows, a cell
// without an entry and the cell being renamed open no menu; in the last case the click must not
// disturb the edit.
void DirTreeList::showContextMenuAt(const QPoint &viewportPos, const QPoint &globalPos)
{
    const std::optional<int> index = rowIndexAt(viewportPos);
    if (!index)
        return;
    const int cell = cellWidth();
    if (viewportPos.x() >= cell && viewportPos.x() < cell + copyColumnWidth)
        return;
    const bool leftSide = viewportPos.x() < cell;
    const DirRow row = m_state.filteredRows().at(*index);
    if (!(leftSide ? row.left : row.right) || m_state.isRenaming(row, leftSide))
        return;
    showContextMenu(row, leftSide, globalPos);
}

} // namespace quorvane
