/*
 * Shows a finished workbook comparison as tabs over pages of two side-by-side tables.
 * WorkbookDiffView indexes the differing cells of each sheet once, puts cheap placeholders in a
 * stack and swaps in a real SheetPage when a sheet is first selected. A page feeds two SheetGrids
 * from the same SheetDiff and index, so both tables have the same extent and their vertical scroll
 * bars can follow each other. Text and change state are computed per cell, on request, by
 * SheetGridModel and painted by SheetCellDelegate. The models refer into the shared comparison and
 * do not copy it, so each holds a share of its ownership.
 */
#include "views/documents/office/workbook_diff_view.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quorvane {

namespace {

constexpr int cellWidth = 120;
constexpr int cellHeight = 32;
constexpr int headerHeight = 26;
constexpr int rowNumberWidth = 44;
constexpr qint64 columnsPerRow = 16384;

constexpr char32_t bannerPresentIcon = 0xe88f; // info outline
constexpr char32_t bannerAbsentIcon = 0xe14b;  // block
constexpr char32_t onlyLeftIcon = 0xe15d;      // remove circle outline
constexpr char32_t onlyRightIcon = 0xe148;     // add circle outline

// Packs a position into one hash key. Row 2, column 1 gives 2 * 16384 + 1 = 32769. Keys stay
// unique as long as columns are below columnsPerRow, and the last row of a full sheet needs 34
// bits, so the row is widened before the multiplication.
qint64 cellKey(int row, int col)
{
    return qint64(row) * columnsPerRow + col;
}

// Colours are written into the sheet as literal names, so the string is stale once the palette
// changes; SheetGrid::applyColors builds it again then.
QString semiBoldStyleSheet(const AppPalette &p)
{
    return QStringLiteral(
               "QTableView { background: %1; border: none; outline: 0; }"
               "QHeaderView { background: %2; border: none; }"
               "QHeaderView::section { background: %2; color: %3; border: none;"
               " border-right: 1px solid %4; border-bottom: 1px solid %4; font-weight: 600;"
               " padding: 0 6px; }"
               "QTableCornerButton::section { background: %2; border: none;"
               " border-right: 1px solid %4; border-bottom: 1px solid %4; }")
        .arg(p.surface.name(), p.deepBackground.name(), p.dimText.name(), p.border.name());
}

// The text in at most two lines; the second is cut with an ellipsis.
void drawTwoLines(QPainter *painter, const QRectF &rect, const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    QString plain = text;
    // QTextLayout breaks a line at the Unicode line separator, not at a plain newline. Both are
    // one character, so the offsets found in the layout also fit plain.
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(plain, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> spans;
    // A line has no length until its width is set, so each one is measured before the next is
    // created. Stopping after three keeps a very long cell text from being laid out in full.
    while (spans.size() < 3) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        spans << qMakePair(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const int shown = std::min<int>(int(spans.size()), 2);
    const qreal lineHeight = metrics.height();
    // Centres the one or two lines vertically: 28 units of height and one line of 14 leave 14
    // over, so drawing starts 7 below the top.
    qreal y = rect.top() + (rect.height() - shown * lineHeight) / 2;
    for (int i = 0; i < shown; ++i) {
        // The second line takes all the remaining text, not just its own span, so that eliding
        // sees the overflow and adds the ellipsis. The first of two lines was already wrapped to
        // fit and is drawn as it is.
        QString part = plain.mid(spans[i].first, i == 1 ? -1 : spans[i].second);
        part.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (i == 1 || shown == 1)
            part = metrics.elidedText(part.trimmed(), Qt::ElideRight, rect.width());
        painter->drawText(QRectF(rect.left(), y, rect.width(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, part);
        y += lineHeight;
    }
}

} // namespace

// Maps each listed position to its place in sheet.cells. The numbers are list positions, so the
// index is valid only for this very list in this order; if a position occurred twice, the later
// entry would win.
CellIndex indexCells(const SheetDiff &sheet)
{
    CellIndex index;
    index.reserve(int(sheet.cells.size()));
    for (int i = 0; i < sheet.cells.size(); ++i)
        index.insert(cellKey(sheet.cells[i].row, sheet.cells[i].col), i);
    return index;
}

// ---- the model --------------------------------------------------------------------------

SheetGridModel::SheetGridModel(std::shared_ptr<const WorkbookComparison> comparison,
                               const SheetDiff &diff, const XlsxSheet *sheet,
                               const CellIndex &index, bool isLeft, QObject *parent)
    : QAbstractTableModel(parent)
    , m_comparison(std::move(comparison))
    , m_diff(diff)
    , m_sheet(sheet)
    , m_index(index)
    , m_isLeft(isLeft)
{
}

// A table has no child rows, so a valid parent gets 0, as Qt expects of a flat model. Both sides
// report the extent of the comparison, not that of their own sheet, which keeps rows aligned.
int SheetGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_diff.rows;
}

int SheetGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_diff.cols;
}

// Null means that the comparison lists nothing at this position. The pointer goes into the shared
// comparison, which m_comparison keeps alive for as long as the model lives.
const CellDiff *SheetGridModel::diffAt(int row, int col) const
{
    const auto it = m_index.constFind(cellKey(row, col));
    return it == m_index.constEnd() ? nullptr : &m_diff.cells[*it];
}

bool SheetGridModel::isChanged(int row, int col) const
{
    const CellDiff *d = diffAt(row, col);
    return d && d->status != DiffStatus::same;
}

QString SheetGridModel::cellTextAt(int row, int col) const
{
    // The sheet is null on the side that lacks it, and a position may hold no value; both come out
    // as empty text.
    const auto sheetText = [&] {
        return m_sheet ? cellText(*m_sheet, row, col).value_or(QString()) : QString();
    };
    const CellDiff *d = diffAt(row, col);
    if (!d || d->status == DiffStatus::same)
        return sheetText();
    // A removed cell has text on the left only and an added one on the right only, while a
    // modified one takes each side's own value. For a cell removed from the left file, the right
    // model returns an empty string without looking at its sheet.
    switch (d->status) {
    case DiffStatus::removed:
        return m_isLeft ? d->left.value_or(sheetText()) : QString();
    case DiffStatus::added:
        return m_isLeft ? QString() : d->right.value_or(sheetText());
    default:
        return (m_isLeft ? d->left : d->right).value_or(QString());
    }
}

QVariant SheetGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The tooltip repeats the display text because the delegate cuts long cells after two lines;
    // this is where the full value can be read.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellTextAt(index.row(), index.column());
    if (role == changedRole)
        return isChanged(index.row(), index.column());
    return {};
}

QVariant SheetGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections count from 0 but the labels from 1: column section 26 becomes columnLetters(27),
    // "AA", and row section 0 becomes "1".
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? columnLetters(section + 1)
                                             : QString::number(section + 1);
    if (role == Qt::TextAlignmentRole)
        return orientation == Qt::Horizontal ? int(Qt::AlignCenter)
                                             : int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// ---- cells and banners ------------------------------------------------------------------

void SheetCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const AppPalette &p = AppPalette::of(option.palette);
    const bool changed = index.data(SheetGridModel::changedRole).toBool();
    const QRect r = option.rect;
    // The view uses one painter for all its cells, so pen and font are restored at the end.
    painter->save();
    painter->fillRect(r, changed ? p.modifiedFill : p.surface);
    // The table's own grid is switched off, so the cell draws its right and bottom lines itself.
    // The bottom line comes second and therefore owns the corner pixel, also in a changed cell.
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()),
                      changed ? p.modifiedStrong : p.border);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), p.border);
    painter->setPen(changed ? p.modifiedText : p.primaryText);
    const QFont font = elementFont(12);
    painter->setFont(font);
    // The inset leaves 104 by 28 of a 120 by 32 cell for the text.
    drawTwoLines(painter, QRectF(r.adjusted(8, 2, -8, -2)), index.data().toString(), font);
    painter->restore();
}

