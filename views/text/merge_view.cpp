/*
 * Builds the three-way merge screen: three path bars on top, a table with the left, base and right
 * columns, and below a draggable handle the merged output. The rows live in MergeViewState; clicks
 * and keys call it to resolve, clear, undo or save, and its changed signal runs
 * MergeView::refresh, which updates the table and output from it. Both lists keep a table of
 * running tops that painting and hit tests share, so relayout has to run after a change of rows,
 * font or size. The state's callbacks and signals are connected before it is started.
 */
#include "views/text/merge_view.h"

#include "app/core/app_settings.h"
#include "app/ui/app_palette.h"
#include "app/ui/drop_overlay.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/remote_source_access.h"
#include "app/ui/save_questions.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/tab_content_factory.h"
#include "l10n/app_localizations.h"
#include "views/text/merge_view_state.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace quorvane {

namespace {

// One shared chooser, created on first use and empty until setMergeMenuChooser fills it. While it
// is empty, showMergeChoiceMenu opens a real menu.
MergeMenuChooser &menuChooser()
{
    static MergeMenuChooser chooser;
    return chooser;
}

using SavePathPicker =
    std::function<std::optional<QString>(QWidget *, const QString &, const QString &)>;
// Works like menuChooser, for the save path: an empty picker means that the file dialog is used.
// The two strings handed to it are the title and the suggested name.
SavePathPicker &savePathPicker()
{
    static SavePathPicker picker;
    return picker;
}

// Material Design glyphs of the merge screen.
constexpr char32_t checkGlyph = 0xe5ca;
constexpr char32_t warningGlyph = 0xe002;
constexpr char32_t editGlyph = 0xe3c9;
constexpr char32_t saveGlyph = 0xe161;

// Draws at double resolution so that the icon stays sharp on dense screens: size 14 gives a 28 by
// 28 pixmap that is still addressed as 14 by 14. The ratio is set before the painter starts, and
// the fill is needed because a new pixmap has undefined content.
QIcon glyphIcon(char32_t glyph, int size, const QColor &colour)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, QRectF(0, 0, size, size), glyph, size, colour);
    return QIcon(pixmap);
}

const AppPalette &paletteOf(const QWidget *widget)
{
    return AppPalette::of(widget->palette());
}

// Snaps the number to three weights: 600 and up gives DemiBold, 500 to 599 Medium, anything lower
// Normal. Sizes are in pixels because the layouts here use fixed pixel heights.
QFont uiFont(int pixels, int weight)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight >= 600 ? QFont::DemiBold : weight >= 500 ? QFont::Medium : QFont::Normal);
    return font;
}

// A button that is painted, not a widget: its label, its colour and the mode that a click applies.
struct Chip
{
    AcceptMode mode;
    QString label;
    QColor colour;
};

// Shared by measuring, painting and hit tests. The mouse handlers of both lists name the same
// three modes themselves, so a chip added here reacts to clicks only once it is added there too.
// Right-first has no chip and is reached through the table's menu.
QList<Chip> choiceChips(const AppPalette &palette)
{
    return {
        {AcceptMode::left, AppLocalizations::current().acceptLeft(), palette.mergeLeftStrong},
        {AcceptMode::right, AppLocalizations::current().acceptRight(), palette.mergeRightStrong},
        {AcceptMode::bothLeftFirst, AppLocalizations::current().bothLeftRight(), palette.accent}};
}

// The chips laid out from a left edge, each as wide as its label needs.
// The conflict header: icon, label, then the chips after the label's own width,
// which differs by language.
constexpr int conflictLabelLeft = 30;
// The chips of a card's choice bar sit this far inside it.
constexpr int choiceBarPadding = 4;
constexpr int conflictChipsGap = 10;

// Used both to measure the label and to paint it; with two different fonts the chips could run
// into the text.
QFont conflictLabelFont()
{
    return uiFont(10, 600);
}

// A label 50 pixels wide puts the first chip at 30 + 50 + 10 = 90. It is measured on each call, so
// painting and hit tests agree in every language.
int conflictChipsLeft()
{
    const int label =
        QFontMetrics(conflictLabelFont()).horizontalAdvance(AppLocalizations::current().conflict());
    return conflictLabelLeft + label + conflictChipsGap;
}

QList<QRect> layoutChips(const QList<Chip> &chips, int x, int y, int height)
{
    const QFontMetrics metrics(uiFont(10, 500));
    QList<QRect> rects;
    for (const Chip &chip : chips) {
        // The 26 extra pixels hold the check mark and the padding that paintChip uses, so the font
        // measured here must match the one painted there. With labels of 40 and 60 pixels from x
        // 90, the first chip is 66 wide and the second starts at 90 + 66 + 6 = 162.
        const int width = metrics.horizontalAdvance(chip.label) + 26;
        rects.append(QRect(x, y, width, height));
        x += width + 6;
    }
    return rects;
}

