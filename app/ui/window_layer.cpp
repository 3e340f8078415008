/*
 * Filters the parent window's events and takes over its rectangle at each resize, then passes the
 * event on so the window still handles it.
 */
#include "app/ui/window_layer.h"

#include <QEvent>

namespace quorvane {

WindowLayer::WindowLayer(QWidget *window)
    : QWidget(window)
{
    if (window) {
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
}

bool WindowLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvane
