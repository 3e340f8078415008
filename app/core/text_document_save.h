#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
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

// The format of a file's bytes; an empty or unreadable file gives UTF-8 and LF.
// The line ending is looked for in the decoded first 8192 bytes, so a UTF-16
// file's CR LF is found like any other.
TextFileFormat detectTextFileFormat(const QByteArray &bytes);
std::optional<TextFileFormat> readTextFileFormat(const QString &path);

// The file bytes of a side's lines in a format. A line that still carries its
// carriage return (read without normalising line endings) gets no second one.
// Text a Latin-1 file cannot hold is written as UTF-8 rather than lost.
QByteArray encodeTextLines(const QStringList &lines, const TextFileFormat &format);

// Writes the text as UTF-8 without a byte-order mark, replacing the file
// atomically; only inside a save flow (WriteGuard). Throws on failure.
void writeTextFile(const QString &path, const QString &text);
void writeFileBytes(const QString &path, const QByteArray &bytes);

// Writes lines back to path in the format the file has on disk (or chosen
// encoding when given). Safe to run in a worker; throws on failure.
void writeDocumentLines(const QString &path, const QStringList &lines,
                        const std::optional<QString> &chosenEncoding = std::nullopt);

// Saves the in-memory document of path, then drops it with its undo entries
// and cached results. Nothing without a document; on failure the document stays
// and the error is thrown.
void saveDocument(AppState &state, const QString &path);

} // namespace quorvane