void paintChip(QPainter &painter, const QRect &rect, const Chip &chip, const QColor &fill)
{
    painter.setPen(QPen(withAlpha(chip.colour, 0.5), 1));
    painter.setBrush(fill);
    // The half-pixel inset centres the one-pixel pen within the outermost pixels, so the outline
    // stays sharp and inside the rectangle.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(chip.colour);
    painter.setFont(uiFont(10, 500));
    paintIcon(painter, QRectF(rect.left() + 5, rect.top(), 10, rect.height()), checkGlyph, 10,
              chip.colour);
    painter.drawText(rect.adjusted(18, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, chip.label);
}

// Paints one line with its number for both the table and the output list. An absent text is
// hatched to show that the side has no such line, whereas an empty text is a real blank line and
// keeps its number. An invalid background colour means no fill.
void paintLine(QPainter &painter, const QRect &rect, std::optional<int> number,
               const std::optional<QString> &text, const QColor &background,
               const AppPalette &palette, const QFont &font)
{
    if (background.isValid())
        painter.fillRect(rect, background);
    constexpr int gutter = 48;
    painter.setFont(font);
    if (!text) {
        // A side without the line: a hatched placeholder.
        painter.fillRect(rect.adjusted(gutter, 0, 0, 0),
                         QBrush(withAlpha(palette.border, 0.6), Qt::BDiagPattern));
        return;
    }
    painter.setPen(palette.dimText);
    if (number)
        painter.drawText(QRect(rect.left(), rect.top(), gutter - 8, rect.height()),
                         Qt::AlignVCenter | Qt::AlignRight, QString::number(*number));
    painter.setPen(palette.primaryText);
    QString shown = *text;
    // A carriage return kept from the source text would show as a stray glyph. It is cut from the
    // local copy, so the row's own text keeps it.
    if (shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    painter.drawText(rect.adjusted(gutter, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

QColor tintColour(MergeTint tint, const AppPalette &palette)
{
    switch (tint) {
    case MergeTint::left:
        return palette.mergeLeftFill;
    case MergeTint::right:
        return palette.mergeRightFill;
    case MergeTint::none:
        break;
    }
    // An invalid colour, which paintLine takes as leaving the background alone.
    return {};
}

} // namespace

// The fixed titles above the three columns, in the table's top margin.
class MergeColumnHeader : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = paletteOf(this);
        QPainter header(this);
        header.fillRect(rect(), palette.deepBackground);
        header.setFont(uiFont(11, 600));
        header.setPen(palette.dimText);
        // Three equal columns with two one-pixel lines between them, by the same formula as
        // MergeTable::cellRect. A width of 902 gives columns of 300 starting at 0, 301 and 602,
        // with lines at 300 and 601.
        const int w = (width() - 2) / 3;
        const QStringList titles{AppLocalizations::current().leftOursLabel(),
                                 AppLocalizations::current().baseLabel(),
                                 AppLocalizations::current().rightTheirsLabel()};
        for (int i = 0; i < 3; ++i) {
            header.drawText(QRect(i * (w + 1) + 10, 0, w - 10, height()),
                            Qt::AlignVCenter | Qt::AlignLeft, titles[i]);
            if (i > 0)
                header.fillRect(QRect(i * (w + 1) - 1, 0, 1, height()), palette.border);
        }
        header.fillRect(QRect(0, height() - 1, width(), 1), palette.border);
    }
};

// Replaces the menu for the whole program, not for one view. An empty function brings the real
// menu back.
void setMergeMenuChooser(MergeMenuChooser chooser)
{
    menuChooser() = std::move(chooser);
}

// Shows the entries, waits for a pick and then runs one of the two callbacks. Nothing is called
// for an empty list or a dismissed menu. An empty clear function is allowed: the real menu then
// leaves that entry out, and a chooser that picks it anyway has no effect.
void showMergeChoiceMenu(QWidget *parent, const QPoint &globalPos,
                         const QList<MergeChoice> &entries,
                         const std::function<void(AcceptMode)> &accept,
                         const std::function<void()> &clear)
{
    if (entries.isEmpty())
        return;
    std::optional<MergeChoice> picked;
    if (menuChooser()) {
        picked = menuChooser()(parent, globalPos, entries);
    } else {
        QMenu menu(parent);
        menu.setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 0 16px; }"));
        for (MergeChoice choice : entries) {
            if (choice == MergeChoice::clear) {
                if (!clear)
                    continue;
                menu.addSeparator();
            }
            // The choice travels as an integer in the action's data, so the result depends neither
            // on the translated label nor on the position in the menu.
            menu.addAction(mergeChoiceLabel(choice))->setData(int(choice));
        }
        // exec blocks in its own event loop and returns null when the menu is dismissed, which
        // leaves picked empty.
        if (QAction *chosen = menu.exec(globalPos))
            picked = MergeChoice(chosen->data().toInt());
    }
    if (!picked)
        return;
    if (const std::optional<AcceptMode> mode = mergeChoiceMode(*picked))
        accept(*mode);
    else if (clear)
        clear();
}

// ---- MergeTable

MergeTable::MergeTable(MergeViewState &state, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
    , m_fontSize(defaultFontSize)
{
    setFrameShape(QFrame::NoFrame);
    // Reserves the strip above the viewport for the titles. The header is a child of the table and
    // not of the viewport, so it stays put while the rows scroll.
    setViewportMargins(0, columnHeaderHeight, 0, 0);
    m_header = new MergeColumnHeader(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);
}

// Row heights follow the font size, so the tops have to be computed again and a repaint alone
// would not do.
void MergeTable::setFontSize(double size)
{
    m_fontSize = size;
    relayout();
}

// Rounds to whole pixels so that rows meet without gaps: size 13 gives 21, and 12.5 also gives 21,
// as lround rounds halves away from zero.
int MergeTable::lineHeight() const
{
    return int(std::lround(m_fontSize + 8));
}
int MergeTable::headerBarHeight() const
{
    return 26;
}

// Tells whether a row carries the conflict bar above its line. Only the row that opens a chunk
// can, so a chunk of several rows gets one bar, and the bar goes away once that row is resolved.
// An index outside the rows gives false.
bool MergeTable::hasConflictHeader(int row) const
{
    const QList<MergeRow> &rows = m_state.rows();
    if (row < 0 || row >= rows.size())
        return false;
    const MergeRow &r = rows[row];
    const bool firstOfChunk = row == 0 || rows[row - 1].chunk != r.chunk;
    return firstOfChunk && r.state == ThreeWayStatus::conflict && !r.resolvedLines;
}

void MergeTable::refresh()
{
    relayout();
}

// Computes the running tops with one extra entry for the total height, so that a row's height is
// the difference of two neighbours. With lines of 21 and a bar of 26, a conflict row followed by a
// plain one gives 0, 47 and 68. It must run whenever rows, font or size change, since rowRect and
// rowAt read these values.
void MergeTable::relayout()
{
    const int count = int(m_state.rows().size());
    m_rowTops.resize(count + 1);
    int y = 0;
    for (int i = 0; i < count; ++i) {
        m_rowTops[i] = y;
        y += lineHeight() + (hasConflictHeader(i) ? headerBarHeight() : 0);
    }
    m_rowTops[count] = y;
    // The scroll position stays across reruns and resolutions.
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content of 1000 pixels in a viewport of 600 gives a range of 0 to 400. Setting the range
    // moves the position only if it now lies outside, and content shorter than the viewport gives
    // a range of zero.
    verticalScrollBar()->setRange(0, std::max(0, y - viewport()->height()));
    viewport()->update();
    update();
}

void MergeTable::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The header is in no layout, so it is placed by hand, with the same height as the margin
    // reserved in the constructor.
    m_header->setGeometry(0, 0, width(), columnHeaderHeight);
    relayout();
}

void MergeTable::scrollContentsBy(int, int)
{
    // Positions are derived from the scroll bar's value at each use, so a repaint is enough and no
    // child widget has to move.
    viewport()->update();
}

// Gives the row in viewport coordinates, including its conflict bar. The check goes by the
// computed tops, so an index that has not been laid out gives a null rectangle.
QRect MergeTable::rowRect(int row) const
{
    if (row < 0 || row + 1 >= m_rowTops.size())
        return {};
    const int top = m_rowTops[row] - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), m_rowTops[row + 1] - m_rowTops[row]);
}

