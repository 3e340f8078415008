#pragma once

#include <QDateTime>
#include <QWidget>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace quorvane {

// The text under the progress bar: "35%  •  13s" once the work is past 5 %, else "13s".
QString elapsedTimeText(std::optional<double> progress, const QDateTime &startedAt,
                        const QDateTime &now);

// True when a progress value asks for the bar: set, a number, and above 0.
bool progressShowsBar(std::optional<double> progress);

// An indeterminate circular spinner.
class ProgressSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn;
    qreal m_angle = 0;
};

// A thin linear bar: determinate for a value in 0..1, indeterminate without one.
class ThinProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit ThinProgressBar(QWidget *parent = nullptr);
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return m_value; }
    void setColors(const QColor &value, const QColor &track);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<double> m_value;
    QColor m_valueColor;
    QColor m_trackColor;
    QVariantAnimation *m_sweep;
    qreal m_phase = 0;
};

// The loading indicator of every comparison screen: a spinner, what is being done, and when
// known the fraction done and the time spent. It owns no timer: the screen that shows it
// calls setState again (every 250 ms while its work runs) so that the time advances.
class ProgressPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget *parent = nullptr);

    void setState(const QString &label, std::optional<double> progress = std::nullopt,
                  std::optional<QDateTime> startedAt = std::nullopt);

    // Read back for the screens' tests.
    QString labelText() const;
    bool barShown() const;
    std::optional<double> barValue() const;
    // The elapsed text, or none when it is hidden.
    std::optional<QString> elapsedText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    ProgressSpinner *m_spinner;
    QLabel *m_label;
    QWidget *m_barGap;
    ThinProgressBar *m_bar;
    QWidget *m_elapsedGap;
    QLabel *m_elapsed;
};

} // namespace quorvane
