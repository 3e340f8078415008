/*
 * Paints a short-lived message box centred near the bottom of a window. showSnackBar() hides the
 * bar in view and creates the next one as a direct child of the window; the new bar then places,
 * shows and finally deletes itself. No pointer to the current bar is kept: it is looked up among
 * the window's children.
 */
#include "app/ui/snack_bar.h"

#include "app/ui/app_palette.h"
#include "app/ui/drop_overlay.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace quorvane {

namespace {

constexpr int kMaxWidth = 560;
constexpr int kBottomGap = 16;

} // namespace

SnackBar::SnackBar(QWidget *window, const QString &text, int durationMs,
                   std::optional<QColor> background)
    : QWidget(window)
    , m_text(text)
    , m_durationMs(durationMs)
    , m_background(background)
{
    setObjectName(QStringLiteral("quorvaneSnackBar"));
    setFont(elementFont(12));
    // A child gets no event of its own when its parent is resized, so the bar watches the window
    // to stay centred.
    window->installEventFilter(this);
    place();
    show();
    raise();
    // With the bar as context, the timer is dropped if the bar is deleted earlier.
    QTimer::singleShot(durationMs, this, &QObject::deleteLater);
}

QSize SnackBar::sizeHint() const
{
    const QFontMetrics fm(font());
    // 16 pixels of padding on each side: a text 700 wide is capped at 528, which makes the bar 560
    // wide.
    const int textWidth = qMin(fm.horizontalAdvance(m_text), kMaxWidth - 32);
    return QSize(textWidth + 32, fm.height() + 28);
}

void SnackBar::place()
{
    QWidget *window = parentWidget();
    // In a window 400 wide a 560-wide bar shrinks to 400 and starts at x = 0.
    const QSize s = sizeHint().boundedTo(window->size());
    move((window->width() - s.width()) / 2, window->height() - s.height() - kBottomGap);
    resize(s);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(m_background.value_or(pal.surface));
    p.drawRoundedRect(box, 6, 6);
    // On a status colour the theme's text colour may not read: white or black does.
    p.setPen(m_background ? readableTextOn(*m_background) : pal.primaryText);
    p.setFont(font());
    const QFontMetrics fm(font());
    // Cut to the actual width, which a narrow window can make smaller than the size hint.
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter,
               fm.elidedText(m_text, Qt::ElideRight, width() - 32));
}

SnackBar *currentSnackBar(QWidget *context)
{
    if (!context)
        return nullptr;
    const auto bars =
        context->window()->findChildren<SnackBar *>(QString(), Qt::FindDirectChildrenOnly);
    // A replaced bar stays a child, hidden, until its deferred deletion runs, so hidden ones are
    // passed over.
    for (SnackBar *bar : bars)
        if (!bar->isHidden())
            return bar;
    return nullptr;
}

SnackBar *showSnackBar(QWidget *context, const QString &text, int durationMs,
                       std::optional<QColor> background)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    if (SnackBar *old = currentSnackBar(context)) {
        // Hidden at once, because deleteLater() only acts when control is back in the event loop
        // and both messages would overlap until then.
        old->hide();
        old->deleteLater();
    }
    return new SnackBar(window, text, durationMs, background);
}

} // namespace quorvane
