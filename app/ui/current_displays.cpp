/*
 * Lists the screens with their sizes in physical pixels, computed as logical size times pixel
 * ratio: 1280 x 720 at 1.5 becomes 1920 x 1080.
 */
#include "app/ui/current_displays.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorvane {

QList<DisplayInfo> currentDisplays()
{
    QList<DisplayInfo> displays;
    // QGuiApplication::screens() is asked only when such an application exists.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return displays;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const double ratio = screen->devicePixelRatio();
        const QSize logical = screen->geometry().size();
        displays.append({logical.width() * ratio, logical.height() * ratio, ratio});
    }
    return displays;
}

} // namespace quorvane
