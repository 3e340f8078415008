/*
 * Runs the content stream of a page and turns it into a display list of paths, text runs, images
 * and clip changes, with coordinates already mapped to the rotated page. The lexer's tokens are
 * gathered as operands until an operator comes, which a table then maps to a small handler;
 * handlers change the graphics state, build the current path or append items. Each form XObject
 * gets an interpreter of its own that writes to the same list and shares the caches and the work
 * and memory budgets. Both budgets throw once overdrawn, which ends the whole run. Clips are
 * pushes and pops in the list, so every path that leaves a state or a content stream has to pop
 * what it pushed.
 */
#include "pdf/pdf_interpreter.h"

#include "pdf/pdf_color_space.h"
#include "pdf/pdf_filters.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_font_program.h"
#include "pdf/pdf_lexer.h"
#include "pdf/pdf_object_parser.h"
#include "pdf/pdf_page.h"
#include "pdf/pdf_xref.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

// Keys and elements are parallel lists, searched in order. The pointer goes into elements, so it
// is valid only while the operand lives unchanged; a missing key gives null.
const PdfOperand *PdfOperand::value(const QByteArray &key) const
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return &elements[i];
    }
    return nullptr;
}

QString PdfTextRun::toString() const
{
    return QStringLiteral("PdfTextRun(%1 glyphs, /%2)").arg(glyphs.size()).arg(fontName);
}

namespace {

// Operands kept while no operator comes.
constexpr qsizetype kMaxPendingOperands = 100000;

// What one placed glyph costs in the display list, its text included.
constexpr qint64 kGlyphBytes = PdfGlyphRun::bytesPerGlyph() + 8;

// An estimate for the memory budget, taken from the number of path operations: the path's own
// allocation overhead isn't counted.
qint64 pathBytes(const PdfPath &path)
{
    return qint64(path.ops().size()) * qint64(sizeof(PdfPathOp));
}

std::shared_ptr<const PdfDictionary> asDictionaryPtr(const PdfObjectPtr &object)
{
    if (!object || !object->asDictionary())
        return nullptr;
    // The aliasing constructor points at the dictionary but shares ownership of the object, so the
    // dictionary lives as long as the result does.
    return std::shared_ptr<const PdfDictionary>(object, object->asDictionary());
}

// Indexes the operands directly, so callers must check first that there are at least six. Elements
// that aren't numbers read as 0.
PdfMatrix matrixOf(const QVector<PdfOperand> &operands)
{
    auto n = [&](int i) {
        return operands[i].kind == PdfOperand::Kind::number ? operands[i].number : 0.0;
    };
    return {n(0), n(1), n(2), n(3), n(4), n(5)};
}

// Points are row vectors, so in a product A * B the matrix A applies first. All matrix products in
// this code rely on that order.
void mapPoint(const PdfMatrix &m, double x, double y, double &outX, double &outY)
{
    outX = m.a * x + m.c * y + m.e;
    outY = m.b * x + m.d * y + m.f;
}

} // namespace

PdfPageInterpreter::PdfPageInterpreter(std::shared_ptr<PdfXref> xref,
                                       std::shared_ptr<PdfFontCache> fontCache, bool renderMode,
                                       qint64 workBudget)
    : m_xref(std::move(xref))
    , m_shared(std::make_shared<Shared>())
{
    // A caller may pass a font cache to reuse fonts between interpreters; without one this
    // interpreter makes its own, so later code needs no null check.
    m_shared->fontCache = fontCache ? std::move(fontCache) : std::make_shared<PdfFontCache>();
    m_shared->renderMode = renderMode;
    m_shared->workLeft = workBudget;
}

// Used by drawForm. Taking the parent's Shared by pointer makes forms draw on the same budgets and
// caches, so splitting content into forms gains no extra allowance.
PdfPageInterpreter::PdfPageInterpreter(std::shared_ptr<PdfXref> xref,
                                       std::shared_ptr<Shared> shared, int depth)
    : m_xref(std::move(xref))
    , m_shared(std::move(shared))
    , m_depth(depth)
{
}

// Sets up the page matrix, runs the content, closes clips left open and hands the collected items
// over by move.
PdfDisplayList PdfPageInterpreter::interpretPage(const PdfPage &page, int pageIndex)
{
    const PdfRect &box = page.mediaBox;
    const double w = std::abs(box.x1 - box.x0);
    const double h = std::abs(box.y1 - box.y0);
    PdfMatrix rotation;
    double width = w, height = h;
    switch (page.rotation) {
    case 90:
        // Maps (x, y) to (y, w - x), a clockwise quarter turn. On a 612 by 792 page the lower left
        // corner (0, 0) goes to (0, 612), the upper left of the turned page, which is 792 wide and
        // 612 high.
        rotation = {0, -1, 1, 0, 0, w};
        std::swap(width, height);
        break;
    case 180:
        rotation = {-1, 0, 0, -1, w, h};
        break;
    case 270:
        // Maps (x, y) to (h - y, x), so the lower left corner lands at the lower right of the
        // turned page.
        rotation = {0, 1, -1, 0, h, 0};
        std::swap(width, height);
        break;
    default:
        break;
    }
    m_state = PdfGraphicsState();
    // The box corner moves to the origin first, since the rotations above assume a page that
    // starts at (0, 0).
    m_state.ctm = PdfMatrix::translation(-box.x0, -box.y0) * rotation;
    runContent(page.contentBytes(), page.resources);
    closeOpenClips();
    PdfDisplayList out;
    out.pageIndex = pageIndex;
    out.width = width;
    out.height = height;
    out.items = std::move(m_items);
    out.glyphCaches = m_shared->glyphCaches;
    return out;
}

