/*
 * Turns bytes into lines of UTF-16 text with the name of the encoding and a label for the line
 * ends, and turns text back into bytes. Detection tries strict UTF-8 first, then a UTF-16
 * byte-order mark, and ends with windows-1252, which accepts any byte. One routine judges
 * multi-byte sequences for decoding, validation and line lookup alike. A SharedLineIndex built
 * from one decoded text lets decodeTextBytesSharing reuse its strings for equal lines of another.
 * It points into that text, which must therefore live as long as the index.
 */
#include "engine/text_decoding.h"

#include "engine/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define QUORVANE_TEXT_SSE2 1
#endif

namespace quorvane {

namespace {

bool startsWithUtf8Bom(const QByteArray &bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
           static_cast<unsigned char>(bytes[1]) == 0xBB &&
           static_cast<unsigned char>(bytes[2]) == 0xBF;
}

// The multi-byte sequence starting at p[i] (a byte of 0x80 or above): its
// length with its code point, or minus the length of its maximal ill-formed
// subpart.
int utf8SequenceAt(const unsigned char *p, int i, int n, char32_t &cp)
{
    const unsigned char b = p[i];
    int length = 0;
    // lo and hi narrow the second byte only; later ones may use the full 0x80 to 0xBF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only spell code points below 0x80 in two
    // bytes.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        // After 0xE0 a second byte under 0xA0 would give at most 0x7FF, which fits in two bytes.
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F; // would encode a surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F; // above U+10FFFF
    }
    if (length == 0)
        return -1;
    // The count of bytes that did fit is returned negated: for E2 82 41 the third byte fails at
    // consumed 2, the result is -2, and 41 is then read as a character of its own.
    for (int consumed = 1; consumed < length; ++consumed) {
        if (i + consumed >= n)
            return -consumed;
        const unsigned char c = p[i + consumed];
        const unsigned char cLo = consumed == 1 ? lo : 0x80;
        const unsigned char cHi = consumed == 1 ? hi : 0xBF;
        if (c < cLo || c > cHi)
            return -consumed;
        // Six bits come in with each byte: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    return length;
}

// Decodes the bytes [start, n). Strict mode gives up at the first ill-formed
// sequence; lenient mode writes U+FFFD for each maximal ill-formed subpart.
bool decodeUtf8(const unsigned char *p, int start, int n, bool strict, QString &out)
{
    // Never more UTF-16 units than bytes; written in place, shrunk at the end.
    out = QString(n - start, Qt::Uninitialized);
    // A strict failure leaves out at full length with its tail unwritten, so callers have to
    // discard it.
    QChar *dst = out.data();
    int i = start;
    while (i < n) {
        // Runs of ASCII bytes in blocks: most text is mostly ASCII.
#ifdef QUORVANE_TEXT_SSE2
        const __m128i zero = _mm_setzero_si128();
        // A block with any high bit ends this loop even if it begins with ASCII; the narrower
        // steps below then move up to the byte in question.
        while (i + 16 <= n) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            if (_mm_movemask_epi8(block) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8), _mm_unpackhi_epi8(block, zero));
            dst += 16;
            i += 16;
        }
#endif
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                dst[k] = QChar(p[i + k]);
            dst += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            *dst++ = QChar(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int length = utf8SequenceAt(p, i, n, cp);
        if (length <= 0) {
            if (strict)
                return false;
            *dst++ = QChar(0xFFFD);
            // length is negative here, so this moves forward over the bad bytes, by at least one,
            // and the loop cannot stall.
            i -= length;
            continue;
        }
        // Four bytes become two units here, which keeps the output within the size taken from the
        // byte count.
        if (cp >= 0x10000) {
            *dst++ = QChar(QChar::highSurrogate(cp));
            *dst++ = QChar(QChar::lowSurrogate(cp));
        } else {
            *dst++ = QChar(static_cast<char16_t>(cp));
        }
        i += length;
    }
    out.resize(static_cast<int>(dst - out.constData()));
    return true;
}

bool decodeUtf8(const QByteArray &bytes, int start, bool strict, QString &out)
{
    return decodeUtf8(reinterpret_cast<const unsigned char *>(bytes.constData()), start,
                      bytes.size(), strict, out);
}

// The label of detectLineEnding over UTF-16 units or bytes: CR and LF are the
// same in both, and no other UTF-8 sequence decodes to either.
template <typename Unit> QString lineEndingOf(const Unit *p, int n)
{
    bool hasCrlf = false;
    bool hasLf = false;
    bool hasCr = false;
    // One pass: a CR directly before an LF is a CR LF pair, anything else lone.
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<char16_t>(p[i]);
        if (c == '\r') {
            if (i + 1 < n && p[i + 1] == Unit('\n')) {
                hasCrlf = true;
                // Steps over the LF of the pair, which would otherwise be counted as a lone one
                // and turn pure CRLF text into Mixed.
                ++i;
            } else {
                hasCr = true;
            }
        } else if (c == '\n') {
            hasLf = true;
        }
    }
    if (hasCrlf && (hasLf || hasCr))
        return QStringLiteral("Mixed");
    if (hasCrlf)
        return QStringLiteral("CRLF");
    if (hasCr)
        return QStringLiteral("CR");
    if (hasLf)
        return QStringLiteral("LF");
    return QString(QChar(0x2013));
}

