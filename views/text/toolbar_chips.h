#pragma once

#include "views/text/diff_line.h"

#include "app/ui/plain_text_button.h"

#include <optional>

namespace quorvane {

class DelayedToolTip;

// A painted toolbar button: an icon, the view's colours, a hover fade and a
// tooltip with a delay of its own.
class ToolbarIconButton : public HoverButton
{
    Q_OBJECT
public:
    ToolbarIconButton(char32_t icon, int fadeMs, int toolTipMs, QWidget *parent);
    void setColours(const DiffLineColours &colours);
    void setToolTipText(const QString &text);
    QString toolTipText() const;

protected:
    char32_t m_icon;
    DiffLineColours m_colours;

private:
    DelayedToolTip *m_tip;
};

// An icon and a label in one colour on the diff view's toolbar; hovering fades
// in a faint accent background.
class ToolbarChipButton : public ToolbarIconButton
{
    Q_OBJECT
public:
    static constexpr int fadeMs = 120;
    static constexpr int toolTipMs = 600;

    ToolbarChipButton(char32_t icon, int iconPx, bool bold, QWidget *parent = nullptr);
    // The colour of the icon and the label.
    QColor contentColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual QColor colourOf(const DiffLineColours &colours) const = 0;

private:
    QFont labelFont() const;

    int m_iconPx;
    bool m_bold;
};

// The number of bookmarks of both sides, in the accent colour; opens the panel.
class BookmarkCounterChip : public ToolbarChipButton
{
    Q_OBJECT
public:
    explicit BookmarkCounterChip(QWidget *parent = nullptr);
    void setCount(int count);

protected:
    QColor colourOf(const DiffLineColours &colours) const override { return colours.accent; }
};

// Opens the export dialog; in the muted text colour.
class ExportButton : public ToolbarChipButton
{
    Q_OBJECT
public:
    explicit ExportButton(QWidget *parent = nullptr);

protected:
    QColor colourOf(const DiffLineColours &colours) const override { return colours.mutedText; }
};

// A 20-pixel box with a 15-pixel icon for the change navigation: in the text
// colour, taking the accent with a faint accent background while hovered.
class NavIconButton : public ToolbarIconButton
{
    Q_OBJECT
public:
    static constexpr int fadeMs = 80;
    static constexpr int toolTipMs = 400;

    NavIconButton(char32_t icon, QWidget *parent = nullptr);
    QColor iconColour() const;
    QColor backgroundColour() const;
    QSize sizeHint() const override { return {20, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The scroll-lock toggle over the connector column: an open lock in the accent
// while the panes scroll apart, a closed one in the faint text while they are locked.
class ScrollLockButton : public ToolbarIconButton
{
    Q_OBJECT
public:
    static constexpr int fadeMs = 80;
    static constexpr int toolTipMs = 600;
    static constexpr int iconPx = 14;

    explicit ScrollLockButton(QWidget *parent = nullptr);
    void setLocked(bool locked);
    bool locked() const { return m_locked; }
    // The glyph painted: the icon, or a plain character where the icon font lacks it
    // (then font() is a text font holding it).
    QString glyph() const { return text(); }
    QColor iconColour() const;
    QSize sizeHint() const override { return {20, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_locked = true;
};

// Collapses every fold, or expands them all when all are collapsed. As wide as
// the wider of its two labels, so the statistics beside it stay put when it switches.
class FoldAllButton : public HoverButton
{
    Q_OBJECT
public:
    static constexpr int padding = 8;
    static constexpr int minHeight = 24;

    explicit FoldAllButton(QWidget *parent = nullptr);
    void setAllCollapsed(bool allCollapsed);
    bool allCollapsed() const { return m_allCollapsed; }
    void setColours(const DiffLineColours &colours);
    QColor textColour() const { return m_colours.accent; }
    // Where the toolbar is too narrow the label is cut to this many pixels.
    void setTextRoom(std::optional<int> pixels);
    // The label as painted, cut where the room is short.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int widestLabel() const;

    bool m_allCollapsed = false;
    DiffLineColours m_colours;
    std::optional<int> m_textRoom;
};

// A text in "Courier New" 12 pixels in one colour.
class MonospaceLabel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pixelSize = 12;

    explicit MonospaceLabel(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
};

// A 6-pixel slot with a centred 1-pixel line in the border colour.
class ToolbarSeparator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int slotWidth = 6;

    explicit ToolbarSeparator(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {slotWidth, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

namespace toolbarIcons {
inline constexpr char32_t bookmark = 0xe866;
inline constexpr char32_t fileUpload = 0xe2c6;
inline constexpr char32_t keyboardArrowUp = 0xe316;
inline constexpr char32_t keyboardArrowDown = 0xe313;
// The installed icon font's own lock glyphs; its 0xe3b1 is a camera.
inline constexpr char32_t lock = 0xe897;
inline constexpr char32_t lockOpen = 0xe898;
} // namespace toolbarIcons

} // namespace quorvane