// Appends one pop for each clip still open when content ends without its closing Q, so that pushes
// and pops in the list balance.
void PdfPageInterpreter::closeOpenClips()
{
    for (; m_openClips > 0; --m_openClips)
        appendItem(PdfClipPop{}, 0);
}

// Work is counted down and nothing is given back. A budget of 5 allows five units; the sixth makes
// it negative and throws.
void PdfPageInterpreter::spendWork(qint64 units)
{
    m_shared->workLeft -= units;
    if (m_shared->workLeft < 0)
        throw PdfWorkBudgetException();
}

void PdfPageInterpreter::spendMemory(qint64 bytes)
{
    m_shared->memoryLeft -= bytes;
    if (m_shared->memoryLeft < 0)
        throw PdfPageMemoryException();
}

void PdfPageInterpreter::appendItem(PdfDisplayItem item, qint64 bytes)
{
    // Charged before the append, so an item over the limit never enters the list. The bytes
    // argument covers data the item holds outside its own struct, such as samples or path
    // operations.
    spendMemory(qint64(sizeof(PdfDisplayItem)) + bytes);
    m_out->append(std::move(item));
}

// Turns a token already read into an operand, reading on from the lexer only for arrays and
// dictionaries. Tokens with no value of their own, null among them, give an operand left in its
// default state.
PdfOperand PdfPageInterpreter::readOperand(PdfLexer &lexer, const PdfToken &token, int depth)
{
    PdfOperand out;
    switch (token.type) {
    case TokenType::integer:
        out.kind = PdfOperand::Kind::number;
        out.number = double(token.intValue);
        break;
    case TokenType::real:
        out.kind = PdfOperand::Kind::number;
        out.number = token.realValue;
        break;
    case TokenType::name:
        out.kind = PdfOperand::Kind::name;
        out.bytes = token.text;
        break;
    case TokenType::string:
        out.kind = PdfOperand::Kind::string;
        out.bytes = token.bytes;
        break;
    case TokenType::arrayOpen:
        return readArray(lexer, depth + 1);
    case TokenType::dictOpen:
        return readDictionary(lexer, depth + 1);
    case TokenType::keyword:
        if (token.text == "true" || token.text == "false") {
            out.kind = PdfOperand::Kind::boolean;
            out.boolean = token.text == "true";
        }
        break;
    default:
        break;
    }
    return out;
}

PdfOperand PdfPageInterpreter::readArray(PdfLexer &lexer, int depth)
{
    // Every opening bracket adds one level through readOperand, so the limit bounds the recursion
    // and keeps deeply nested input from exhausting the stack.
    if (depth > kPdfMaxNesting)
        throw PdfFormatException(QStringLiteral("Content operands nest too deeply"));
    PdfOperand out;
    out.kind = PdfOperand::Kind::array;
    for (;;) {
        const PdfToken token = lexer.nextToken();
        // The end of content closes an unfinished array, and the elements read so far are kept.
        if (token.type == TokenType::eof || token.type == TokenType::arrayClose)
            break;
        if (token.type == TokenType::dictClose)
            continue;
        // Stray operators inside an array are dropped, while true, false and null remain as
        // elements.
        if (token.type == TokenType::keyword && !token.isKeyword("true") &&
            !token.isKeyword("false") && !token.isKeyword("null"))
            continue;
        out.elements.push_back(readOperand(lexer, token, depth));
    }
    return out;
}

PdfOperand PdfPageInterpreter::readDictionary(PdfLexer &lexer, int depth)
{
    if (depth > kPdfMaxNesting)
        throw PdfFormatException(QStringLiteral("Content operands nest too deeply"));
    PdfOperand out;
    out.kind = PdfOperand::Kind::dictionary;
    for (;;) {
        const PdfToken token = lexer.nextToken();
        if (token.type == TokenType::eof || token.type == TokenType::dictClose)
            break;
        if (token.type != TokenType::name)
            continue;
        const PdfToken valueToken = lexer.nextToken();
        if (valueToken.type == TokenType::eof)
            break;
        PdfOperand value = readOperand(lexer, valueToken, depth);
        // A repeated key replaces the earlier value, so keys stay unique: << /A 1 /A 2 >> leaves
        // one entry with the value 2.
        auto found = std::find(out.keys.begin(), out.keys.end(), token.text);
        if (found != out.keys.end()) {
            out.elements[size_t(found - out.keys.begin())] = std::move(value);
        } else {
            out.keys.push_back(token.text);
            out.elements.push_back(std::move(value));
        }
    }
    return out;
}

