// A CFF program is a header and four INDEXes (names, Top DICTs, strings, global
// subroutines) followed by tables that the Top DICT points at by offset. Parsing
// records where each piece lies; charstrings run only when a glyph is drawn.

#include "pdf/pdf_cff_font.h"

#include "pdf/pdf_cff_standard_strings.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_type2_charstring.h"

#include <climits>
#include <cmath>

namespace quorvane {

namespace {

// Keys in the form parseCffDict() builds them: a one-byte operator is its own value, and the
// escape byte 12 followed by n becomes 1200 + n, so 12 7 is 1207. One-byte operators end at 21, so
// the two groups cannot collide.
enum CffOperator {
    kCharset = 15,
    kEncoding = 16,
    kCharStrings = 17,
    kPrivate = 18,
    kSubrs = 19,
    kDefaultWidthX = 20,
    kNominalWidthX = 21,
    kFontMatrix = 1207,
    kRos = 1230,
    kFdArray = 1236,
    kFdSelect = 1237,
};

// An operand used as an offset or count: truncated toward zero, clamped to int.
int cffInt(double value)
{
    // NaN compares false with both limits below and would reach the cast, whose result is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// An operator that is absent and one that came without operands look the same to the caller.
std::optional<int> firstOperand(const CffDict &dict, int key)
{
    const auto it = dict.constFind(key);
    if (it == dict.constEnd() || it->isEmpty())
        return std::nullopt;
    return cffInt(it->first());
}

// privateDictFor() returns a reference, so the fallback has to be an object that outlives the
// call.
const CffPrivateDict &emptyPrivateDict()
{
    static const CffPrivateDict empty;
    return empty;
}

// The two members count from different places: elements from the start of the whole byte array,
// end from the start of the program view. That lets end go straight back into readIndex() as the
// offset of the next INDEX.
struct CffIndex
{
    QVector<PdfByteRange> elements;
    qsizetype end = 0;
};

// The INDEX at offset; element ranges are relative to the program view, base is
// where the view starts in the whole byte array.
CffIndex readIndex(const PdfFontBytes &program, qsizetype offset, qsizetype base)
{
    CffIndex index;
    const unsigned count = program.u16(offset);
    // An empty INDEX is just its two count bytes, with no offset size and no offsets.
    if (count == 0) {
        index.end = offset + 2;
        return index;
    }
    const int offSize = int(program.u8(offset + 2));
    if (offSize < 1 || offSize > 4)
        throw PdfFormatException(QStringLiteral("CFF: bad offSize %1.").arg(offSize));
    const qsizetype offsets = offset + 3;
    program.require(offsets, qsizetype(count + 1) * offSize);
    // Stored offsets count from 1, hence the base one byte before the data. With offset 0, two
    // elements and offSize 1, the three offsets lie at 3 to 5, dataBase is 5, and a first offset
    // of 1 leads to byte 6.
    const qsizetype dataBase = offsets + qsizetype(count + 1) * offSize - 1;
    index.elements.reserve(count);
    qsizetype start = dataBase + program.uN(offsets, offSize);
    for (unsigned i = 0; i < count; ++i) {
        const qsizetype end = dataBase + program.uN(offsets + qsizetype(i + 1) * offSize, offSize);
        // One element's end is the next one's start. Equal offsets give an empty element; falling
        // ones would give a negative length and are refused.
        if (end < start || !program.contains(start, end - start))
            PdfFontBytes::outOfRange(start, end - start);
        index.elements.append({base + start, end - start});
        start = end;
    }
    index.end = start;
    return index;
}

// Gives each glyph its string number, or its CID in a CID-keyed font. Tables leave out glyph 0,
// which keeps the 0 it is filled with.
QVector<int> readCharset(const PdfFontBytes &program, int offset, int glyphs)
{
    QVector<int> charset(glyphs, 0);
    // These values name predefined charsets and are not offsets, so no table is read.
    if (offset >= 0 && offset <= 2) {
        for (int g = 0; g < glyphs; ++g)
            charset[g] = g;
        return charset;
    }
    const unsigned format = program.u8(offset);
    qsizetype at = offset + 1;
    switch (format) {
    case 0:
        for (int g = 1; g < glyphs; ++g, at += 2)
            charset[g] = int(program.u16(at));
        break;
    case 1:
    case 2:
        // left counts the glyphs after the first, so first 34 with left 25 covers 26 glyphs, 34 to
        // 59. Even a left of 0 fills one glyph, so the loop moves on with each record, and the
        // last range is cut at the glyph count.
        for (int g = 1; g < glyphs;) {
            const int first = int(program.u16(at));
            const int left = format == 1 ? int(program.u8(at + 2)) : int(program.u16(at + 2));
            at += format == 1 ? 3 : 4;
            for (int k = 0; k <= left && g < glyphs; ++k)
                charset[g++] = first + k;
        }
        break;
    default:
        throw PdfFormatException(QStringLiteral("CFF: unknown charset format %1.").arg(format));
    }
    return charset;
}

QVector<int> readFdSelect(const PdfFontBytes &program, int offset, int glyphs)
{
    // Glyphs that no range covers keep font dictionary 0.
    QVector<int> fds(glyphs, 0);
    const unsigned format = program.u8(offset);
    if (format == 0) {
        for (int g = 0; g < glyphs; ++g)
            fds[g] = int(program.u8(offset + 1 + g));
        return fds;
    }
    if (format != 3)
        throw PdfFormatException(QStringLiteral("CFF: unknown FDSelect format %1.").arg(format));
    const int ranges = int(program.u16(offset + 1));
    const qsizetype records = offset + 3;
    // A record is a two-byte first glyph and a one-byte dictionary number. The two extra bytes are
    // the end mark behind the last record, which the loop below reads as the start of record i +
    // 1.
    program.require(records, qsizetype(ranges) * 3 + 2);
    // A later range overrides an earlier one where ranges overlap. Walking them
    // backwards and filling only glyphs still unset keeps that result while
    // visiting each glyph once, however the ranges of a hostile table overlap.
    QVector<int> nextUnset(glyphs + 1);
    // An entry that points at itself is still unset; a filled one points to a later glyph. The
    // extra entry at index glyphs is never filled, so a search past the last glyph stops there.
    for (int g = 0; g <= glyphs; ++g)
        nextUnset[g] = g;
    const auto findUnset = [&nextUnset](int g) {
        int root = g;
        while (nextUnset[root] != root)
            root = nextUnset[root];
        // Points each entry passed on the way straight at the result, which keeps later searches
        // short.
        while (nextUnset[g] != root) {
            const int up = nextUnset[g];
            nextUnset[g] = root;
            g = up;
        }
        return root;
    };
    for (int i = ranges - 1; i >= 0; --i) {
        const int first = int(program.u16(records + qsizetype(i) * 3));
        const int fd = int(program.u8(records + qsizetype(i) * 3 + 2));
        const int next = int(program.u16(records + qsizetype(i + 1) * 3));
        const int end = std::min(next, glyphs);
        // With starts 0, 5 and 3 and end mark 10, the last range fills 3 to 9, the middle one is
        // empty because it would end at 3, and the first fills 0 to 2, then jumps to 10 and stops.
        // The test of first keeps findUnset() inside the table.
        for (int g = first < glyphs ? findUnset(first) : glyphs; g < end; g = findUnset(g + 1)) {
            fds[g] = fd;
            nextUnset[g] = g + 1;
        }
    }
    return fds;
}

// The code of each glyph from an Encoding table (formats 0 and 1 with their
// supplements); 0 where a code has none. Unknown formats give no codes.
QVector<int> readEncoding(const PdfFontBytes &program, int offset, const QVector<int> &charset)
{
    // Indexed by code, with the glyph as the value. Glyph 0 serves as "none", and the tables start
    // at glyph 1.
    QVector<int> glyphs(256, 0);
    const unsigned format = program.u8(offset);
    qsizetype at = offset + 1;
    const int count = int(charset.size());
    // The low seven bits are the format; the top bit says that supplements follow.
    switch (format & 0x7f) {
    case 0: {
        const int codes = int(program.u8(at++));
        for (int g = 1; g <= codes; ++g) {
            // The code is read even if the font has no such glyph, because the supplements are
            // found only by stepping over the whole table.
            const unsigned code = program.u8(at++);
            if (g < count)
                glyphs[int(code)] = g;
        }
        break;
    }
    case 1: {
        const int ranges = int(program.u8(at++));
        int g = 1;
        for (int i = 0; i < ranges; ++i) {
            const int first = int(program.u8(at));
            const int left = int(program.u8(at + 1));
            at += 2;
            // A range with first 250 and left 10 stops at code 255, the last entry of the table.
            for (int code = first; code <= first + left && code < 256; ++code, ++g) {
                if (g < count)
                    glyphs[code] = g;
            }
        }
        break;
    }
    default:
        return {};
    }
    if (format & 0x80) {
        const int supplements = int(program.u8(at++));
        for (int i = 0; i < supplements; ++i, at += 3) {
            const unsigned code = program.u8(at);
            // A supplement names its glyph by string number, so the charset has to turn it into a
            // glyph. Names that are missing or belong to glyph 0 are passed over. Running after
            // the main table, a supplement replaces the glyph already set for its code.
            const qsizetype glyph = charset.indexOf(int(program.u16(at + 1)));
            if (glyph > 0)
                glyphs[int(code)] = int(glyph);
        }
    }
    return glyphs;
}

} // namespace

// Operands come before their operator, so numbers pile up until an operator byte takes them all as
// its value. Numbers left at the end without an operator are dropped.
CffDict parseCffDict(const PdfFontBytes &bytes)
{
    CffDict dict;
    QVector<double> operands;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const unsigned b0 = bytes.u8(at++);
        if (b0 <= 21) {
            int key = int(b0);
            if (b0 == 12)
                key = 1200 + int(bytes.u8(at++));
            dict.insert(key, operands);
            operands.clear();
        } else if (b0 == 28) {
            operands.append(bytes.i16(at));
            at += 2;
        } else if (b0 == 29) {
            operands.append(bytes.i32(at));
            at += 4;
        } else if (b0 == 30) {
            // A real number is packed as one character per half byte, with 0xf as the end: bytes
            // 0a 5f spell "0.5". When the end mark is the high half, the low half is ignored.
            static const char *const nibbleText[] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                                     "8", "9", ".", "E", "E-", "",  "-", ""};
            QByteArray text;
            for (bool end = false; !end;) {
                const unsigned byte = bytes.u8(at++);
                for (const unsigned nibble : {byte >> 4, byte & 0xf}) {
                    if (nibble == 0xf) {
                        end = true;
                        break;
                    }
                    text += nibbleText[nibble];
                }
            }
            bool ok = false;
            const double value = text.toDouble(&ok);
            // Text that is not a number still adds an operand, so the ones after it keep their
            // places.
            operands.append(ok ? value : 0.0);
        } else if (b0 >= 32 && b0 <= 246) {
            // One byte covers -107 to 107.
            operands.append(int(b0) - 139);
        } else if (b0 >= 247 && b0 <= 250) {
            // Two bytes go on from there: 247 0 gives 108, and 250 255 gives 3 * 256 + 255 + 108 =
            // 1131.
            operands.append((int(b0) - 247) * 256 + int(bytes.u8(at++)) + 108);
        } else if (b0 >= 251 && b0 <= 254) {
            // The mirror image: 251 0 gives -108, and 254 255 gives -1131.
            operands.append(-(int(b0) - 251) * 256 - int(bytes.u8(at++)) - 108);
        }
        // 22-27, 31 and 255 are reserved: skipped.
    }
    return dict;
}

