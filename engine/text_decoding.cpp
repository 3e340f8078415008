#include "engine/text_decoding.h"

#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstring>

namespace quorvane {

namespace {

bool startsWithUtf8Bom(const QByteArray &bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
           static_cast<unsigned char>(bytes[1]) == 0xBB &&
           static_cast<unsigned char>(bytes[2]) == 0xBF;
}

// Decodes from byte `start`. Strict mode gives up at the first ill-formed
// sequence; lenient mode writes U+FFFD for each maximal ill-formed subpart.
bool decodeUtf8(const QByteArray &bytes, int start, bool strict, QString &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    // Never more UTF-16 units than bytes; written in place, shrunk at the end.
    out = QString(n - start, Qt::Uninitialized);
    QChar *dst = out.data();
    int i = start;
    while (i < n) {
        // Eight ASCII bytes at a time: most text is mostly ASCII.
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
        int length = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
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
        int consumed = 1;
        bool ok = length > 0;
        while (ok && consumed < length) {
            if (i + consumed >= n) {
                ok = false;
                break;
            }
            const unsigned char c = p[i + consumed];
            const unsigned char cLo = consumed == 1 ? lo : 0x80;
            const unsigned char cHi = consumed == 1 ? hi : 0xBF;
            if (c < cLo || c > cHi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
            ++consumed;
        }
        if (!ok) {
            if (strict)
                return false;
            *dst++ = QChar(0xFFFD);
            i += consumed;
            continue;
        }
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

QString decodeUtf16(const QByteArray &bytes, int startByte, bool littleEndian)
{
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
    return DecodedText{QLatin1String(encoding), detectLineEnding(text),
                       splitLines(text, normalizeLineEndings)};
}

std::optional<QByteArray> readAll(const QString &path)
{
    if (QFileInfo(path).isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

char16_t windows1252CodePoint(unsigned char byte)
{
    // 0x80..0x9F; 0 marks the five positions windows-1252 leaves undefined.
    static constexpr char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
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
    // One pass: a CR directly before an LF is a CR LF pair, anything else lone.
    bool hasCrlf = false;
    bool hasLf = false;
    bool hasCr = false;
    const QChar *p = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == '\r') {
            if (i + 1 < n && p[i + 1].unicode() == '\n') {
                hasCrlf = true;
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

QStringList splitLines(const QString &text, bool normalizeLineEndings)
{
    if (normalizeLineEndings && text.contains(QLatin1Char('\r'))) {
        QString levelled = text;
        levelled.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        levelled.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return levelled.split(QLatin1Char('\n'));
    }
    return text.split(QLatin1Char('\n'));
}

DecodedText decodeTextBytes(const QByteArray &bytes, bool normalizeLineEndings)
{
    if (std::optional<QString> utf8 = decodeUtf8Strict(bytes)) {
        if (utf8->startsWith(QChar(0xFEFF)))
            utf8->remove(0, 1);
        return makeDecoded(encodingName::utf8, *utf8, normalizeLineEndings);
    }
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

std::optional<DecodedText> readTextFile(const QString &path, bool normalizeLineEndings)
{
    const std::optional<QByteArray> bytes = readAll(path);
    if (!bytes)
        return std::nullopt;
    return decodeTextBytes(*bytes, normalizeLineEndings);
}

std::optional<QStringList> decodeFileWithEncoding(const QString &path, const QString &encoding,
                                                  bool normalizeLineEndings)
{
    const std::optional<QByteArray> bytes = readAll(path);
    if (!bytes)
        return std::nullopt;
    QString text;
    if (encoding == QLatin1String(encodingName::utf8))
        text = decodeUtf8Lenient(*bytes);
    else if (encoding == QLatin1String(encodingName::utf16Le))
        text = decodeUtf16(*bytes, 0, true);
    else if (encoding == QLatin1String(encodingName::utf16Be))
        text = decodeUtf16(*bytes, 0, false);
    else
        text = decodeIso8859_1(*bytes);
    return splitLines(text, normalizeLineEndings);
}

bool isTextFile(const QString &path)
{
    if (QFileInfo(path).isDir())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(8192);
    if (file.error() != QFileDevice::NoError)
        return false;
    return !head.contains('\0');
}

} // namespace quorvane