void PdfPageInterpreter::runContent(const QByteArray &content,
                                    std::shared_ptr<const PdfDictionary> resources)
{
    // An empty dictionary stands in for missing resources, so handlers can look names up without
    // testing m_resources.
    m_resources = resources ? std::move(resources) : std::make_shared<PdfDictionary>();
    PdfLexer lexer(content);
    QVector<PdfOperand> operands;
    for (;;) {
        const PdfToken token = lexer.nextToken();
        switch (token.type) {
        case TokenType::eof:
            return;
        case TokenType::arrayClose:
        case TokenType::dictClose:
            continue;
        case TokenType::keyword:
            // The lexer reports these three words as keywords, yet they are values, so they join
            // the operands instead of being dispatched.
            if (token.text == "true" || token.text == "false" || token.text == "null") {
                operands.append(readOperand(lexer, token, 0));
                continue;
            }
            // Charged for every operator, known or not, so a long stream of meaningless words uses
            // up the budget as well.
            spendWork(1);
            if (token.text == "BI") {
                // BI is handled here and not in the table because it has to read on from the
                // lexer, which handlers don't receive.
                readInlineImage(lexer);
            } else {
                dispatchOperator(token.text, operands);
            }
            // Operands belong to one operator. Clearing them after unknown operators too keeps
            // leftovers from reaching the next one.
            operands.clear();
            continue;
        default:
            operands.append(readOperand(lexer, token, 0));
            // A stream of operands without operators must not grow without end:
            // past the cap the older half goes in one step, so that a long run
            // costs no more than reading it. No operator takes more than a few.
            if (operands.size() > kMaxPendingOperands)
                operands.remove(0, operands.size() - kMaxPendingOperands / 2);
            continue;
        }
    }
}

namespace {

using Operands = QVector<PdfOperand>;

// Operand i as a number; missing or of another kind reads as 0.
double num(const Operands &operands, int i)
{
    return i < operands.size() && operands[i].kind == PdfOperand::Kind::number ? operands[i].number
                                                                               : 0.0;
}

// The last operand when it is of the kind, else none.
const PdfOperand *lastOf(const Operands &operands, PdfOperand::Kind kind)
{
    if (operands.isEmpty() || operands.last().kind != kind)
        return nullptr;
    return &operands.last();
}

// A gap between two glyphs of one text-showing operator of at least this share
// of the font size separates words (kerning stays well below it).
constexpr double kWordGap = 0.1;

// The text of a word gap between the last two glyphs: one space after the
// first, unless either side already has one.
void separateWords(PdfGlyphRun &glyphs)
{
    // Needs at least two glyphs in the run, which the caller checks, because it looks at the last
    // two.
    const QStringView before = glyphs.text(glyphs.size() - 2);
    const QStringView after = glyphs.text(glyphs.size() - 1);
    if (before.isEmpty() || before.back().isSpace() || after.isEmpty() || after.front().isSpace())
        return;
    glyphs.insertSpaceBeforeLast();
}

} // namespace