namespace {

// The Private DICT that a Top or Font DICT points at. Local subroutine INDEXes are
// shared by offset, so many font dictionaries naming one INDEX cost it once.
CffPrivateDict readPrivateDict(const PdfFontBytes &program, qsizetype base, const CffDict &owner,
                               QHash<qsizetype, QVector<PdfByteRange>> &subrsByOffset)
{
    const auto it = owner.constFind(kPrivate);
    if (it == owner.constEnd() || it->size() < 2)
        return emptyPrivateDict();
    // The size comes first and the offset second.
    const qsizetype size = cffInt(it->at(0));
    const qsizetype offset = cffInt(it->at(1));
    // A range outside the program gives the default widths and no subroutines instead of an error,
    // so the rest of the font can still be read.
    if (offset < 0 || size < 0 || offset + size > program.size())
        return emptyPrivateDict();
    const CffDict dict = parseCffDict(PdfFontBytes(program, {offset, size}));
    CffPrivateDict result;
    if (const auto widths = dict.constFind(kDefaultWidthX);
        widths != dict.constEnd() && !widths->isEmpty())
        result.defaultWidthX = widths->first();
    if (const auto widths = dict.constFind(kNominalWidthX);
        widths != dict.constEnd() && !widths->isEmpty())
        result.nominalWidthX = widths->first();
    if (const std::optional<int> subrs = firstOperand(dict, kSubrs)) {
        // This offset counts from the start of the Private DICT, not from the start of the
        // program.
        const qsizetype at = offset + *subrs;
        auto cached = subrsByOffset.constFind(at);
        if (cached == subrsByOffset.constEnd())
            cached = subrsByOffset.insert(at, readIndex(program, at, base).elements);
        // QVector shares its data until one side changes it, so dictionaries that name the same
        // INDEX hold one list between them.
        result.subrs = *cached;
    }
    return result;
}

} // namespace

