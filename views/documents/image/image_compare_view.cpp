/*
 * Shows two image files as an adjustable overlay with statistics chips and, on request, a heatmap
 * of their difference beside it. The first show schedules a load, which starts a job; its signals
 * store progress, the decoded images and the comparison, and then call refresh. From that stored
 * state refresh picks one of three stacked pages: error, progress or content. The setters for
 * opacity, intensity and pan store a value, pass it to its pane and update the toolbar. A request
 * number ties a job's signals to the load that started it.
 */
#include "views/documents/image/image_compare_view.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "views/documents/image/image_panes.h"
#include "views/documents/image/image_statistics_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

namespace quorvane {

namespace {

constexpr char32_t resetIcon = 0xe3dc; // filter_center_focus
// Sliders hold integers, so 1000 steps span opacity 0 to 1: a slider value of 250 means 0.25.
constexpr int opacitySteps = 1000;
constexpr int intensitySteps = 100; // slider units per 1×

// A bar painted in the palette's deep background: the toolbar and the split's headers.
class DeepBar : public QWidget
{
public:
    explicit DeepBar(int height, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The palette is looked up at each paint, so applyColors has nothing to renew for these
        // bars.
        QPainter(this).fillRect(rect(), AppPalette::of(palette()).deepBackground);
    }
};

// The colours are written into the text, so applyColors has to build and set the sheet again when
// the palette changes.
QString sliderStyle(const AppPalette &pal)
{
    return QStringLiteral(
               "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
               "QSlider::handle:horizontal { background: %2; width: 12px; margin: -4px 0;"
               " border-radius: 6px; }")
        .arg(pal.border.name(), pal.accent.name());
}

QSlider *toolbarSlider(int minimum, int maximum, int width, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setFixedWidth(width);
    // The arrow keys move the overlay, whatever was clicked last.
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

QString stageLabel(ImageLoadStage stage)
{
    const AppLocalizations &l10n = AppLocalizations::current();
    switch (stage) {
    case ImageLoadStage::loadingLeft:
        return l10n.loadingLeftImage();
    case ImageLoadStage::decodingLeft:
        return l10n.decodingLeftImage();
    case ImageLoadStage::loadingRight:
        return l10n.loadingRightImage();
    case ImageLoadStage::decodingRight:
        return l10n.decodingRightImage();
    }
    return QString();
}

} // namespace

ImageCompareView::ImageCompareView(const QString &leftPath, const QString &rightPath,
                                   QWidget *parent)
    : QWidget(parent)
    , m_leftPath(leftPath)
    , m_rightPath(rightPath)
{
    // keyPressEvent pans only while the view has the keyboard focus, which it can get by click or
    // Tab.
    setFocusPolicy(Qt::StrongFocus);
    // During a load the view refreshes four times a second, so the progress panel is updated even
    // when no stage changes.
    m_ticker.setInterval(250);
    connect(&m_ticker, &QTimer::timeout, this, &ImageCompareView::refresh);

    m_pages = new QStackedLayout(this);
    m_progressPanel = new ProgressPanel;
    m_pages->addWidget(m_progressPanel);

    auto *errorPage = new QWidget;
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("imageErrorText"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    // The message may carry a file name; never read as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setFont(elementFont(13));
    errorLayout->addWidget(m_errorLabel);
    m_pages->addWidget(errorPage);

    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(buildBody(), 1);
    m_pages->addWidget(m_content);

    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &ImageCompareView::refresh);
    // Both calls touch widgets made by buildToolbar and buildBody, so they come last. With no
    // images yet, this refresh selects the progress page.
    applyColors();
    refresh();
}

ImageCompareView::~ImageCompareView()
{
    // A job may still be running when the view goes; its result is no longer wanted.
    if (m_job)
        m_job->cancel();
}

// Most labels start empty here; refreshToolbar and refreshChips fill in texts, values and
// visibility.
QWidget *ImageCompareView::buildToolbar()
{
    m_toolbar = new DeepBar(40);
    m_toolbar->setObjectName(QStringLiteral("imageToolbar"));
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    m_computing = new QLabel;
    m_computing->setFont(elementFont(12));
    row->addWidget(m_computing);
    // The chips have a layout of their own, so refreshChips can empty it without touching the
    // other controls.
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(4);
    row->addLayout(m_chips);
    row->addStretch(1);

    m_reset = new ImageIconButton(resetIcon);
    m_reset->setObjectName(QStringLiteral("resetOverlayPosition"));
    connect(m_reset, &QAbstractButton::clicked, this, [this] { setPanOffset(QPointF()); });
    row->addWidget(m_reset);

    m_opacityLabel = new QLabel;
    m_opacityLabel->setFont(elementFont(12));
    row->addWidget(m_opacityLabel);
    m_opacity = toolbarSlider(0, opacitySteps, 100, m_toolbar);
    m_opacity->setObjectName(QStringLiteral("overlayOpacity"));
    // The setter calls refreshToolbar, which blocks this signal while it sets the slider, so the
    // two do not call each other in a loop.
    connect(m_opacity, &QSlider::valueChanged, this,
            [this](int value) { setOverlayOpacity(double(value) / opacitySteps); });
    row->addWidget(m_opacity);

    // Label, slider and value share one parent, so refreshToolbar can show or hide them together.
    m_intensityGroup = new QWidget;
    auto *intensityRow = new QHBoxLayout(m_intensityGroup);
    intensityRow->setContentsMargins(0, 0, 0, 0);
    intensityRow->setSpacing(8);
    m_intensityLabel = new QLabel;
    m_intensityLabel->setFont(elementFont(12));
    intensityRow->addWidget(m_intensityLabel);
    // The range 100 to 2000 divided by intensitySteps gives the 1 to 20 that the setter clamps to;
    // 250 means 2.5.
    m_intensity = toolbarSlider(intensitySteps, 20 * intensitySteps, 90, m_intensityGroup);
    m_intensity->setObjectName(QStringLiteral("heatmapIntensity"));
    connect(m_intensity, &QSlider::valueChanged, this,
            [this](int value) { setHeatmapIntensity(double(value) / intensitySteps); });
    intensityRow->addWidget(m_intensity);
    m_intensityValue = new QLabel;
    m_intensityValue->setFont(elementFont(12, QFont::Medium));
    // Room for two digits is reserved so that the toolbar does not shift when the value goes from
    // 9 to 10.
    m_intensityValue->setMinimumWidth(
        QFontMetrics(m_intensityValue->font()).horizontalAdvance(QStringLiteral("20\u00d7")));
    intensityRow->addWidget(m_intensityValue);
    row->addWidget(m_intensityGroup);

    m_heatmapToggle = new HeatmapToggle;
    // The new state is derived from m_showHeatmap, not from the button; refreshToolbar then sets
    // the button to match.
    connect(m_heatmapToggle, &QAbstractButton::clicked, this,
            [this] { setShowHeatmap(!m_showHeatmap); });
    row->addWidget(m_heatmapToggle);
    return m_toolbar;
}

QWidget *ImageCompareView::buildBody()
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Makes a header bar and hands its label back through the reference, so that applyColors can
    // reach it later.
    const auto header = [](const QString &text, QLabel *&label) {
        auto *bar = new DeepBar(24);
        auto *layout = new QHBoxLayout(bar);
        layout->setContentsMargins(12, 0, 12, 0);
        label = new QLabel(text);
        label->setFont(elementFont(12, QFont::Medium));
        layout->addWidget(label);
        return bar;
    };

