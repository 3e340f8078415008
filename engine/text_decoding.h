#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvane {

// A file's text as detected: encoding one of "UTF-8", "UTF-16 LE", "UTF-16 BE",
// "Latin-1"; line ending one of "CRLF", "CR", "LF", "Mixed" or "–" (no break).
struct DecodedText
{
    QString encoding;
    QString lineEnding;
    QStringList lines;

    friend bool operator==(const DecodedText &, const DecodedText &) = default;
};

namespace encodingName {
inline const char *const utf8 = "UTF-8";
inline const char *const utf16Le = "UTF-16 LE";
inline const char *const utf16Be = "UTF-16 BE";
inline const char *const latin1 = "Latin-1";
} // namespace encodingName

// Strict UTF-8, then UTF-16 by byte-order mark, then windows-1252; never fails.
DecodedText decodeTextBytes(const QByteArray &bytes, bool normalizeLineEndings = false);
// The lines of one decoded side found by their bytes, so that the equal lines
// of another side can share their strings instead of holding copies: two
// versions of a file are mostly the same lines, and their text in memory is
// most of a comparison's cost. Only a UTF-8 side with its line ends kept is
// indexed. Keeps a reference to text; not to bytes.
class SharedLineIndex
{
public:
    SharedLineIndex(const QByteArray &bytes, const DecodedText &text, bool normalizeLineEndings);
    bool usable() const { return !m_slots.empty(); }
    // The string of a line (not the first) whose UTF-8 bytes are these, or null.
    const QString *find(const char *bytes, int length) const;

private:
    struct Slot
    {
        int line = -1; // none
        std::uint32_t hash = 0;
    };
    const QStringList *m_lines;
    std::vector<Slot> m_slots; // open addressing, a power of two
    std::size_t m_mask = 0;
};

// decodeTextBytes for one side of a pair, sharing the strings of the other
// side's lines where the bytes are the same.
DecodedText decodeTextBytesSharing(const QByteArray &bytes, const SharedLineIndex &other,
                                   bool normalizeLineEndings);
// Reads a file's bytes into buffer, reusing its storage; false on any error or
// for a folder.
bool readTextBytesInto(const QString &path, QByteArray &buffer);
// None on any read error.
std::optional<DecodedText> readTextFile(const QString &path, bool normalizeLineEndings = false);
// Decodes in the encoding the user chose (an unknown name means ISO-8859-1):
// UTF-8 leniently, UTF-16 from byte 0 (a byte-order mark stays in the text).
QString decodeBytesWithEncoding(const QByteArray &bytes, const QString &encoding);
std::optional<QStringList> decodeFileWithEncoding(const QString &path, const QString &encoding,
                                                  bool normalizeLineEndings);

QString detectLineEnding(const QString &text);
// Splits at LF: a text ending in LF gives an empty last line, the empty text one
// empty line. Saving relies on this to write a file back byte for byte.
QStringList splitLines(const QString &text, bool normalizeLineEndings);

char16_t windows1252CodePoint(unsigned char byte);
QString decodeWindows1252(const QByteArray &bytes);
char16_t utf16LeCodeUnitAt(const QByteArray &bytes, int unit);
char16_t utf16BeCodeUnitAt(const QByteArray &bytes, int unit);

// Strict decoding: none for anything that is not well-formed UTF-8.
std::optional<QString> decodeUtf8Strict(const QByteArray &bytes);
// Whether the bytes are well-formed UTF-8, as decodeUtf8Strict would take them.
bool isStrictUtf8(const char *bytes, int n);
// Lenient decoding: each maximal ill-formed subsequence becomes U+FFFD.
QString decodeUtf8Lenient(const QByteArray &bytes);
// UTF-8 output of a text that may hold unpaired surrogates (from UTF-16 input):
// each unpaired surrogate is written as U+FFFD, everything else as is.
QByteArray encodeUtf8(const QString &text);

// The inverse of decodeWindows1252: each character back to its byte. Only for
// texts that decodeWindows1252 made (other characters become '?').
QByteArray encodeWindows1252(const QString &text);
// The bytes decodeTextBytes dropped in front of the text it decoded as the
// given encoding (byte-order marks), found from the file's first bytes.
QByteArray droppedLeadingBytes(const QByteArray &head, const QString &encoding);

// True when the first 8192 bytes hold no NUL byte; false on a read error.
bool isTextFile(const QString &path);

} // namespace quorvane