void PdfPageInterpreter::dispatchOperator(const QByteArray &op, const QVector<PdfOperand> &operands)
{
    using I = PdfPageInterpreter;
    using Handler = void (*)(I &, const Operands &);
    // These helpers are static so that the table's lambdas can use them without a capture; a
    // lambda with a capture wouldn't convert to a plain Handler pointer.
    static const auto paintWith = [](I &i, bool close, bool fill, bool stroke, bool evenOdd) {
        if (close)
            i.closeSubpath();
        i.paint(fill, stroke, evenOdd);
    };
    static const auto showLast = [](I &i, const Operands &o) {
        if (const PdfOperand *s = lastOf(o, PdfOperand::Kind::string)) {
            PdfGlyphRun glyphs;
            i.showString(s->bytes, glyphs);
            i.emitRun(std::move(glyphs));
        }
    };
    // Built once, on the first call, and then shared by all interpreters. Handlers therefore get
    // the interpreter as an argument and must keep no state of their own.
    static const QHash<QByteArray, Handler> table = {
        {"q",
         [](I &i, const Operands &) {
             i.m_stateStack.append(i.m_state);
             // The clip count is saved beside the state because clips live in the display list as
             // pushes, not in the graphics state.
             i.m_clipDepthStack.append(i.m_openClips);
         }},
        {"Q",
         [](I &i, const Operands &) {
             if (!i.m_stateStack.isEmpty())
                 i.m_state = i.m_stateStack.takeLast();
             // Only clips opened since the matching q are closed. With one clip open at q and
             // three at Q, saved is 1 and two pops are appended.
             const int saved = i.m_clipDepthStack.isEmpty() ? 0 : i.m_clipDepthStack.takeLast();
             for (; i.m_openClips > saved; --i.m_openClips)
                 i.appendItem(PdfClipPop{}, 0);
         }},
        {"cm",
         [](I &i, const Operands &o) {
             // The new matrix goes on the left, so it applies to points before the matrix in
             // force. Fewer than six operands leave the matrix alone.
             if (o.size() >= 6)
                 i.m_state.ctm = matrixOf(o) * i.m_state.ctm;
         }},
        {"gs",
         [](I &i, const Operands &o) {
             if (const PdfOperand *name = lastOf(o, PdfOperand::Kind::name))
                 i.applyExtGState(name->bytes);
         }},
        {"w", [](I &i, const Operands &o) { i.m_state.lineWidth = num(o, 0); }},
        {"m", [](I &i, const Operands &o) { i.moveTo(num(o, 0), num(o, 1)); }},
        {"l", [](I &i, const Operands &o) { i.lineTo(num(o, 0), num(o, 1)); }},
        {"c",
         [](I &i, const Operands &o) {
             i.curveTo(num(o, 0), num(o, 1), num(o, 2), num(o, 3), num(o, 4), num(o, 5));
         }},
        {"v",
         [](I &i, const Operands &o) {
             // The current point serves as the first control point. It is kept in user space,
             // which is what curveTo expects.
             i.curveTo(i.m_currentX, i.m_currentY, num(o, 0), num(o, 1), num(o, 2), num(o, 3));
         }},
        {"y",
         [](I &i, const Operands &o) {
             // The end point is passed twice, as second control point and as end.
             i.curveTo(num(o, 0), num(o, 1), num(o, 2), num(o, 3), num(o, 2), num(o, 3));
         }},
        {"re",
         [](I &i, const Operands &o) { i.rectangle(num(o, 0), num(o, 1), num(o, 2), num(o, 3)); }},
        {"h", [](I &i, const Operands &) { i.closeSubpath(); }},
        {"S", [](I &i, const Operands &) { paintWith(i, false, false, true, false); }},
        {"s", [](I &i, const Operands &) { paintWith(i, true, false, true, false); }},
        {"f", [](I &i, const Operands &) { paintWith(i, false, true, false, false); }},
        {"F", [](I &i, const Operands &) { paintWith(i, false, true, false, false); }},
        {"f*", [](I &i, const Operands &) { paintWith(i, false, true, false, true); }},
        {"B", [](I &i, const Operands &) { paintWith(i, false, true, true, false); }},
        {"B*", [](I &i, const Operands &) { paintWith(i, false, true, true, true); }},
        {"b", [](I &i, const Operands &) { paintWith(i, true, true, true, false); }},
        {"b*", [](I &i, const Operands &) { paintWith(i, true, true, true, true); }},
        {"n", [](I &i, const Operands &) { paintWith(i, false, false, false, false); }},
        {"W",
         [](I &i, const Operands &) {
             // The clip is only noted here. It takes effect in the next paint call, after that
             // operator has painted the path.
             i.m_clipPending = true;
             i.m_clipEvenOdd = false;
         }},
        {"W*",
         [](I &i, const Operands &) {
             i.m_clipPending = true;
             i.m_clipEvenOdd = true;
         }},
        {"g",
         [](I &i, const Operands &o) {
             i.m_state.fillColor = pdfGrayColor(num(o, 0));
             // Without a colour space, a later sc or scn picks the device space by the number of
             // its components, instead of using one chosen earlier by cs.
             i.m_state.fillSpace = nullptr;
         }},
        {"G",
         [](I &i, const Operands &o) {
             i.m_state.strokeColor = pdfGrayColor(num(o, 0));
             i.m_state.strokeSpace = nullptr;
         }},
        {"rg",
         [](I &i, const Operands &o) {
             i.m_state.fillColor = {num(o, 0), num(o, 1), num(o, 2)};
             i.m_state.fillSpace = nullptr;
         }},
        {"RG",
         [](I &i, const Operands &o) {
             i.m_state.strokeColor = {num(o, 0), num(o, 1), num(o, 2)};
             i.m_state.strokeSpace = nullptr;
         }},
        {"k",
         [](I &i, const Operands &o) {
             i.m_state.fillColor = pdfCmykColor(num(o, 0), num(o, 1), num(o, 2), num(o, 3));
             i.m_state.fillSpace = nullptr;
         }},
        {"K",
         [](I &i, const Operands &o) {
             i.m_state.strokeColor = pdfCmykColor(num(o, 0), num(o, 1), num(o, 2), num(o, 3));
             i.m_state.strokeSpace = nullptr;
         }},
        {"cs",
         [](I &i, const Operands &o) {
             if (const PdfOperand *name = lastOf(o, PdfOperand::Kind::name)) {
                 i.m_state.fillSpace = i.colorSpaceNamed(name->bytes);
                 // Selecting a space also resets the colour to the initial one of that space; a
                 // space that has none keeps the present colour.
                 if (const auto initial = i.m_state.fillSpace->initialColor())
                     i.m_state.fillColor = *initial;
             }
         }},
        {"CS",
         [](I &i, const Operands &o) {
             if (const PdfOperand *name = lastOf(o, PdfOperand::Kind::name)) {
                 i.m_state.strokeSpace = i.colorSpaceNamed(name->bytes);
                 if (const auto initial = i.m_state.strokeSpace->initialColor())
                     i.m_state.strokeColor = *initial;
             }
         }},
        {"sc", [](I &i, const Operands &o) { i.setColor(false, o); }},
        {"scn", [](I &i, const Operands &o) { i.setColor(false, o); }},
        {"SC", [](I &i, const Operands &o) { i.setColor(true, o); }},
        {"SCN", [](I &i, const Operands &o) { i.setColor(true, o); }},
        {"BT",
         [](I &i, const Operands &) {
             // Only the two text matrices start afresh. Font, spacing and leading belong to the
             // graphics state and last beyond the text object.
             i.m_textMatrix = i.m_textLineMatrix = PdfMatrix::identity();
         }},
        {"Tc", [](I &i, const Operands &o) { i.m_state.charSpacing = num(o, 0); }},
        {"Tw", [](I &i, const Operands &o) { i.m_state.wordSpacing = num(o, 0); }},
        {"Tz", [](I &i, const Operands &o) { i.m_state.horizontalScale = num(o, 0) / 100; }},
        {"TL", [](I &i, const Operands &o) { i.m_state.leading = num(o, 0); }},
        {"Ts", [](I &i, const Operands &o) { i.m_state.rise = num(o, 0); }},
        {"Tr",
         [](I &i, const Operands &o) {
             const double mode = num(o, 0);
             // The cast to int is undefined for NaN and for values out of range, so those fall
             // back to mode 0.
             i.m_state.renderMode = std::isfinite(mode) && std::abs(mode) < 1e9 ? int(mode) : 0;
         }},
        {"Tf",
         [](I &i, const Operands &o) {
             const int n = int(o.size());
             // Name and size are taken from the end, so extra operands in front do no harm.
             // Without a name only the size changes and the font stays.
             if (n >= 2 && o[n - 2].kind == PdfOperand::Kind::name) {
                 const QByteArray &name = o[n - 2].bytes;
                 i.m_state.fontSize = num(o, n - 1);
                 i.m_state.fontName = QString::fromLatin1(name);
                 i.m_state.font =
                     i.m_shared->fontCache->fontForResource(*i.m_resources, name, *i.m_xref);
             } else {
                 i.m_state.fontSize = n == 0 ? 0 : num(o, n - 1);
             }
         }},
        {"Td", [](I &i, const Operands &o) { i.moveTextLine(num(o, 0), num(o, 1)); }},
        {"TD",
         [](I &i, const Operands &o) {
             // TD also sets the leading to the negated vertical move: after 0 -14 TD the leading
             // is 14, and each T* goes down by another 14.
             i.m_state.leading = -num(o, 1);
             i.moveTextLine(num(o, 0), num(o, 1));
         }},
        {"Tm",
         [](I &i, const Operands &o) {
             if (o.size() >= 6)
                 i.m_textMatrix = i.m_textLineMatrix = matrixOf(o);
         }},
        {"T*", [](I &i, const Operands &) { i.moveTextLine(0, -i.m_state.leading); }},
        {"Tj", [](I &i, const Operands &o) { showLast(i, o); }},
        {"TJ",
         [](I &i, const Operands &o) {
             const PdfOperand *array = lastOf(o, PdfOperand::Kind::array);
             if (!array)
                 return;
             // All strings of the array go into a single run, so gaps between them can be judged
             // as word spaces.
             PdfGlyphRun glyphs;
             for (const PdfOperand &element : array->elements) {
                 if (element.kind == PdfOperand::Kind::string) {
                     i.showString(element.bytes, glyphs);
                 } else if (element.kind == PdfOperand::Kind::number) {
                     // Numbers are thousandths of the font size and are subtracted, so a positive
                     // one moves back. At size 12, -250 moves the next glyph 3 units forward.
                     const double tx =
                         -element.number / 1000 * i.m_state.fontSize * i.m_state.horizontalScale;
                     i.m_textMatrix = PdfMatrix::translation(tx, 0) * i.m_textMatrix;
                     // Leaves out the horizontal scale, because showString compares the gap with a
                     // share of the unscaled font size. At size 12 the limit is 1.2, so a gap of 3
                     // from -250 puts a space in the text, while -50 gives 0.6 and doesn't.
                     i.m_glyphGap += -element.number / 1000 * std::abs(i.m_state.fontSize);
                 }
             }
             i.emitRun(std::move(glyphs));
         }},
        {"'",
         [](I &i, const Operands &o) {
             i.moveTextLine(0, -i.m_state.leading);
             showLast(i, o);
         }},
        {"\"",
         [](I &i, const Operands &o) {
             if (o.size() < 3)
                 return;
             // Both spacings are stored in the state, so they also apply to text shown later, not
             // just to this string.
             i.m_state.wordSpacing = num(o, 0);
             i.m_state.charSpacing = num(o, 1);
             i.moveTextLine(0, -i.m_state.leading);
             showLast(i, o);
         }},
        {"Do",
         [](I &i, const Operands &o) {
             if (const PdfOperand *name = lastOf(o, PdfOperand::Kind::name))
                 i.drawXObject(name->bytes);
         }},
    };
    // Everything else (marked content, shadings, line styles, Type3 metrics,
    // compatibility brackets, colour space selection) does nothing.
    if (const auto handler = table.constFind(op); handler != table.constEnd())
        (*handler)(*this, operands);
}

