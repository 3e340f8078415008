/*
 * Builds the bar above the compared documents and paints its buttons, frame and chip. The
 * constructor creates every widget once; after that setState stores a new state and applyState
 * carries it to the widgets. Clicks only emit signals and leave the state alone, so a button looks
 * selected only once the owner passes in a state that says so. Colours are read from the palette,
 * which is why a palette change runs applyState again.
 */
#include "pdf/screen/pdf_compare_toolbar.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"
#include "pdf/view/pdf_pane_controls.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quorvane {

namespace {

constexpr int kHeight = 32;
constexpr char32_t kArrowUp = 0xe5d8;   // arrow_upward
constexpr char32_t kArrowDown = 0xe5db; // arrow_downward
constexpr char32_t kBookmarks = 0xe98b; // bookmarks
constexpr char32_t kPan = 0xe925;       // pan_tool
constexpr char32_t kSelect = 0xe262;    // text_fields

// Wraps one code point in a string so that an icon can travel as a button's content;
// PdfToolbarButton::paintEvent unpacks it with toUcs4.
QString glyph(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

// A fixed gap between toolbar elements.
QWidget *gap(int width, QWidget *parent)
{
    auto *spacer = new QWidget(parent);
    spacer->setFixedSize(width, 1);
    return spacer;
}

// The row that hides as one element.
QWidget *group(QWidget *parent, QHBoxLayout *&row)
{
    // The caller fills the box through the row it gets back. Gaps placed inside the box disappear
    // with it, so a hidden group leaves no empty space in the bar.
    auto *box = new QWidget(parent);
    row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return box;
}

// The segmented Rendered/Text control draws its own frame.
class ContentSwitch : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppPalette::of(palette()).border, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its path, so the path is inset by half a pixel to keep
        // the stroke inside the widget. At a width of 100 it runs from 0.5 to 99.5 and the stroke
        // covers 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// The count of changed regions on the modified colours.
class RegionChip : public QLabel
{
public:
    explicit RegionChip(QWidget *parent)
        : QLabel(parent)
    {
        setFont(elementFont(11, QFont::Medium));
        setContentsMargins(8, 2, 8, 2);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const AppPalette &colors = AppPalette::of(palette());
        {
            // The inner scope ends this painter before QLabel::paintEvent opens its own on the
            // same widget; two active painters on one widget are not allowed. The background also
            // has to come first, or it would cover the text.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(colors.modifiedStrong, 1));
            painter.setBrush(colors.modifiedFill);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

QString pdfChangePositionText(int current, int count)
{
    return QString::number(current) + QStringLiteral("\u200A/\u200A") + QString::number(count);
}

QString pdfPageCountsText(int left, int right)
{
    return QString::number(left) + QStringLiteral("p  \u2194  ") + QString::number(right) +
           QLatin1Char('p');
}

PdfToolbarButton::PdfToolbarButton(Look look, const QString &content, const QString &toolTip,
                                   QWidget *parent)
    : HoverButton(parent)
    , m_look(look)
    , m_content(content)
{
    setToolTip(toolTip);
    // The button can be reached with the Tab key, but a click does not take the focus from where
    // it was.
    setFocusPolicy(Qt::TabFocus);
    // paintEvent draws m_content rather than this text, so the two have to stay the same string.
    setText(content);
}

void PdfToolbarButton::setSelected(bool selected)
{
    // applyState calls this for each button on every state change, so an unchanged button skips
    // the repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize PdfToolbarButton::sizeHint() const
{
    if (m_look == Look::tool)
        return QSize(24, 24);
    // Measured at the heavier weight even when not selected, so selecting a button does not change
    // its size and shift its neighbours. The extra 16 leaves 8 on each side: a text 50 wide gives
    // 66 by 22.
    const QFontMetrics metrics(elementFont(11, QFont::DemiBold));
    return QSize(metrics.horizontalAdvance(m_content) + 16, 22);
}

void PdfToolbarButton::paintEvent(QPaintEvent *)
{
    const AppPalette &colors = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colors.accent, 0.12));
        painter.drawRoundedRect(box, 4, 4);
    }
    const QColor color = m_selected ? colors.accent : colors.mutedText;
    if (m_look == Look::tool) {
        // The content is decoded to whole code points, and value(0) yields 0 instead of reading
        // out of range when the content is empty.
        paintIcon(painter, box, m_content.toUcs4().value(0), 16, color);
        return;
    }
    painter.setFont(elementFont(11, m_selected ? QFont::DemiBold : QFont::Normal));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, m_content);
}

PdfCompareToolbar::PdfCompareToolbar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pdfCompareToolbar"));
    setFixedHeight(kHeight);
    const AppLocalizations &texts = AppLocalizations::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);

    m_chip = new RegionChip(this);
    m_chip->setObjectName(QStringLiteral("pdfChangedRegions"));
    row->addWidget(m_chip);
    // The gap is kept as a member because applyState hides it together with the chip; otherwise
    // the page counts would start 8 too far to the right.
    m_chipGap = gap(8, this);
    row->addWidget(m_chipGap);

    m_pageCounts = new QLabel(this);
    m_pageCounts->setObjectName(QStringLiteral("pdfPageCounts"));
    m_pageCounts->setFont(elementFont(11));
    row->addWidget(m_pageCounts);

    QHBoxLayout *nav = nullptr;
    m_navigation = group(this, nav);
    nav->addWidget(gap(12, m_navigation));
    m_previous = new PdfHoverIconButton(kArrowUp, texts.previousChange(), m_navigation);
    nav->addWidget(m_previous);
    nav->addWidget(gap(4, m_navigation));
    m_position = new QLabel(m_navigation);
    m_position->setObjectName(QStringLiteral("pdfChangePosition"));
    m_position->setFont(elementFont(11));
    nav->addWidget(m_position);
    nav->addWidget(gap(4, m_navigation));
    m_next = new PdfHoverIconButton(kArrowDown, texts.nextChange(), m_navigation);
    nav->addWidget(m_next);
    row->addWidget(m_navigation);

