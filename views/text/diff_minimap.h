#pragma once

#include "views/text/diff_display_list.h"
#include "views/text/highlight_span.h"

#include "engine/diff_model.h"

#include <QImage>
#include <QSet>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QScrollBar;

namespace quorvane {

// How much ink each printable ASCII character puts into the upper and the
// lower half of its cell in the monospace font: entry i is code 32 + i.
struct GlyphDensityTable
{
    std::array<std::array<double, 2>, 95> entries{};
};

// One measurement of the table (white glyphs of size 60 on black, 44 × 80 cells).
GlyphDensityTable measureGlyphDensity();
// The table of this process: measured by the first caller, shared by all.
std::shared_ptr<const GlyphDensityTable> glyphDensityTable();

// Everything one strip's picture is drawn from; compared by identity where the
// owner replaces its objects on change.
struct MinimapInput
{
    std::vector<DisplayItem> items;
    DiffRowList rows;
    bool isLeft = true;
    SideHighlights spans;
    int rowHeight = 20;
    QSet<int> bookmarks; // this side's bookmarked lines
    QColor gutter, faintText, foreground, movedStrong, modifiedStrong, surface;
    std::shared_ptr<const GlyphDensityTable> glyphs;
    int height = 0;

    bool sameAs(const MinimapInput &other) const;
};

inline constexpr int minimapWidth = 64;

// The content height of the pane: 24 per fold item, a row height per row item.
double minimapContentHeight(const std::vector<DisplayItem> &items, int rowHeight);
// The strip's picture, 64 × height pixels; null for no height or no content.
QImage minimapPicture(const MinimapInput &input);

// The viewport rectangle over a strip of height H: its top and height.
struct MinimapViewport
{
    double top = 0;
    double height = 0;
};
std::optional<MinimapViewport> minimapViewport(double offset, double viewportHeight,
                                               double contentHeight, double stripHeight);

// The strip beside one pane: the picture, redrawn in a worker when its inputs
// change, and the viewport rectangle over it on every scroll. A press or a
// drag scrolls the pane so that the pressed point comes to its middle.
class DiffMinimap : public QWidget
{
    Q_OBJECT
public:
    DiffMinimap(QScrollBar *paneBar, QWidget *parent = nullptr);

    // New inputs; the picture is drawn again only when they differ.
    void setInput(MinimapInput input);
    void setContentHeight(double contentHeight, double viewportHeight);
    const QImage &image() const { return m_image; }
    // Scrolls the pane so that fraction f of the content comes to its middle.
    void scrollToFraction(double f);
    QSize sizeHint() const override { return QSize(minimapWidth, 100); }

signals:
    void imageReady();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();

    QScrollBar *m_bar;
    MinimapInput m_input;
    std::optional<MinimapInput> m_drawn; // what m_image shows
    QImage m_image;
    int m_request = 0;
    double m_contentHeight = 0;
    double m_viewportHeight = 0;
};

} // namespace quorvane