CffFont parseCffFont(const QByteArray &bytes)
{
    return parseCffFont(bytes, {0, bytes.size()});
}

// The four leading INDEXes carry no pointers to each other, so each can be found only from the end
// of the one before. CharStrings has to be read ahead of the charset and FDSelect, because its
// size is the glyph count they need, and the charset ahead of the encoding, whose supplements look
// glyphs up in it.
CffFont parseCffFont(const QByteArray &bytes, PdfByteRange range)
{
    const PdfFontBytes whole(bytes);
    whole.require(range.offset, range.length);
    const PdfFontBytes program(bytes, range);
    if (program.size() < 4)
        throw PdfFormatException(QStringLiteral("CFF: program too short."));
    const unsigned major = program.u8(0);
    if (major != 1)
        throw PdfUnsupportedFontException(
            QStringLiteral("CFF: unsupported major version %1 (only CFF 1.x is supported).")
                .arg(major));

    CffFont font;
    // The ranges kept in the font count from the start of this array, so the whole of it is held
    // even when the program is only a part.
    font.m_bytes = bytes;
    const qsizetype base = range.offset;
    // Byte 2 is the header size, which is where the first INDEX starts.
    const CffIndex names = readIndex(program, program.u8(2), base);
    const CffIndex topDicts = readIndex(program, names.end, base);
    const CffIndex strings = readIndex(program, topDicts.end, base);
    const CffIndex globalSubrs = readIndex(program, strings.end, base);
    if (topDicts.elements.isEmpty())
        throw PdfFormatException(QStringLiteral("CFF: empty Top DICT INDEX."));
    font.m_strings = strings.elements;
    font.m_globalSubrs = globalSubrs.elements;

    const PdfByteRange topRange = topDicts.elements.first();
    const CffDict top = parseCffDict(PdfFontBytes(bytes, topRange));
    if (const auto matrix = top.constFind(kFontMatrix);
        matrix != top.constEnd() && !matrix->isEmpty() && matrix->first() != 0) {
        // The first matrix entry scales font units to the em: 0.001 gives 1000 units and
        // 0.00048828125 gives 2048. Negative entries, and large ones whose inverse rounds to 0,
        // fall back to 1000.
        const double units = std::round(1.0 / matrix->first());
        font.m_unitsPerEm = units < 1 ? 1000 : units >= double(INT_MAX) ? INT_MAX : int(units);
    }

    const std::optional<int> charStrings = firstOperand(top, kCharStrings);
    if (!charStrings)
        throw PdfFormatException(QStringLiteral("CFF: missing CharStrings offset."));
    font.m_charStrings = readIndex(program, *charStrings, base).elements;
    const int glyphs = int(font.m_charStrings.size());
    font.m_charset = readCharset(program, firstOperand(top, kCharset).value_or(0), glyphs);

    QHash<qsizetype, QVector<PdfByteRange>> subrsByOffset;
    // The ROS operator marks a CID-keyed font. Such a font has one Private DICT per font
    // dictionary, chosen for each glyph by FDSelect; other fonts have a single one.
    font.m_isCidKeyed = top.contains(kRos);
    if (font.m_isCidKeyed) {
        const std::optional<int> fdArray = firstOperand(top, kFdArray);
        const std::optional<int> fdSelect = firstOperand(top, kFdSelect);
        if (!fdArray || !fdSelect)
            throw PdfFormatException(QStringLiteral("CFF: CIDFont without FDArray / FDSelect."));
        const CffIndex fontDicts = readIndex(program, *fdArray, base);
        font.m_fontPrivateDicts.reserve(fontDicts.elements.size());
        for (const PdfByteRange &element : fontDicts.elements)
            font.m_fontPrivateDicts.append(readPrivateDict(
                program, base, parseCffDict(PdfFontBytes(bytes, element)), subrsByOffset));
        font.m_fdSelect = readFdSelect(program, *fdSelect, glyphs);
        for (int g = 0; g < glyphs; ++g) {
            // When several glyphs carry the same CID, the first one keeps it.
            if (!font.m_cidToGlyphId.contains(font.m_charset[g]))
                font.m_cidToGlyphId.insert(font.m_charset[g], g);
        }
    } else {
        font.m_privateDict = readPrivateDict(program, base, top, subrsByOffset);
        // 0 and 1 name the standard and expert encodings, not tables.
        if (const int encoding = firstOperand(top, kEncoding).value_or(0); encoding > 1)
            font.m_encoding = readEncoding(program, encoding, font.m_charset);
    }
    return font;
}

// The map is filled only for CID-keyed fonts, so other fonts give no result for any CID.
std::optional<int> CffFont::glyphIdForCid(int cid) const
{
    const auto it = m_cidToGlyphId.constFind(cid);
    if (it == m_cidToGlyphId.constEnd())
        return std::nullopt;
    return *it;
}

// Goes from name to string number to glyph. Standard strings have the numbers below
// kCffStandardStringCount and the font's own strings follow in order, so its first string has
// exactly that number. Both the string list and the charset are searched linearly.
std::optional<int> CffFont::glyphIdForName(const QByteArray &name) const
{
    std::optional<int> sid = cffStandardStringId(name);
    if (!sid) {
        for (qsizetype i = 0; i < m_strings.size(); ++i) {
            const PdfByteRange &s = m_strings[i];
            // The lengths must agree before the bytes are compared, since std::equal reads as many
            // bytes from the font as the name has.
            if (s.length == name.size() &&
                std::equal(name.constBegin(), name.constEnd(), m_bytes.constData() + s.offset)) {
                sid = kCffStandardStringCount + int(i);
                break;
            }
        }
    }
    if (!sid)
        return std::nullopt;
    const qsizetype glyph = m_charset.indexOf(*sid);
    if (glyph < 0)
        return std::nullopt;
    return int(glyph);
}

// The way back from glyphIdForName(). A CID-keyed font has no names to give: its charset holds
// CIDs, which must not be used as string numbers.
std::optional<QByteArray> CffFont::glyphName(int glyphId) const
{
    if (m_isCidKeyed || glyphId < 0 || glyphId >= m_charset.size())
        return std::nullopt;
    const int sid = m_charset[glyphId];
    if (sid < kCffStandardStringCount)
        return QByteArray(cffStandardString(sid));
    const qsizetype index = sid - kCffStandardStringCount;
    if (index >= m_strings.size())
        return std::nullopt;
    const PdfByteRange &range = m_strings[index];
    return m_bytes.mid(range.offset, range.length);
}

const CffPrivateDict &CffFont::privateDictFor(int glyphId) const
{
    if (!m_isCidKeyed)
        return m_privateDict ? *m_privateDict : emptyPrivateDict();
    // A glyph outside the FDSelect table uses font dictionary 0, and a dictionary number beyond
    // the list gets the empty one, so there is a result for any glyph number.
    const int fd = glyphId >= 0 && glyphId < m_fdSelect.size() ? m_fdSelect[glyphId] : 0;
    return fd < m_fontPrivateDicts.size() ? m_fontPrivateDicts[fd] : emptyPrivateDict();
}

// Starts a drawing with fresh nesting state; the overload below goes on with state that its caller
// already holds.
PdfPath CffFont::glyphOutline(int glyphId) const
{
    Type2Nesting nesting;
    return glyphOutline(glyphId, nesting);
}

PdfPath CffFont::glyphOutline(int glyphId, Type2Nesting &nesting) const
{
    if (glyphId < 0 || glyphId >= m_charStrings.size())
        return {};
    // Local subroutines and default widths must come from the glyph's own Private DICT, while the
    // global subroutines are the same for the whole font.
    const CffPrivateDict &dict = privateDictFor(glyphId);
    return Type2CharStringInterpreter::outline(m_bytes, m_charStrings[glyphId], this, m_globalSubrs,
                                               dict.subrs, dict.defaultWidthX, dict.nominalWidthX,
                                               nesting, glyphId);
}

// Looks through the table directory of an OpenType file: the table count is at byte 4, and records
// of 16 bytes start at byte 12, each with its tag first, the offset at 8 and the length at 12.
std::optional<PdfByteRange> findCffTableRange(const QByteArray &bytes)
{
    const PdfFontBytes file(bytes);
    if (file.size() < 12)
        return std::nullopt;
    const unsigned tables = file.u16(4);
    for (unsigned i = 0; i < tables; ++i) {
        const qsizetype record = 12 + qsizetype(i) * 16;
        if (!file.contains(record, 16))
            return std::nullopt;
        if (!file.tagAt(record, "CFF "))
            continue;
        const qsizetype offset = file.u32(record + 8);
        const qsizetype length = file.u32(record + 12);
        // The first matching record decides: if its table lies outside the file, the search ends
        // without looking for another.
        if (!file.contains(offset, length))
            return std::nullopt;
        return PdfByteRange{offset, length};
    }
    return std::nullopt;
}

// Copies the table out, so ranges in a font parsed from the copy count from the start of the table
// and not from the start of the file.
std::optional<QByteArray> findCffTable(const QByteArray &bytes)
{
    const std::optional<PdfByteRange> range = findCffTableRange(bytes);
    if (!range)
        return std::nullopt;
    return bytes.mid(range->offset, range->length);
}

} // namespace quorvane
