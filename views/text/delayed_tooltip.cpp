/*
 * Starts a single-shot timer when the pointer enters the widget and shows the text at the cursor
 * when it runs out. Leaving, hiding or a mouse press stops the wait and hides the tip, and the
 * next wait starts with a new enter.
 */
#include "views/text/delayed_tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace quorvane {

DelayedToolTip::DelayedToolTip(QWidget *widget, int delayMs)
    : QObject(widget)
    , m_widget(widget)
    , m_timer(new QTimer(this))
    , m_delayMs(delayMs)
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The text is read when the wait ends, so setText() still counts during it, and an empty
        // text shows nothing.
        if (!m_text.isEmpty() && m_widget->isVisible())
            QToolTip::showText(QCursor::pos(), m_text, m_widget);
    });
    widget->installEventFilter(this);
}

bool DelayedToolTip::waiting() const
{
    return m_timer->isActive();
}

bool DelayedToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        m_timer->start();
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
        m_timer->stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip:
        return true;
    default:
        break;
    }
    return false;
}

} // namespace quorvane
