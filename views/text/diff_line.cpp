/*
 * Lays out and paints one row of a text diff and maps a pointer position back to a text column.
 * DiffLineCache keeps one LaidOutLine per key and rebuilds it when the line no longer matches;
 * painting and hit testing then both read that layout, so it must belong to the same line. A
 * layout takes one of two forms: glyphs placed directly for plain characters, or a QTextLayout for
 * the rest, with the direct flag telling which fields hold. Font glyphs and gutter digits sit in
 * function statics without locking, so painting has to stay on one thread.
 */
#include "views/text/diff_line.h"

#include "views/text/word_segments.h"

#include "app/ui/plain_text_button.h"
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextCharFormat>
#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// Marks the selected row's change strip as well as the caret.
const QColor caretCyan(0xFF22D3EEu);
const QColor amber(0xFFF59E0Bu);
const QColor paintFailure(0xFFFF6B6Bu);

// Must round the same way as rowHeightFor in the display list, or the text is centred for a
// different height than the row has. A font size of 13 gives 20.
int rowHeightOf(double fontSize)
{
    return int(std::lround(fontSize + 7));
}

// Two below the text size, held between 8 and 18: 13 gives 11, while 24 gives 18.
double gutterFontSize(double fontSize)
{
    return std::clamp(fontSize - 2, 8.0, 18.0);
}

} // namespace

// Blends each channel, alpha included, in a straight line: t = 0 gives from and t = 1 gives to. t
// is not clamped, so callers keep it within 0..1.
QColor mixColour(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

QColor blockColour(int blockId)
{
    static const QRgb colours[] = {0xFF4A90D9, 0xFF27AE60, 0xFF9B59B6, 0xFFE05C5C};
    // The added 4 keeps negative ids inside the table, since % keeps the sign in C++: -1 gives -1,
    // then 3, and so the last colour.
    return QColor::fromRgba(colours[((blockId % 4) + 4) % 4]);
}

QFont diffTextFont(double fontSize)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    // Qt rejects a pixel size of zero or less, so tiny sizes end at 1.
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    return font;
}

QFont gutterFont(double fontSize, bool bold)
{
    QFont font = diffTextFont(gutterFontSize(fontSize));
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

// Swaps one character for one character, so columns and format ranges counted on the original text
// still fit the result.
QString showWhitespaceGlyphs(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char(' '))
            c = QChar(0x00B7);
        else if (c == QLatin1Char('\t'))
            c = QChar(0x279C);
    }
    return text;
}

QColor lineKindColour(const DiffLine &line, const DiffLineColours &colours)
{
    if (line.isPlaceholder)
        return colours.faintText;
    switch (line.status) {
    case DiffStatus::same:
        return colours.foreground;
    case DiffStatus::moved:
        return colours.movedText;
    default:
        return colours.modifiedText;
    }
}

static bool wordMode(const DiffLine &line)
{
    // Words are compared only when both sides have text; a modified line without a counterpart is
    // coloured as a whole.
    return line.status == DiffStatus::modified && line.text && line.counterpartText;
}

// True while the stored layout can be reused. Highlight spans are compared by pointer, not by
// content, so new spans must come as a new object. In word mode the spans are ignored and the
// counterpart text counts instead, because only then does the other side affect the look. Colours
// are not compared, so a change of colours alone does not cause a rebuild.
bool LaidOutLine::matches(const DiffLine &line) const
{
    const bool words = wordMode(line);
    return text == line.text.value_or(QString()) && isLeft == line.isLeft &&
           status == line.status && isPlaceholder == line.isPlaceholder &&
           showWhitespace == line.showWhitespace && fontSize == line.fontSize &&
           highlights == (words ? nullptr : line.highlightSpans) &&
           (words ? counterpart == line.counterpartText : !counterpart.has_value());
}