    auto *overlayColumn = new QWidget;
    auto *overlayLayout = new QVBoxLayout(overlayColumn);
    overlayLayout->setContentsMargins(0, 0, 0, 0);
    overlayLayout->setSpacing(0);
    // The headers show with the split only.
    m_overlayHeaderBar = header(QStringLiteral("Overlay"), m_overlayHeader);
    overlayLayout->addWidget(m_overlayHeaderBar);
    m_overlayPane = new ImageOverlayPane;
    overlayLayout->addWidget(m_overlayPane, 1);
    row->addWidget(overlayColumn, 1);

    m_divider = new QWidget;
    m_divider->setFixedWidth(1);
    // Without this the plain widget would not paint the window colour that applyColors sets, and
    // the line would not show.
    m_divider->setAutoFillBackground(true);
    row->addWidget(m_divider);

    m_heatmapColumn = new QWidget;
    auto *heatmapLayout = new QVBoxLayout(m_heatmapColumn);
    heatmapLayout->setContentsMargins(0, 0, 0, 0);
    heatmapLayout->setSpacing(0);
    heatmapLayout->addWidget(header(QStringLiteral("Diff heatmap"), m_heatmapHeader));
    m_heatmapPane = new HeatmapPane;
    // setHeatmapIntensity forwards changes only, so the pane gets its starting value here.
    m_heatmapPane->setIntensity(m_heatmapIntensity);
    heatmapLayout->addWidget(m_heatmapPane, 1);
    // With stretch 1 on both columns they share the width equally; when this one is hidden, the
    // overlay takes it all.
    row->addWidget(m_heatmapColumn, 1);