// Lets a line or curve come without a move before it: the path then starts at the last current
// point, mapped with the matrix in force now.
void PdfPageInterpreter::startIfNeeded()
{
    if (m_pathStarted)
        return;
    double x, y;
    mapPoint(m_state.ctm, m_currentX, m_currentY, x, y);
    m_path.moveTo(x, y);
    m_pathStarted = true;
}

// Two forms of the position are kept: the current point in user space, and the path in page
// coordinates. A later cm thus affects only points added after it.
void PdfPageInterpreter::moveTo(double x, double y)
{
    m_currentX = m_subpathX = x;
    m_currentY = m_subpathY = y;
    double dx, dy;
    mapPoint(m_state.ctm, x, y, dx, dy);
    m_path.moveTo(dx, dy);
    m_pathStarted = true;
}

void PdfPageInterpreter::lineTo(double x, double y)
{
    startIfNeeded();
    m_currentX = x;
    m_currentY = y;
    double dx, dy;
    mapPoint(m_state.ctm, x, y, dx, dy);
    m_path.lineTo(dx, dy);
}

void PdfPageInterpreter::curveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    startIfNeeded();
    double p[6];
    mapPoint(m_state.ctm, x1, y1, p[0], p[1]);
    mapPoint(m_state.ctm, x2, y2, p[2], p[3]);
    mapPoint(m_state.ctm, x3, y3, p[4], p[5]);
    m_path.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
    m_currentX = x3;
    m_currentY = y3;
}

