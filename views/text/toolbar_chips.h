#pragma once

#include "views/text/diff_line.h"

#include "app/ui/plain_text_button.h"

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

namespace toolbarIcons {
inline constexpr char32_t bookmark = 0xe866;
inline constexpr char32_t fileUpload = 0xe2c6;
inline constexpr char32_t keyboardArrowUp = 0xe316;
inline constexpr char32_t keyboardArrowDown = 0xe313;
} // namespace toolbarIcons

} // namespace quorvane