// Strict UTF-8 decoded straight into lines, without the whole text in between.
// CR and LF are never part of a multi-byte sequence, so decoding each line on
// its own accepts and rejects exactly what decoding the whole text would.
std::optional<DecodedText> decodeUtf8Lines(const QByteArray &bytes, bool normalizeLineEndings)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    const int start = startsWithUtf8Bom(bytes) ? 3 : 0;
    const bool hasCr = std::memchr(p + start, '\r', static_cast<std::size_t>(n - start));
    // When line ends are kept, a CR stays in its line as content, and lines are split at LF alone.
    const bool splitAtCr = normalizeLineEndings && hasCr;
    QString label;
    if (hasCr)
        label = lineEndingOf(p + start, n - start);
    else
        label = std::memchr(p + start, '\n', static_cast<std::size_t>(n - start))
                    ? QStringLiteral("LF")
                    : QString(QChar(0x2013));
    QStringList lines;
    int lineFeeds = 0;
    for (const unsigned char *at = p + start, *end = p + n;
         (at = static_cast<const unsigned char *>(
              std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at)
        ++lineFeeds;
    lines.reserve(lineFeeds + 1);
    int i = start;
    // A line is appended before the test for the end, so empty input gives one empty line and text
    // ending in a line feed gives an empty last one.
    while (true) {
        int end = i;
        if (splitAtCr) {
            while (end < n && p[end] != '\n' && p[end] != '\r')
                ++end;
        } else {
            const void *lf = std::memchr(p + i, '\n', static_cast<std::size_t>(n - i));
            end = lf ? static_cast<int>(static_cast<const unsigned char *>(lf) - p) : n;
        }
        lines.append(QString());
        if (!decodeUtf8(p, i, end, true, lines.last()))
            return std::nullopt;
        if (end == n)
            break;
        // When splitting at CR, a CR LF is one line end and takes two bytes; a lone CR or LF takes
        // one. Otherwise end stands on an LF here.
        i = end + (p[end] == '\r' && end + 1 < n && p[end + 1] == '\n' ? 2 : 1);
    }
    // The mark at the start was already skipped as bytes; this removes a second one directly after
    // it.
    if (lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
    return DecodedText{QLatin1String(encodingName::utf8), label, lines};
}

QString decodeUtf16(const QByteArray &bytes, int startByte, bool littleEndian)
{
    // Whole units only: an odd last byte is dropped. startByte has to be even, since it is turned
    // into a unit offset below.
    const int units = (bytes.size() - startByte) / 2;
    QString text(units, Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < units; ++i) {
        const int unit = i + startByte / 2;
        out[i] =
            QChar(littleEndian ? utf16LeCodeUnitAt(bytes, unit) : utf16BeCodeUnitAt(bytes, unit));
    }
    return text;
}

QString decodeIso8859_1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

DecodedText makeDecoded(const char *encoding, const QString &text, bool normalizeLineEndings)
{
    // The label is taken from the unsplit text, because normalizing removes the CRs it depends on.
    return DecodedText{QLatin1String(encoding), detectLineEnding(text),
                       splitLines(text, normalizeLineEndings)};
}

std::optional<QByteArray> readAll(const QString &path)
{
    if (QFileInfo(path).isDir())
        return std::nullopt;
    QFile file(path);
    if (!openRegularFileForReading(file).isEmpty())
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll cannot report an error itself and may return part of the file, so the error state is
    // checked after it.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

bool isStrictUtf8(const char *bytes, int n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    int i = 0;
    while (i < n) {
#ifdef QUORVANE_TEXT_SSE2
        while (i + 16 <= n &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))) == 0)
            i += 16;
#endif
        if (i >= n)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int length = utf8SequenceAt(p, i, n, cp);
        if (length <= 0)
            return false;
        i += length;
    }
    return true;
}

