/*
 * Works out the size and position the window opens with, and keeps both in QSettings between runs.
 * Stored values come back as optionals, computeWindowPlacement combines them with the current
 * displays, and fitWindowPlacement then corrects the result against the available areas. The
 * signature saved beside the position ties it to one arrangement of displays.
 * GeometrySaveDebouncer delays a save until a run of events has ended.
 */
#include "app/core/window_geometry.h"

#include "app/core/app_settings.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// A value that is absent, not a number or not finite reads as none, so the geometry code has no
// infinities or NaN coming from the store.
std::optional<double> readOptionalDouble(QSettings &store, const char *key)
{
    const QVariant value = store.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Texts such as "inf" and "nan" convert successfully, so ok alone would let them through.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QString ratioText(double ratio)
{
    // The small bias makes decimal halves (1.25, 1.15) go up although their
    // binary value lies just below.
    const double tenths = std::floor(ratio * 10.0 + 0.5 + 1e-9);
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

QString screenConfigSignature(const QList<DisplayInfo> &displays)
{
    QStringList items;
    for (const DisplayInfo &display : displays) {
        items.append(QStringLiteral("%1x%2@%3")
                         .arg(qint64(std::round(display.physicalWidth)))
                         .arg(qint64(std::round(display.physicalHeight)))
                         .arg(ratioText(display.devicePixelRatio)));
    }
    return QString::number(displays.size()) + QLatin1Char(':') + items.join(QLatin1Char(','));
}

QSizeF firstStartWindowSize(const QList<DisplayInfo> &displays)
{
    if (displays.isEmpty())
        return defaultWindowSize;
    const DisplayInfo &first = displays.first();
    // A ratio of zero or less counts as 1, which avoids a division by zero.
    const double ratio = first.devicePixelRatio > 0 ? first.devicePixelRatio : 1.0;
    // Physical pixels become logical ones before the share is taken: 1920 x 1080 at ratio 1.5 is
    // 1280 x 720, and 90 % of that is 1152 x 648.
    const double width = first.physicalWidth / ratio * firstStartScreenShare;
    const double height = first.physicalHeight / ratio * firstStartScreenShare;
    // This minimum is never above defaultWindowSize, which std::clamp needs: its lower bound must
    // not exceed the upper one.
    const QSizeF minimum = minimumWindowSizeFor(displays);
    return {std::clamp(width, minimum.width(), defaultWindowSize.width()),
            std::clamp(height, minimum.height(), defaultWindowSize.height())};
}

QSizeF minimumWindowSizeFor(const QList<DisplayInfo> &displays)
{
    if (displays.isEmpty())
        return minimumWindowSize;
    // A screen smaller than the minimum would cut the window's right edge off.
    const DisplayInfo &first = displays.first();
    const double ratio = first.devicePixelRatio > 0 ? first.devicePixelRatio : 1.0;
    // Each side is bounded by itself: 1366 x 768 at ratio 2 gives 683 x 384, while 1366 x 768 at
    // ratio 1 keeps 820 x 400.
    return minimumWindowSize.boundedTo(
        QSizeF(first.physicalWidth / ratio, first.physicalHeight / ratio));
}

// Each value is read independently, so half a pair can come back; computeWindowPlacement ignores
// such a half.
StoredWindowGeometry readStoredWindowGeometry(QSettings &store)
{
    StoredWindowGeometry stored;
    stored.width = readOptionalDouble(store, prefKeys::windowWidth);
    stored.height = readOptionalDouble(store, prefKeys::windowHeight);
    stored.x = readOptionalDouble(store, prefKeys::windowX);
    stored.y = readOptionalDouble(store, prefKeys::windowY);
    const QVariant config = store.value(QLatin1String(prefKeys::windowScreenConfig));
    if (config.isValid())
        stored.screenConfig = config.toString();
    return stored;
}

void writeWindowGeometry(QSettings &store, const QSizeF &size, const QPointF &position,
                         const QString &screenConfig)
{
    store.setValue(QLatin1String(prefKeys::windowWidth), size.width());
    store.setValue(QLatin1String(prefKeys::windowHeight), size.height());
    store.setValue(QLatin1String(prefKeys::windowX), position.x());
    store.setValue(QLatin1String(prefKeys::windowY), position.y());
    store.setValue(QLatin1String(prefKeys::windowScreenConfig), screenConfig);
    // Writes the values out now instead of leaving it to the event loop, which may not run again
    // when the program is closing.
    store.sync();
}

WindowPlacement computeWindowPlacement(const StoredWindowGeometry &stored,
                                       const QList<DisplayInfo> &displays)
{
    WindowPlacement placement;
    placement.minimumSize = minimumWindowSizeFor(displays);
    // The stored size is taken unchecked, even when negative or huge; fitWindowPlacement has to
    // run before the window uses it.
    placement.size = stored.width && stored.height ? QSizeF(*stored.width, *stored.height)
                                                   : firstStartWindowSize(displays);
    const bool arrangementChanged =
        stored.screenConfig && *stored.screenConfig != screenConfigSignature(displays);
    if (stored.x && stored.y && !arrangementChanged) {
        placement.centred = false;
        placement.position = QPointF(*stored.x, *stored.y);
    }
    return placement;
}

WindowPlacement fitWindowPlacement(WindowPlacement placement, const QList<QRectF> &areas)
{
    // How much of the top edge must lie on a display for the window to be
    // taken by its title bar.
    constexpr double grip = 64.0;
    constexpr double titleBarHeight = 24.0;
    // Without displays this is the plain default of 1200 x 800, whatever the areas are; fit still
    // limits it to them.
    const QSizeF fallback = firstStartWindowSize({});
    double largestWidth = 0;
    double largestHeight = 0;
    for (const QRectF &area : areas) {
        // Width and height are maximised separately, so the two limits can come from different
        // areas.
        largestWidth = std::max(largestWidth, area.width());
        largestHeight = std::max(largestHeight, area.height());
    }
    const auto fit = [](double value, double fallbackValue, double minimum, double largest) {
        if (!(value > 0)) // also NaN
            value = fallbackValue;
        // The minimum wins over a smaller area: with a largest width of 700 and a minimum of 820
        // the result is 820. Without areas largest is 0 and there is no upper limit.
        if (largest > 0)
            value = std::min(value, std::max(largest, minimum));
        return std::max(value, minimum);
    };
    placement.size = QSizeF(
        fit(placement.size.width(), fallback.width(), placement.minimumSize.width(), largestWidth),
        fit(placement.size.height(), fallback.height(), placement.minimumSize.height(),
            largestHeight));
    if (!placement.position || areas.isEmpty())
        return placement;
    // Built from the fitted size, so the size has to be settled first.
    const QRectF titleBar(*placement.position, QSizeF(placement.size.width(), titleBarHeight));
    // Each area is judged alone, without adding up overlaps. One of them must hold 64 pixels of
    // the strip's width, or all of a narrower strip, and 12 of its 24 pixels of height. On an area
    // ending at x = 1920, a window at x = 1900 shows 20 pixels and is centred instead.
    const bool reachable = std::any_of(areas.begin(), areas.end(), [&](const QRectF &area) {
        const QRectF overlap = area.intersected(titleBar);
        return overlap.width() >= std::min(grip, titleBar.width()) &&
               overlap.height() >= titleBarHeight / 2;
    });
    if (!reachable) {
        placement.position.reset();
        placement.centred = true;
    }
    return placement;
}

GeometrySaveDebouncer::GeometrySaveDebouncer(std::function<void()> save,
                                             std::unique_ptr<OneShotTimer> timer)
    : m_save(std::move(save))
    , m_timer(std::move(timer))
{
}

void GeometrySaveDebouncer::schedule()
{
    // The callback keeps a plain pointer to this object, so the debouncer must not be moved while
    // a save is pending. The save function is called without a check and must not be empty.
    m_timer->start(geometrySaveDelayMs, [this] { m_save(); });
}

void GeometrySaveDebouncer::cancel()
{
    m_timer->cancel();
}

} // namespace quorvane