    // A drag signal carries a movement, not a position: a delta of (3, 0) at offset (10, 5) gives
    // (13, 5).
    connect(m_overlayPane, &ImageOverlayPane::dragged, this,
            [this](QPointF delta) { setPanOffset(m_panOffset + delta); });
    // Presses on the panes hand the focus to the view, so that the arrow keys pan the overlay
    // afterwards.
    const auto takeFocus = [this] { setFocus(Qt::MouseFocusReason); };
    connect(m_overlayPane, &ImageOverlayPane::pressed, this, takeFocus);
    connect(m_heatmapPane, &HeatmapPane::pressed, this, takeFocus);
    return body;
}

void ImageCompareView::setPaths(const QString &leftPath, const QString &rightPath)
{
    // Unchanged paths keep the loaded images and the view settings.
    if (leftPath == m_leftPath && rightPath == m_rightPath)
        return;
    m_leftPath = leftPath;
    m_rightPath = rightPath;
    // The order matters: reset cancels the running job before load replaces it, and load raises
    // m_request, so a late signal of the old job is dropped.
    reset();
    load();
}

// The tab must already hold the new order, since its paths are taken as they are. Both images are
// then loaded again unless the paths are equal.
void ImageCompareView::swapSides(const ComparisonTab &tab)
{
    setPaths(tab.leftPath, tab.rightPath);
}

// The heatmap intensity and m_focusTaken are left alone: the intensity carries over to the next
// pair, and a reload does not take the focus again.
void ImageCompareView::reset()
{
    stopProgressTicker();
    if (m_job) {
        m_job->cancel();
        m_job.reset();
    }
    m_result.reset();
    m_leftImage = QImage();
    m_rightImage = QImage();
    m_diffImage = QImage();
    m_errorText.reset();
    m_progress.reset();
    m_progressLabel.reset();
    m_overlayOpacity = 0.5;
    m_panOffset = QPointF();
    m_showHeatmap = false;
    m_overlayPane->setImages(QImage(), QImage());
    m_heatmapPane->setDiffImage(QImage());
    refresh();
}

void ImageCompareView::startProgressTicker()
{
    m_ticker.stop();
    // Set before load calls refresh, which passes the start time to the progress panel.
    m_startedAt = QDateTime::currentDateTimeUtc();
    m_ticker.start();
}

void ImageCompareView::stopProgressTicker()
{
    m_ticker.stop();
    m_startedAt.reset();
}

void ImageCompareView::load()
{
    // Set here too for a load that setPaths starts before the first show; showEvent then does not
    // schedule another.
    m_loadScheduled = true;
    // The handlers below capture this number and compare it with m_request: once load 2 has begun,
    // a signal from load 1 finds 2 and returns.
    const quint64 request = ++m_request;
    startProgressTicker();
    // The first stage is set by hand, so the page has a label and a progress value before the job
    // reports anything.
    m_progress = imageLoadProgress(ImageLoadStage::loadingLeft);
    m_progressLabel = stageLabel(ImageLoadStage::loadingLeft);
    refresh();

    m_job = ImagePairJob::start(m_leftPath, m_rightPath);
    ImagePairJob *job = m_job.get();
    connect(job, &ImagePairJob::stageReached, this, [this, request](ImageLoadStage stage) {
        if (request != m_request)
            return;
        m_progress = imageLoadProgress(stage);
        m_progressLabel = stageLabel(stage);
        refresh();
    });
    connect(job, &ImagePairJob::imagesDecoded, this,
            [this, request](const QImage &left, const QImage &right) {
                if (request != m_request)
                    return;
                // The images are shown before the comparison is ready. Until then m_result is
                // empty, so the toolbar shows the computing text, and the heatmap toggle stays
                // hidden.
                stopProgressTicker();
                m_leftImage = left;
                m_rightImage = right;
                m_progress.reset();
                m_progressLabel.reset();
                m_overlayPane->setImages(left, right);
                refresh();
            });
    connect(job, &ImagePairJob::compared, this, [this, request](const ImageComparison &comparison) {
        if (request != m_request)
            return;
        // The chips depend on the result and the heatmap toggle on the diff image, so both are
        // stored before the refresh.
        m_result = comparison.result;
        m_diffImage = comparison.diffImage;
        m_heatmapPane->setDiffImage(m_diffImage);
        m_job.reset();
        refresh();
    });
    connect(job, &ImagePairJob::failed, this, [this, request](const QString &message) {
        if (request != m_request)
            return;
        stopProgressTicker();
        // The images are not shown after a failure, even when they had been decoded.
        m_leftImage = QImage();
        m_rightImage = QImage();
        m_overlayPane->setImages(QImage(), QImage());
        // refresh tests this first; otherwise the cleared images would select the progress page.
        m_errorText = message;
        m_progress.reset();
        m_progressLabel.reset();
        m_job.reset();
        refresh();
    });
}

void ImageCompareView::setOverlayOpacity(double opacity)
{
    // Clamped before the comparison, so a request for 1.7 at opacity 1 counts as no change.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_overlayOpacity)
        return;
    m_overlayOpacity = opacity;
    m_overlayPane->setOpacity(opacity);
    refreshToolbar();
}

void ImageCompareView::setHeatmapIntensity(double intensity)
{
    intensity = std::clamp(intensity, 1.0, 20.0);
    if (intensity == m_heatmapIntensity)
        return;
    m_heatmapIntensity = intensity;
    m_heatmapPane->setIntensity(intensity);
    refreshToolbar();
}

void ImageCompareView::setShowHeatmap(bool show)
{
    // Before the images are there refresh returns early, and the stored flag takes effect when the
    // content page is shown.
    m_showHeatmap = show;
    refresh();
}

void ImageCompareView::setPanOffset(QPointF offset)
{
    if (offset == m_panOffset)
        return;
    m_panOffset = offset;
    m_overlayPane->setPanOffset(offset);
    // Only the reset button depends on the offset, so a drag step does not rebuild the chips.
    refreshToolbar();
}

// Reads the texts back from the widgets in layout order; items that are not chips are skipped.
QStringList ImageCompareView::chipTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_chips->count(); ++i)
        if (auto *chip = qobject_cast<ImageStatChip *>(m_chips->itemAt(i)->widget()))
            texts << chip->text();
    return texts;
}