void PdfPageInterpreter::rectangle(double x, double y, double w, double h)
{
    // The four corners are mapped one by one, so under a rotated or skewed matrix the rectangle
    // becomes the right parallelogram. A negative width or height just reverses the order of the
    // corners.
    const double corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i) {
        double dx, dy;
        mapPoint(m_state.ctm, corners[i][0], corners[i][1], dx, dy);
        if (i == 0)
            m_path.moveTo(dx, dy);
        else
            m_path.lineTo(dx, dy);
    }
    m_path.close();
    m_pathStarted = true;
    // After closing, the current point is the first corner, the same as after an explicit close.
    m_currentX = m_subpathX = x;
    m_currentY = m_subpathY = y;
}

void PdfPageInterpreter::closeSubpath()
{
    if (!m_pathStarted)
        return;
    m_path.close();
    // Closing takes the current point back to where the subpath began, so a following v or l
    // starts from there.
    m_currentX = m_subpathX;
    m_currentY = m_subpathY;
}

// Ends the current path for every painting operator: it emits the fill or stroke, then a waiting
// clip, and then resets the path. For n both flags are false, which leaves only the clip.
void PdfPageInterpreter::paint(bool fill, bool stroke, bool evenOdd)
{
    // Long paths cost work in proportion to their operations, charged before the path is copied
    // into any item.
    spendWork(m_path.ops().size());
    if (!m_path.isEmpty() && (fill || stroke)) {
        PdfPathPaint item;
        item.path = m_path;
        if (fill)
            item.fillColor = m_state.fillColor;
        if (stroke)
            item.strokeColor = m_state.strokeColor;
        item.evenOdd = evenOdd;
        item.fillAlpha = m_state.fillAlpha;
        item.strokeAlpha = m_state.strokeAlpha;
        if (stroke) {
            const PdfMatrix &m = m_state.ctm;
            // The path is already in page coordinates, so the width has to be scaled too, by the
            // square root of the area factor. A matrix scaling by 2 and 8 has determinant 16, so
            // width 1 becomes 4. A zero determinant keeps the width as given.
            const double determinant = std::abs(m.a * m.d - m.b * m.c);
            item.lineWidth = m_state.lineWidth * (determinant > 0 ? std::sqrt(determinant) : 1);
        }
        appendItem(std::move(item), pathBytes(m_path));
    }
    // The push follows the paint item, so a path isn't clipped by itself. An empty path pushes
    // nothing and isn't counted, which keeps m_openClips equal to the pushes still to be popped.
    if (!m_path.isEmpty() && m_clipPending) {
        appendItem(PdfClipPush{m_path, m_clipEvenOdd}, pathBytes(m_path));
        ++m_openClips;
    }
    m_path = PdfPath();
    m_pathStarted = false;
    m_clipPending = false;
    m_clipEvenOdd = false;
}

void PdfPageInterpreter::applyExtGState(const QByteArray &name)
{
    const PdfDictionary *states = m_xref->resolve(m_resources->get("ExtGState"))->asDictionary();
    if (!states)
        return;
    const PdfObjectPtr stateObject = m_xref->resolve(states->get(name));
    const PdfDictionary *state = stateObject->asDictionary();
    if (!state)
        return;
    // A key that is absent or no number leaves the alpha already in the state, so a dictionary
    // with only ca doesn't touch stroking.
    if (const PdfNumber *ca = m_xref->resolve(state->get("ca"))->asNumber())
        m_state.fillAlpha = ca->doubleValue();
    if (const PdfNumber *strokeAlpha = m_xref->resolve(state->get("CA"))->asNumber())
        m_state.strokeAlpha = strokeAlpha->doubleValue();
}

std::shared_ptr<const PdfColorSpace> PdfPageInterpreter::colorSpaceNamed(const QByteArray &name)
{
    // Device names stand for themselves; others are entries of the resources.
    const bool device =
        name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK" || name == "Pattern";
    // The same name can mean different spaces in different resource dictionaries, so the
    // dictionary is part of the key. Device names mean the same everywhere and share one entry
    // under null.
    const std::pair<const PdfDictionary *, QByteArray> key{device ? nullptr : m_resources.get(),
                                                           name};
    if (const auto found = m_shared->colorSpaces.constFind(key);
        found != m_shared->colorSpaces.constEnd())
        return found->second;
    // A name not found in the resources is passed on as a plain name object.
    PdfObjectPtr object = std::make_shared<PdfName>(name);
    if (!device) {
        if (const PdfDictionary *spaces =
                m_xref->resolve(m_resources->get("ColorSpace"))->asDictionary();
            spaces && spaces->containsKey(name))
            object = spaces->get(name);
    }
    std::shared_ptr<const PdfColorSpace> space = PdfColorSpace::fromObject(object, *m_xref);
    // The resources are stored with the space because the key holds their bare address. While the
    // entry exists that address can't be reused by another dictionary, which would then find the
    // wrong space.
    m_shared->colorSpaces.insert(key, {device ? nullptr : m_resources, space});
    return space;
}

