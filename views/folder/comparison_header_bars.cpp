/*
 * Draws the strips above a comparison: counts with a refresh button, status chips with copy
 * progress and an expand button, and the two archive paths. The widgets only show state: setters
 * push values in, and clicks go out through std::function members, which may be left empty. Counts
 * and the expand state are stored, so a language switch can rebuild the same texts through
 * retranslate(). Colours are looked up from the palette while painting, except for the busy text,
 * which keeps its colour in a style and is restyled when the palette changes.
 */
#include "views/folder/comparison_header_bars.h"

#include "app/core/path_classification.h"
#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/ellipsis_text.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorvane {

namespace {

// Used by both bars, so the summary and the filter row come out equally tall.
constexpr int barHeight = 32;

QFont barLabelFont()
{
    return elementFont(10, QFont::Bold, 1.2);
}

// Fills the bar, then draws a one-pixel line over its bottom row, at y = 31 for a bar 32 high. The
// bars' layouts keep a bottom margin of 1, so child widgets do not cover that line.
void paintBarBackground(QWidget *widget)
{
    const AppPalette &palette = paletteOf(widget);
    QPainter painter(widget);
    painter.fillRect(widget->rect(), palette.deepBackground);
    painter.fillRect(QRect(0, widget->height() - 1, widget->width(), 1), palette.border);
}

// Statuses read from left to right: an entry found on the left alone was removed on the way to the
// right, hence leftOnly() for removed. A status without a case of its own gets the label for equal
// entries.
QString chipLabel(DiffStatus status)
{
    const AppLocalizations &texts = AppLocalizations::current();
    switch (status) {
    case DiffStatus::removed:
        return texts.leftOnly();
    case DiffStatus::added:
        return texts.rightOnly();
    case DiffStatus::modified:
        return texts.changed();
    default:
        return texts.sameStatus();
    }
}

} // namespace

// Works on a copy, so the caller's set stays as it was. With {added, same}, toggling same gives
// {added}, and toggling it again brings the first set back; switching off the last status gives an
// empty set.
QSet<DiffStatus> toggleStatusFilter(const QSet<DiffStatus> &filter, DiffStatus status)
{
    QSet<DiffStatus> next = filter;
    if (next.contains(status))
        next.remove(status);
    else
        next.insert(status);
    return next;
}

// --- BarText ---

BarText::BarText(ColorRole color, QFont font, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setFont(font);
    // A fixed policy makes the layout give the widget exactly its sizeHint(), which follows the
    // text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BarText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The width depends on the text, so the layout has to ask for the size again; a repaint alone
    // would cut a longer text off.
    updateGeometry();
    update();
}

// Resolved anew on each call, so the colour follows the theme without being stored.
QColor BarText::color() const
{
    return m_color(paletteOf(this));
}

QSize BarText::sizeHint() const
{
    // Measures with the widget's own font, the same one paintEvent() draws with; the 2 extra
    // pixels are slack for the last glyph.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text) + 2, metrics.height());
}

void BarText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// --- FolderSummaryBar ---

FolderSummaryBar::FolderSummaryBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("folderSummaryBar"));
    setFixedHeight(barHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 1);
    layout->setSpacing(14);
    m_label = new BarText([](const AppPalette &p) { return p.dimText; }, barLabelFont(), this);
    layout->addWidget(m_label);
    layout->addStretch(1);
    // Added, removed, modified, same: this order is also that of m_countTexts, and retranslate()
    // relies on it when it puts each count into its text.
    const BarText::ColorRole roles[4] = {
        [](const AppPalette &p) { return p.addedText; },
        [](const AppPalette &p) { return p.removedText; },
        [](const AppPalette &p) { return p.modifiedText; },
        [](const AppPalette &p) { return p.dimText; },
    };
    for (int i = 0; i < 4; ++i) {
        m_countTexts[i] = new BarText(roles[i], elementFont(12, QFont::Medium), this);
        layout->addWidget(m_countTexts[i]);
    }
    m_refresh = new RefreshIconButton(this);
    m_refresh->setObjectName(QStringLiteral("summaryRefresh"));
    layout->addWidget(m_refresh);
    // The callback is looked up at the click, so it may be set or replaced after construction.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (onRefresh)
            onRefresh();
    });
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            [this] { retranslate(); });
    // Fills in the first texts. It touches the label, the four count texts and the button, so it
    // has to come after they are created.
    retranslate();
}

void FolderSummaryBar::setCounts(const StatusCounts &counts)
{
    if (counts == m_counts)
        return;
    // The numbers are kept besides the finished texts because a change of language has to build
    // those texts again.
    m_counts = counts;
    retranslate();
}

