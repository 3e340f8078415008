#pragma once

#include "engine/diff_model.h"
#include "views/text/highlight_span.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QVector>
#include <memory>
#include <optional>

class QPainter;

namespace quorvane {

// The colours one diff line is painted with, taken from the current palette.
struct DiffLineColours
{
    QColor surface, border, foreground, faintText, gutterText, gutter, accent;
    QColor modifiedBackground, modifiedStrong, modifiedText;
    QColor movedBackground, movedStrong, movedText;
    QColor removedBackground, removedStrong, removedText, mutedText, raisedSurface, addedText;
    bool dark = false;
};

// Fixed geometry of a line, in pixels from its left edge.
constexpr int changeStripWidth = 2;
constexpr int gutterRight = 52;
constexpr int lineNumberRight = 46;
constexpr int markerRight = 66;
constexpr int textLeft = 66;
constexpr int lineNumberPadding = 6;

QColor blockColour(int blockId);
// The colour a fraction t (0..1) of the way from `from` to `to`, alpha included.
QColor mixColour(const QColor &from, const QColor &to, qreal t);

// The description of one visible line of a pane; the view fills one per
// painted row and hands it to paintDiffLine.
struct DiffLine
{
    std::optional<int> lineNumber;
    std::optional<QString> text;
    DiffStatus status = DiffStatus::same;
    bool isPlaceholder = false;
    std::optional<QString> counterpartText;
    bool isLeft = true;
    bool isSelectedRow = false;
    std::optional<int> caretColumn;
    bool caretVisible = false;
    std::optional<int> selectionStart;
    std::optional<int> selectionEnd;
    double horizontalOffset = 0;
    const QList<HighlightSpan> *highlightSpans = nullptr;
    QVector<QPair<int, int>> searchHits;
    std::optional<QPair<int, int>> currentSearchHit;
    double fontSize = 13;
    bool showWhitespace = false;
    bool bookmarked = false;
    bool isBlockStart = false;
    std::optional<int> blockId;
};

// The laid-out text of one line. The view keeps these per row and side and
// reuses them while the inputs stay the same, so scrolling and caret blinks
// never lay a line out again.
struct LaidOutLine
{
    QString text;
    std::optional<QString> counterpart;
    bool isLeft = true;
    DiffStatus status = DiffStatus::same;
    bool isPlaceholder = false;
    bool showWhitespace = false;
    double fontSize = 0;
    const QList<HighlightSpan> *highlights = nullptr;
    QTextLayout layout;
    // Changed word segments of a modified line: (start, end) columns.
    QVector<QPair<int, int>> changedRanges;

    // A line of plain Latin characters in one font is placed glyph by glyph
    // from a table instead of being shaped: scrolling a page lays out every
    // visible line anew, and shaping was most of that cost. Other lines use
    // the layout above.
    struct ColourRun
    {
        int start = 0;
        int end = 0;
        QColor colour;
    };
    bool direct = false;
    QRawFont rawFont;
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    QVector<double> columnX; // x of each column 0..length
    QVector<ColourRun> colourRuns;
    double ascent = 0;
    double lineHeight = 0;

    bool matches(const DiffLine &line) const;
    // x of a column, the column nearest to x, and the height of the text line.
    double xOfColumn(int column) const;
    int columnNearest(double x) const;
    double textLineHeight(double fallback) const;
    void draw(QPainter &painter, const QPointF &topLeft) const;
};

// Word segments of a modified line against its counterpart, cached by the pair
// of texts so that both panes and every repaint share one computation.
class DiffLineCache
{
public:
    explicit DiffLineCache(int capacity = 4000)
        : m_capacity(capacity)
    {
    }

    // The layout of line for the key (row and side); built when missing or stale.
    const LaidOutLine &layoutFor(quint64 key, const DiffLine &line, const DiffLineColours &colours);
    void clear() { m_lines.clear(); }
    int size() const { return int(m_lines.size()); }

private:
    int m_capacity;
    QHash<quint64, std::shared_ptr<LaidOutLine>> m_lines;
};

QFont diffTextFont(double fontSize);
QFont gutterFont(double fontSize, bool bold = false);
QString showWhitespaceGlyphs(QString text);
QColor lineKindColour(const DiffLine &line, const DiffLineColours &colours);

// Paints one line at rect (height = the row height). A paint that fails fills
// the row red and ends.
void paintDiffLine(QPainter &painter, const QRect &rect, const DiffLine &line,
                   const DiffLineColours &colours, const LaidOutLine *laidOut);

// Character column for a point at x (relative to the line's left edge).
int columnAt(const DiffLine &line, const LaidOutLine *laidOut, double x);

} // namespace quorvane