namespace {

// Glyph and advance of each character a plain line may hold, for one font,
// filled as characters are first seen.
struct GlyphTable
{
    static constexpr int size = 0x250; // Basic Latin up to the end of Latin Extended-B
    QFont font;
    QRawFont raw;
    double ascent = 0;
    double height = 0;
    quint32 glyph[size] = {};
    double advance[size] = {};
    bool known[size] = {};
};

// Holds a single font: asking for another one resets the known flags and refills the same table,
// so a reference from an earlier call then describes the new font. Old glyphs and advances may
// stay in place because they are read only where known is set.
GlyphTable &glyphTable(const QFont &font)
{
    static GlyphTable table;
    if (!(table.font == font) || !table.raw.isValid()) {
        table.font = font;
        table.raw = QRawFont::fromFont(font);
        const QFontMetricsF metrics(font);
        table.ascent = metrics.ascent();
        table.height = metrics.ascent() + metrics.descent();
        std::fill(std::begin(table.known), std::end(table.known), false);
    }
    return table;
}

bool directCharacter(char16_t c)
{
    // Leaves out control characters, among them the tab, and everything from 0x250 up. A space
    // shown as U+00B7 can therefore still be placed directly, while a tab shown as U+279C sends
    // its line to the text layout.
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < GlyphTable::size);
}

// Places the shown text glyph by glyph when every character is plain and in
// the font; false leaves the line to the text layout.
bool placeDirectly(LaidOutLine &out, const QString &shown,
                   const QVector<QTextLayout::FormatRange> &formats, const QFont &font)
{
    // The table covers one upright, regular font and draw paints only glyphs in a colour, so
    // weight, slant or a background needs the text layout.
    for (const QTextLayout::FormatRange &range : formats)
        if (range.format.hasProperty(QTextFormat::FontWeight) ||
            range.format.hasProperty(QTextFormat::FontItalic) ||
            range.format.hasProperty(QTextFormat::BackgroundBrush))
            return false;
    for (QChar c : shown)
        if (!directCharacter(c.unicode()))
            return false;
    GlyphTable &table = glyphTable(font);
    if (!table.raw.isValid())
        return false;
    const int n = int(shown.size());
    out.glyphs.resize(n);
    out.positions.resize(n);
    // One entry more than there are characters, the last being the right edge of the text: three
    // characters 8 wide give 0, 8, 16, 24.
    out.columnX.resize(n + 1);
    double x = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = shown[i].unicode();
        // Each character is looked up once per font. Giving up part way leaves some arrays of out
        // filled, but direct is still false, so they are not read.
        if (!table.known[c]) {
            const QVector<quint32> glyph = table.raw.glyphIndexesForString(QString(QChar(c)));
            if (glyph.size() != 1)
                return false;
            table.glyph[c] = glyph[0];
            table.advance[c] = table.raw.advancesForGlyphIndexes(glyph).value(0).x();
            table.known[c] = true;
        }
        // Glyph 0 means the font lacks the character. The text layout can then fall back to
        // another font, which a single raw font cannot.
        if (table.glyph[c] == 0)
            return false;
        out.glyphs[i] = table.glyph[c];
        out.positions[i] = QPointF(x, 0);
        out.columnX[i] = x;
        x += table.advance[c];
    }
    out.columnX[n] = x;
    out.colourRuns.clear();
    // draw goes run by run, so a character outside every format range would stay invisible; the
    // ranges from buildLayout cover the whole text.
    for (const QTextLayout::FormatRange &range : formats)
        out.colourRuns.append(
            {range.start, range.start + range.length, range.format.foreground().color()});
    out.rawFont = table.raw;
    out.ascent = table.ascent;
    out.lineHeight = table.height;
    out.direct = true;
    return true;
}

} // namespace

double LaidOutLine::xOfColumn(int column) const
{
    // Columns outside the line are clamped, so one past the end gives the right edge of the text.
    if (direct)
        return columnX.isEmpty() ? 0 : columnX[std::clamp(column, 0, int(columnX.size()) - 1)];
    return layout.lineCount() > 0 ? layout.lineAt(0).cursorToX(column) : 0;
}

int LaidOutLine::columnNearest(double x) const
{
    if (!direct)
        return layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(x) : 0;
    const int n = int(columnX.size()) - 1;
    // The pointer belongs to the column whose edge is closer, with the midpoint of each character
    // as the limit. With characters 8 wide, x = 5 lies past 4 but before 12 and gives column 1; an
    // x beyond the last midpoint gives the end of the line.
    for (int i = 0; i < n; ++i)
        if (x < (columnX[i] + columnX[i + 1]) / 2)
            return i;
    return std::max(0, n);
}

