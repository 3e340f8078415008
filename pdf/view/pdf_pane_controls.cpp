/*
 * Provides the controls around a PDF pane: icon buttons, a bar with page field and zoom buttons,
 * and a thin scrollbar. They act by calling the viewport controller and do nothing to it while
 * none is set. The bar is told the current page from outside, while the scrollbar repaints itself
 * on each change of the controller. Page field and scrollbar also wait until the controller knows
 * its viewport size before they jump.
 */
#include "pdf/view/pdf_pane_controls.h"

#include "app/ui/app_palette.h"
#include "pdf/view/pdf_scroll_sync.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace quorvane {

namespace {

constexpr char32_t kZoomOutIcon = 0xe900;
constexpr char32_t kFitWidthIcon = 0xe8d4;
constexpr char32_t kZoomInIcon = 0xe8ff;
// Zooming in multiplies by this and zooming out divides by it, so one click each way returns to
// the same scale unless a limit intervenes.
constexpr double kZoomButtonStep = 1.2;
const QString kThinSpace = QStringLiteral("\u2009");

} // namespace

PdfHoverIconButton::PdfHoverIconButton(char32_t icon, const QString &text, QWidget *parent)
    : HoverButton(parent)
    , m_icon(icon)
{
    setFixedSize(20, 20);
    // A click leaves the keyboard focus where it was, for example in the page view for copying.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(text);
    // The button paints only an icon, so screen readers need the text from here.
    setAccessibleName(text);
}

void PdfHoverIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::of(this->palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(palette.accent, 0.12));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    paintIcon(painter, QRectF(rect()), m_icon, 14, palette.accent);
}

PdfPageBar::PdfPageBar(PdfViewportController *viewport, QWidget *parent)
    : QWidget(parent)
    , m_viewport(viewport)
{
    setFixedHeight(28);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    m_pageLabel = new QLabel(QStringLiteral("Page") + kThinSpace, this);
    m_pageLabel->setFont(elementFont(11));
    m_field = new BareLineEdit(elementFont(11), this);
    m_field->setFixedSize(44, 20);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setText(QStringLiteral("1"));
    // The bar draws the field's frame, so it has to learn when the field gains or loses focus.
    m_field->installEventFilter(this);
    m_countLabel = new QLabel(this);
    m_countLabel->setFont(elementFont(11));
    m_zoomOut = new PdfHoverIconButton(kZoomOutIcon, QStringLiteral("Zoom out"), this);
    m_fitWidth = new PdfHoverIconButton(kFitWidthIcon, QStringLiteral("Fit width"), this);
    m_zoomIn = new PdfHoverIconButton(kZoomInIcon, QStringLiteral("Zoom in"), this);
    row->addStretch(1);
    row->addWidget(m_pageLabel);
    row->addWidget(m_field);
    row->addWidget(m_countLabel);
    row->addStretch(1);
    row->addWidget(m_zoomOut);
    row->addSpacing(2);
    row->addWidget(m_fitWidth);
    row->addSpacing(2);
    row->addWidget(m_zoomIn);
    // Both calls use the labels and the field, so they come after these are created. With a count
    // of 0 submitField accepts no number.
    setPageCount(0);
    applyColors();

    connect(m_field, &QLineEdit::returnPressed, this, &PdfPageBar::submitField);
    connect(m_zoomOut, &QAbstractButton::clicked, this, [this] {
        if (m_viewport)
            m_viewport->zoomBy(m_viewport->scale() / kZoomButtonStep);
    });
    connect(m_zoomIn, &QAbstractButton::clicked, this, [this] {
        if (m_viewport)
            m_viewport->zoomBy(m_viewport->scale() * kZoomButtonStep);
    });
    connect(m_fitWidth, &QAbstractButton::clicked, this, [this] {
        if (m_viewport)
            m_viewport->fitWidth();
    });
}

void PdfPageBar::applyColors()
{
    const AppPalette &palette = AppPalette::of(this->palette());
    setTextColor(m_pageLabel, palette.mutedText);
    setTextColor(m_countLabel, palette.mutedText);
    m_field->setColors(palette.primaryText, palette.dimText);
}

void PdfPageBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours are copied into the labels and the field, so a new palette has to be applied to
    // them again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void PdfPageBar::setPageCount(int pageCount)
{
    m_pageCount = pageCount;
    m_countLabel->setText(kThinSpace + QStringLiteral("/") + kThinSpace +
                          QString::number(pageCount));
}

void PdfPageBar::setCurrentPageNumber(int pageNumber)
{
    // The number is remembered even while the user is typing, but the text is left alone then.
    // When the field loses focus, eventFilter writes the remembered number.
    m_currentPage = pageNumber;
    if (!m_field->hasFocus())
        m_field->setText(QString::number(pageNumber));
}