QRect MergeTable::cellRect(int row, MergeCell cell) const
{
    const QRect line = rowRect(row);
    if (line.isNull())
        return {};
    // The line sits at the bottom of the row, under the bar if there is one. For a row at 0 with a
    // height of 47 and a line of 21, bottom() is 46 and the cell starts at 46 + 1 - 21 = 26;
    // without a bar the cell fills the row.
    const int top = line.bottom() + 1 - lineHeight();
    const int width = (line.width() - 2) / 3;
    const int index = cell == MergeCell::left ? 0 : cell == MergeCell::base ? 1 : 2;
    return QRect(index * (width + 1), top, width, lineHeight());
}

// A row without a conflict bar, or a mode without a chip, gives a null rectangle. It contains no
// point, so the mouse handler can test it without asking first. The offsets of 4 and 8 leave four
// pixels free above and below the chip.
QRect MergeTable::chipRect(int row, AcceptMode mode) const
{
    if (!hasConflictHeader(row))
        return {};
    const QRect line = rowRect(row);
    const QList<Chip> chips = choiceChips(paletteOf(this));
    const QList<QRect> rects =
        layoutChips(chips, conflictChipsLeft(), line.top() + 4, headerBarHeight() - 8);
    for (int i = 0; i < chips.size(); ++i) {
        if (chips[i].mode == mode)
            return rects[i];
    }
    return {};
}

int MergeTable::rowAt(int y) const
{
    const int content = y + verticalScrollBar()->value();
    // Finds the first top beyond the position and steps back one. With tops 0, 47 and 68, position
    // 50 stops at 68 and gives row 1; position 68 gives index 2, which is no row, and becomes -1.
    // An empty table of tops also ends in -1.
    const auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), content);
    const int row = int(it - m_rowTops.begin()) - 1;
    return row >= 0 && row < m_state.rows().size() ? row : -1;
}

// Paints just the visible rows, from the one at the upper edge until a row starts below the
// viewport, so the cost depends on the window and not on the size of the merge. The time taken is
// stored on both ways out.
void MergeTable::paintEvent(QPaintEvent *)
{
    QElapsedTimer timer;
    timer.start();
    const AppPalette &palette = paletteOf(this);
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette.background);
    const QList<MergeRow> &rows = m_state.rows();
    if (rows.isEmpty()) {
        painter.setFont(uiFont(13, 400));
        painter.setPen(palette.dimText);
        painter.drawText(viewport()->rect(), Qt::AlignCenter,
                         AppLocalizations::current().noDifferences());
        m_lastPaintNs = timer.nsecsElapsed();
        return;
    }
    QFont mono = monoFont(int(std::lround(m_fontSize)));
    const int first = std::max(0, rowAt(0));
    const int height = viewport()->height();
    for (int i = first; i < rows.size(); ++i) {
        const QRect line = rowRect(i);
        if (line.top() > height)
            break;
        const MergeRow &row = rows[i];
        if (hasConflictHeader(i)) {
            const QRect bar(0, line.top(), line.width(), headerBarHeight());
            painter.fillRect(bar, palette.removedFill);
            painter.setPen(QPen(palette.removedStrong, 0.5));
            painter.drawLine(QPointF(0, bar.top() + 0.25), QPointF(bar.right(), bar.top() + 0.25));
            painter.drawLine(QPointF(0, bar.bottom() + 0.75),
                             QPointF(bar.right(), bar.bottom() + 0.75));
            painter.setPen(palette.removedText);
            paintIcon(painter, QRectF(10, bar.top(), 14, bar.height()), warningGlyph, 12,
                      palette.removedText);
            painter.setFont(conflictLabelFont());
            // The width is computed back from the start of the chips, which gives exactly the
            // measured label: 90 - 10 - 30 = 50 in the example above.
            painter.drawText(
                QRect(conflictLabelLeft, bar.top(),
                      conflictChipsLeft() - conflictChipsGap - conflictLabelLeft, bar.height()),
                Qt::AlignVCenter | Qt::AlignLeft, AppLocalizations::current().conflict());
            const QList<Chip> chips = choiceChips(palette);
            for (int c = 0; c < chips.size(); ++c)
                paintChip(painter, chipRect(i, chips[c].mode), chips[c], palette.surface);
        }
        // A side is tinted when it differs from the base, so identical changes and conflicts tint
        // both sides, while a left change leaves the right cell plain. The base cell is tinted for
        // each kind of change.
        const bool changed = row.state != ThreeWayStatus::unchanged;
        const bool leftTint = row.state == ThreeWayStatus::leftChanged ||
                              row.state == ThreeWayStatus::bothSame ||
                              row.state == ThreeWayStatus::conflict;
        const bool rightTint = row.state == ThreeWayStatus::rightChanged ||
                               row.state == ThreeWayStatus::bothSame ||
                               row.state == ThreeWayStatus::conflict;
        paintLine(painter, cellRect(i, MergeCell::left), row.leftLine, row.leftText,
                  leftTint ? palette.mergeLeftFill : QColor(), palette, mono);
        paintLine(painter, cellRect(i, MergeCell::base), row.baseLine, row.baseText,
                  changed ? palette.modifiedFill : QColor(), palette, mono);
        paintLine(painter, cellRect(i, MergeCell::right), row.rightLine, row.rightText,
                  rightTint ? palette.mergeRightFill : QColor(), palette, mono);
        const QRect base = cellRect(i, MergeCell::base);
        // These lines fill the one-pixel gaps that cellRect leaves on either side of the base
        // column.
        painter.fillRect(QRect(base.left() - 1, base.top(), 1, base.height()), palette.border);
        painter.fillRect(QRect(base.right() + 1, base.top(), 1, base.height()), palette.border);
    }
    m_lastPaintNs = timer.nsecsElapsed();
}