SheetBanner::SheetBanner(const QString &text, bool present, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_present(present)
{
    setObjectName(QStringLiteral("sheetBanner"));
    setFixedHeight(28);
}

void SheetBanner::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), m_present ? p.modifiedFill : p.deepBackground);
    const QColor color = m_present ? p.modifiedText : p.dimText;
    paintIcon(painter, QRectF(10, 0, 16, height()),
              m_present ? bannerPresentIcon : bannerAbsentIcon, 14, color);
    painter.setPen(color);
    painter.setFont(elementFont(12, m_present ? QFont::DemiBold : QFont::Normal));
    painter.drawText(QRectF(32, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_text);
}

// ---- grids and pages --------------------------------------------------------------------

SheetGrid::SheetGrid(std::shared_ptr<const WorkbookComparison> comparison, const SheetDiff &diff,
                     const XlsxSheet *sheet, const CellIndex &index, bool isLeft, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(isLeft ? QStringLiteral("leftSheetGrid") : QStringLiteral("rightSheetGrid"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (diff.onlyLeft || diff.onlyRight) {
        // For a sheet only in the left file the left grid compares true with true and is present,
        // the right one false with true and is not. For one only in the right file the results
        // swap. This works only inside this branch: with a sheet on both sides onlyLeft is false
        // too.
        const bool present = isLeft == diff.onlyLeft;
        m_banner = new SheetBanner(!present        ? QStringLiteral("Not present in this file")
                                   : diff.onlyLeft ? QStringLiteral("Only in left file")
                                                   : QStringLiteral("Only in right file"),
                                   present, this);
        column->addWidget(m_banner);
    }
    m_model = new SheetGridModel(std::move(comparison), diff, sheet, index, isLeft, this);
    m_table = new QTableView(this);
    // A view does not take ownership of its delegate, so the table is made its parent.
    m_table->setItemDelegate(new SheetCellDelegate(m_table));
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    // Scrolling by pixel makes the bar values pixel offsets, which SheetPage passes from one grid
    // to the other.
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setFrameShape(QFrame::NoFrame);
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setDefaultSectionSize(cellWidth);
    columns->setFixedHeight(headerHeight);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    QHeaderView *rowNumbers = m_table->verticalHeader();
    rowNumbers->setSectionResizeMode(QHeaderView::Fixed);
    rowNumbers->setDefaultSectionSize(cellHeight);
    rowNumbers->setFixedWidth(rowNumberWidth);
    rowNumbers->setHighlightSections(false);
    rowNumbers->setSectionsClickable(false);
    m_table->setCornerButtonEnabled(false);
    // The sizes are set before the model: resizing a million sections one by
    // one afterwards would take minutes.
    m_table->setModel(m_model);
    column->addWidget(m_table, 1);
    // Wheel events arrive at the viewport, not at the table, so the filter has to sit there. It
    // reads m_table, which is set by now.
    m_table->viewport()->installEventFilter(this);
    applyColors();
}

bool SheetGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Shift turns the wheel sideways, as in other grids; a wheel that already
    // turns sideways needs no help.
    if (watched == m_table->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if ((wheel->modifiers() & Qt::ShiftModifier) && wheel->angleDelta().x() == 0 &&
            wheel->angleDelta().y() != 0) {
            QScrollBar *bar = m_table->horizontalScrollBar();
            // This holds the raw angle, 120 for one notch of a common wheel. Multiplying before
            // dividing keeps the small steps of fine devices: an angle of 30 with a step of 60
            // moves 15, whereas 60 / 120 would already be 0. Turning down gives a negative angle
            // and so moves right.
            const int notches = wheel->angleDelta().y();
            const int step = bar->singleStep() * QApplication::wheelScrollLines();
            bar->setValue(bar->value() - notches * step / 120);
            // Reporting the event as handled stops the table from scrolling vertically as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SheetGrid::applyColors()
{
    m_table->setStyleSheet(semiBoldStyleSheet(AppPalette::of(palette())));
}

// The base class goes first; only a palette change needs the style sheet rebuilt, since its
// colours are fixed text.
void SheetGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

SheetPage::SheetPage(std::shared_ptr<const WorkbookComparison> comparison, const SheetDiff &diff,
                     const CellIndex &index, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sheetPage"));
    const AppLocalizations &texts = AppLocalizations::of(this);
    // A sheet without extent gets a message in place of tables. The early return leaves m_left and
    // m_right null, so callers of leftGrid() and rightGrid() must expect that.
    if (diff.rows == 0 || diff.cols == 0) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (diff.onlyLeft || diff.onlyRight)
            column->addWidget(new SheetBanner(
                diff.onlyLeft ? texts.onlyInLeftFile() : texts.onlyInRightFile(), true, this));
        auto *empty = new QLabel(texts.emptySheet(), this);
        empty->setObjectName(QStringLiteral("emptySheetText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFont(elementFont(13));
        setTextColor(empty, AppPalette::of(palette()).mutedText);
        column->addWidget(empty, 1);
        return;
    }
    // Sheets are found by the exact name in each decoded workbook. A null workbook or a missing
    // name gives a null sheet, which the model shows as empty cells.
    const XlsxSheet *left = comparison->left ? comparison->left->sheet(diff.name) : nullptr;
    const XlsxSheet *right = comparison->right ? comparison->right->sheet(diff.name) : nullptr;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = new SheetGrid(comparison, diff, diff.onlyRight ? nullptr : left, index, true, this);
    m_right = new SheetGrid(comparison, diff, diff.onlyLeft ? nullptr : right, index, false, this);
    auto *divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, AppPalette::of(palette()).border);
    divider->setPalette(dividerPalette);
    row->addWidget(m_left, 1);
    row->addWidget(divider);
    row->addWidget(m_right, 1);
    QScrollBar *leftBar = m_left->table()->verticalScrollBar();
    QScrollBar *rightBar = m_right->table()->verticalScrollBar();
    // Each bar drives the other. Passing this as the context ends the connections when the page is
    // destroyed.
    connect(leftBar, &QScrollBar::valueChanged, this,
            [this](int offset) { syncFrom(m_left, m_right, offset); });
    connect(rightBar, &QScrollBar::valueChanged, this,
            [this](int offset) { syncFrom(m_right, m_left, offset); });
}

void SheetPage::syncFrom(SheetGrid *, SheetGrid *target, int offset)
{
    // The move the other grid makes in answer comes back here: it stops.
    if (m_syncing)
        return;
    m_syncing = true;
    QScrollBar *bar = target->table()->verticalScrollBar();
    // The target may have a shorter range than the source, so the offset is cut to it: 900 against
    // a maximum of 640 becomes 640.
    const int clamped = std::clamp(offset, 0, bar->maximum());
    if (bar->value() != clamped)
        bar->setValue(clamped);
    m_syncing = false;
}

// ---- sheet tabs -------------------------------------------------------------------------

SheetTab::SheetTab(const QString &name, Marker marker, QWidget *parent)
    : HoverButton(parent)
    , m_marker(marker)
{
    setText(name);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
}

// The width is measured in the bold font of the selected state, so selecting a tab does not shift
// its neighbours. A name 50 wide with a dot needs 50 + 12 + 28 = 90, the 28 being 14 on each side.
// The 12 and 20 must match the amounts by which paintEvent moves x.
QSize SheetTab::sizeHint() const
{
    const QFontMetrics metrics(elementFont(12, QFont::DemiBold));
    const int marker = m_marker == Marker::none ? 0 : m_marker == Marker::dot ? 12 : 20;
    return QSize(metrics.horizontalAdvance(text()) + marker + 28, 36);
}

void SheetTab::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = 14;
    if (m_marker == Marker::dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accent);
        painter.drawEllipse(QPointF(x + 3, height() / 2.0), 3, 3);
        x += 12;
    } else if (m_marker != Marker::none) {
        paintIcon(painter, QRectF(x, 0, 16, height()),
                  m_marker == Marker::onlyLeft ? onlyLeftIcon : onlyRightIcon, 15, p.accent);
        x += 20;
    }
    painter.setPen(isChecked() ? p.accent : p.mutedText);
    painter.setFont(elementFont(12, isChecked() ? QFont::DemiBold : QFont::Normal));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (isChecked())
        painter.fillRect(QRectF(0, height() - 2, width(), 2), p.accent);
}

SheetTabBar::SheetTabBar(const QList<SheetDiff> &sheets, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sheetTabBar"));
    // One more than the 36 of a tab: the extra row at the bottom, kept free by the layout margin,
    // shows the border line drawn in paintEvent.
    setFixedHeight(37);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 1);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget(m_scroll);
    strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < sheets.size(); ++i) {
        const SheetDiff &sheet = sheets[i];
        // One-sidedness is tested first, so such a sheet gets its icon and not the dot, whatever
        // its counts are.
        const SheetTab::Marker marker = sheet.onlyLeft    ? SheetTab::Marker::onlyLeft
                                        : sheet.onlyRight ? SheetTab::Marker::onlyRight
                                        : sheet.modified + sheet.added + sheet.removed > 0
                                            ? SheetTab::Marker::dot
                                            : SheetTab::Marker::none;
        auto *tab = new SheetTab(sheet.name, marker, strip);
        tab->setChecked(i == 0);
        // A click toggles a checkable button, so clicking the selected tab would uncheck it;
        // setCurrentIndex puts exactly this one back to checked. The callback fires for clicks
        // only, which lets selectSheet call setCurrentIndex without starting a loop.
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            setCurrentIndex(i);
            if (onSelected)
                onSelected(i);
        });
        row->addWidget(tab);
        m_tabs << tab;
    }
    row->addStretch(1);
    // The strip is handed over once its layout is filled, so the scroll area can size it from its
    // tabs.
    m_scroll->setWidget(strip);
    outer->addWidget(m_scroll);
}

