#pragma once

#include "app/ui/plain_text_button.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QRectF>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace quorvane {

// Glyphs of the Material Design icon font used by the home window's bars.
namespace windowIcons {
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t folderOpen = 0xe2c8;
inline constexpr char16_t file = 0xe24d;
inline constexpr char16_t document = 0xe873;
inline constexpr char16_t merge = 0xe0b3;
inline constexpr char16_t branch = 0xe0b6;
inline constexpr char16_t table = 0xe265;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t workspace = 0xe1a0;
inline constexpr char16_t save = 0xe161;
inline constexpr char16_t help = 0xe8fd;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t dropDown = 0xe5c5;
inline constexpr char16_t tutorial = 0xe80c;
inline constexpr char16_t keyboard = 0xe312;
inline constexpr char16_t openInNew = 0xe89e;
} // namespace windowIcons

struct AppPalette;

// The palette of the theme in effect at a widget.
const AppPalette &paletteOf(const QWidget *widget);

// Paints one icon glyph centred in the rectangle.
void drawIcon(QPainter &painter, const QRectF &rect, char32_t glyph, const QColor &color,
              int pixelSize);

// An icon glyph as a pixmap (for menus), at the device pixel ratio of the screen.
QPixmap iconPixmap(char16_t glyph, const QColor &color, int pixelSize);

// Mixes two colours: t = 0 gives a, t = 1 gives b.
QColor blendColor(const QColor &a, const QColor &b, qreal t);

// Drives the short hover and selection fades of the window's small controls:
// the owning widget repaints on every step and reads progress() to blend.
class HoverFade : public QObject
{
    Q_OBJECT
public:
    HoverFade(QWidget *owner, int durationMs, bool on = false);

    // Moves towards fully on or fully off; a no-op when already heading there.
    void setOn(bool on);
    bool isOn() const { return m_on; }
    // 0 when off, 1 when on, in between while fading.
    qreal progress() const;

private:
    QWidget *m_owner;
    QVariantAnimation *m_animation;
    bool m_on;
};

} // namespace quorvane