// Takes the typed page, counted from 1, and jumps to it counted from 0. With 40 pages, "12" goes
// to index 11, while "0", "41" or "abc" put the current number back.
void PdfPageBar::submitField()
{
    bool ok = false;
    const int n = m_field->text().trimmed().toInt(&ok);
    if (ok && n >= 1 && n <= m_pageCount) {
        if (m_viewport && m_viewport->hasViewportSize())
            m_viewport->goToPage(n - 1);
    } else {
        m_field->setText(QString::number(m_currentPage));
    }
    // Losing focus makes eventFilter show m_currentPage, so the field ends up with the page in
    // view and not with the typed text. The jump therefore comes first.
    m_field->clearFocus();
}

bool PdfPageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The field's border follows its focus; leaving it shows the current page again.
        if (event->type() == QEvent::FocusOut)
            m_field->setText(QString::number(m_currentPage));
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void PdfPageBar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::of(this->palette());
    QPainter painter(this);
    painter.fillRect(rect(), palette.deepBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_field->hasFocus() ? palette.accent : palette.border, 1));
    painter.setBrush(palette.background);
    // The inset of half a pixel puts the one pixel line on pixel centres, which keeps it sharp
    // with antialiasing.
    painter.drawRoundedRect(QRectF(m_field->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

PdfPaneScrollbar::PdfPaneScrollbar(PdfViewportController *viewport, QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(8);
    setViewportController(viewport);
}

void PdfPaneScrollbar::setViewportController(PdfViewportController *viewport)
{
    // Cuts the old controller first, so that only the present one causes repaints.
    disconnect(m_connection);
    m_viewport = viewport;
    if (viewport)
        m_connection =
            connect(viewport, &PdfViewportController::changed, this, qOverload<>(&QWidget::update));
    update();
}

void PdfPaneScrollbar::setPages(const QList<QSizeF> &pageSizes, int pageCount)
{
    m_contentHeight = estimatedContentHeight(pageSizes, pageCount);
    update();
}

// Scrolls to a share of the content: 0.25 of a height of 4000 goes to 1000. The clamp covers a
// pointer released above or below the track.
void PdfPaneScrollbar::jumpToFraction(double fraction)
{
    if (m_viewport && m_viewport->hasViewportSize())
        m_viewport->scrollToContentY(std::clamp(fraction * m_contentHeight, 0.0, m_contentHeight));
}

// Remembers the pointer and the content position at the start of the drag, which onThumbDrag
// measures from.
void PdfPaneScrollbar::onThumbDragStart(double pointerY)
{
    m_dragging = true;
    m_dragStartY = pointerY;
    if (m_viewport && m_viewport->hasViewportSize())
        m_dragStartTop = m_viewport->contentTopY();
}

void PdfPaneScrollbar::onThumbDrag(double pointerY)
{
    const double track = height();
    if (!m_dragging || track <= 0 || !m_viewport)
        return;
    // Computed from the start of the drag and not from the last move, so clamping at an end adds
    // up no error. With a track of 400, content of 4000 and a start at 500, moving 40 down gives
    // 500 + 40 / 400 * 4000 = 900.
    const double y = m_dragStartTop + (pointerY - m_dragStartY) / track * m_contentHeight;
    m_viewport->scrollToContentY(std::clamp(y, 0.0, m_contentHeight));
}

void PdfPaneScrollbar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::of(this->palette());
    QPainter painter(this);
    painter.fillRect(rect(), palette.deepBackground);
    if (!m_viewport)
        return;
    // No metrics means no thumb, and only the track is painted.
    const auto thumb = thumbMetrics(*m_viewport, m_contentHeight, height());
    if (!thumb)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.dimText);
    // With the fixed width of 8 the thumb starts at 2 and is 4 wide, leaving 2 pixels on each
    // side.
    painter.drawRoundedRect(QRectF(width() - 2 - 4, thumb->top, 4, thumb->length), 2, 2);
}

// The event is not passed to QWidget, which would ignore it and let it reach the parent; a press
// on the scrollbar therefore does not pan the pages below.
void PdfPaneScrollbar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // Stored already on the press, so that a drag starts from there and not from the first move.
    m_dragStartY = event->localPos().y();
}

void PdfPaneScrollbar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const double y = event->localPos().y();
    // The first move after a press starts the drag; there is no minimum distance here.
    if (!m_dragging) {
        const double pressY = m_dragStartY;
        onThumbDragStart(pressY);
    }
    onThumbDrag(y);
}

void PdfPaneScrollbar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // A press without any move is a click on the track and jumps: released at 100 on a height of
    // 400, the fraction is 0.25. After a drag the content is already in place.
    if (!m_dragging && height() > 0)
        jumpToFraction(event->localPos().y() / height());
    m_pressed = false;
    m_dragging = false;
}

} // namespace quorvane