    // Takes up the spare width, which pushes everything added after it to the right edge.
    row->addStretch(1);

    m_switch = new ContentSwitch(this);
    m_switch->setObjectName(QStringLiteral("pdf_view_mode_toggle"));
    auto *segments = new QHBoxLayout(m_switch);
    // The margin of 1 keeps the segments off the frame that ContentSwitch paints along its edge.
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    m_rendered =
        new PdfToolbarButton(PdfToolbarButton::Look::text, texts.rendered(), QString(), m_switch);
    m_text = new PdfToolbarButton(PdfToolbarButton::Look::text, texts.text(), QString(), m_switch);
    segments->addWidget(m_rendered);
    segments->addWidget(m_text);
    row->addWidget(m_switch);
    row->addWidget(gap(12, this));

    QHBoxLayout *tools = nullptr;
    m_tools = group(this, tools);
    m_bookmarks = new PdfToolbarButton(PdfToolbarButton::Look::tool, glyph(kBookmarks),
                                       texts.toggleBookmarks(), m_tools);
    tools->addWidget(m_bookmarks);
    tools->addWidget(gap(12, m_tools));
    m_pan = new PdfToolbarButton(PdfToolbarButton::Look::tool, glyph(kPan),
                                 QStringLiteral("Pan (drag to move)"), m_tools);
    tools->addWidget(m_pan);
    tools->addWidget(gap(2, m_tools));
    m_select = new PdfToolbarButton(
        PdfToolbarButton::Look::tool, glyph(kSelect),
        QStringLiteral("Select text (drag to highlight, Ctrl+C to copy)"), m_tools);
    tools->addWidget(m_select);
    tools->addWidget(gap(12, m_tools));
    row->addWidget(m_tools);

    m_headersFooters = new PdfToolbarButton(PdfToolbarButton::Look::text, QStringLiteral("H/F"),
                                            texts.filterHeadersAndFooters(), this);
    row->addWidget(m_headersFooters);

    connect(m_previous, &QAbstractButton::clicked, this, &PdfCompareToolbar::previousChange);
    connect(m_next, &QAbstractButton::clicked, this, &PdfCompareToolbar::nextChange);
    connect(m_rendered, &QAbstractButton::clicked, this,
            [this] { emit contentModeChosen(PdfContentMode::rendered); });
    connect(m_text, &QAbstractButton::clicked, this,
            [this] { emit contentModeChosen(PdfContentMode::text); });
    connect(m_bookmarks, &QAbstractButton::clicked, this, &PdfCompareToolbar::bookmarksToggled);
    connect(m_pan, &QAbstractButton::clicked, this,
            [this] { emit viewModeChosen(PdfViewMode::pan); });
    connect(m_select, &QAbstractButton::clicked, this,
            [this] { emit viewModeChosen(PdfViewMode::select); });
    connect(m_headersFooters, &QAbstractButton::clicked, this,
            &PdfCompareToolbar::headersFootersToggled);
    // Needed here because setState returns early for a state equal to the default one, which would
    // leave the labels empty and the groups visible.
    applyState();
}

QLabel *PdfCompareToolbar::chip() const
{
    // Asks the state and not the widget's visibility, so the answer also holds while the toolbar
    // itself is not on screen.
    return m_state.changedRegions > 0 ? m_chip : nullptr;
}

void PdfCompareToolbar::setState(const PdfToolbarState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    applyState();
}

void PdfCompareToolbar::applyState()
{
    const AppPalette &colors = AppPalette::of(palette());
    const bool changed = m_state.changedRegions > 0;
    m_chip->setVisible(changed);
    m_chipGap->setVisible(changed);
    // With no changed regions the old text stays in the label, which is hidden at that point.
    if (changed)
        m_chip->setText(AppLocalizations::of(this).modifiedRegions(m_state.changedRegions));
    setTextColor(m_chip, colors.modifiedText);
    m_pageCounts->setText(pdfPageCountsText(m_state.leftPageCount, m_state.rightPageCount));
    setTextColor(m_pageCounts, colors.mutedText);
    m_navigation->setVisible(m_state.positionCount > 0);
    // currentChange counts from 0 and is shown from 1: index 2 of 7 reads as 3 of 7, and -1, no
    // current change, reads as 0 of 7.
    m_position->setText(pdfChangePositionText(m_state.currentChange + 1, m_state.positionCount));
    setTextColor(m_position, colors.primaryText);
    const bool rendered = m_state.contentMode == PdfContentMode::rendered;
    // Both segments follow from one mode, so exactly one of them is selected.
    m_rendered->setSelected(rendered);
    m_text->setSelected(!rendered);
    // The bookmark, pan and select buttons are hidden outside rendered mode. The header and footer
    // filter is not part of this group and stays visible in both modes.
    m_tools->setVisible(rendered);
    m_bookmarks->setSelected(m_state.showBookmarks);
    m_pan->setSelected(m_state.viewMode == PdfViewMode::pan);
    m_select->setSelected(m_state.viewMode == PdfViewMode::select);
    m_headersFooters->setSelected(m_state.ignoreHeadersFooters);
    update();
}

void PdfCompareToolbar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppPalette::of(palette()).deepBackground);
}

void PdfCompareToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The label colours were taken from the old palette. setState would not refresh them, since
    // the state itself has not changed.
    if (event->type() == QEvent::PaletteChange)
        applyState();
}

} // namespace quorvane