void FolderSummaryBar::retranslate()
{
    const AppLocalizations &texts = AppLocalizations::of(this);
    m_label->setText(texts.dirDiffLabel());
    m_countTexts[0]->setText(texts.countAdded(m_counts.added));
    m_countTexts[1]->setText(texts.countRemoved(m_counts.removed));
    m_countTexts[2]->setText(texts.countChanged(m_counts.modified));
    m_countTexts[3]->setText(texts.countUnchanged(m_counts.same));
    m_refresh->setToolTip(texts.refresh());
}

void FolderSummaryBar::paintEvent(QPaintEvent *)
{
    paintBarBackground(this);
}

void FolderSummaryBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The background is painted by hand from the palette, so a new palette needs a repaint of the
    // bar itself.
    if (event->type() == QEvent::PaletteChange)
        update();
}

// --- StatusFilterChip ---

StatusFilterChip::StatusFilterChip(DiffStatus status, QWidget *parent)
    : HoverButton(parent)
    , m_status(status)
{
    setFont(elementFont(11, QFont::Medium));
    // The chip can be reached with Tab, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

// Changes the look alone and calls nothing back, so the owner can set it freely while applying a
// filter.
void StatusFilterChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize StatusFilterChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 10 pixels on either side of the label. The height of 22 is twice the corner radius
    // used in painting, which makes the ends full half circles.
    return QSize(metrics.horizontalAdvance(text()) + 20, 22);
}

void StatusFilterChip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the one-pixel outline runs through pixel centres; on whole
    // coordinates antialiasing would smear it over two rows.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Four looks: selected is a tint of the accent at 0.18, or 0.26 under the pointer; not
    // selected is clear, or the raised surface colour under the pointer.
    QColor fill = m_selected ? withAlpha(palette.accent, 0.18) : QColor(Qt::transparent);
    if (hovered())
        fill = m_selected ? withAlpha(palette.accent, 0.26) : palette.surfaceRaised;
    painter.setBrush(fill);
    painter.setPen(m_selected ? palette.accent : palette.border);
    painter.drawRoundedRect(box, 11, 11);
    painter.setFont(font());
    painter.setPen(m_selected ? palette.primaryText : palette.dimText);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- StatusFilterBar ---

StatusFilterBar::StatusFilterBar(QWidget *parent)
    : QWidget(parent)
    , m_filter(allFolderStatuses())
{
    setObjectName(QStringLiteral("statusFilterBar"));
    setFixedHeight(barHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 1);
    layout->setSpacing(6);
    m_label = new BarText([](const AppPalette &p) { return p.dimText; }, barLabelFont(), this);
    layout->addWidget(m_label);
    layout->addSpacing(6);
    for (DiffStatus status :
         {DiffStatus::removed, DiffStatus::added, DiffStatus::modified, DiffStatus::same}) {
        auto *chip = new StatusFilterChip(status, this);
        m_chips.append(chip);
        layout->addWidget(chip);
        // A click only proposes a filter: m_filter and the chips stay as they are until the owner
        // answers with setStatusFilter(). An owner that ignores the call therefore leaves the chip
        // unchanged.
        connect(chip, &QAbstractButton::clicked, this, [this, status] {
            if (onFilterChanged)
                onFilterChanged(toggleStatusFilter(m_filter, status));
        });
    }
    layout->addSpacing(10);
    m_busyIcon = new BarText([](const AppPalette &p) { return p.dimText; }, glyphFont(14), this);
    m_busyIcon->setText(QString(QChar(0xe14d)));
    layout->addWidget(m_busyIcon);
    m_busyText = new EllipsisText(this);
    m_busyText->setObjectName(QStringLiteral("copyBusyText"));
    // Ignoring the text's own width keeps a long path from widening the bar; the text takes what
    // room is left instead.
    m_busyText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_busyText, 1, Qt::AlignVCenter);
    // Stands in for the busy text while that is hidden. Hidden widgets take no room in a layout,
    // so without this filler the expand button would not be held at the right edge.
    m_gap = new QWidget(this);
    m_gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_gap, 1);
    m_expand = new PlainTextButton(QString(), this);
    m_expand->setObjectName(QStringLiteral("expandAllButton"));
    layout->addWidget(m_expand);
    connect(m_expand, &QAbstractButton::clicked, this, [this] {
        if (onExpandToggle)
            onExpandToggle();
    });
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            [this] { retranslate(); });
    // Starts without a running copy, which hides the icon and the text and shows the filler.
    setBusyText(std::nullopt);
    retranslate();
}

// Takes over the owner's filter and brings each chip in line with it. It does not call
// onFilterChanged, so answering that callback from here cannot loop.
void StatusFilterBar::setStatusFilter(const QSet<DiffStatus> &filter)
{
    m_filter = filter;
    for (StatusFilterChip *chip : m_chips)
        chip->setSelected(m_filter.contains(chip->status()));
}

