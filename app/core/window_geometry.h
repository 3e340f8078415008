#pragma once

#include "app/core/one_shot_timer.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace quorvane {

inline constexpr QSizeF defaultWindowSize{1200.0, 800.0};
inline constexpr QSizeF minimumWindowSize{820.0, 400.0};
inline constexpr double firstStartScreenShare = 0.9;
inline constexpr int geometrySaveDelayMs = 500;

// One display as the toolkit reports it.
struct DisplayInfo
{
    double physicalWidth = 0;
    double physicalHeight = 0;
    double devicePixelRatio = 1.0;
};

// "count:WxH@R,…": sizes rounded half away from zero, the ratio with one
// decimal, halves going up.
QString screenConfigSignature(const QList<DisplayInfo> &displays);

// 90 % of the first display's logical size, width within 820 .. 1200 and
// height within 400 .. 800; 1200 x 800 without a display.
QSizeF firstStartWindowSize(const QList<DisplayInfo> &displays);
// The window's minimum size, smaller where the first display is smaller.
QSizeF minimumWindowSizeFor(const QList<DisplayInfo> &displays);

struct StoredWindowGeometry
{
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<QString> screenConfig;
};

StoredWindowGeometry readStoredWindowGeometry(QSettings &store);
// Writes width, height, x, y and then the signature.
void writeWindowGeometry(QSettings &store, const QSizeF &size, const QPointF &position,
                         const QString &screenConfig);

// How the window opens.
struct WindowPlacement
{
    QSizeF size;
    bool centred = true;
    std::optional<QPointF> position; // set exactly when not centred
    QSizeF minimumSize = minimumWindowSize;
};

// The stored size as stored when both parts exist, else the first-start size;
// the stored position only when both parts exist and the displays are
// arranged as they were when it was saved (no stored signature counts as
// unchanged).
WindowPlacement computeWindowPlacement(const StoredWindowGeometry &stored,
                                       const QList<DisplayInfo> &displays);

// The placement fitted to the displays' available areas (logical pixels), as
// the window opens: a size that is not positive becomes the first-start size,
// no side is larger than the largest area nor smaller than the minimum, and a
// position from which the window's top edge would not be on any area, with
// room to take it by its title bar, is dropped for a centred window. Without
// areas (no display) only the size is mended.
WindowPlacement fitWindowPlacement(WindowPlacement placement, const QList<QRectF> &areas);

// Saves once, 500 ms after the last of a run of move and resize events.
class GeometrySaveDebouncer
{
public:
    GeometrySaveDebouncer(std::function<void()> save,
                          std::unique_ptr<OneShotTimer> timer = makeOneShotTimer());
    void schedule();
    // Drops a pending save (the window is going away).
    void cancel();
    bool isPending() const { return m_timer->isActive(); }

private:
    std::function<void()> m_save;
    std::unique_ptr<OneShotTimer> m_timer;
};

} // namespace quorvane