void MergeTable::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAt(event->pos().y());
    if (row < 0)
        return;
    const MergeRow &r = m_state.rows()[row];
    if (!r.chunk)
        return;
    // Copied out of the row because the state may replace its rows while it handles the call, or
    // while the menu is open and runs its own event loop. The callbacks therefore capture the
    // number and not the row.
    const int chunk = *r.chunk;
    if (event->button() == Qt::LeftButton) {
        // A left click acts on the chips alone; elsewhere in the row it does nothing. Rows without
        // a conflict bar give null rectangles here and so ignore the click.
        for (AcceptMode mode : {AcceptMode::left, AcceptMode::right, AcceptMode::bothLeftFirst}) {
            if (chipRect(row, mode).contains(event->pos())) {
                m_state.applyResolution(chunk, mode);
                return;
            }
        }
        return;
    }
    if (event->button() != Qt::RightButton)
        return;
    for (MergeCell cell : {MergeCell::left, MergeCell::base, MergeCell::right}) {
        // The cells cover just the text line, so a right click on the conflict bar or on a column
        // line opens no menu.
        if (!cellRect(row, cell).contains(event->pos()))
            continue;
        showMergeChoiceMenu(
            this, viewport()->mapToGlobal(event->pos()), cellMenuEntries(cell, r),
            [this, chunk](AcceptMode mode) { m_state.applyResolution(chunk, mode); },
            [this, chunk] { m_state.clearResolution(chunk); });
        return;
    }
}

// ---- MergeOutputList

MergeOutputList::MergeOutputList(MergeViewState &state, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
    , m_fontSize(defaultFontSize)
    , m_scroll(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and the chips that appear under
    // the pointer would not show.
    viewport()->setMouseTracking(true);
    m_scroll->setDuration(200);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_scroll->setEasingCurve(curve);
    // The animation drives the scroll bar instead of the blocks, so hit tests and painting, which
    // read the bar's value, stay right in mid-flight.
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

int MergeOutputList::lineHeight() const
{
    // One pixel less than in the table: size 13 gives 20. Block tops, line rectangles and the card
    // height all come from this value.
    return int(std::lround(m_fontSize + 7));
}

void MergeOutputList::setFontSize(double size)
{
    m_fontSize = size;
    relayout();
}

// Replaces the whole content. m_conflicts lists the block indices of the conflict cards, and
// m_current is a position in that list, not a block: with cards at blocks 1 and 3, m_current 1
// means block 3. The hover is dropped because an old index could now point at a different block.
void MergeOutputList::setItems(const QList<MergeOutputItem> &items)
{
    m_blocks = groupMergeOutputItems(items);
    m_conflicts.clear();
    for (int i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks[i].type == BlockType::conflict)
            m_conflicts.append(i);
    }
    m_current = m_conflicts.isEmpty() ? -1 : 0;
    m_hovered = -1;
    relayout();
}

void MergeOutputList::relayout()
{
    m_blockTops.resize(m_blocks.size() + 1);
    m_firstLines.resize(m_blocks.size());
    int y = 0;
    int line = 0;
    for (int i = 0; i < m_blocks.size(); ++i) {
        m_blockTops[i] = y;
        m_firstLines[i] = line;
        const bool conflict = m_blocks[i].type == BlockType::conflict;
        // A card is one line high however many rows its chunk has.
        y += lineHeight() * (conflict ? 1 : int(m_blocks[i].items.size()));
        // Conflict cards count no output lines.
        if (!conflict)
            line += int(m_blocks[i].items.size());
    }
    m_blockTops[m_blocks.size()] = y;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, y - viewport()->height()));
    viewport()->update();
}

void MergeOutputList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

int MergeOutputList::scrollPosition() const
{
    return verticalScrollBar()->value();
}
bool MergeOutputList::animating() const
{
    return m_scroll->state() == QAbstractAnimation::Running;
}

void MergeOutputList::goToConflict(int index)
{
    // Without this return the clamp below would get an upper bound of -1, under its lower bound of
    // 0, which std::clamp does not allow.
    if (m_conflicts.isEmpty())
        return;
    // Stops at both ends instead of wrapping round: with three conflicts, index 3 becomes 2 and
    // index -1 becomes 0.
    m_current = std::clamp(index, 0, int(m_conflicts.size()) - 1);
    m_scroll->stop();
    // Starting from the present position lets a quick second press carry on from where the first
    // scroll had got to instead of jumping.
    m_scroll->setStartValue(verticalScrollBar()->value());
    m_scroll->setEndValue(
        std::min(blockTop(m_conflicts[m_current]), verticalScrollBar()->maximum()));
    m_scroll->start();
}

void MergeOutputList::previousConflict()
{
    goToConflict(m_current - 1);
}
void MergeOutputList::nextConflict()
{
    goToConflict(m_current + 1);
}

// Viewport coordinates, as in MergeTable::rowRect. Reading the entry after the block works because
// relayout stores one top more than there are blocks.
QRect MergeOutputList::blockRect(int block) const
{
    if (block < 0 || block >= m_blocks.size())
        return {};
    const int top = m_blockTops[block] - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), m_blockTops[block + 1] - m_blockTops[block]);
}