// The fallback is used only when the text layout holds no line.
double LaidOutLine::textLineHeight(double fallback) const
{
    if (direct)
        return lineHeight;
    return layout.lineCount() > 0 ? layout.lineAt(0).height() : fallback;
}

void LaidOutLine::draw(QPainter &painter, const QPointF &topLeft) const
{
    if (!direct) {
        layout.draw(&painter, topLeft);
        return;
    }
    // Glyph positions are relative to the baseline, while callers pass the top of the line, so the
    // ascent is added here.
    const QPointF baseline(topLeft.x(), topLeft.y() + ascent);
    for (const ColourRun &run : colourRuns) {
        if (run.end <= run.start)
            continue;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(rawFont);
        glyphRun.setGlyphIndexes(glyphs.mid(run.start, run.end - run.start));
        glyphRun.setPositions(positions.mid(run.start, run.end - run.start));
        painter.setPen(run.colour);
        painter.drawGlyphRun(baseline, glyphRun);
    }
}

// Fills out for line in three steps: the fields that matches compares, then the shown text with
// its colour ranges, then the glyphs or the text layout. A field added to matches has to be copied
// here too, or the entry is either rebuilt on every paint or reused when it should not be.
static void buildLayout(LaidOutLine &out, const DiffLine &line, const DiffLineColours &colours)
{
    const bool words = wordMode(line);
    out.text = line.text.value_or(QString());
    out.counterpart = words ? line.counterpartText : std::nullopt;
    out.isLeft = line.isLeft;
    out.status = line.status;
    out.isPlaceholder = line.isPlaceholder;
    out.showWhitespace = line.showWhitespace;
    out.fontSize = line.fontSize;
    out.highlights = words ? nullptr : line.highlightSpans;

    out.changedRanges.clear();
    QVector<QTextLayout::FormatRange> formats;
    auto addRange = [&](int start, int length, const QColor &fg, const QColor &bg, bool bold,
                        bool italic) {
        // Empty segments and spans add no format.
        if (length <= 0)
            return;
        QTextCharFormat format;
        format.setForeground(fg);
        if (bg.isValid())
            format.setBackground(bg);
        if (bold)
            format.setFontWeight(QFont::Bold);
        if (italic)
            format.setFontItalic(true);
        formats.append({start, length, format});
    };

    QString shown;
    const QColor kind = lineKindColour(line, colours);
    if (words) {
        // wordSegments takes the texts in left, right order whichever side is being built; its
        // last argument picks the side whose segments come back. Both texts are present here
        // because wordMode checked them.
        const QString &left = line.isLeft ? *line.text : *line.counterpartText;
        const QString &right = line.isLeft ? *line.counterpartText : *line.text;
        for (const WordSegment &segment : wordSegments(left, right, line.isLeft)) {
            const int start = int(shown.size());
            shown += segment.text;
            if (segment.changed) {
                addRange(start, int(segment.text.size()), colours.modifiedText, QColor(), false,
                         false);
                // Kept apart from the formats so that paintDiffLine can draw the boxes itself; a
                // background in the format would make placeDirectly refuse the line.
                out.changedRanges.append({start, start + int(segment.text.size())});
            } else
                addRange(start, int(segment.text.size()), colours.foreground, QColor(), false,
                         false);
        }
        // The segments always give back the line; keep the line if they ever do not.
        if (shown != out.text) {
            shown = out.text;
            formats.clear();
            out.changedRanges.clear();
            addRange(0, int(shown.size()), kind, QColor(), false, false);
        }
    } else if (!line.highlightSpans || line.highlightSpans->isEmpty()) {
        shown = out.text;
        addRange(0, int(shown.size()), kind, QColor(), false, false);
    } else {
        // The shown text is joined from the spans, so they must add up to the line's text for
        // columns to agree with it.
        for (const HighlightSpan &span : *line.highlightSpans) {
            const int start = int(shown.size());
            shown += span.text;
            addRange(start, int(span.text.size()), span.colour.value_or(kind), QColor(), span.bold,
                     span.italic);
        }
    }
    // Done after the ranges are built, which is possible only because the replacement keeps the
    // length.
    if (line.showWhitespace)
        shown = showWhitespaceGlyphs(shown);

    const QFont font = diffTextFont(line.fontSize);
    // The entry may be a reused one, so the old mode and the old lines are dropped before either
    // path fills it.
    out.direct = false;
    out.layout.clearLayout();
    if (placeDirectly(out, shown, formats, font)) {
        // Drops the text that an earlier use of this entry may have left in the layout.
        out.layout.setText(QString());
        return;
    }
    out.layout.setText(shown);
    out.layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    out.layout.setTextOption(option);
    out.layout.setFormats(formats);
    out.layout.setCacheEnabled(true);
    out.layout.beginLayout();
    QTextLine textLine = out.layout.createLine();
    if (textLine.isValid())
        textLine.setPosition(QPointF(0, 0));
    out.layout.endLayout();
}