char16_t windows1252CodePoint(unsigned char byte)
{
    // 0x80..0x9F; 0 marks the five positions windows-1252 leaves undefined.
    static constexpr char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // An undefined position yields the byte's own value: 0x81 finds 0 in the table and comes back
    // as U+0081. All 256 bytes thus map to different characters, which encodeWindows1252 needs for
    // its reverse table.
    if (byte >= 0x80 && byte <= 0x9F && high[byte - 0x80] != 0)
        return high[byte - 0x80];
    return byte;
}

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < bytes.size(); ++i)
        out[i] = QChar(windows1252CodePoint(static_cast<unsigned char>(bytes[i])));
    return text;
}

// The caller keeps 2 * unit + 1 inside the array. The unsigned casts stop a byte of 0x80 or above
// from being sign-extended over the other half.
char16_t utf16LeCodeUnitAt(const QByteArray &bytes, int unit)
{
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * unit]) |
                                 (static_cast<unsigned char>(bytes[2 * unit + 1]) << 8));
}

char16_t utf16BeCodeUnitAt(const QByteArray &bytes, int unit)
{
    return static_cast<char16_t>((static_cast<unsigned char>(bytes[2 * unit]) << 8) |
                                 static_cast<unsigned char>(bytes[2 * unit + 1]));
}

std::optional<QString> decodeUtf8Strict(const QByteArray &bytes)
{
    QString text;
    if (!decodeUtf8(bytes, startsWithUtf8Bom(bytes) ? 3 : 0, true, text))
        return std::nullopt;
    return text;
}

QString decodeUtf8Lenient(const QByteArray &bytes)
{
    QString text;
    decodeUtf8(bytes, startsWithUtf8Bom(bytes) ? 3 : 0, false, text);
    return text;
}

// No byte-order mark is added, and the output is valid UTF-8 for any input, since surrogates
// without a partner are replaced.
QByteArray encodeUtf8(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const int n = text.size();
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A pair must be joined into one code point first; encoding the halves separately would
        // give two three-byte sequences that utf8SequenceAt rejects.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            put(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            put(0xFFFD);
        } else {
            put(c.unicode());
        }
    }
    return out;
}

QString detectLineEnding(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text.contains(QLatin1Char('\n')) ? QStringLiteral("LF") : QString(QChar(0x2013));
    return lineEndingOf(reinterpret_cast<const char16_t *>(text.constData()), text.size());
}

QStringList splitLines(const QString &text, bool normalizeLineEndings)
{
    if (normalizeLineEndings && text.contains(QLatin1Char('\r'))) {
        QString levelled = text;
        // Pairs go first: replacing single CRs before them would turn the one line end in "a\r\nb"
        // into two and add an empty line.
        levelled.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        levelled.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return levelled.split(QLatin1Char('\n'));
    }
    return text.split(QLatin1Char('\n'));
}

DecodedText decodeTextBytes(const QByteArray &bytes, bool normalizeLineEndings)
{
    // The bytes FF and FE never occur in valid UTF-8, so text with a UTF-16 mark fails here and
    // reaches the check for it.
    if (std::optional<DecodedText> utf8 = decodeUtf8Lines(bytes, normalizeLineEndings))
        return *std::move(utf8);
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            return makeDecoded(encodingName::utf16Le, decodeUtf16(bytes, 2, true),
                               normalizeLineEndings);
        if (b0 == 0xFE && b1 == 0xFF)
            return makeDecoded(encodingName::utf16Be, decodeUtf16(bytes, 2, false),
                               normalizeLineEndings);
    }
    return makeDecoded(encodingName::latin1, decodeWindows1252(bytes), normalizeLineEndings);
}

namespace {

// The byte ranges of a UTF-8 text's lines (after a byte-order mark), split at
// each line feed as the decoder splits them when it keeps line ends.
std::vector<std::pair<int, int>> utf8LineRanges(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    std::vector<std::pair<int, int>> ranges;
    int i = startsWithUtf8Bom(bytes) ? 3 : 0;
    while (true) {
        const void *lf = std::memchr(p + i, '\n', static_cast<std::size_t>(n - i));
        const int end = lf ? static_cast<int>(static_cast<const unsigned char *>(lf) - p) : n;
        // Ranges exclude the line feed: "ab\nc" gives 0 to 2 and 3 to 4. The entry at k has to
        // match line k of the decoded text.
        ranges.emplace_back(i, end);
        if (end == n)
            break;
        i = end + 1;
    }
    return ranges;
}

std::uint64_t bytesHash(const char *p, int n)
{
    // The length goes into the seed because the tail is padded with zeros: "a" and "a" followed by
    // a zero byte fill the same word.
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(n);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 29;
    }
    if (i < n) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, static_cast<std::size_t>(n - i));
        h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 29;
    }
    // Callers keep only the low 32 bits, so the high half is folded into them.
    return h ^ (h >> 32);
}

} // namespace

