/*
 * Shows running work as a turning arc, a label, an optional thin bar and an elapsed-time line.
 * Data flows one way: the owner calls setState, which fills the labels, decides which parts are
 * visible and passes the fraction to the bar. The time is worked out once per call, so it stands
 * still between calls. The arc and the valueless bar are driven by endless animations that start
 * on show and stop on hide. Colours come from the panel's palette and are set again when the
 * palette or style changes.
 */
#include "app/ui/progress_panel.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace quorvane {

// Zero and negative values give false too, so work reported as 0 shows no bar yet.
bool progressShowsBar(std::optional<double> progress)
{
    // A NaN compares false, so it hides the bar like an absent value.
    return progress && *progress > 0;
}

// With 0.35 and 13.4 s this gives the percentage, a bullet and "13s". At exactly 0.05 the time
// stands alone, although the bar already shows, because its own threshold is 0.
QString elapsedTimeText(std::optional<double> progress, const QDateTime &startedAt,
                        const QDateTime &now)
{
    // Rounded to whole seconds with halves going up: 12500 ms becomes 13.
    const qint64 elapsedMs = startedAt.msecsTo(now);
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    const QString secondsText = QString::number(static_cast<qint64>(std::round(seconds)));
    if (progress && *progress > 0.05) {
        const qint64 percent = static_cast<qint64>(std::round(*progress * 100.0));
        return QString::number(percent) + QStringLiteral("%  \u2022  ") + secondsText +
               QLatin1Char('s');
    }
    return secondsText + QLatin1Char('s');
}

// --- ProgressSpinner ---

ProgressSpinner::ProgressSpinner(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(28, 28);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1400);
    // A loop count of -1 repeats until stop is called, so hideEvent has to end it.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    // Tied to visibility, so a hidden spinner costs no timer ticks or repaints.
    m_turn->start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppPalette::of(palette()).accent, 2);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // The 3 pixel inset keeps the 2 pixel pen inside the widget, where its outer edge would
    // otherwise be cut off.
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    // The arc grows and shrinks while it turns, like the toolkit's indeterminate spinner.
    const qreal span = 40 + 230 * std::fabs(std::sin(m_angle * M_PI / 360.0));
    // drawArc counts sixteenths of a degree, counter-clockwise, so the minus sign makes the arc
    // turn clockwise. One loop makes two full turns while the span goes from 40 to 270 and back to
    // 40 degrees, so the restart shows no jump.
    p.drawArc(r, qRound(-m_angle * 2 * 16), qRound(span * 16));
}

// --- ThinProgressBar ---

ThinProgressBar::ThinProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_sweep(new QVariantAnimation(this))
{
    setFixedHeight(2);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(1500);
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toReal();
        update();
    });
}

// A hidden bar only stores the value; showEvent later starts the sweep if there is still none.
void ThinProgressBar::setValue(std::optional<double> value)
{
    m_value = value;
    if (isVisible()) {
        if (m_value)
            m_sweep->stop();
        else if (m_sweep->state() != QAbstractAnimation::Running)
            m_sweep->start();
    }
    update();
}

void ThinProgressBar::setColors(const QColor &value, const QColor &track)
{
    m_valueColor = value;
    m_trackColor = track;
    update();
}

void ThinProgressBar::showEvent(QShowEvent *event)
{
    if (!m_value)
        m_sweep->start();
    QWidget::showEvent(event);
}

void ThinProgressBar::hideEvent(QHideEvent *event)
{
    m_sweep->stop();
    QWidget::hideEvent(event);
}

void ThinProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_trackColor);
    const qreal w = width();
    if (m_value) {
        const qreal fraction = std::clamp(*m_value, 0.0, 1.0);
        p.fillRect(QRectF(0, 0, w * fraction, height()), m_valueColor);
        return;
    }
    // The segment starts fully outside on the left and ends fully outside on the right. At width
    // 160 its start runs from -64 to 160, and at phase 0.5 it covers 48 to 112.
    const qreal start = (m_phase * 1.4 - 0.4) * w;
    p.fillRect(QRectF(start, 0, w * 0.4, height()).intersected(QRectF(rect())), m_valueColor);
}

// --- ProgressPanel ---

ProgressPanel::ProgressPanel(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new ProgressSpinner(this))
    , m_label(new QLabel(this))
    , m_barGap(new QWidget(this))
    , m_bar(new ThinProgressBar(this))
    , m_elapsedGap(new QWidget(this))
    , m_elapsed(new QLabel(this))
{
    // However tall the screen's body makes the panel, its content stays one small column in
    // the middle.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column);
    outer->addStretch(1);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_label->setFont(elementFont(12));
    m_label->setAlignment(Qt::AlignCenter);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    // The gaps are widgets, not layout spacing, so that setState can hide them together with the
    // part they precede.
    m_barGap->setFixedHeight(8);
    column->addWidget(m_barGap);
    m_bar->setFixedWidth(160);
    column->addWidget(m_bar, 0, Qt::AlignHCenter);
    m_elapsedGap->setFixedHeight(4);
    column->addWidget(m_elapsedGap);
    m_elapsed->setFont(elementFont(11));
    m_elapsed->setAlignment(Qt::AlignCenter);
    column->addWidget(m_elapsed, 0, Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    applyColors();
    setState(QString());
}

void ProgressPanel::setState(const QString &label, std::optional<double> progress,
                             std::optional<QDateTime> startedAt)
{
    m_label->setText(label);
    const bool bar = progressShowsBar(progress);
    // Visibility changes before the value: once the bar is hidden, clearing its value cannot start
    // the sweep.
    m_barGap->setVisible(bar);
    m_bar->setVisible(bar);
    m_bar->setValue(bar ? progress : std::nullopt);
    m_elapsedGap->setVisible(startedAt.has_value());
    m_elapsed->setVisible(startedAt.has_value());
    if (startedAt)
        m_elapsed->setText(elapsedTimeText(progress, *startedAt, QDateTime::currentDateTime()));
    else
        m_elapsed->clear();
}

QString ProgressPanel::labelText() const
{
    return m_label->text();
}

bool ProgressPanel::barShown() const
{
    // isHidden looks at the bar's own flag, so the answer holds even while the panel itself is not
    // on screen.
    return !m_bar->isHidden();
}

std::optional<double> ProgressPanel::barValue() const
{
    return m_bar->value();
}

std::optional<QString> ProgressPanel::elapsedText() const
{
    if (m_elapsed->isHidden())
        return std::nullopt;
    return m_elapsed->text();
}

void ProgressPanel::changeEvent(QEvent *event)
{
    // applyColors changes only the children, so it does not bring the panel back here with another
    // palette change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
    QWidget::changeEvent(event);
}

void ProgressPanel::applyColors()
{
    const AppPalette &pal = AppPalette::of(palette());
    QPalette labelPal = m_label->palette();
    labelPal.setColor(QPalette::WindowText, pal.mutedText);
    m_label->setPalette(labelPal);
    QPalette elapsedPal = m_elapsed->palette();
    elapsedPal.setColor(QPalette::WindowText, pal.dimText);
    m_elapsed->setPalette(elapsedPal);
    m_bar->setColors(pal.accent, pal.border);
}

} // namespace quorvane
