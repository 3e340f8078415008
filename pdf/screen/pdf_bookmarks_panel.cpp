/*
 * Shows a document's outline as a fixed-width column of clickable rows under a header, or a short
 * notice when the outline is empty. The panel owns the outline and two sets of item pointers that
 * record which branches were opened or closed by hand. From these it flattens the visible part of
 * the tree into one row widget per item. A click on a row goes back to the panel, which either
 * flips a branch and builds all rows anew or passes the page index to its callback. Rows and sets
 * point into the outline, so it must not change while they exist.
 */
#include "pdf/screen/pdf_bookmarks_panel.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace quorvane {

namespace {

constexpr int kHeaderHeight = 28;
constexpr int kIndentStep = 12;
constexpr int kIndentStart = 6;
constexpr int kChevron = 16;
constexpr int kTitleGap = 2;
constexpr int kRowPadding = 4;
constexpr int kRightPadding = 8;
constexpr int kTitleLines = 2;
constexpr char32_t kChevronDown = 0xe5cf;  // expand_more
constexpr char32_t kChevronRight = 0xe5cc; // chevron_right

// Measuring and painting both take this font, so the height a row asks for matches the lines it
// draws.
QFont titleFont()
{
    return elementFont(11);
}

// The title laid out in `width`: at most two lines, the second cut with an ellipsis.
QStringList titleLines(const QString &title, int width)
{
    const QFontMetricsF metrics(titleFont());
    QTextLayout layout(title, titleFont());
    layout.beginLayout();
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Deep indents can leave a width of zero or less; the floor of 1 still gives the layout a
        // usable line width.
        line.setLineWidth(std::max(1, width));
        // With kTitleLines at 2, the line at index 1 takes all the text from its start, not just
        // what the layout fitted, so the ellipsis appears only when that rest is wider than the
        // row.
        if (lines.size() == kTitleLines - 1) {
            lines.append(metrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(title.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

PdfBookmarkRow::PdfBookmarkRow(PdfBookmarksPanel *panel, PdfBookmarkRowRef ref, QWidget *parent)
    : QWidget(parent)
    , m_panel(panel)
    , m_ref(ref)
{
    setObjectName(QStringLiteral("pdfBookmarkRow"));
    setMouseTracking(true);
    // Items without a page keep the normal cursor, since a click on their title does nothing.
    if (m_ref.item->pageIndex)
        setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag the layout would not ask heightForWidth, and a title that wraps would not
    // get its second line's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(m_ref.item->title);
}

// Left edge of the title, reserved past the chevron even for items without children so that
// siblings line up. At depth 2: 2 * 12 + 6 + 16 + 2 = 48.
int PdfBookmarkRow::titleLeft() const
{
    return m_ref.depth * kIndentStep + kIndentStart + kChevron + kTitleGap;
}

// Serves both painting and hit testing, so the clickable square is the one drawn. At depth 2 in a
// row 24 high it starts at x 30, y 4.
QRect PdfBookmarkRow::chevronRect() const
{
    const int left = m_ref.depth * kIndentStep + kIndentStart;
    return QRect(left, (height() - kChevron) / 2, kChevron, kChevron);
}

int PdfBookmarkRow::heightForWidth(int width) const
{
    // The width must be worked out as in paintEvent, or the title could wrap there into more lines
    // than were counted here.
    const int lines =
        int(titleLines(m_ref.item->title, width - titleLeft() - kRightPadding).size());
    // Rounded up so that a fractional line spacing doesn't cut the text. Two lines of 14 give 28 +
    // 2 * 4 = 36; one line gives 16 + 8 = 24, the chevron being taller.
    const int text = int(std::ceil(QFontMetricsF(titleFont()).lineSpacing() * std::max(1, lines)));
    return std::max(kChevron, text) + 2 * kRowPadding;
}

// One pixel less than the panel, whose layout keeps the last column free for the border.
QSize PdfBookmarkRow::sizeHint() const
{
    const int width = PdfBookmarksPanel::kWidth - 1;
    return QSize(width, heightForWidth(width));
}

void PdfBookmarkRow::paintEvent(QPaintEvent *)
{
    const AppPalette &colors = AppPalette::of(palette());
    QPainter painter(this);
    if (m_hovered) {
        // The accent at 10 % blended over the panel's own background.
        QColor blended = colors.deepBackground;
        const QColor &accent = colors.accent;
        blended.setRgbF(blended.redF() * 0.9 + accent.redF() * 0.1,
                        blended.greenF() * 0.9 + accent.greenF() * 0.1,
                        blended.blueF() * 0.9 + accent.blueF() * 0.1);
        painter.fillRect(rect(), blended);
    }
    if (!m_ref.item->children.isEmpty()) {
        const bool open = m_panel->isExpanded(m_ref.item, m_ref.depth);
        paintIcon(painter, chevronRect(), open ? kChevronDown : kChevronRight, kChevron,
                  colors.dimText);
    }
    painter.setFont(titleFont());
    painter.setPen(m_ref.item->pageIndex ? colors.primaryText : colors.dimText);
    const int left = titleLeft();
    const QStringList lines = titleLines(m_ref.item->title, width() - left - kRightPadding);
    const qreal spacing = QFontMetricsF(titleFont()).lineSpacing();
    // Centres the block of lines: one line of 14 in a row 24 high starts at y 5.
    qreal y = (height() - spacing * lines.size()) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRectF(left, y, width() - left - kRightPadding, spacing),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

void PdfBookmarkRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Tested before the page, so that opening a branch doesn't also jump to it. On an item without
    // children the same square counts as part of the title. toggle replaces all rows, this one
    // included, so nothing more is done here afterwards.
    if (!m_ref.item->children.isEmpty() && chevronRect().contains(event->pos())) {
        m_panel->toggle(m_ref.item, m_ref.depth);
        return;
    }
    if (m_ref.item->pageIndex)
        m_panel->selectPage(*m_ref.item->pageIndex);
}

void PdfBookmarkRow::enterEvent(QEvent *)
{
    m_hovered = true;
    update();
}

void PdfBookmarkRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

PdfBookmarksPanel::PdfBookmarksPanel(QList<PdfOutlineItem> outline,
                                     std::function<void(int)> onPageSelected, QWidget *parent)
    : QWidget(parent)
    , m_outline(std::move(outline))
    , m_onPageSelected(std::move(onPageSelected))
{
    setObjectName(QStringLiteral("pdfBookmarksPanel"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    // The right border is painted in the last column.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    const AppLocalizations &texts = AppLocalizations::of(this);
    m_header = new QLabel(texts.bookmarks(), this);
    m_header->setObjectName(QStringLiteral("pdfBookmarksHeader"));
    m_header->setFont(elementFont(11, QFont::DemiBold));
    m_header->setFixedHeight(kHeaderHeight);
    m_header->setContentsMargins(12, 0, 8, 1);
    column->addWidget(m_header);
    if (m_outline.isEmpty()) {
        m_empty = new QLabel(texts.noBookmarksInDocument(), this);
        m_empty->setObjectName(QStringLiteral("pdfBookmarksEmpty"));
        m_empty->setFont(elementFont(11));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setWordWrap(true);
        column->addWidget(m_empty, 1);
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_list = new QWidget;
        m_list->setAutoFillBackground(false);
        m_listLayout = new QVBoxLayout(m_list);
        m_listLayout->setContentsMargins(0, 4, 0, 4);
        m_listLayout->setSpacing(0);
        m_listLayout->addStretch(1);
        m_scroll->setWidget(m_list);
        column->addWidget(m_scroll, 1);
        rebuildRows();
    }
    // Comes last because it colours the labels created above.
    applyColors();
}

// An entry in m_collapsed wins; otherwise an item is open if it was expanded by hand or sits at
// the top level. Untouched, the outline thus shows its first two levels.
bool PdfBookmarksPanel::isExpanded(const PdfOutlineItem *item, int depth) const
{
    if (m_collapsed.contains(item))
        return false;
    return m_expanded.contains(item) || depth == 0;
}

// Keeps an item in at most one of the two sets. Closing has to record the item in m_collapsed,
// since a top-level item merely missing from m_expanded would count as open.
void PdfBookmarksPanel::toggle(const PdfOutlineItem *item, int depth)
{
    if (!isExpanded(item, depth)) {
        m_collapsed.remove(item);
        m_expanded.insert(item);
    } else {
        m_expanded.remove(item);
        m_collapsed.insert(item);
    }
    rebuildRows();
}

QList<PdfBookmarkRowRef> PdfBookmarksPanel::flatten() const
{
    QList<PdfBookmarkRowRef> rows;
    // Depth first in document order; the outline's levels are capped by the reader.
    const std::function<void(const QList<PdfOutlineItem> &, int)> walk =
        [&](const QList<PdfOutlineItem> &items, int depth) {
            for (const PdfOutlineItem &item : items) {
                // The address is that of the element inside m_outline, not of a copy, so it stays
                // the same from one rebuild to the next and can serve as key in the sets.
                rows.append({&item, depth});
                if (!item.children.isEmpty() && isExpanded(&item, depth))
                    walk(item.children, depth + 1);
            }
        };
    walk(m_outline, 0);
    return rows;
}

// Searches only the rows now shown: a title inside a closed branch gives null, and of equal titles
// the topmost is returned.
PdfBookmarkRow *PdfBookmarksPanel::rowTitled(const QString &title) const
{
    for (PdfBookmarkRow *row : m_rows) {
        if (row->ref().item->title == title)
            return row;
    }
    return nullptr;
}

void PdfBookmarksPanel::selectPage(int pageIndex)
{
    if (m_onPageSelected)
        m_onPageSelected(pageIndex);
}

void PdfBookmarksPanel::rebuildRows()
{
    // The list layout exists only when the outline has items.
    if (!m_listLayout)
        return;
    // A row may be the one whose click asked for this: it goes later.
    for (PdfBookmarkRow *row : std::as_const(m_rows)) {
        // Hidden and taken out of the layout at once, as the old row lives on until the event loop
        // deletes it and would otherwise show among the new ones.
        row->hide();
        m_listLayout->removeWidget(row);
        row->deleteLater();
    }
    m_rows.clear();
    const QList<PdfBookmarkRowRef> refs = flatten();
    for (int i = 0; i < refs.size(); ++i) {
        auto *row = new PdfBookmarkRow(this, refs[i], m_list);
        // Inserting at i keeps the rows ahead of the trailing stretch, which pushes a short list
        // to the top.
        m_listLayout->insertWidget(i, row);
        m_rows.append(row);
    }
}

void PdfBookmarksPanel::applyColors()
{
    const AppPalette &colors = AppPalette::of(palette());
    setTextColor(m_header, colors.mutedText);
    if (m_empty)
        setTextColor(m_empty, colors.dimText);
    update();
}

void PdfBookmarksPanel::paintEvent(QPaintEvent *)
{
    const AppPalette &colors = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), colors.deepBackground);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), colors.border);
    // The line lies in the header's last pixel row, y 27, which the label's bottom margin of 1
    // leaves free, and stops short of the right border.
    painter.fillRect(QRect(0, kHeaderHeight - 1, width() - 1, 1), colors.border);
}

// Label colours are set explicitly, so a change of palette has to apply them again.
void PdfBookmarksPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

} // namespace quorvane