// The bar exists for the hovered conflict card alone; any other block gives a null rectangle.
// value() returns a default block of type unchanged for an index out of range, so -1 falls out
// here as well even when nothing is hovered.
QRect MergeOutputList::choiceBarRect(int block) const
{
    if (block != m_hovered || m_blocks.value(block).type != BlockType::conflict)
        return {};
    const QRect card = blockRect(block);
    const QList<Chip> chips = choiceChips(paletteOf(this));
    const QList<QRect> rects = layoutChips(chips, 0, 0, 1);
    // The chips are laid out from 0 purely to measure them: right() + 1 of the last one is their
    // total width, and the padding is added on both sides.
    const int width = rects.last().right() + 1 + 2 * choiceBarPadding;
    const int height = card.height() - 3;
    // In a card 20 high starting at 0 the bar is 17 high and starts at 19 - 2 - 17 + 1 = 1, which
    // leaves one pixel above it and two below.
    return QRect(card.left() + 74, card.bottom() - 2 - height + 1, width, height);
}

// Lays the chips out again inside the bar, with the same padding that choiceBarRect added, so
// painted and clickable areas match. A bar 17 high gives chips of 13, placed two pixels below its
// upper edge. Without a bar the result is null and catches no click.
QRect MergeOutputList::choiceRect(int block, AcceptMode mode) const
{
    const QRect bar = choiceBarRect(block);
    if (bar.isEmpty())
        return {};
    const QList<Chip> chips = choiceChips(paletteOf(this));
    const int height = std::max(12, bar.height() - 4);
    const QList<QRect> rects = layoutChips(chips, bar.left() + choiceBarPadding,
                                           bar.top() + (bar.height() - height) / 2, height);
    for (int i = 0; i < chips.size(); ++i) {
        if (chips[i].mode == mode)
            return rects[i];
    }
    return {};
}

// Exists for a hovered left or right block that belongs to a chunk. The chip sits at the lower
// left: in a block 60 high starting at 0 it is 18 high, starts at 60 - 4 - 18 = 38 and ends four
// pixels above the edge.
QRect MergeOutputList::changeChipRect(int block) const
{
    const MergeOutputBlock &b = m_blocks.value(block);
    if (block != m_hovered || !b.chunk || (b.type != BlockType::left && b.type != BlockType::right))
        return {};
    const QRect area = blockRect(block);
    const int height = std::min(18, area.height() - 2);
    return QRect(area.left() + 4, area.bottom() + 1 - 4 - height, 66, height);
}

// The same search as MergeTable::rowAt, over the block tops. Positions below the last block give
// -1, which the hover code stores as no block.
int MergeOutputList::blockAt(int y) const
{
    const int content = y + verticalScrollBar()->value();
    const auto it = std::upper_bound(m_blockTops.begin(), m_blockTops.end(), content);
    const int block = int(it - m_blockTops.begin()) - 1;
    return block >= 0 && block < m_blocks.size() ? block : -1;
}