// Returns the layout for key, building it when the key is new or the stored line differs. A stale
// entry is rebuilt in place, and a full cache is emptied, so use the returned reference before
// calling this again.
const LaidOutLine &DiffLineCache::layoutFor(quint64 key, const DiffLine &line,
                                            const DiffLineColours &colours)
{
    auto it = m_lines.find(key);
    if (it != m_lines.end() && it.value()->matches(line))
        return *it.value();
    if (it == m_lines.end()) {
        // At capacity everything goes at once instead of the oldest entry; visible rows are then
        // laid out again as they are asked for.
        if (m_lines.size() >= m_capacity)
            m_lines.clear();
        it = m_lines.insert(key, std::make_shared<LaidOutLine>());
    }
    try {
        buildLayout(*it.value(), line, colours);
    } catch (...) {
        // A half-built entry must not be taken for this line on the next paint.
        m_lines.erase(it);
        throw;
    }
    return *it.value();
}

// The text box of the monospace style is 1.5 times the font size; the glyphs
// sit centred in it, and the box is centred in the row.
static double textTop(const DiffLine &line, int rowTop, const LaidOutLine &laidOut)
{
    const int h = rowHeightOf(line.fontSize);
    const double box = line.fontSize * 1.5;
    const double natural = laidOut.textLineHeight(box);
    return rowTop + std::floor((h - box) / 2) + (box - natural) / 2;
}

// Fills the columns from start up to, but not including, end. x is where column 0 lies after
// scrolling, so it may be left of the text area.
static void fillRange(QPainter &painter, const LaidOutLine &laidOut, double x, double top,
                      double height, int start, int end, const QColor &colour)
{
    if (!laidOut.direct && laidOut.layout.lineCount() == 0)
        return;
    const double x1 = laidOut.xOfColumn(start);
    const double x2 = laidOut.xOfColumn(end);
    painter.fillRect(QRectF(x + x1, top, x2 - x1, height), colour);
}