// After an early return the slots stay empty and find matches nothing. The bytes are needed only
// during construction, the text for the whole life of the index.
SharedLineIndex::SharedLineIndex(const QByteArray &bytes, const DecodedText &text,
                                 bool normalizeLineEndings)
    : m_lines(&text.lines)
{
    // Only the plain case: UTF-8, line ends kept.
    if (normalizeLineEndings || text.encoding != QLatin1String(encodingName::utf8))
        return;
    const std::vector<std::pair<int, int>> ranges = utf8LineRanges(bytes);
    if (ranges.size() != static_cast<std::size_t>(text.lines.size()))
        return;
    // A power of two lets a mask replace the modulo, and at least twice as many slots as lines
    // leaves free ones, so probing ends. 100 lines give 256 slots.
    std::size_t slotCount = 16;
    while (slotCount < 2 * ranges.size())
        slotCount *= 2;
    m_mask = slotCount - 1;
    m_slots.assign(slotCount, Slot{});
    // The first line is left out: the decoder drops a mark at its start.
    for (std::size_t k = 1; k < ranges.size(); ++k) {
        const auto [from, to] = ranges[k];
        const auto hash =
            static_cast<std::uint32_t>(bytesHash(bytes.constData() + from, to - from));
        // Linear probing: a taken slot sends the line to the next free one, wrapping at the end.
        // Equal lines each get a slot, and find meets the earliest first.
        std::size_t at = hash & m_mask;
        while (m_slots[at].line >= 0)
            at = (at + 1) & m_mask;
        m_slots[at] = {static_cast<int>(k), hash};
    }
}

const QString *SharedLineIndex::find(const char *p, int n) const
{
    if (m_slots.empty())
        return nullptr;
    const auto hash = static_cast<std::uint32_t>(bytesHash(p, n));
    // A free slot ends the search, as insertion would have used it.
    for (std::size_t at = hash & m_mask; m_slots[at].line >= 0; at = (at + 1) & m_mask) {
        if (m_slots[at].hash != hash)
            continue;
        const QString &line = (*m_lines)[m_slots[at].line];
        // As many UTF-16 units as bytes only for ASCII text; fewer otherwise.
        if (line.size() == n) {
            const QChar *c = line.constData();
            int i = 0;
            while (i < n && c[i].unicode() == static_cast<unsigned char>(p[i]))
                ++i;
            if (i == n)
                return &line;
        } else if (line.size() < n) {
            // Equal hashes do not prove equal text and the index keeps no bytes, so non-ASCII
            // input has to be decoded to be compared.
            QString decoded;
            if (decodeUtf8(reinterpret_cast<const unsigned char *>(p), 0, n, true, decoded) &&
                decoded == line)
                return &line;
        }
    }
    return nullptr;
}