void ImageCompareView::refresh()
{
    if (m_errorText) {
        m_errorLabel->setText(QStringLiteral("Could not load images: ") + *m_errorText);
        // The error page is not kept in a member; it is reached as the parent its layout gave the
        // label.
        m_pages->setCurrentWidget(m_errorLabel->parentWidget());
        return;
    }
    if (m_leftImage.isNull() || m_rightImage.isNull()) {
        // The fixed text serves until load has set a stage label.
        m_progressPanel->setState(m_progressLabel.value_or(QStringLiteral("Loading images…")),
                                  m_progress, m_startedAt);
        m_pages->setCurrentWidget(m_progressPanel);
        return;
    }
    refreshChips();
    refreshToolbar();
    m_overlayHeaderBar->setVisible(m_showHeatmap);
    m_divider->setVisible(m_showHeatmap);
    m_heatmapColumn->setVisible(m_showHeatmap);
    m_pages->setCurrentWidget(m_content);
    // Focus is taken once, so later refreshes do not pull it from another widget. If the view is
    // hidden now, showEvent does it instead.
    if (!m_focusTaken && isVisible()) {
        m_focusTaken = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void ImageCompareView::refreshChips()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // takeAt hands over the layout item, and deleting the item does not delete its widget, so both
    // are deleted, the widget first because it is reached through the item.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_computing->setText(l10n.computingDiff());
    m_computing->setVisible(!m_result);
    if (m_result) {
        // A mismatch does not exclude the chips below: it can stand before the three figures or
        // before the notice about size.
        if (m_result->sizeMismatch)
            m_chips->addWidget(new ImageStatChip(QStringLiteral("Size mismatch"), true));
        if (!m_result->diff) {
            m_chips->addWidget(
                new ImageStatChip(QStringLiteral("Image too large for pixel diff"), true));
        } else {
            m_chips->addWidget(new ImageStatChip(rmseChipText(m_result->rms), false));
            m_chips->addWidget(new ImageStatChip(maxDeltaChipText(m_result->maxDelta), false));
            m_chips->addWidget(
                new ImageStatChip(percentDifferingChipText(m_result->percentDiffering), false));
        }
    }
}

void ImageCompareView::refreshToolbar()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // A point is null only when both coordinates are zero, so a move along one axis is enough to
    // show the button.
    m_reset->setVisible(!m_panOffset.isNull());
    m_reset->setToolTip(l10n.resetOverlayPosition());
    m_opacityLabel->setText(l10n.overlay());
    {
        // Unblocked, setValue would send the rounded value back to the setter: 0.12345 becomes
        // step 123 and would return as 0.123.
        const QSignalBlocker block(m_opacity);
        m_opacity->setValue(int(std::lround(m_overlayOpacity * opacitySteps)));
    }
    m_intensityGroup->setVisible(m_showHeatmap);
    m_intensityLabel->setText(l10n.intensity());
    {
        const QSignalBlocker block(m_intensity);
        m_intensity->setValue(int(std::lround(m_heatmapIntensity * intensitySteps)));
    }
    // Rounded for display only: 2.4 shows as 2 and 2.5 as 3, while the stored intensity keeps its
    // fraction.
    m_intensityValue->setText(QString::number(std::lround(m_heatmapIntensity)) +
                              QStringLiteral("\u00d7"));
    m_heatmapToggle->setText(l10n.heatmap());
    m_heatmapToggle->setChecked(m_showHeatmap);
    // Hidden until a comparison has delivered a diff image, as there is no heatmap to show before
    // that.
    m_heatmapToggle->setVisible(!m_diffImage.isNull());
    m_heatmapToggle->updateGeometry();
}