void MergeOutputList::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = paletteOf(this);
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette.surface);
    const QFont mono = monoFont(int(std::lround(m_fontSize)));
    const int first = std::max(0, blockAt(0));
    for (int b = first; b < m_blocks.size(); ++b) {
        const QRect area = blockRect(b);
        if (area.top() > viewport()->height())
            break;
        const MergeOutputBlock &block = m_blocks[b];
        // The clip keeps the shadow, chips and borders of a block inside it. Each block must
        // restore the painter before the next one, so the conflict branch has its own restore
        // before it continues.
        painter.save();
        painter.setClipRect(area);
        if (block.type == BlockType::conflict) {
            painter.fillRect(area, palette.removedFill);
            painter.fillRect(QRect(area.left(), area.top(), 66, area.height()),
                             palette.deepBackground);
            // Icon and label are one pixel smaller than the output text. At size 13 the icon is 12
            // wide and the label starts at 74 + 12 + 6 = 92.
            const int small = int(std::lround(m_fontSize)) - 1;
            paintIcon(painter, QRectF(area.left() + 74, area.top(), small, area.height()),
                      warningGlyph, small, palette.removedText);
            painter.setPen(palette.removedText);
            painter.setFont(uiFont(small, 500));
            painter.drawText(area.adjusted(74 + small + 6, 0, 0, 0),
                             Qt::AlignVCenter | Qt::AlignLeft,
                             AppLocalizations::current().unresolvedConflict());
            if (b == m_hovered) {
                painter.setPen(QPen(palette.removedStrong, 1.5));
                painter.setBrush(Qt::NoBrush);
                // The inset is half the width of the 1.5 pixel pen, so the whole outline falls
                // inside the clip.
                painter.drawRect(QRectF(area).adjusted(0.75, 0.75, -0.75, -0.75));
                // A raised bar of its own, so that the card's label does not show
                // between the chips.
                const QRect bar = choiceBarRect(b);
                paintBoxShadow(painter, QRectF(bar), 4, QColor(0, 0, 0, 46), 3, 1);
                painter.setPen(QPen(palette.border, 1));
                painter.setBrush(palette.surface);
                painter.drawRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
                const QList<Chip> chips = choiceChips(palette);
                for (const Chip &chip : chips)
                    paintChip(painter, choiceRect(b, chip.mode), chip, palette.surface);
            }
            painter.restore();
            continue;
        }
        for (int i = 0; i < block.items.size(); ++i) {
            // groupMergeOutputItems puts each placeholder into a conflict block of its own, so the
            // items here are lines. std::get would throw on a placeholder, so that grouping must
            // hold.
            const auto &item = std::get<MergeLineItem>(block.items[i]);
            const QRect line(area.left(), area.top() + i * lineHeight(), area.width(),
                             lineHeight());
            // The stored count is the number of lines before the block, hence the + 1: the first
            // line after three earlier ones gets 3 + 0 + 1 = 4, with or without a card between
            // them.
            paintLine(painter, line, m_firstLines[b] + i + 1, item.text,
                      tintColour(item.tint, palette), palette, mono);
        }
        // Drawn after the lines, since their fills would otherwise cover the outline and the chip.
        if (b == m_hovered && (block.type == BlockType::left || block.type == BlockType::right)) {
            const QColor strong =
                block.type == BlockType::left ? palette.mergeLeftStrong : palette.mergeRightStrong;
            painter.setPen(QPen(strong, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(area).adjusted(0.75, 0.75, -0.75, -0.75));
            if (block.chunk) {
                const QRect chip = changeChipRect(b);
                painter.setPen(QPen(palette.border, 1));
                painter.setBrush(palette.surface);
                painter.drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
                paintIcon(painter, QRectF(chip.left() + 8, chip.top(), 11, chip.height()),
                          editGlyph, 11, palette.mutedText);
                painter.setPen(palette.mutedText);
                painter.setFont(uiFont(10, 500));
                painter.drawText(chip.adjusted(23, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 AppLocalizations::current().change());
            }
        }
        painter.restore();
    }
}

void MergeOutputList::mouseMoveEvent(QMouseEvent *event)
{
    const int block = blockAt(event->pos().y());
    // Repaints just when the pointer enters another block, as moves inside one block change
    // nothing on screen.
    if (block != m_hovered) {
        m_hovered = block;
        viewport()->update();
    }
}

void MergeOutputList::leaveEvent(QEvent *event)
{
    // Without this the last block would keep its outline and chips after the pointer has left the
    // list.
    m_hovered = -1;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void MergeOutputList::mousePressEvent(QMouseEvent *event)
{
    const int b = blockAt(event->pos().y());
    if (b < 0)
        return;
    // The chip rectangles exist for the hovered block alone. A press that arrives without a move
    // before it, for example after the items were replaced under a resting pointer, would
    // otherwise miss them.
    if (b != m_hovered) {
        m_hovered = b;
        viewport()->update();
    }
    // Copied on purpose: resolving a chunk can lead through the view's refresh to setItems, which
    // replaces m_blocks while this handler is still running.
    const MergeOutputBlock block = m_blocks[b];
    if (!block.chunk)
        return;
    const int chunk = *block.chunk;
    if (event->button() == Qt::LeftButton) {
        if (block.type == BlockType::conflict) {
            for (AcceptMode mode :
                 {AcceptMode::left, AcceptMode::right, AcceptMode::bothLeftFirst}) {
                if (choiceRect(b, mode).contains(event->pos())) {
                    m_state.applyResolution(chunk, mode);
                    return;
                }
            }
        } else if (changeChipRect(b).contains(event->pos())) {
            // Change does not pick a new side; it removes the resolution. A conflict then returns
            // as a card with its choices, and a one-sided change as its base text.
            m_state.clearResolution(chunk);
        }
        return;
    }
    // Cards offer their choices through the chips, so the menu is limited to left and right
    // blocks.
    if (event->button() == Qt::RightButton && block.type != BlockType::conflict &&
        block.type != BlockType::unchanged) {
        showMergeChoiceMenu(
            this, viewport()->mapToGlobal(event->pos()), outputBlockMenuEntries(),
            [this, chunk](AcceptMode mode) { m_state.applyResolution(chunk, mode); },
            [this, chunk] { m_state.clearResolution(chunk); });
    }
}

// ---- MergeOutputPanel

MergeOutputPanel::MergeOutputPanel(MergeViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_header(new QWidget(this))
    , m_count(new QLabel(m_header))
    , m_previous(new QToolButton(m_header))
    , m_next(new QToolButton(m_header))
    , m_save(new QPushButton(AppLocalizations::current().saveOutput(), m_header))
    , m_list(new MergeOutputList(state, this))
{
    const AppPalette &palette = paletteOf(this);
    m_header->setFixedHeight(32);
    // A plain child widget does not paint its background by itself, so without this the window
    // colour set below would not show.
    m_header->setAutoFillBackground(true);
    QPalette headerPalette = m_header->palette();
    headerPalette.setColor(QPalette::Window, palette.deepBackground);
    m_header->setPalette(headerPalette);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto *tag = new QLabel(AppLocalizations::current().outputLabel(), m_header);
    tag->setFont(uiFont(10, 600));
    tag->setStyleSheet(QStringLiteral("color: %1;").arg(palette.dimText.name()));
    row->addWidget(tag);
    m_count->setFont(uiFont(10, 600));
    row->addWidget(m_count);
    // Sets up one arrow button; the member pointer names the list's method that a click runs. The
    // references it captures are fine because it is called just within this constructor, and the
    // order of the calls is the order of the buttons in the row.
    const auto setUpNav = [&](QToolButton *button, const QString &tip, char32_t glyph,
                              void (MergeOutputList::*go)()) {
        button->setToolTip(tip);
        button->setIcon(glyphIcon(glyph, 14, palette.mutedText));
        button->setIconSize(QSize(14, 14));
        button->setFixedSize(20, 20);
        button->setAutoRaise(true);
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }"
                           "QToolButton:hover { background: %2; }")
                .arg(palette.mutedText.name(),
                     withAlpha(palette.accent, 0.15).name(QColor::HexArgb)));
        connect(button, &QToolButton::clicked, m_list, go);
        row->addWidget(button);
    };
    setUpNav(m_previous, AppLocalizations::current().previousConflict(), icons::expandLess,
             &MergeOutputList::previousConflict);
    setUpNav(m_next, AppLocalizations::current().nextConflict(), icons::expandMore,
             &MergeOutputList::nextConflict);
    // The stretch takes the free width and so pushes the save button to the right edge.
    row->addStretch(1);
    m_save->setFont(uiFont(11, 600));
    m_save->setIcon(glyphIcon(saveGlyph, 14, palette.accent));
    m_save->setIconSize(QSize(14, 14));
    m_save->setFlat(true);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }")
                              .arg(palette.accent.name()));
    connect(m_save, &QPushButton::clicked, this, [this] { m_state.saveOutput(); });
    row->addWidget(m_save);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_list, 1);
}