void SheetTabBar::setCurrentIndex(int index)
{
    m_current = index;
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChecked(i == index);
}

void SheetTabBar::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), p.deepBackground);
    painter.fillRect(QRect(0, height() - 1, width(), 1), p.border);
}

// ---- the workbook body ------------------------------------------------------------------

WorkbookDiffView::WorkbookDiffView(std::shared_ptr<const WorkbookComparison> comparison,
                                   QWidget *parent)
    : QWidget(parent)
    , m_comparison(std::move(comparison))
{
    setObjectName(QStringLiteral("workbookDiffView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<SheetDiff> &sheets = m_comparison->diff.sheets;
    // Without sheets the tab bar and the stack stay null, and page, currentPage and selectSheet
    // test for that.
    if (sheets.isEmpty()) {
        auto *none = new QLabel(AppLocalizations::of(this).noSheets(), this);
        none->setObjectName(QStringLiteral("noSheetsText"));
        none->setAlignment(Qt::AlignCenter);
        none->setFont(elementFont(13));
        setTextColor(none, AppPalette::of(palette()).mutedText);
        column->addWidget(none, 1);
        return;
    }
    for (const SheetDiff &sheet : sheets)
        m_cellIndex.insert(sheet.name, indexCells(sheet));
    m_tabBar = new SheetTabBar(sheets, this);
    m_tabBar->onSelected = [this](int index) { selectSheet(index); };
    column->addWidget(m_tabBar);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    // One null entry and one placeholder per sheet keep three numberings equal: sheet, stack
    // position and m_built.
    for (int i = 0; i < sheets.size(); ++i) {
        m_built << nullptr;
        m_pages->addWidget(new QWidget(m_pages));
    }
    selectSheet(0);
}

SheetPage *WorkbookDiffView::page(int index)
{
    if (!m_pages || index < 0 || index >= m_built.size())
        return nullptr;
    if (!m_built[index]) {
        const SheetDiff &sheet = m_comparison->diff.sheets[index];
        auto *built = new SheetPage(m_comparison, sheet, m_cellIndex.value(sheet.name), m_pages);
        QWidget *placeholder = m_pages->widget(index);
        // The new page goes in front of the placeholder, which is then taken out by pointer, so
        // later pages keep their positions: [p0, p1] becomes [new, p0, p1] and then [new, p1].
        // Removing a widget from the stack does not delete it, hence the deleteLater.
        m_pages->insertWidget(index, built);
        m_pages->removeWidget(placeholder);
        placeholder->deleteLater();
        m_built[index] = built;
    }
    return m_built[index];
}

SheetPage *WorkbookDiffView::currentPage()
{
    return m_tabBar ? page(m_tabBar->currentIndex()) : nullptr;
}

void WorkbookDiffView::selectSheet(int index)
{
    if (!m_tabBar)
        return;
    m_tabBar->setCurrentIndex(index);
    // Building a page may remove the placeholder that was current, after which the stack picks
    // another widget by itself. Setting the current widget afterwards makes the requested page the
    // visible one.
    if (SheetPage *shown = page(index))
        m_pages->setCurrentWidget(shown);
}

} // namespace quorvane