void PdfPageInterpreter::setColor(bool stroke, const QVector<PdfOperand> &operands)
{
    // Only numbers count as components; the pattern name that scn may carry is passed over.
    QVector<double> components;
    for (const PdfOperand &operand : operands) {
        if (operand.kind == PdfOperand::Kind::number)
            components.append(operand.number);
    }
    const std::shared_ptr<const PdfColorSpace> &space =
        stroke ? m_state.strokeSpace : m_state.fillSpace;
    const std::optional<PdfDeviceColor> color =
        space ? space->colorOf(components) : pdfColorByCount(components);
    // When the components give no colour, the previous one stays.
    if (color)
        (stroke ? m_state.strokeColor : m_state.fillColor) = *color;
}

// Gives the index of the font's outline cache in the display list, making the cache on first use.
// It is -1 when outlines aren't wanted or the font has no program.
int PdfPageInterpreter::glyphCacheFor(const std::shared_ptr<const PdfFont> &font)
{
    const PdfFontProgram *program = font->outlineProgram();
    if (!m_shared->renderMode || !program)
        return -1;
    if (const auto found = m_shared->fontIndex.constFind(font.get());
        found != m_shared->fontIndex.constEnd())
        return found.value();
    PdfGlyphCache cache;
    const int unitsPerEm = program->unitsPerEm();
    // A missing or negative value falls back to 1000 units, so scaling outlines never divides by
    // zero.
    cache.unitsPerEm = unitsPerEm > 0 ? unitsPerEm : 1000;
    m_shared->glyphCaches.append(std::move(cache));
    const int index = int(m_shared->glyphCaches.size()) - 1;
    m_shared->fontIndex.insert(font.get(), index);
    // The index map is keyed by address; holding the font here keeps that address from passing to
    // another font during the run.
    m_shared->indexedFonts.append(font);
    return index;
}

// Places each glyph of one string, appends it to the caller's run and advances the text matrix.
// The caller emits the run, so several strings of one TJ can share it. Without a font nothing is
// shown and the position stays.
void PdfPageInterpreter::showString(const QByteArray &bytes, PdfGlyphRun &glyphs)
{
    const std::shared_ptr<const PdfFont> font = m_state.font;
    if (!font)
        return;
    const int cacheIndex = glyphCacheFor(font);
    // Every byte may be a glyph; the bound is checked before decoding, so that a
    // string of millions of codes fails before it takes the memory.
    spendMemory(bytes.size() * kGlyphBytes);
    const QList<PdfGlyph> decoded = font->decodeGlyphs(bytes);
    spendWork(decoded.size());
    const bool simple = font->isSimple();
    const PdfGraphicsState &s = m_state;
    // Takes glyph space, where the font size is 1, to text space: horizontal scaling affects only
    // x, and the rise lifts the glyph off the baseline.
    const PdfMatrix scale{s.fontSize * s.horizontalScale, 0, 0, s.fontSize, 0, s.rise};
    for (const PdfGlyph &glyph : decoded) {
        // Widths come in thousandths of the font size. A width of 500 at size 12, with no spacing
        // and full scale, advances by 0.5 * 12 = 6.
        const double w = glyph.width / 1000;
        const PdfMatrix m = scale * m_textMatrix * s.ctm;
        if (cacheIndex >= 0) {
            PdfGlyphCache &cache = m_shared->glyphCaches[cacheIndex];
            // Each outline is fetched and charged to the memory budget once per font and glyph,
            // however often the glyph is shown.
            if (!cache.outlines.contains(glyph.glyphId)) {
                PdfPath outline = font->outlineProgram()->glyphOutline(glyph.glyphId);
                spendMemory(pathBytes(outline));
                cache.outlines.insert(glyph.glyphId, std::move(outline));
            }
        }
        // The box is a nominal one, from 0.2 below to 0.8 above the baseline and as wide as the
        // advance, not the real outline. All four corners are mapped, and their minima and maxima
        // taken, because text may be rotated or mirrored.
        const double corners[4][2] = {{0, -0.2}, {w, -0.2}, {0, 0.8}, {w, 0.8}};
        PdfRect bounds;
        for (int i = 0; i < 4; ++i) {
            double x, y;
            mapPoint(m, corners[i][0], corners[i][1], x, y);
            if (i == 0) {
                bounds = {x, y, x, y};
            } else {
                bounds.x0 = std::min(bounds.x0, x);
                bounds.y0 = std::min(bounds.y0, y);
                bounds.x1 = std::max(bounds.x1, x);
                bounds.y1 = std::max(bounds.y1, y);
            }
        }
        glyphs.append(PdfPlacedGlyph{glyph.glyphId, bounds, m, glyph.text});
        // Many producers set word spaces as moves inside TJ arrays, or as a large
        // character spacing that the moves take back inside words, instead of
        // space characters. A gap of a tenth of the font size or more between two
        // glyphs of one operator reads as a space, so the text keeps its words
        // apart; it adds no glyph.
        if (glyphs.size() >= 2 && m_glyphGap >= kWordGap * std::abs(s.fontSize))
            separateWords(glyphs);
        // Word spacing applies only to code 32 in simple fonts, as PDF defines it; in composite
        // fonts that code gets none.
        const double ws = simple && glyph.code == 32 ? s.wordSpacing : 0;
        // Starts the gap for the next glyph, so it has to come after the test above. Moves in a TJ
        // array then add to it. A gap left from an earlier operator has no effect, since a new run
        // holds just one glyph at its first test.
        m_glyphGap = s.charSpacing + ws;
        const double tx = (w * s.fontSize + s.charSpacing + ws) * s.horizontalScale;
        m_textMatrix = PdfMatrix::translation(tx, 0) * m_textMatrix;
    }
}

