#pragma once

#include "app/ui/file_tab.h"
#include "views/documents/image/image_comparison.h"

#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QSlider;
class QStackedLayout;

namespace quorvane {

class HeatmapPane;
class HeatmapToggle;
class ImageIconButton;
class ImageOverlayPane;
class ProgressPanel;

// The screen of a file tab whose two sides are images: the right image over the left one
// with an adjustable opacity and offset, the pixel statistics in the toolbar and, on demand,
// a heat map of the differences beside the overlay.
class ImageCompareView : public QWidget, public SideSwappingViewer
{
    Q_OBJECT
public:
    ImageCompareView(const QString &leftPath, const QString &rightPath, QWidget *parent = nullptr);
    ~ImageCompareView() override;

    // Another pair starts afresh: the overlay settings return to their defaults, the heat
    // map's intensity stays. The same pair changes nothing.
    void setPaths(const QString &leftPath, const QString &rightPath);
    void swapSides(const ComparisonTab &tab) override;

    // Read back for tests.
    const QString &leftPath() const { return m_leftPath; }
    const QString &rightPath() const { return m_rightPath; }
    const std::optional<PixelDiffResult> &result() const { return m_result; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    QPointF panOffset() const { return m_panOffset; }
    double overlayOpacity() const { return m_overlayOpacity; }
    double heatmapIntensity() const { return m_heatmapIntensity; }
    bool showsHeatmap() const { return m_showHeatmap; }
    bool isLoading() const { return m_leftImage.isNull() && !m_errorText; }
    ProgressPanel *progressPanel() const { return m_progressPanel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QWidget *toolbar() const { return m_toolbar; }
    // The texts of the toolbar's chips, warnings first.
    QStringList chipTexts() const;
    QLabel *computingLabel() const { return m_computing; }
    ImageIconButton *resetButton() const { return m_reset; }
    QSlider *opacitySlider() const { return m_opacity; }
    QSlider *intensitySlider() const { return m_intensity; }
    QLabel *intensityValueLabel() const { return m_intensityValue; }
    HeatmapToggle *heatmapToggle() const { return m_heatmapToggle; }
    ImageOverlayPane *overlayPane() const { return m_overlayPane; }
    HeatmapPane *heatmapPane() const { return m_heatmapPane; }

    void setOverlayOpacity(double opacity);
    void setHeatmapIntensity(double intensity);
    void setShowHeatmap(bool show);
    void setPanOffset(QPointF offset);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *buildBody();
    void load();
    void reset();
    void startProgressTicker();
    void stopProgressTicker();
    void refresh();
    void refreshChips();
    void refreshToolbar();
    void applyColors();

    QString m_leftPath;
    QString m_rightPath;
    std::optional<PixelDiffResult> m_result;
    QImage m_leftImage;
    QImage m_rightImage;
    QImage m_diffImage;
    std::optional<QString> m_errorText;
    double m_overlayOpacity = 0.5;
    QPointF m_panOffset;
    bool m_showHeatmap = false;
    std::optional<double> m_progress;
    std::optional<QString> m_progressLabel;
    std::optional<QDateTime> m_startedAt;
    QTimer m_ticker;
    double m_heatmapIntensity = 4.0;
    // Results of a pair that is no longer shown are dropped by this number.
    quint64 m_request = 0;
    std::shared_ptr<ImagePairJob> m_job;
    bool m_loadScheduled = false;
    bool m_focusTaken = false;

    QStackedLayout *m_pages;
    ProgressPanel *m_progressPanel;
    QLabel *m_errorLabel;
    QWidget *m_content;
    QWidget *m_toolbar = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QLabel *m_computing = nullptr;
    ImageIconButton *m_reset = nullptr;
    QLabel *m_opacityLabel = nullptr;
    QSlider *m_opacity = nullptr;
    QWidget *m_intensityGroup = nullptr;
    QLabel *m_intensityLabel = nullptr;
    QSlider *m_intensity = nullptr;
    QLabel *m_intensityValue = nullptr;
    HeatmapToggle *m_heatmapToggle = nullptr;
    QWidget *m_overlayHeaderBar = nullptr;
    QLabel *m_overlayHeader = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_heatmapColumn = nullptr;
    QLabel *m_heatmapHeader = nullptr;
    ImageOverlayPane *m_overlayPane = nullptr;
    HeatmapPane *m_heatmapPane = nullptr;
};

} // namespace quorvane