// Label colours, slider sheets and the divider's palette are fixed when set, so this runs at
// construction and again on a palette change.
void ImageCompareView::applyColors()
{
    const AppPalette &pal = AppPalette::of(palette());
    setTextColor(m_errorLabel, pal.removedText);
    setTextColor(m_computing, pal.dimText);
    for (QLabel *label : {m_opacityLabel, m_intensityLabel, m_intensityValue})
        setTextColor(label, pal.mutedText);
    for (QLabel *label : {m_overlayHeader, m_heatmapHeader})
        setTextColor(label, pal.mutedText);
    for (QSlider *slider : {m_opacity, m_intensity})
        slider->setStyleSheet(sliderStyle(pal));
    QPalette divider = m_divider->palette();
    divider.setColor(QPalette::Window, pal.border);
    m_divider->setPalette(divider);
}

void ImageCompareView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The load starts after the first frame.
    if (!m_loadScheduled) {
        m_loadScheduled = true;
        // The zero timer fires from the event loop, and with this view as its context the call is
        // dropped if the view is deleted first.
        QTimer::singleShot(0, this, &ImageCompareView::load);
    }
    // Covers images that were decoded while the view was hidden, when refresh had to leave the
    // focus alone.
    if (!m_leftImage.isNull() && !m_focusTaken) {
        m_focusTaken = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void ImageCompareView::keyPressEvent(QKeyEvent *event)
{
    // Shift makes the step ten times as large: Shift with Left at (0, 0) gives (-10, 0).
    const double step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left:
        setPanOffset(m_panOffset + QPointF(-step, 0));
        break;
    case Qt::Key_Right:
        setPanOffset(m_panOffset + QPointF(step, 0));
        break;
    case Qt::Key_Up:
        setPanOffset(m_panOffset + QPointF(0, -step));
        break;
    case Qt::Key_Down:
        setPanOffset(m_panOffset + QPointF(0, step));
        break;
    default:
        break;
    }
    // Never handled here: the keys also reach the window's shortcuts.
    event->ignore();
}

void ImageCompareView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void ImageCompareView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the palette is handled here; a change of locale arrives through the LocalizationScope
    // connection.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

} // namespace quorvane