// Brings the header and the list in line with the state. At zero open conflicts the badge takes
// the added colour and both arrows are hidden, as there is nothing to step to. Handing over the
// items also resets the list's hover and current conflict.
void MergeOutputPanel::refresh()
{
    const AppPalette &palette = paletteOf(this);
    const int count = m_state.unresolvedCount();
    m_countColour = count == 0 ? palette.addedStrong : palette.removedStrong;
    m_count->setText(AppLocalizations::current().conflictCount(count));
    m_count->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                       " border-radius: 4px; padding: 1px 6px; }")
            .arg(m_countColour.name(), withAlpha(m_countColour, 0.12).name(QColor::HexArgb),
                 withAlpha(m_countColour, 0.4).name(QColor::HexArgb)));
    m_previous->setVisible(count > 0);
    m_next->setVisible(count > 0);
    m_list->setItems(m_state.outputItems());
}

// ---- MergeSplitBody

MergeSplitBody::MergeSplitBody(MergeViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_table(new MergeTable(state, this))
    , m_output(new MergeOutputPanel(state, this))
{
    // Moves have to arrive without a pressed button so that the cursor can change as soon as the
    // pointer is over the handle.
    setMouseTracking(true);
}

// Derives the handle from the fraction and not from stored pixels, so the split keeps its
// proportion when the window is resized: 0.6 of a height of 500 puts it at 300.
QRect MergeSplitBody::handleRect() const
{
    const int tableHeight = int(std::lround(m_fraction * height()));
    return QRect(0, tableHeight, width(), handleHeight);
}

void MergeSplitBody::place()
{
    const QRect handle = handleRect();
    m_table->setGeometry(0, 0, width(), handle.top());
    // handle.bottom() is the handle's last pixel row, so the output starts one below it. In a very
    // low window the rest would be negative and is held at 0.
    m_output->setGeometry(0, handle.bottom() + 1, width(),
                          std::max(0, height() - handle.bottom() - 1));
    update();
}

void MergeSplitBody::resizeEvent(QResizeEvent *)
{
    place();
}

void MergeSplitBody::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(handleRect(), m_dragging ? withAlpha(palette.accent, 0.3) : palette.border);
}

void MergeSplitBody::mousePressEvent(QMouseEvent *event)
{
    if (!handleRect().contains(event->pos()))
        return;
    // The position and fraction at the press are kept as the fixed start of the drag. Each move is
    // measured from them, so rounding does not add up and the handle stays under the pointer.
    m_dragging = true;
    m_pressY = event->pos().y();
    m_pressFraction = m_fraction;
    update();
}

void MergeSplitBody::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(m_dragging || handleRect().contains(event->pos()) ? Qt::SplitVCursor
                                                                : Qt::ArrowCursor);
    // The height is the divisor below, so a height of zero has to be turned away here.
    if (!m_dragging || height() <= 0)
        return;
    // At a height of 500, a drag from 0.5 by 100 pixels down gives 0.7; by 200 it would give 0.9
    // and is held at 0.8. Both parts thus keep at least about a fifth of the height.
    m_fraction =
        std::clamp(m_pressFraction + double(event->pos().y() - m_pressY) / height(), 0.2, 0.8);
    place();
}

void MergeSplitBody::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    update();
}

// ---- MergeView

MergeView::MergeView(AppState &state, AppSettings *settings, RemoteSourceAccess &remote,
                     const ComparisonTab &tab, QWidget *parent)
    : QWidget(parent)
    , m_state(new MergeViewState(state, remote, tab, this))
    , m_progress(new ProgressPanel(this))
    , m_error(new QLabel(this))
    , m_body(new MergeSplitBody(*m_state, this))
    , m_notice(new QLabel(this))
{
    // Lets the view take the keyboard focus, without which neither event nor keyPressEvent would
    // get its keys. In the initialisers above, m_body dereferences m_state, so the class has to
    // declare m_state before it.
    setFocusPolicy(Qt::StrongFocus);
    const AppPalette &palette = paletteOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *bars = new QHBoxLayout(bar);
    bars->setContentsMargins(0, 0, 0, 1);
    bars->setSpacing(0);
    const HeaderBarServices services{&state, &remote, settings};
    const std::array<QString, 3> labels{AppLocalizations::current().leftOursLabel(),
                                        AppLocalizations::current().baseLabel(),
                                        AppLocalizations::current().rightTheirsLabel()};
    // Left, base, right from left to right; the array is indexed by side.
    const std::array<MergeViewState::Side, 3> order{MergeViewState::left, MergeViewState::base,
                                                    MergeViewState::right};
    for (int i = 0; i < 3; ++i) {
        const MergeViewState::Side side = order[i];
        if (i > 0) {
            auto *line = new QWidget(bar);
            line->setFixedSize(1, 40);
            line->setAutoFillBackground(true);
            QPalette linePalette = line->palette();
            linePalette.setColor(QPalette::Window, palette.border);
            line->setPalette(linePalette);
            bars->addWidget(line);
        }
        auto *header = new SourceHeaderBar(labels[i], false, services, bar);
        // A path entered in one bar is passed for that side and nothing for the other two. The
        // arguments run base, left, right, unlike the order on screen.
        header->onSubmit = [this, side](const QString &path) {
            m_state->changeSidePath(
                side == MergeViewState::base ? std::optional(path) : std::nullopt,
                side == MergeViewState::left ? std::optional(path) : std::nullopt,
                side == MergeViewState::right ? std::optional(path) : std::nullopt);
        };
        // Stored by side and not by screen position, because refresh walks through the side
        // numbers.
        m_bars[side] = header;
        bars->addWidget(header, 1);
    }
    column->addWidget(bar);

    auto *stackHost = new QWidget(this);
    // Progress, error and merge body share one place, and refresh picks the one to show. The
    // notice is in no layout, so it can float above them.
    m_stack = new QStackedLayout(stackHost);
    m_stack->addWidget(m_progress);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setFont(uiFont(13, 400));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(palette.removedText.name()));
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_body);
    column->addWidget(stackHost, 1);

    m_notice->hide();
    m_notice->setAlignment(Qt::AlignCenter);

    // Settings may be null; both lists then keep their default font size. Otherwise the size is
    // applied once now and again on each change of the settings.
    if (settings) {
        const auto applyFont = [this, settings] {
            m_body->table()->setFontSize(settings->fontSize());
            m_body->outputPanel()->list()->setFontSize(settings->fontSize());
        };
        applyFont();
        connect(settings, &AppSettings::changed, this, applyFont);
    }
    m_state->promptParent = this;
    // No value means that the user cancelled; the dialog reports this as an empty string, which is
    // turned into an empty optional here. An installed picker replaces the dialog and follows the
    // same rule.
    m_state->askSavePath = [this]() -> std::optional<QString> {
        const QString title = AppLocalizations::current().saveOutputAs();
        const QString name = QStringLiteral("merged.txt");
        if (savePathPicker())
            return savePathPicker()(this, title, name);
        const QString chosen = QFileDialog::getSaveFileName(this, title, name);
        return chosen.isEmpty() ? std::nullopt : std::optional(chosen);
    };
    // The write is handed over as proceed and is not run here, so it depends on askBeforeSaving to
    // go on with it.
    m_state->askBeforeWriting = [this](const QString &target, const QStringList &lines,
                                       const TextFileFormat &newFileFormat,
                                       std::function<void()> proceed) {
        askBeforeSaving(this, {{target, lines, std::nullopt, newFileFormat}}, std::move(proceed));
    };
    connect(m_state, &MergeViewState::changed, this, &MergeView::refresh);
    // Progress updates the panel alone. A full refresh on each tick would also set the three paths
    // again.
    connect(m_state, &MergeViewState::progressTick, this, [this] {
        m_progress->setState(
            m_state->progressLabel().value_or(AppLocalizations::current().merging()),
            m_state->progress(), m_state->startedAt());
    });
    connect(m_state, &MergeViewState::notice, this, &MergeView::showNotice);
    // Started once the callbacks and connections are in place, so nothing the state reports from
    // here on is missed. The refresh after it sets the first page even if no signal has come yet.
    m_state->start();
    refresh();
}

