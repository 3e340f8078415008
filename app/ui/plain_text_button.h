#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QRectF>
#include <optional>

class QPainter;

namespace quorvane {

class HoverFade;

// Code points of the Material Design icon font used by the shared elements.
namespace icons {
inline constexpr char32_t accountTree = 0xe97a;
inline constexpr char32_t archive = 0xe149;
inline constexpr char32_t arrowBack = 0xe5c4;
inline constexpr char32_t arrowForward = 0xe5c8;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t cloud = 0xe2bd;
inline constexpr char32_t cloudDownload = 0xe2c0;
inline constexpr char32_t description = 0xe873;
inline constexpr char32_t errorOutline = 0xe001;
inline constexpr char32_t expandLess = 0xe5ce;
inline constexpr char32_t expandMore = 0xe5cf;
inline constexpr char32_t fileDownload = 0xe2c4;
inline constexpr char32_t folder = 0xe2c7;
inline constexpr char32_t folderOpen = 0xe2c8;
inline constexpr char32_t gridOn = 0xe3ec;
inline constexpr char32_t history = 0xe889;
inline constexpr char32_t historyToggleOff = 0xf17d;
inline constexpr char32_t image = 0xe3f4;
inline constexpr char32_t insertDriveFile = 0xe24d;
inline constexpr char32_t pictureAsPdf = 0xe415;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t swapHoriz = 0xe8d4;
inline constexpr char32_t sync = 0xe627;
inline constexpr char32_t visibility = 0xe8f4;
inline constexpr char32_t visibilityOff = 0xe8f5;
} // namespace icons

// The icon font at a pixel size.
QFont glyphFont(int pixelSize);
// A text font of the program at a pixel size, QFont weight and letter spacing (pixels).
QFont elementFont(qreal pixelSize, int weight = QFont::Normal, qreal letterSpacing = 0);
// A colour with its alpha scaled by `opacity`.
QColor fadedColor(QColor color, qreal opacity);
// Sets the widget's window-text and text colours (labels and fields alike).
void setTextColor(QWidget *widget, const QColor &color);
// The colour with its alpha set to `alpha` (0..1), whatever it was.
QColor withAlpha(QColor color, qreal alpha);
// A pixel size of "Courier New", which the program maps to a metric-compatible face.
QFont monoFont(int pixelSize);
// Paints one icon glyph centred in `rect`, mirrored for right-to-left layouts when asked.
void paintIcon(QPainter &painter, const QRectF &rect, char32_t glyph, int pixelSize,
               const QColor &color, bool mirrored = false);

// Base of the painted buttons: tracks the pointer with an optional fade, shows the click
// pointer, takes Enter like Space, draws the focus ring over whatever its kind painted
// and exposes the hover state to tests.
class HoverButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HoverButton(QWidget *parent = nullptr, int fadeMs = 0);
    bool hovered() const { return m_hovered; }
    // 0 when not hovered, 1 when hovered, in between while the fade runs.
    qreal hoverLevel() const;
    // Test hook: the pointer entering or leaving without a real pointer.
    void setHovered(bool hovered);
    // Whether the focus ring shows: focus reached by the keyboard or the program.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // The overlay opacity of a state layer: pressed, focused, hovered, or 0.
    qreal stateLayerOpacity() const;
    // The corner radius of the focus ring, to follow the shape the button paints.
    virtual qreal focusRingRadius() const { return 4; }

private:
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    HoverFade *m_fade = nullptr;
};

// The ring every focusable painted element draws around itself while it has
// the keyboard focus.
void paintFocusRing(QPainter &painter, const QRectF &rect, const QColor &accent, qreal radius = 4);

// A borderless text button; its text and state layers take `color` (muted text by default).
class PlainTextButton : public HoverButton
{
    Q_OBJECT
public:
    explicit PlainTextButton(const QString &label, QWidget *parent = nullptr,
                             std::optional<QColor> color = std::nullopt,
                             std::optional<int> fontWeight = std::nullopt);
    void setColor(std::optional<QColor> color);
    QColor effectiveColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_color;
    std::optional<int> m_fontWeight;
};

// An outlined button with an icon before its label.
class IconTextButton : public HoverButton
{
    Q_OBJECT
public:
    IconTextButton(char32_t icon, const QString &label, QWidget *parent = nullptr,
                   std::optional<QColor> color = std::nullopt);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
    std::optional<QColor> m_color;
};

// A small outlined chip with an icon and a label, tinted with one colour.
class TintedChipButton : public HoverButton
{
    Q_OBJECT
public:
    TintedChipButton(const QString &label, char32_t icon, const QColor &color,
                     QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
    QColor m_color;
};

// A text field whose owner paints its box: no frame, fill or padding of its own and its own
// font, whatever the theme's style sheet gives text fields. The sheet also paints hints in
// the text colour; this field keeps its hint colour through every polish.
class BareLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    BareLineEdit(const QFont &font, QWidget *parent = nullptr);
    void setColors(const QColor &text, const QColor &hint);

protected:
    bool event(QEvent *event) override;

private:
    void applyColors();
    QColor m_text;
    QColor m_hint;
};

} // namespace quorvane