// Repeats the line walk of decodeUtf8Lines with line ends kept, but asks the index before decoding
// a line; a change to how one of them splits must be made in the other.
DecodedText decodeTextBytesSharing(const QByteArray &bytes, const SharedLineIndex &other,
                                   bool normalizeLineEndings)
{
    if (normalizeLineEndings || !other.usable())
        return decodeTextBytes(bytes, normalizeLineEndings);
    const char *p = bytes.constData();
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    const int n = bytes.size();
    const int start = startsWithUtf8Bom(bytes) ? 3 : 0;
    QStringList lines;
    int lineFeeds = 0;
    for (const char *at = p + start, *end = p + n;
         (at = static_cast<const char *>(
              std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at)
        ++lineFeeds;
    lines.reserve(lineFeeds + 1);
    int i = start;
    while (true) {
        const void *lf = std::memchr(p + i, '\n', static_cast<std::size_t>(n - i));
        const int end = lf ? static_cast<int>(static_cast<const char *>(lf) - p) : n;
        // The same bytes decode to the same text: share the other side's string.
        const QString *shared = lines.isEmpty() ? nullptr : other.find(p + i, end - i);
        // The first line is not looked up, as a mark may still be removed from its start below.
        if (shared) {
            lines.append(*shared);
        } else {
            lines.append(QString());
            // Not UTF-8 after all: the lines collected so far are dropped and detection starts
            // over from the whole bytes.
            if (!decodeUtf8(u, i, end, true, lines.last()))
                return decodeTextBytes(bytes, normalizeLineEndings);
        }
        if (end == n)
            break;
        i = end + 1;
    }
    if (lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
    QString label;
    if (std::memchr(u + start, '\r', static_cast<std::size_t>(n - start)))
        label = lineEndingOf(u + start, n - start);
    else
        label = std::memchr(u + start, '\n', static_cast<std::size_t>(n - start))
                    ? QStringLiteral("LF")
                    : QString(QChar(0x2013));
    return DecodedText{QLatin1String(encodingName::utf8), label, lines};
}

// Replaces the buffer's content; after false it may hold old or partial bytes.
bool readTextBytesInto(const QString &path, QByteArray &buffer)
{
    if (QFileInfo(path).isDir())
        return false;
    QFile file(path);
    if (!openRegularFileForReading(file).isEmpty())
        return false;
    // A regular file is read into the storage the buffer already has, so one
    // buffer serves two sides read one after the other.
    const qint64 size = file.size();
    // Sequential devices, sizes too large for int and a size of 0 go to the plain readAll at the
    // end; a file can report 0 and still have content.
    if (!file.isSequential() && size > 0 && size < (qint64(1) << 31) - 1) {
        buffer.resize(static_cast<int>(size));
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(buffer.data() + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
        if (file.error() != QFileDevice::NoError)
            return false;
        // A file that shrank meanwhile delivers less; without the cut the buffer would end in
        // stale bytes.
        buffer.resize(static_cast<int>(got));
        // A file that grew while it was read is read again to its end.
        if (got == size && !file.atEnd())
            buffer += file.readAll();
        return file.error() == QFileDevice::NoError;
    }
    buffer = file.readAll();
    return file.error() == QFileDevice::NoError;
}

std::optional<DecodedText> readTextFile(const QString &path, bool normalizeLineEndings)
{
    const std::optional<QByteArray> bytes = readAll(path);
    if (!bytes)
        return std::nullopt;
    return decodeTextBytes(*bytes, normalizeLineEndings);
}

// There is no failure result: ill-formed UTF-8 gets replacement characters, so a chosen encoding
// is kept even where detection would reject it.
QString decodeBytesWithEncoding(const QByteArray &bytes, const QString &encoding)
{
    if (encoding == QLatin1String(encodingName::utf8))
        return decodeUtf8Lenient(bytes);
    if (encoding == QLatin1String(encodingName::utf16Le))
        return decodeUtf16(bytes, 0, true);
    if (encoding == QLatin1String(encodingName::utf16Be))
        return decodeUtf16(bytes, 0, false);
    return decodeIso8859_1(bytes);
}

std::optional<QStringList> decodeFileWithEncoding(const QString &path, const QString &encoding,
                                                  bool normalizeLineEndings)
{
    const std::optional<QByteArray> bytes = readAll(path);
    if (!bytes)
        return std::nullopt;
    return splitLines(decodeBytesWithEncoding(*bytes, encoding), normalizeLineEndings);
}

bool isTextFile(const QString &path)
{
    if (QFileInfo(path).isDir())
        return false;
    QFile file(path);
    if (!openRegularFileForReading(file).isEmpty())
        return false;
    // Only the first 8192 bytes decide; a zero byte further on does not count. An empty file
    // passes as text.
    const QByteArray head = file.read(8192);
    if (file.error() != QFileDevice::NoError)
        return false;
    return !head.contains('\0');
}

QByteArray encodeWindows1252(const QString &text)
{
    // Built once, on first use, by running all 256 bytes through windows1252CodePoint, so the two
    // directions cannot drift apart.
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> table;
        for (int b = 0; b < 256; ++b)
            table.insert(windows1252CodePoint(static_cast<unsigned char>(b)), static_cast<char>(b));
        return table;
    }();
    // One byte for each UTF-16 unit: a character outside the table becomes a question mark, and a
    // surrogate pair becomes two.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        out[i] = bytes.value(text[i].unicode(), '?');
    return out;
}

QByteArray droppedLeadingBytes(const QByteArray &head, const QString &encoding)
{
    if (encoding == QLatin1String(encodingName::utf8)) {
        // The decoder drops one mark and a second one is removed from the text.
        int marks = 0;
        // For EF BB BF EF BB BF 41 both marks are counted and six bytes are returned. A head
        // shorter than three bytes holds none.
        while (marks < 2 && startsWithUtf8Bom(head.mid(3 * marks)))
            ++marks;
        return head.left(3 * marks);
    }
    // Detection names UTF-16 only after seeing its two-byte mark, so for a detected encoding these
    // two bytes are that mark.
    if (encoding == QLatin1String(encodingName::utf16Le) ||
        encoding == QLatin1String(encodingName::utf16Be))
        return head.left(2);
    return {};
}

} // namespace quorvane