MergeView::~MergeView()
{
    // The state is a child object and is deleted later, by the base class destructor. Ending it
    // here happens while the view and the callbacks that capture it are still whole.
    m_state->end();
}

void MergeView::setSavePathPicker(SavePathPicker picker)
{
    savePathPicker() = std::move(picker);
}

QWidget *MergeView::currentBody() const
{
    return m_stack->currentWidget();
}

// Loading takes precedence over an error, and an error over the rows. Table and output are updated
// just when they are about to show, so during a rerun they keep their content and scroll position
// behind the progress page.
void MergeView::refresh()
{
    for (int side = 0; side < 3; ++side)
        m_bars[side]->setPath(m_state->sidePath(MergeViewState::Side(side)));
    if (m_state->loading()) {
        m_progress->setState(
            m_state->progressLabel().value_or(AppLocalizations::current().merging()),
            m_state->progress(), m_state->startedAt());
        m_stack->setCurrentWidget(m_progress);
    } else if (m_state->errorText()) {
        m_error->setText(*m_state->errorText());
        m_stack->setCurrentWidget(m_error);
    } else {
        m_body->table()->refresh();
        m_body->outputPanel()->refresh();
        m_stack->setCurrentWidget(m_body);
    }
}

void MergeView::showNotice(const QString &text, int milliseconds, bool failure)
{
    const AppPalette &palette = paletteOf(this);
    m_notice->setText(text);
    m_notice->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid "
                       "%3; border-radius: 6px; padding: 8px 14px; }")
            .arg(failure ? palette.removedText.name() : palette.primaryText.name(),
                 palette.surface.name(), palette.border.name()));
    // The size has to be settled before the move, which depends on it: a notice 200 wide in a view
    // of 800 goes to x 300. It is raised because later siblings could cover it.
    m_notice->adjustSize();
    m_notice->move((width() - m_notice->width()) / 2, height() - m_notice->height() - 24);
    m_notice->raise();
    m_notice->show();
    QTimer::singleShot(milliseconds, m_notice, [notice = m_notice, text] {
        // A newer notice may have replaced the text by the time this timer fires; the comparison
        // lets it stay for its own time. The label as context drops the timer if the view is
        // destroyed first.
        if (notice->text() == text)
            notice->hide();
    });
}

// Shared by event and keyPressEvent, so that a key claimed from the window is also handled here.
// Ctrl+Shift+S is left to the window, while Ctrl+Shift+Z is taken and means redo.
bool MergeView::takesKey(const QKeyEvent &event)
{
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_F5:
        return true;
    case Qt::Key_Z:
    case Qt::Key_Y:
        return ctrl;
    case Qt::Key_S:
        return ctrl && !shift;
    default:
        return false;
    }
}

bool MergeView::event(QEvent *event)
{
    // The screen's keys win over the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && takesKey(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void MergeView::keyPressEvent(QKeyEvent *event)
{
    if (!takesKey(*event)) {
        // Keys that are not taken stay unaccepted, so they can travel on to the parent widgets.
        event->ignore();
        QWidget::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_F5:
        m_state->runMerge();
        break;
    case Qt::Key_Z:
        // takesKey has already checked that Ctrl is down, so Shift alone decides between redo and
        // undo.
        if (shift)
            m_state->redo();
        else
            m_state->undo();
        break;
    case Qt::Key_Y:
        m_state->redo();
        break;
    case Qt::Key_S:
        m_state->saveOutput();
        break;
    default:
        break;
    }
    event->accept();
}

void MergeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Takes the focus each time the tab is shown, so that the keys work without a click first.
    setFocus();
}

// Ties the three-way comparison type to this screen. The factory returns null without an
// application state, which MergeView needs as a reference; a missing remote access is replaced by
// the unavailable one for the same reason, while settings may stay null.
void registerMergeScreen()
{
    registerTabScreen(ComparisonType::threeWay,
                      [](const ComparisonTab &tab, const TabScreenContext &context,
                         QWidget *parent) -> QWidget * {
                          if (!context.state)
                              return nullptr;
                          RemoteSourceAccess &remote =
                              context.remote ? *context.remote : unavailableRemoteSources();
                          return new MergeView(*context.state, context.settings, remote, tab,
                                               parent);
                      });
}

} // namespace quorvane
