#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <optional>

namespace quorvane {

class AppState;

// How a text file on disk is written: its encoding ("UTF-8", "UTF-16 LE",
// "UTF-16 BE", "Latin-1"), whether it starts with a byte-order mark, and its
// line ending ("\r\n", "\r" or "\n").
struct TextFileFormat
{
    QString encoding = QStringLiteral("UTF-8");
    bool byteOrderMark = false;
    QString lineEnding = QStringLiteral("\n");

    friend bool operator==(const TextFileFormat &, const TextFileFormat &) = default;
};

// The line breaks of a text, cut as a save cuts lines: at every CR LF, every
// other LF and every other CR.
struct LineEndingCounts
{
    qsizetype crlf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;

    friend bool operator==(const LineEndingCounts &, const LineEndingCounts &) = default;
};
LineEndingCounts countLineEndings(const QString &text);
// "\r\n", "\n" or "\r"; ties go to CR LF, then LF; "\n" for a text without breaks.
QString mostFrequentLineEnding(const LineEndingCounts &counts);
// "CRLF", "CR", "LF", "Mixed" (CR LF beside lone LF or CR) or "\u2013" (no break).
// Lone CRs beside LFs give the more frequent of the two: a CR inside an LF
// file's string literal does not make it a CR file.
QString lineEndingLabel(const LineEndingCounts &counts);

// The format of a file's bytes; an empty or unreadable file gives UTF-8 and LF.
// The line ending is the most frequent one of the whole decoded text.
TextFileFormat detectTextFileFormat(const QByteArray &bytes);
std::optional<TextFileFormat> readTextFileFormat(const QString &path);

// The file bytes of a side's lines in a format. A line that still carries its
// carriage return (read without normalising line endings) gets no second one.
// Text a Latin-1 file cannot hold is written as UTF-8 rather than lost.
QByteArray encodeTextLines(const QStringList &lines, const TextFileFormat &format);
// Whether encodeTextLines keeps the format's encoding for these lines.
bool textLinesFitFormat(const QStringList &lines, const TextFileFormat &format);

// Writes the text as UTF-8 without a byte-order mark, replacing the file
// atomically with the old one's owner, group and mode, or, for a file with
// more than one hard link, in place after a safety copy of its bytes; only
// inside a save flow (WriteGuard). Throws on failure.
void writeTextFile(const QString &path, const QString &text);
void writeFileBytes(const QString &path, const QByteArray &bytes);

// A file replaced the way writeFileBytes replaces it, for writers that stream:
// inside a save flow, the owner's write bit lent when the user agreed to
// overwrite the read-only file, the new file with the old one's owner, group
// and mode. A file with more than one hard link is written in place instead,
// from the whole new content made beside it, after a safety copy, so that its
// links stay. Throws on failure; nothing is replaced without commit().
class FileReplacement
{
public:
    explicit FileReplacement(const QString &path);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Where the new content goes; seekable.
    QIODevice &open();
    void commit();

private:
    QString m_path;
    QSaveFile m_file;
    std::unique_ptr<QTemporaryFile> m_staged; // the new content of a linked file
    bool m_replacing = false;
    bool m_multiplyLinked = false;
    bool m_lentWriteBit = false;
    uint m_owner = 0;
    uint m_group = 0;
    uint m_mode = 0;
};

// Whether the file on disk is what these writers last wrote to it: the size,
// modification time and content hash they recorded. Reads the file when size
// and time match, so it belongs in a worker.
bool isOwnWrite(const QString &path);

// The bytes that replace original when a side's lines are saved over it. The
// lines were decoded from original by the automatic rules, or in
// chosenEncoding when given. Every line found unchanged keeps its bytes and its
// own line ending; an edited or new line is encoded in the file's encoding and
// takes the ending of the line it came from, a line added at the end the file's
// most frequent one. The byte-order mark and a UTF-16 file's odd last byte
// stay.
QByteArray encodeDocumentLines(const QByteArray &original, const QStringList &lines,
                               const std::optional<QString> &chosenEncoding = std::nullopt);

// Whether a save of the lines over original keeps the file's own encoding,
// rather than writing the whole text as UTF-8.
bool documentLinesFitEncoding(const QByteArray &original, const QStringList &lines,
                              const std::optional<QString> &chosenEncoding = std::nullopt);
// The same for the file on disk; a missing file holds what newFileFormat
// holds, anything without one. When the lines do not fit, encodingLabel
// receives the name of the encoding.
bool documentLinesFitFile(const QString &path, const QStringList &lines,
                          const std::optional<QString> &chosenEncoding = std::nullopt,
                          const std::optional<TextFileFormat> &newFileFormat = std::nullopt,
                          QString *encodingLabel = nullptr);

// Whether an existing file lacks write permission for this user, so that a
// save asks before it replaces it. Root may write any file: for root, a file
// with no write bit at all counts.
bool isReadOnlyForUser(const QString &path);

// Lets the next write of path replace it although it is read-only for its
// owner, once the user has answered to overwrite it; it keeps its mode.
void permitReadOnlyOverwrite(const QString &path);

// Writes lines back over the file on disk by encodeDocumentLines (a missing
// file counts as empty). Safe to run in a worker; throws on failure.
void writeDocumentLines(const QString &path, const QStringList &lines,
                        const std::optional<QString> &chosenEncoding = std::nullopt);

// The format a new merge output takes: the base's, else the left side's (the
// bytes as received for a remote side); UTF-8 and LF without either.
TextFileFormat newMergeOutputFormat(const AppState &state, const QString &basePath,
                                    const QString &leftPath);

// How the in-memory document of path is written: in the encoding the user
// chose for it, and, while it does not exist yet, as a new output of the merge
// tab it belongs to.
struct DocumentSaveFormat
{
    std::optional<QString> chosenEncoding;
    std::optional<TextFileFormat> newFileFormat;
};
DocumentSaveFormat documentSaveFormat(const AppState &state, const QString &path);

// Saves the in-memory document of path in its documentSaveFormat, then drops
// it with its undo entries and cached results. A file that does not exist yet
// is written in newFileFormat when one is given. Nothing without a document;
// on failure the document stays and the error is thrown.
void saveDocument(AppState &state, const QString &path,
                  const std::optional<TextFileFormat> &newFileFormat = std::nullopt);

} // namespace quorvane