void StatusFilterBar::setAllExpanded(bool allExpanded)
{
    if (allExpanded == m_allExpanded)
        return;
    m_allExpanded = allExpanded;
    // The button's label depends on the flag, so the texts are built again.
    retranslate();
}

void StatusFilterBar::setBusyText(const std::optional<QString> &text)
{
    // An empty text counts as none. The text and the filler are shown in turn, never together, so
    // one of them takes the stretch.
    const bool shown = text && !text->isEmpty();
    m_busyIcon->setVisible(shown);
    m_busyText->setVisible(shown);
    m_gap->setVisible(!shown);
    if (shown) {
        m_busyText->setStyle({monoFont(11), paletteOf(this).dimText});
        m_busyText->setText(*text);
    }
}

void StatusFilterBar::retranslate()
{
    const AppLocalizations &texts = AppLocalizations::of(this);
    m_label->setText(texts.filterLabel());
    // Chip widths follow their labels, which differ in length between languages, so each chip's
    // size is asked for again.
    for (StatusFilterChip *chip : m_chips) {
        chip->setText(chipLabel(chip->status()));
        chip->updateGeometry();
    }
    // The label names what a click will do, not the present state: with everything expanded it
    // offers to collapse.
    m_expand->setText(m_allExpanded ? texts.collapseAllAction() : texts.expandAllAction());
    m_expand->updateGeometry();
}

void StatusFilterBar::paintEvent(QPaintEvent *)
{
    paintBarBackground(this);
}

void StatusFilterBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The busy text holds a colour picked earlier, so it needs the new one handed over; a
        // repaint would still use the old.
        m_busyText->setStyle({monoFont(11), paletteOf(this).dimText});
        update();
    }
}

// --- ArchivePathCell ---

ArchivePathCell::ArchivePathCell(const QString &sideLetter, QWidget *parent)
    : QWidget(parent)
    , m_side(sideLetter)
{
    setFixedHeight(cellHeight);
    // The path's length has no say in the width, so a long path is cut rather than pushing the
    // other side away.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFont(elementFont(12));
}

void ArchivePathCell::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    // The drawn path may be cut, so the tooltip carries it in full.
    setToolTip(path);
    update();
}

QRect ArchivePathCell::pathRect() const
{
    // Badge (18) and icon (16) with their gaps, from a 10 px margin.
    const int x = 10 + 18 + 8 + 16 + 8;
    // The text starts at x = 60 and ends 10 pixels before the right edge: a cell 200 wide leaves
    // 130 for it. A cell narrower than 70 gets a width of 0, not a negative one, and the bottom
    // row stays free for the border.
    return QRect(x, 0, std::max(0, width() - x - 10), height() - 1);
}

QString ArchivePathCell::shownPath() const
{
    // Cuts the end of the path and uses the same width as the drawing, so the result is exactly
    // what is painted.
    return QFontMetrics(font()).elidedText(m_path, Qt::ElideRight, pathRect().width());
}

QColor ArchivePathCell::pathColor() const
{
    const AppPalette &palette = paletteOf(this);
    return pathBaseName(m_path).isEmpty() ? palette.dimText : palette.primaryText;
}

void ArchivePathCell::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.deepBackground);
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette.border);
    // The left cell alone draws the line between the two cells, so it is not doubled.
    if (m_side == QLatin1String("L"))
        painter.fillRect(QRect(width() - 1, 0, 1, height()), palette.border);
    painter.setRenderHint(QPainter::Antialiasing);
    // Badge and icon positions have to agree with pathRect(): the badge covers x 10 to 28, and the
    // icon starts 8 further on, at 36.
    const QRectF badge(10, (height() - 18) / 2.0, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accent);
    painter.drawRoundedRect(badge, 3, 3);
    painter.setPen(Qt::white);
    painter.setFont(elementFont(11, QFont::Bold));
    painter.drawText(badge, Qt::AlignCenter, m_side);
    paintIcon(painter, QRectF(36, 0, 16, height()), icons::archive, 16, palette.dimText);
    // Without a path the cell still shows its background, badge and icon.
    if (m_path.isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(pathColor());
    painter.drawText(pathRect(), Qt::AlignLeft | Qt::AlignVCenter, shownPath());
}

// --- ArchivePathsHeader ---

ArchivePathsHeader::ArchivePathsHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("archivePathsHeader"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_left = new ArchivePathCell(QStringLiteral("L"), this);
    m_right = new ArchivePathCell(QStringLiteral("R"), this);
    // Equal stretch, together with cells that ignore their own width, gives two halves whatever
    // the paths are.
    layout->addWidget(m_left, 1);
    layout->addWidget(m_right, 1);
}

void ArchivePathsHeader::setPaths(const QString &leftPath, const QString &rightPath)
{
    m_left->setPath(leftPath);
    m_right->setPath(rightPath);
}

} // namespace quorvane