// Colour, alpha and font come from the state at the end of the operator. That holds for all its
// glyphs, as nothing inside one text-showing operator changes them.
void PdfPageInterpreter::emitRun(PdfGlyphRun glyphs)
{
    if (glyphs.isEmpty())
        return;
    PdfTextRun run;
    run.fontName = m_state.fontName;
    run.glyphs = std::move(glyphs);
    run.color = m_state.fillColor;
    run.glyphCacheIndex = m_state.font ? glyphCacheFor(m_state.font) : -1;
    run.alpha = m_state.fillAlpha;
    // The width of a space is recorded only when code 32 really is the space glyph in the font's
    // encoding; otherwise that width would belong to another character.
    if (const auto *simple = dynamic_cast<const PdfSimpleFont *>(m_state.font.get());
        simple && simple->encoding().nameFor(32) == QByteArray("space"))
        run.spaceEms = simple->widthOf(32) / 1000;
    // No extra bytes are charged, because showString already paid for the glyphs before decoding
    // them.
    appendItem(std::move(run), 0);
}

void PdfPageInterpreter::moveTextLine(double tx, double ty)
{
    // Moves are relative to the start of the present line, not to the end of the last glyph, so
    // both matrices are set to the new line start.
    m_textLineMatrix = PdfMatrix::translation(tx, ty) * m_textLineMatrix;
    m_textMatrix = m_textLineMatrix;
}

void PdfPageInterpreter::drawXObject(const QByteArray &name)
{
    const PdfDictionary *xobjects = m_xref->resolve(m_resources->get("XObject"))->asDictionary();
    if (!xobjects)
        return;
    const PdfObjectPtr object = m_xref->resolve(xobjects->get(name));
    const PdfStream *stream = object->asStream();
    if (!stream)
        return;
    const PdfName *subtype = m_xref->resolve(stream->dictionary().get("Subtype"))->asName();
    const QByteArray kind = subtype ? subtype->name() : QByteArray();
    if (kind == "Image")
        drawImageXObject(*stream);
    else if (kind == "Form" || stream->dictionary().containsKey("BBox"))
        drawForm(*stream);
}

void PdfPageInterpreter::drawForm(const PdfStream &stream)
{
    // Ends the chain when a form draws itself, directly or through others; beyond the limit the
    // form is just left out.
    if (m_depth >= kPdfMaxFormDepth)
        return;
    PdfMatrix matrix;
    if (const PdfArray *array = m_xref->resolve(stream.dictionary().get("Matrix"))->asArray();
        array && array->size() >= 6) {
        double v[6];
        for (int i = 0; i < 6; ++i) {
            const PdfNumber *number = array->at(i)->asNumber();
            v[i] = number ? number->doubleValue() : 0;
        }
        matrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    std::shared_ptr<const PdfDictionary> resources =
        asDictionaryPtr(m_xref->resolve(stream.dictionary().get("Resources")));
    // A form without its own resources looks its names up in those of the content that draws it.
    if (!resources)
        resources = m_resources;
    auto cached = m_shared->formContents.constFind(&stream);
    // Decoded content is kept, so a form drawn many times is decoded and charged to the memory
    // budget once.
    if (cached == m_shared->formContents.constEnd()) {
        QByteArray decoded = applyPdfFilters(stream, m_xref->resolver()).data;
        spendMemory(decoded.size());
        cached = m_shared->formContents.insert(&stream, std::move(decoded));
    }
    // This copy shares its bytes with the cache entry but doesn't depend on the iterator, which
    // nested forms may invalidate when they insert their own content.
    const QByteArray content = cached.value();
    // Every drawing has a fixed price, even for an empty form, so forms that draw one another many
    // times over run out of budget instead of multiplying without end.
    spendWork(kPdfFormWork);

    m_stateStack.append(m_state);
    // The form matrix applies first, then the matrix of the caller.
    m_state.ctm = matrix * m_state.ctm;
    // A separate interpreter gives the form its own path, text matrices and stacks, so an
    // unmatched Q inside it can't take states or clips from the caller. It starts from a copy of
    // the caller's state and writes to the same list, which keeps the drawing order.
    PdfPageInterpreter form(m_xref, m_shared, m_depth + 1);
    form.m_out = m_out;
    form.m_state = m_state;
    form.runContent(content, resources);
    // Clips the form left open are popped here, so they don't go on clipping what the caller draws
    // next.
    form.closeOpenClips();
    m_state = m_stateStack.takeLast();
}

} // namespace quorvane
