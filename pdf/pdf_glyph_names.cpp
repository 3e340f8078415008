/*
 * Maps PostScript glyph names to Unicode text, and accented letter names to the name of their
 * plain letter. Two hash tables are built from constant arrays on first use and then only read. A
 * name is looked up whole first; if that fails it is split at underscores, cut at a dot, or read
 * as hexadecimal in the uniXXXX or uXXXX form, in that order. The split and the cut call the
 * lookup again on the pieces. An unknown name gives empty text, while accent folding answers with
 * an empty optional.
 */
#include "pdf_glyph_names.h"

#include <QHash>

namespace quorvane {

namespace {

// One UTF-16 unit per name, so this array can hold neither characters above U+FFFF nor sequences;
// those need a GlyphListEntry or one of the hexadecimal forms.
struct NameValue
{
    const char *name;
    char16_t value;
};

// The Latin character set of the core fonts and the Mac OS Roman symbols. Where a
// name stands for two characters, the one the core fonts' encodings mean. Beside
// fi and fl stand the other three f ligatures, which TeX's fonts name in their
// own encodings: without them "different" would read "dierent".
constexpr NameValue kGlyphNames[] = {
    {"space", 0x0020},
    {"exclam", 0x0021},
    {"quotedbl", 0x0022},
    {"numbersign", 0x0023},
    {"dollar", 0x0024},
    {"percent", 0x0025},
    {"ampersand", 0x0026},
    {"quotesingle", 0x0027},
    {"quoteright", 0x2019},
    {"parenleft", 0x0028},
    {"parenright", 0x0029},
    {"asterisk", 0x002A},
    {"plus", 0x002B},
    {"comma", 0x002C},
    {"hyphen", 0x002D},
    {"period", 0x002E},
    {"slash", 0x002F},
    {"zero", 0x0030},
    {"one", 0x0031},
    {"two", 0x0032},
    {"three", 0x0033},
    {"four", 0x0034},
    {"five", 0x0035},
    {"six", 0x0036},
    {"seven", 0x0037},
    {"eight", 0x0038},
    {"nine", 0x0039},
    {"colon", 0x003A},
    {"semicolon", 0x003B},
    {"less", 0x003C},
    {"equal", 0x003D},
    {"greater", 0x003E},
    {"question", 0x003F},
    {"at", 0x0040},
    {"A", 0x0041},
    {"B", 0x0042},
    {"C", 0x0043},
    {"D", 0x0044},
    {"E", 0x0045},
    {"F", 0x0046},
    {"G", 0x0047},
    {"H", 0x0048},
    {"I", 0x0049},
    {"J", 0x004A},
    {"K", 0x004B},
    {"L", 0x004C},
    {"M", 0x004D},
    {"N", 0x004E},
    {"O", 0x004F},
    {"P", 0x0050},
    {"Q", 0x0051},
    {"R", 0x0052},
    {"S", 0x0053},
    {"T", 0x0054},
    {"U", 0x0055},
    {"V", 0x0056},
    {"W", 0x0057},
    {"X", 0x0058},
    {"Y", 0x0059},
    {"Z", 0x005A},
    {"bracketleft", 0x005B},
    {"backslash", 0x005C},
    {"bracketright", 0x005D},
    {"asciicircum", 0x005E},
    {"underscore", 0x005F},
    {"grave", 0x0060},
    {"quoteleft", 0x2018},
    {"a", 0x0061},
    {"b", 0x0062},
    {"c", 0x0063},
    {"d", 0x0064},
    {"e", 0x0065},
    {"f", 0x0066},
    {"g", 0x0067},
    {"h", 0x0068},
    {"i", 0x0069},
    {"j", 0x006A},
    {"k", 0x006B},
    {"l", 0x006C},
    {"m", 0x006D},
    {"n", 0x006E},
    {"o", 0x006F},
    {"p", 0x0070},
    {"q", 0x0071},
    {"r", 0x0072},
    {"s", 0x0073},
    {"t", 0x0074},
    {"u", 0x0075},
    {"v", 0x0076},
    {"w", 0x0077},
    {"x", 0x0078},
    {"y", 0x0079},
    {"z", 0x007A},
    {"braceleft", 0x007B},
    {"bar", 0x007C},
    {"braceright", 0x007D},
    {"asciitilde", 0x007E},
    {"Euro", 0x20AC},
    {"quotesinglbase", 0x201A},
    {"florin", 0x0192},
    {"quotedblbase", 0x201E},
    {"ellipsis", 0x2026},
    {"dagger", 0x2020},
    {"daggerdbl", 0x2021},
    {"circumflex", 0x02C6},
    {"perthousand", 0x2030},
    {"guilsinglleft", 0x2039},
    {"guilsinglright", 0x203A},
    {"quotedblleft", 0x201C},
    {"quotedblright", 0x201D},
    {"bullet", 0x2022},
    {"endash", 0x2013},
    {"emdash", 0x2014},
    {"tilde", 0x02DC},
    {"trademark", 0x2122},
    {"fraction", 0x2044},
    {"fi", 0xFB01},
    {"fl", 0xFB02},
    {"ff", 0xFB00},
    {"ffi", 0xFB03},
    {"ffl", 0xFB04},
    {"breve", 0x02D8},
    {"dotaccent", 0x02D9},
    {"ring", 0x02DA},
    {"hungarumlaut", 0x02DD},
    {"ogonek", 0x02DB},
    {"caron", 0x02C7},
    {"macron", 0x00AF},
    {"acute", 0x00B4},
    {"dieresis", 0x00A8},
    {"cedilla", 0x00B8},
    {"minus", 0x2212},
    {"exclamdown", 0x00A1},
    {"cent", 0x00A2},
    {"sterling", 0x00A3},
    {"currency", 0x00A4},
    {"yen", 0x00A5},
    {"brokenbar", 0x00A6},
    {"section", 0x00A7},
    {"copyright", 0x00A9},
    {"ordfeminine", 0x00AA},
    {"guillemotleft", 0x00AB},
    {"logicalnot", 0x00AC},
    {"registered", 0x00AE},
    {"degree", 0x00B0},
    {"plusminus", 0x00B1},
    {"twosuperior", 0x00B2},
    {"threesuperior", 0x00B3},
    {"mu", 0x00B5},
    {"paragraph", 0x00B6},
    {"periodcentered", 0x00B7},
    {"onesuperior", 0x00B9},
    {"ordmasculine", 0x00BA},
    {"guillemotright", 0x00BB},
    {"onequarter", 0x00BC},
    {"onehalf", 0x00BD},
    {"threequarters", 0x00BE},
    {"questiondown", 0x00BF},
    {"multiply", 0x00D7},
    {"divide", 0x00F7},
    {"Scaron", 0x0160},
    {"scaron", 0x0161},
    {"Zcaron", 0x017D},
    {"zcaron", 0x017E},
    {"Ydieresis", 0x0178},
    {"OE", 0x0152},
    {"oe", 0x0153},
    {"Lslash", 0x0141},
    {"lslash", 0x0142},
    {"dotlessi", 0x0131},
    {"Agrave", 0x00C0},
    {"Aacute", 0x00C1},
    {"Acircumflex", 0x00C2},
    {"Atilde", 0x00C3},
    {"Adieresis", 0x00C4},
    {"Aring", 0x00C5},
    {"AE", 0x00C6},
    {"Ccedilla", 0x00C7},
    {"Egrave", 0x00C8},
    {"Eacute", 0x00C9},
    {"Ecircumflex", 0x00CA},
    {"Edieresis", 0x00CB},
    {"Igrave", 0x00CC},
    {"Iacute", 0x00CD},
    {"Icircumflex", 0x00CE},
    {"Idieresis", 0x00CF},
    {"Eth", 0x00D0},
    {"Ntilde", 0x00D1},
    {"Ograve", 0x00D2},
    {"Oacute", 0x00D3},
    {"Ocircumflex", 0x00D4},
    {"Otilde", 0x00D5},
    {"Odieresis", 0x00D6},
    {"Oslash", 0x00D8},
    {"Ugrave", 0x00D9},
    {"Uacute", 0x00DA},
    {"Ucircumflex", 0x00DB},
    {"Udieresis", 0x00DC},
    {"Yacute", 0x00DD},
    {"Thorn", 0x00DE},
    {"germandbls", 0x00DF},
    {"agrave", 0x00E0},
    {"aacute", 0x00E1},
    {"acircumflex", 0x00E2},
    {"atilde", 0x00E3},
    {"adieresis", 0x00E4},
    {"aring", 0x00E5},
    {"ae", 0x00E6},
    {"ccedilla", 0x00E7},
    {"egrave", 0x00E8},
    {"eacute", 0x00E9},
    {"ecircumflex", 0x00EA},
    {"edieresis", 0x00EB},
    {"igrave", 0x00EC},
    {"iacute", 0x00ED},
    {"icircumflex", 0x00EE},
    {"idieresis", 0x00EF},
    {"eth", 0x00F0},
    {"ntilde", 0x00F1},
    {"ograve", 0x00F2},
    {"oacute", 0x00F3},
    {"ocircumflex", 0x00F4},
    {"otilde", 0x00F5},
    {"odieresis", 0x00F6},
    {"oslash", 0x00F8},
    {"ugrave", 0x00F9},
    {"uacute", 0x00FA},
    {"ucircumflex", 0x00FB},
    {"udieresis", 0x00FC},
    {"yacute", 0x00FD},
    {"thorn", 0x00FE},
    {"ydieresis", 0x00FF},
    {"notequal", 0x2260},
    {"infinity", 0x221E},
    {"lessequal", 0x2264},
    {"greaterequal", 0x2265},
    {"partialdiff", 0x2202},
    {"summation", 0x2211},
    {"product", 0x220F},
    {"pi", 0x03C0},
    {"integral", 0x222B},
    {"Omega", 0x2126},
    {"radical", 0x221A},
    {"approxequal", 0x2248},
    {"Delta", 0x2206},
    {"lozenge", 0x25CA},
    {"apple", 0xF8FF},
};

struct GlyphListEntry
{
    const char *name;
    // An entry using all four units has no terminating zero, so readers must stop at four as well
    // as at zero.
    char16_t units[4]; // zero-padded
};

#include "pdf/pdf_glyph_list.inc"

// Both sides are glyph names, not characters: the base still has to go through a name lookup to
// become text or a glyph.
struct NameFold
{
    const char *name;
    const char *base;
};

// Case is kept, so Eacute folds to E and eacute to e. Letters such as AE, Oslash, Lslash and
// dotlessi have no entry and do not fold. Add a new accented name in both cases where both exist,
// since nothing derives one from the other.
constexpr NameFold kAccentFolds[] = {
    {"Agrave", "A"},       {"agrave", "a"},        {"Aacute", "A"},        {"aacute", "a"},
    {"Acircumflex", "A"},  {"acircumflex", "a"},   {"Atilde", "A"},        {"atilde", "a"},
    {"Adieresis", "A"},    {"adieresis", "a"},     {"Aring", "A"},         {"aring", "a"},
    {"Amacron", "A"},      {"amacron", "a"},       {"Abreve", "A"},        {"abreve", "a"},
    {"Aogonek", "A"},      {"aogonek", "a"},       {"Ccedilla", "C"},      {"ccedilla", "c"},
    {"Cacute", "C"},       {"cacute", "c"},        {"Ccaron", "C"},        {"ccaron", "c"},
    {"Dcaron", "D"},       {"dcaron", "d"},        {"Dcroat", "D"},        {"dcroat", "d"},
    {"Egrave", "E"},       {"egrave", "e"},        {"Eacute", "E"},        {"eacute", "e"},
    {"Ecircumflex", "E"},  {"ecircumflex", "e"},   {"Edieresis", "E"},     {"edieresis", "e"},
    {"Emacron", "E"},      {"emacron", "e"},       {"Ecaron", "E"},        {"ecaron", "e"},
    {"Edotaccent", "E"},   {"edotaccent", "e"},    {"Eogonek", "E"},       {"eogonek", "e"},
    {"Gbreve", "G"},       {"gbreve", "g"},        {"Gcommaaccent", "G"},  {"gcommaaccent", "g"},
    {"Igrave", "I"},       {"igrave", "i"},        {"Iacute", "I"},        {"iacute", "i"},
    {"Icircumflex", "I"},  {"icircumflex", "i"},   {"Idieresis", "I"},     {"idieresis", "i"},
    {"Imacron", "I"},      {"imacron", "i"},       {"Iogonek", "I"},       {"iogonek", "i"},
    {"Idotaccent", "I"},   {"Ntilde", "N"},        {"ntilde", "n"},        {"Nacute", "N"},
    {"nacute", "n"},       {"Ncaron", "N"},        {"ncaron", "n"},        {"Ncommaaccent", "N"},
    {"ncommaaccent", "n"}, {"Ograve", "O"},        {"ograve", "o"},        {"Oacute", "O"},
    {"oacute", "o"},       {"Ocircumflex", "O"},   {"ocircumflex", "o"},   {"Otilde", "O"},
    {"otilde", "o"},       {"Odieresis", "O"},     {"odieresis", "o"},     {"Omacron", "O"},
    {"omacron", "o"},      {"Ohungarumlaut", "O"}, {"ohungarumlaut", "o"}, {"Racute", "R"},
    {"racute", "r"},       {"Rcaron", "R"},        {"rcaron", "r"},        {"Rcommaaccent", "R"},
    {"rcommaaccent", "r"}, {"Sacute", "S"},        {"sacute", "s"},        {"Scaron", "S"},
    {"scaron", "s"},       {"Scedilla", "S"},      {"scedilla", "s"},      {"Scommaaccent", "S"},
    {"scommaaccent", "s"}, {"Tcaron", "T"},        {"tcaron", "t"},        {"Tcommaaccent", "T"},
    {"tcommaaccent", "t"}, {"Ugrave", "U"},        {"ugrave", "u"},        {"Uacute", "U"},
    {"uacute", "u"},       {"Ucircumflex", "U"},   {"ucircumflex", "u"},   {"Udieresis", "U"},
    {"udieresis", "u"},    {"Umacron", "U"},       {"umacron", "u"},       {"Uring", "U"},
    {"uring", "u"},        {"Uhungarumlaut", "U"}, {"uhungarumlaut", "u"}, {"Uogonek", "U"},
    {"uogonek", "u"},      {"Yacute", "Y"},        {"yacute", "y"},        {"Ydieresis", "Y"},
    {"ydieresis", "y"},    {"Zacute", "Z"},        {"zacute", "z"},        {"Zdotaccent", "Z"},
    {"zdotaccent", "z"},   {"Zcaron", "Z"},        {"zcaron", "z"},        {"Lacute", "L"},
    {"lacute", "l"},       {"Lcaron", "L"},        {"lcaron", "l"},        {"Lcommaaccent", "L"},
    {"lcommaaccent", "l"}, {"Kcommaaccent", "K"},  {"kcommaaccent", "k"},
};

// The names above first, where they choose between two meanings; then the
// public glyph list, for the Greek, Cyrillic, Hebrew, Arabic, accented Latin and
// mathematical glyphs of real fonts.
const QHash<QByteArray, QString> &glyphTable()
{
    // Initialising a function-local static runs once, even when several threads make the first
    // call together. The table is const afterwards, so the returned reference can be shared and
    // stays good until the program shuts down.
    static const QHash<QByteArray, QString> table = [] {
        QHash<QByteArray, QString> t;
        // The sum is an upper bound, because names found in both arrays are stored once; reserving
        // it avoids rehashing while the table fills.
        t.reserve(int(std::size(kGlyphNames) + std::size(kGlyphList)));
        // This loop has to run before the next one: here insert would replace an earlier value,
        // while the next loop leaves names already present alone. Swapping them would let the
        // public list decide the names with two meanings.
        for (const NameValue &entry : kGlyphNames)
            t.insert(QByteArray(entry.name), QString(QChar(entry.value)));
        for (const GlyphListEntry &entry : kGlyphList) {
            const QByteArray name(entry.name);
            // Also means that a name repeated within the list keeps its first text.
            if (t.contains(name))
                continue;
            qsizetype length = 0;
            // The bound is tested before the unit is read, so a full entry stops at 4 without
            // reading past the array. Units {0x0066, 0x0069, 0, 0} give length 2.
            while (length < 4 && entry.units[length] != 0)
                ++length;
            // The cast works because QChar is a single 16-bit UTF-16 unit like char16_t. The
            // explicit length keeps the zero padding out of the text.
            t.insert(name, QString(reinterpret_cast<const QChar *>(entry.units), length));
        }
        return t;
    }();
    return table;
}

// Built once on first use in the same way as glyphTable, but only when something asks for a fold.
const QHash<QByteArray, QByteArray> &foldTable()
{
    static const QHash<QByteArray, QByteArray> table = [] {
        QHash<QByteArray, QByteArray> t;
        for (const NameFold &entry : kAccentFolds)
            t.insert(QByteArray(entry.name), QByteArray(entry.base));
        return t;
    }();
    return table;
}

// Callers convert with toUInt and pass no success flag, so this check is what keeps other
// characters out. Empty text is refused too, as it would otherwise pass the loop and count as a
// number.
bool isHexText(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return !text.isEmpty();
}

// Reads the digits after "uni" four at a time: uni00410042 has groups at 3 and 7 and gives "AB".
// The loop would ignore a shorter remainder, so the caller first checks that the digit count is a
// multiple of four. One bad group rejects the whole name through ok, not just that group.
QString fromUniGroups(const QByteArray &name, bool *ok)
{
    QString text;
    *ok = false;
    for (qsizetype i = 3; i + 4 <= name.size(); i += 4) {
        const QByteArray group = name.mid(i, 4);
        if (!isHexText(group))
            return {};
        // Four hexadecimal digits reach at most 0xFFFF, so the narrowing loses nothing.
        text.append(QChar(char16_t(group.toUInt(nullptr, 16))));
    }
    *ok = true;
    return text;
}

// Expects a name the caller has already checked: "u" followed by four to six hexadecimal digits.
QString fromUForm(const QByteArray &name)
{
    const QByteArray digits = name.mid(1);
    const uint value = digits.toUInt(nullptr, 16);
    // Six digits can reach 0xFFFFFF, beyond the last Unicode code point, so u110000 gives empty
    // text.
    if (value > 0x10FFFF)
        return {};
    const char32_t ch = value;
    // A code point above U+FFFF becomes two UTF-16 units: u1F600 gives a QString of size 2 holding
    // one character.
    return QString::fromUcs4(&ch, 1);
}

} // namespace

// The order of the steps matters: the exact lookup comes first so that a listed name is never
// taken apart or read as hexadecimal.
QString glyphNameToUnicode(const QByteArray &name)
{
    // Empty names also arrive from the split below, for example from a leading or doubled
    // underscore, and add nothing.
    if (name.isEmpty())
        return {};
    const auto &table = glyphTable();
    if (auto it = table.constFind(name); it != table.constEnd())
        return it.value();
    // A ligature name spells out its components: f_i gives the two letters "fi", whereas the
    // listed name fi gives the single character U+FB01. A component that is unknown drops out and
    // the others remain. The recursion ends because the parts hold no underscore.
    if (name.contains('_')) {
        QString joined;
        for (const QByteArray &part : name.split('_'))
            joined += glyphNameToUnicode(part);
        return joined;
    }
    // Drops a variant suffix, so A.alt reads as A. Searching from index 1 leaves a name that
    // starts with a dot, such as .notdef, from being cut down to nothing and looked up again.
    if (const qsizetype dot = name.indexOf('.', 1); dot > 0)
        return glyphNameToUnicode(name.left(dot));
    // The shortest match is "uni" plus one group, 7 characters; longer names grow by 4, to 11, 15
    // and so on.
    if (name.startsWith("uni") && name.size() >= 7 && (name.size() - 3) % 4 == 0) {
        bool ok = false;
        QString text = fromUniGroups(name, &ok);
        if (ok)
            return text;
    }
    // The sizes 5 to 7 stand for four to six digits after the "u". A uni name that failed above
    // cannot match here, since "n" is not a hexadecimal digit.
    if (name.startsWith('u') && name.size() >= 5 && name.size() <= 7 && isHexText(name.mid(1)))
        return fromUForm(name);
    return {};
}

// Matches the exact name only: a plain letter, or an accented name with a suffix such as
// eacute.alt, gives nullopt. The caller can thus tell "nothing to fold" from a result.
std::optional<QByteArray> foldAccent(const QByteArray &name)
{
    const auto &table = foldTable();
    if (auto it = table.constFind(name); it != table.constEnd())
        return it.value();
    return std::nullopt;
}

} // namespace quorvane