namespace {

// Every visible row paints its line number. Shaping each number as text cost
// more than a row's own cached text, so the digits' glyphs are looked up once
// per font size and a number is placed from them directly.
struct GutterDigits
{
    // No real font size is -1, so the first call always fills the cache.
    double fontSize = -1;
    bool usable = false;
    QRawFont font;
    quint32 glyph[10] = {};
    double advance[10] = {};
    double ascent = 0;
    double height = 0;
};

const GutterDigits &gutterDigits(double fontSize)
{
    static GutterDigits cached;
    if (cached.fontSize == fontSize)
        return cached;
    cached = GutterDigits();
    // Set before the checks below, so a font that fails them is remembered as unusable and not
    // tried again on each row.
    cached.fontSize = fontSize;
    const QFont font = gutterFont(fontSize);
    cached.font = QRawFont::fromFont(font);
    const QFontMetricsF metrics(font);
    cached.ascent = metrics.ascent();
    cached.height = metrics.height();
    if (!cached.font.isValid())
        return cached;
    const QVector<quint32> glyphs = cached.font.glyphIndexesForString(QStringLiteral("0123456789"));
    // If a digit is missing, usable stays false and numbers are drawn as ordinary text.
    if (glyphs.size() != 10 || glyphs.contains(0u))
        return cached;
    const QVector<QPointF> advances = cached.font.advancesForGlyphIndexes(glyphs);
    for (int d = 0; d < 10; ++d) {
        cached.glyph[d] = glyphs[d];
        cached.advance[d] = advances.value(d).x();
    }
    cached.usable = true;
    return cached;
}

// The number right-aligned to x, its line box centred in the row.
void drawLineNumber(QPainter &painter, int number, double right, int top, int h, double fontSize)
{
    const GutterDigits &digits = gutterDigits(fontSize);
    const QString text = QString::number(number);
    if (!digits.usable) {
        // The slow path: a box 200 wide ending at the same right edge, so the numbers still line
        // up.
        painter.setFont(gutterFont(fontSize));
        painter.drawText(QRectF(right - 200, top, 200, h), Qt::AlignRight | Qt::AlignVCenter, text);
        return;
    }
    QVector<quint32> glyphs(text.size());
    QVector<QPointF> positions(text.size());
    double x = 0;
    for (int i = 0; i < text.size(); ++i) {
        // Indexes the ten-digit table, so number must not be negative: a minus sign has no entry
        // there.
        const int d = text[i].unicode() - '0';
        glyphs[i] = digits.glyph[d];
        positions[i] = QPointF(x, 0);
        x += digits.advance[d];
    }
    QGlyphRun run;
    run.setRawFont(digits.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    const double baseline = top + std::floor((h - digits.height) / 2) + digits.ascent;
    // x now holds the full width, so the run starts that far left of the edge: three digits 7 wide
    // start 21 before it.
    painter.drawGlyphRun(QPointF(right - x, baseline), run);
}

} // namespace

// Paints in layers, each over the one before, so the order of the steps matters: the gutter fill
// covers the row background, and the block strip and bookmark dot have to follow it. Without a
// laidOut the row gets everything but its text, boxes and caret.
void paintDiffLine(QPainter &painter, const QRect &rect, const DiffLine &line,
                   const DiffLineColours &colours, const LaidOutLine *laidOut)
{
    const int h = rect.height();
    const int left = rect.left();
    const int top = rect.top();
    const int width = rect.width();
    try {
        // 1. Row background.
        if (line.isPlaceholder)
            painter.fillRect(rect, colours.gutter);
        else if (line.status == DiffStatus::moved)
            painter.fillRect(rect, colours.movedBackground);
        else if (line.status != DiffStatus::same)
            painter.fillRect(rect, colours.modifiedBackground);
        // 2. Block start line.
        if (line.isBlockStart)
            painter.fillRect(QRect(left, top, width, 1), withAlpha(colours.border, 0.55));
        // 3. Change strip.
        if (line.isSelectedRow)
            painter.fillRect(QRect(left, top, changeStripWidth, h), withAlpha(caretCyan, 0.90));
        else if (!line.isPlaceholder && line.status == DiffStatus::moved)
            painter.fillRect(QRect(left, top, changeStripWidth, h),
                             withAlpha(colours.movedStrong, 0.60));
        else if (!line.isPlaceholder && line.status != DiffStatus::same)
            painter.fillRect(QRect(left, top, changeStripWidth, h),
                             withAlpha(colours.modifiedStrong, 0.60));
        // 4. Gutter.
        painter.fillRect(QRect(left + changeStripWidth, top, gutterRight - changeStripWidth, h),
                         colours.gutter);
        // 5. Block colour strip.
        if (line.blockId)
            painter.fillRect(QRect(left + 2, top, 3, h),
                             withAlpha(blockColour(*line.blockId), 0.55));
        // 6. Bookmark dot.
        if (line.bookmarked && line.lineNumber) {
            // Saved and restored so that smoothing and the brush do not carry over into the later
            // steps.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFFF85000u));
            painter.drawEllipse(QPointF(left + 8, top + h / 2.0), 3, 3);
            painter.restore();
        }
        // 7. Line number, right edge at x 46.
        if (line.lineNumber) {
            // The digits take their colour from the pen, on both paths of drawLineNumber.
            painter.setPen(colours.gutterText);
            drawLineNumber(painter, *line.lineNumber,
                           left + changeStripWidth + 50 - lineNumberPadding, top, h, line.fontSize);
        }
        // 8. Marker.
        if (!line.isPlaceholder &&
            (line.status == DiffStatus::modified || line.status == DiffStatus::moved)) {
            const bool moved = line.status == DiffStatus::moved;
            painter.setFont(gutterFont(line.fontSize, true));
            painter.setPen(moved ? colours.movedStrong : colours.modifiedStrong);
            painter.drawText(QRect(left + gutterRight, top, markerRight - gutterRight, h),
                             Qt::AlignCenter,
                             moved ? QStringLiteral("\u21D5") : QStringLiteral("~"));
        }
        // 9. Text and caret, clipped to the text area.
        if (width > textLeft && laidOut) {
            // Scrolled text starts left of the text area and would run over the gutter without the
            // clip. Intersecting keeps a clip the caller has already set.
            painter.save();
            painter.setClipRect(QRect(left + textLeft, top, width - textLeft, h),
                                Qt::IntersectClip);
            // columnAt undoes this shift, so the two have to change together.
            const double x = left + textLeft - line.horizontalOffset;
            const LaidOutLine &layout = *laidOut;
            const double boxTop = top + std::floor((h - line.fontSize * 1.5) / 2);
            const double boxHeight = line.fontSize * 1.5;
            const int length = int(laidOut->text.size());
            // Changed words sit on a box as tall as the text style's line.
            for (const auto &range : laidOut->changedRanges)
                fillRange(painter, layout, x, boxTop, boxHeight, range.first, range.second,
                          withAlpha(colours.modifiedStrong, 0.30));
            if (line.selectionStart && line.selectionEnd && !line.isPlaceholder && length > 0) {
                // The selection may reach past this line: 3 to 99 on a line of 10 characters
                // paints 3 to 10. A reversed or empty range paints nothing.
                const int start = std::clamp(*line.selectionStart, 0, length);
                const int end = std::clamp(*line.selectionEnd, 0, length);
                if (start < end)
                    fillRange(painter, layout, x, boxTop, boxHeight, start, end,
                              withAlpha(colours.foreground, 0.20));
            }
            if (!line.searchHits.isEmpty() && !line.isPlaceholder && length > 0) {
                for (const auto &hit : line.searchHits) {
                    const int start = std::clamp(hit.first, 0, length);
                    const int end = std::clamp(hit.second, 0, length);
                    if (start >= end)
                        continue;
                    // Compared before clamping, since the current hit is given in the same
                    // unclamped columns as the list.
                    const bool current = line.currentSearchHit && *line.currentSearchHit == hit;
                    fillRange(painter, layout, x, boxTop, boxHeight, start, end,
                              withAlpha(amber, current ? 0.80 : 0.35));
                }
            }
            // Drawn after the boxes, the selection and the search hits, so their tints lie beneath
            // the glyphs.
            layout.draw(painter, QPointF(x, textTop(line, top, layout)));
            if (line.caretColumn && line.caretVisible && !line.isPlaceholder) {
                // A column past the end puts the caret behind the last character.
                const int n = std::clamp(*line.caretColumn, 0, length);
                const double w = QFontMetricsF(diffTextFont(line.fontSize))
                                     .horizontalAdvance(laidOut->text.left(n));
                painter.fillRect(QRectF(x + w, top + 2, 1.5, h - 4), caretCyan);
            }
            painter.restore();
        }
    } catch (...) {
        // The exception stops here and does not reach the caller; the row is filled with a colour
        // that makes the failure visible.
        painter.fillRect(rect, paintFailure);
    }
}

// x counts from the left edge of the row, not of the text area. A missing or empty text, or a
// layout without lines, gives column 0.
int columnAt(const DiffLine &line, const LaidOutLine *laidOut, double x)
{
    if (!line.text || line.text->isEmpty() || !laidOut ||
        (!laidOut->direct && laidOut->layout.lineCount() == 0))
        return 0;
    // Turns x into a distance from column 0: 10 pixels into the text area with an offset of 30
    // gives 40, which is column 5 when characters are 8 wide. Points left of column 0 count as 0.
    const double local = std::max(0.0, x - textLeft + line.horizontalOffset);
    const int column = laidOut->columnNearest(local);
    return std::clamp(column, 0, int(line.text->size()));
}

} // namespace quorvane
