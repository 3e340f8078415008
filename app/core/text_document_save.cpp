#include "app/core/text_document_save.h"

#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/core/write_guard.h"
#include "engine/line_diff.h"
#include "engine/quorvane_error.h"
#include "engine/regular_file.h"
#include "engine/text_decoding.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane {

namespace {

class TextSaveError : public QuorvaneError
{
public:
    explicit TextSaveError(const QString &message)
        : QuorvaneError(QStringLiteral("TextSaveError"), QStringLiteral("writeFailed"), message)
    {
    }
};

// What this program last wrote to each path, so that a watch can tell its
// own writes from other programs'. Writers run in workers, hence the lock.
struct OwnWrite
{
    qint64 size = 0;
    QDateTime modified;
    QByteArray hash;
};
QMutex ownWritesMutex;
QHash<QString, OwnWrite> ownWrites;

QByteArray contentHash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void recordOwnWrite(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    OwnWrite record{info.size(), info.lastModified(), contentHash(bytes)};
    QMutexLocker lock(&ownWritesMutex);
    ownWrites.insert(info.absoluteFilePath(), std::move(record));
}

bool encodeWindows1252(const QString &text, QByteArray &out)
{
    static const QHash<char16_t, char> upper = [] {
        QHash<char16_t, char> table;
        for (int b = 0x80; b <= 0x9F; ++b)
            table.insert(windows1252CodePoint(static_cast<unsigned char>(b)), char(b));
        return table;
    }();
    out.clear();
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        auto it = upper.constFind(u);
        if (it == upper.constEnd())
            return false;
        out.append(it.value());
    }
    return true;
}

bool startsWithUtf8Mark(const QByteArray &bytes, int at)
{
    return bytes.size() >= at + 3 && bytes.at(at) == '\xEF' && bytes.at(at + 1) == '\xBB' &&
           bytes.at(at + 2) == '\xBF';
}

// How a file's bytes were turned into the text of its lines, so that a save can
// turn the text back into the same bytes.
struct ByteCodec
{
    enum class Kind { utf8, utf16Le, utf16Be, windows1252, iso8859_1 };
    Kind kind = Kind::utf8;
    int prefix = 0; // byte-order marks the decoder dropped
    int suffix = 0; // a UTF-16 file's odd last byte

    int unitBytes() const { return kind == Kind::utf16Le || kind == Kind::utf16Be ? 2 : 1; }

    char16_t unitAt(const QByteArray &bytes, int byte) const
    {
        if (kind == Kind::utf16Le)
            return char16_t(quint8(bytes[byte]) | quint8(bytes[byte + 1]) << 8);
        if (kind == Kind::utf16Be)
            return char16_t(quint8(bytes[byte]) << 8 | quint8(bytes[byte + 1]));
        return char16_t(quint8(bytes[byte]));
    }

    QString decode(const QByteArray &bytes) const
    {
        switch (kind) {
        case Kind::windows1252:
            return decodeWindows1252(bytes);
        case Kind::utf8:
            return decodeBytesWithEncoding(bytes, QLatin1String(encodingName::utf8));
        case Kind::utf16Le:
            return decodeBytesWithEncoding(bytes, QLatin1String(encodingName::utf16Le));
        case Kind::utf16Be:
            return decodeBytesWithEncoding(bytes, QLatin1String(encodingName::utf16Be));
        case Kind::iso8859_1:
            break;
        }
        return decodeBytesWithEncoding(bytes, QLatin1String(encodingName::latin1));
    }

    // None when the file's code page cannot hold the text.
    std::optional<QByteArray> encode(const QString &text) const
    {
        QByteArray out;
        switch (kind) {
        case Kind::utf8:
            return encodeUtf8(text);
        case Kind::windows1252:
            if (!encodeWindows1252(text, out))
                return std::nullopt;
            return out;
        case Kind::iso8859_1:
            for (QChar c : text)
                if (c.unicode() > 0xFF)
                    return std::nullopt;
            return text.toLatin1();
        case Kind::utf16Le:
        case Kind::utf16Be:
            break;
        }
        out.reserve(text.size() * 2);
        for (QChar c : text) {
            const char lo = char(c.unicode() & 0xFF);
            const char hi = char(c.unicode() >> 8);
            out.append(kind == Kind::utf16Le ? lo : hi);
            out.append(kind == Kind::utf16Le ? hi : lo);
        }
        return out;
    }
};

// The codec that reproduces how the screen read the bytes: the automatic
// detection, or the user's choice.
ByteCodec codecFor(const QByteArray &bytes, const std::optional<QString> &chosenEncoding)
{
    ByteCodec codec;
    if (chosenEncoding) {
        if (*chosenEncoding == QLatin1String(encodingName::utf8))
            codec.prefix = startsWithUtf8Mark(bytes, 0) ? 3 : 0;
        else if (*chosenEncoding == QLatin1String(encodingName::utf16Le))
            codec.kind = ByteCodec::Kind::utf16Le;
        else if (*chosenEncoding == QLatin1String(encodingName::utf16Be))
            codec.kind = ByteCodec::Kind::utf16Be;
        else
            codec.kind = ByteCodec::Kind::iso8859_1;
    } else {
        if (decodeUtf8Strict(bytes)) {
            // One mark is dropped by the decoder and one more U+FEFF after it.
            codec.prefix =
                startsWithUtf8Mark(bytes, 0) ? (startsWithUtf8Mark(bytes, 3) ? 6 : 3) : 0;
        } else if (bytes.startsWith("\xFF\xFE")) {
            codec.kind = ByteCodec::Kind::utf16Le;
            codec.prefix = 2;
        } else if (bytes.startsWith("\xFE\xFF")) {
            codec.kind = ByteCodec::Kind::utf16Be;
            codec.prefix = 2;
        } else {
            codec.kind = ByteCodec::Kind::windows1252;
        }
    }
    if (codec.unitBytes() == 2)
        codec.suffix = (bytes.size() - codec.prefix) % 2;
    return codec;
}

enum class Break { none, lf, crlf, cr };

QString breakText(Break b)
{
    switch (b) {
    case Break::lf:
        return QStringLiteral("\n");
    case Break::crlf:
        return QStringLiteral("\r\n");
    case Break::cr:
        return QStringLiteral("\r");
    case Break::none:
        break;
    }
    return {};
}

// One line of the file on disk: its text and where its bytes lie.
struct FileLine
{
    QString text;
    Break ending = Break::none;
    int start = 0;      // first byte
    int contentEnd = 0; // first byte of the ending
};

// The lines of the original bytes, cut at every CR LF, LF and lone CR.
QList<FileLine> fileLines(const QByteArray &bytes, const ByteCodec &codec)
{
    QList<FileLine> lines;
    const int step = codec.unitBytes();
    const int end = int(bytes.size()) - codec.suffix;
    int lineStart = codec.prefix;
    int at = codec.prefix;
    while (true) {
        while (at < end && codec.unitAt(bytes, at) != u'\n' && codec.unitAt(bytes, at) != u'\r')
            at += step;
        FileLine line;
        line.start = lineStart;
        line.contentEnd = at;
        line.text = codec.decode(bytes.mid(lineStart, at - lineStart));
        if (at >= end) {
            lines.append(line);
            return lines;
        }
        if (codec.unitAt(bytes, at) == u'\n') {
            line.ending = Break::lf;
            at += step;
        } else if (at + step < end && codec.unitAt(bytes, at + step) == u'\n') {
            line.ending = Break::crlf;
            at += 2 * step;
        } else {
            line.ending = Break::cr;
            at += step;
        }
        lines.append(line);
        lineStart = at;
    }
}

// The document's lines cut the same way. The LF between two lines says only
// that a line ends there (normalised lines lose their CRs): it counts as the
// ending of the file's line it came from. A CR in the text is the document's
// own ending.
struct DocumentLine
{
    QString text;
    Break ending = Break::none;
    bool ownEnding = false;
};

QList<DocumentLine> documentLines(const QStringList &lines)
{
    QList<DocumentLine> out;
    out.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        const QStringList pieces = lines[i].split(QLatin1Char('\r'));
        const int n = int(pieces.size());
        // A CR that ends a line which a line feed follows was a CR LF.
        const bool crlf = !last && n > 1 && pieces.last().isEmpty();
        for (int k = 0; k + 1 < n; ++k) {
            if (crlf && k == n - 2) {
                out.append({pieces[k], Break::crlf, true});
                break;
            }
            out.append({pieces[k], Break::cr, true});
        }
        if (!crlf)
            out.append({pieces.last(), last ? Break::none : Break::lf, false});
    }
    return out;
}

} // namespace

LineEndingCounts countLineEndings(const QString &text)
{
    LineEndingCounts counts;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == u'\n') {
            ++counts.lf;
        } else if (p[i] == u'\r') {
            if (i + 1 < n && p[i + 1] == u'\n') {
                ++counts.crlf;
                ++i;
            } else {
                ++counts.cr;
            }
        }
    }
    return counts;
}

QString mostFrequentLineEnding(const LineEndingCounts &counts)
{
    if (counts.crlf > 0 && counts.crlf >= counts.lf && counts.crlf >= counts.cr)
        return QStringLiteral("\r\n");
    if (counts.cr > counts.lf)
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

QString lineEndingLabel(const LineEndingCounts &counts)
{
    if (counts.crlf == 0 && counts.lf == 0 && counts.cr == 0)
        return QStringLiteral("\u2013");
    if (counts.crlf > 0)
        return counts.lf > 0 || counts.cr > 0 ? QStringLiteral("Mixed") : QStringLiteral("CRLF");
    return counts.cr > counts.lf ? QStringLiteral("CR") : QStringLiteral("LF");
}

TextFileFormat detectTextFileFormat(const QByteArray &bytes)
{
    const ByteCodec codec = codecFor(bytes, std::nullopt);
    TextFileFormat format;
    format.byteOrderMark = codec.prefix > 0;
    switch (codec.kind) {
    case ByteCodec::Kind::utf16Le:
        format.encoding = QLatin1String(encodingName::utf16Le);
        break;
    case ByteCodec::Kind::utf16Be:
        format.encoding = QLatin1String(encodingName::utf16Be);
        break;
    case ByteCodec::Kind::windows1252:
    case ByteCodec::Kind::iso8859_1:
        format.encoding = QLatin1String(encodingName::latin1);
        break;
    case ByteCodec::Kind::utf8:
        break;
    }
    format.lineEnding = mostFrequentLineEnding(
        countLineEndings(codec.decode(bytes.mid(codec.prefix, bytes.size() - codec.suffix))));
    return format;
}

std::optional<TextFileFormat> readTextFileFormat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return detectTextFileFormat(file.readAll());
}

namespace {

// The bytes of the lines in the format; none when a code page cannot hold them.
// The second part of the pair is the text as it would go out, breaks included.
std::pair<std::optional<QByteArray>, QString> encodeInFormat(const QStringList &lines,
                                                             const TextFileFormat &format)
{
    QString text;
    const bool crlf = format.lineEnding == QLatin1String("\r\n");
    for (int i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 == lines.size())
            break;
        if (crlf && lines[i].endsWith(QLatin1Char('\r')))
            text += QLatin1Char('\n');
        else
            text += format.lineEnding;
    }

    ByteCodec codec;
    if (format.encoding == QLatin1String(encodingName::utf16Le))
        codec.kind = ByteCodec::Kind::utf16Le;
    else if (format.encoding == QLatin1String(encodingName::utf16Be))
        codec.kind = ByteCodec::Kind::utf16Be;
    else if (format.encoding == QLatin1String(encodingName::latin1))
        codec.kind = ByteCodec::Kind::windows1252;
    QByteArray out;
    if (format.byteOrderMark && codec.kind != ByteCodec::Kind::windows1252)
        out = codec.encode(QString(QChar(0xFEFF))).value_or(QByteArray());
    if (const std::optional<QByteArray> body = codec.encode(text))
        return {out.append(*body), text};
    return {std::nullopt, text};
}

} // namespace

QByteArray encodeTextLines(const QStringList &lines, const TextFileFormat &format)
{
    auto [bytes, text] = encodeInFormat(lines, format);
    return bytes ? *std::move(bytes) : encodeUtf8(text);
}

bool textLinesFitFormat(const QStringList &lines, const TextFileFormat &format)
{
    return encodeInFormat(lines, format).first.has_value();
}

namespace {

[[noreturn]] void failWrite(const QString &path, const QString &reason)
{
    throw TextSaveError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
}

#ifdef Q_OS_UNIX
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Streams all of from, from its start, over the file of fd, then cuts the
// file there and syncs it. The error; empty when it went well.
QString writeAllOver(int fd, QIODevice &from)
{
    if (!from.seek(0))
        return from.errorString();
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    for (;;) {
        const qint64 n = from.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            return from.errorString();
        if (n == 0)
            break;
        for (qint64 done = 0; done < n;) {
            const ssize_t w = ::pwrite(fd, buffer.data() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return systemError();
            done += w;
        }
        at += n;
    }
    if (::ftruncate(fd, at) != 0 || ::fsync(fd) != 0)
        return systemError();
    return {};
}

// A file with more than one name is written in place, so that every name
// keeps showing the same file. The original's bytes go to a safety copy
// beside it first; a write that fails puts them back, and when even that
// fails the copy stays and the error names it.
void writeInPlace(const QString &path, QIODevice &content)
{
    QFile source(path);
    if (const QString error = openRegularFileForReading(source); !error.isEmpty())
        failWrite(path, error);
    QTemporaryFile copy(QFileInfo(path).absolutePath() + QStringLiteral("/quorvane_save_XXXXXX"));
    if (!copy.open())
        failWrite(path, QStringLiteral("no safety copy could be written beside it: ") +
                            copy.errorString());
    if (const QString error = writeAllOver(int(copy.handle()), source); !error.isEmpty())
        failWrite(path, QStringLiteral("no safety copy could be written beside it: ") + error);
    source.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        failWrite(path, systemError());
    if (const QString reason = writeAllOver(fd, content); !reason.isEmpty()) {
        const bool restored = writeAllOver(fd, copy).isEmpty();
        ::close(fd);
        if (!restored) {
            copy.setAutoRemove(false);
            failWrite(path,
                      reason +
                          QStringLiteral("; its former content is in \"%1\"").arg(copy.fileName()));
        }
        failWrite(path, reason);
    }
    ::close(fd);
}
#endif

} // namespace

namespace {

// Read-only files the user answered to overwrite, each for its next write.
QMutex readOnlyPermitsMutex;
QSet<QString> readOnlyPermits;

bool takeReadOnlyPermit(const QString &path)
{
    QMutexLocker lock(&readOnlyPermitsMutex);
    return readOnlyPermits.remove(QFileInfo(path).absoluteFilePath());
}

} // namespace

void permitReadOnlyOverwrite(const QString &path)
{
    QMutexLocker lock(&readOnlyPermitsMutex);
    readOnlyPermits.insert(QFileInfo(path).absoluteFilePath());
}

FileReplacement::FileReplacement(const QString &path)
    : m_path(path)
    , m_file(path)
{
    WriteGuard::checkWrite(path);
#ifdef Q_OS_UNIX
    struct stat original;
    m_replacing =
        ::stat(QFile::encodeName(path).constData(), &original) == 0 && S_ISREG(original.st_mode);
    if (m_replacing) {
        m_owner = original.st_uid;
        m_group = original.st_gid;
        m_mode = original.st_mode & 07777;
        m_multiplyLinked = original.st_nlink > 1;
    }
    // An overwrite the user agreed to: the owner's write bit is lent for the
    // write, and the file ends with its old mode (the new file takes it, an
    // in-place write gives it back).
    m_lentWriteBit =
        m_replacing && takeReadOnlyPermit(path) && m_owner == ::geteuid() && !(m_mode & S_IWUSR);
    if (m_lentWriteBit)
        ::chmod(QFile::encodeName(path).constData(), m_mode | S_IWUSR);
#endif
}

FileReplacement::~FileReplacement()
{
#ifdef Q_OS_UNIX
    if (m_lentWriteBit)
        ::chmod(QFile::encodeName(m_path).constData(), m_mode);
#endif
}

QIODevice &FileReplacement::open()
{
#ifdef Q_OS_UNIX
    if (m_multiplyLinked) {
        // The new bytes are made whole beside the file first: a write that
        // fails part way (a full disk) leaves the file untouched.
        m_staged = std::make_unique<QTemporaryFile>(QFileInfo(m_path).absolutePath() +
                                                    QStringLiteral("/quorvane_save_XXXXXX"));
        if (!m_staged->open())
            failWrite(m_path, m_staged->errorString());
        return *m_staged;
    }
#endif
    if (!m_file.open(QIODevice::WriteOnly))
        failWrite(m_path, m_file.errorString());
#ifdef Q_OS_UNIX
    // The new file takes the place of the old one with its owner, group and
    // mode; an owner this process may not give keeps at least the group.
    if (m_replacing) {
        const int fd = int(m_file.handle());
        if (::fchown(fd, m_owner, m_group) != 0)
            (void)::fchown(fd, uid_t(-1), m_group);
        ::fchmod(fd, m_mode);
    }
#endif
    return m_file;
}

void FileReplacement::commit()
{
#ifdef Q_OS_UNIX
    if (m_staged) {
        if (!m_staged->flush())
            failWrite(m_path, m_staged->errorString());
        writeInPlace(m_path, *m_staged);
        return;
    }
#endif
    if (!m_file.commit())
        failWrite(m_path, m_file.errorString());
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    FileReplacement replacement(path);
    QIODevice &file = replacement.open();
    // A write cut short (a full disk, a file size limit) sets no error; writing
    // the rest fails with the reason.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            failWrite(path, file.errorString());
        written += n;
    }
    replacement.commit();
    recordOwnWrite(path, bytes);
}

bool isOwnWrite(const QString &path)
{
    const QFileInfo info(path);
    OwnWrite record;
    {
        QMutexLocker lock(&ownWritesMutex);
        const auto it = ownWrites.constFind(info.absoluteFilePath());
        if (it == ownWrites.constEnd())
            return false;
        record = *it;
    }
    if (!info.isFile() || info.size() != record.size || info.lastModified() != record.modified)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result() == record.hash;
}

void writeTextFile(const QString &path, const QString &text)
{
    writeFileBytes(path, encodeUtf8(text));
}

namespace {

// The bytes in the file's own encoding, or none when it cannot hold the text.
std::optional<QByteArray> encodeInFileEncoding(const QByteArray &original, const QStringList &lines,
                                               const ByteCodec &codec, QString *utf8Text)
{
    const QList<FileLine> file = fileLines(original, codec);
    const QList<DocumentLine> doc = documentLines(lines);

    QStringList fileTexts, docTexts;
    fileTexts.reserve(file.size());
    docTexts.reserve(doc.size());
    LineEndingCounts counts;
    for (const FileLine &line : file) {
        fileTexts << line.text;
        counts.crlf += line.ending == Break::crlf;
        counts.lf += line.ending == Break::lf;
        counts.cr += line.ending == Break::cr;
    }
    for (const DocumentLine &line : doc)
        docTexts << line.text;
    const QString frequent = mostFrequentLineEnding(counts);

    // Which file line each document line stands for: paired rows are the line
    // itself or its edit; an added line stands for the file line before it,
    // except past the file's last line.
    DiffOptions pairing;
    pairing.detectMoves = false;
    const QList<DiffRow> rows = computeLineDiff(fileTexts, docTexts, pairing);
    std::vector<int> sourceOf(size_t(doc.size()), -1);
    std::vector<bool> paired(size_t(doc.size()), false);
    int lastContentLine = int(file.size()) - 1;
    if (file.last().text.isEmpty())
        --lastContentLine; // the empty line after a final line break
    int lastFileLine = -1;
    for (const DiffRow &row : rows) {
        if (row.leftLine)
            lastFileLine = *row.leftLine - 1;
        if (!row.rightLine)
            continue;
        const size_t d = size_t(*row.rightLine - 1);
        paired[d] = row.leftLine.has_value();
        if (paired[d])
            sourceOf[d] = lastFileLine;
        else if (lastFileLine < lastContentLine)
            sourceOf[d] = std::max(lastFileLine, 0); // before the first line: the line after it
        // else typed at the end: the most frequent ending
    }

    const auto endingText = [&](int d) -> QString {
        const DocumentLine &line = doc[d];
        if (line.ending == Break::none || line.ownEnding)
            return breakText(line.ending);
        const int source = sourceOf[size_t(d)];
        if (source < 0 || file[source].ending == Break::none)
            return frequent;
        return breakText(file[source].ending);
    };

    QByteArray out = original.left(codec.prefix);
    bool fits = true;
    for (int d = 0; d < doc.size() && fits; ++d) {
        const int source = sourceOf[size_t(d)];
        const QString ending = endingText(d);
        if (paired[size_t(d)] && file[source].text == doc[d].text) {
            // Unedited: its own bytes, whatever the decoder made of them.
            out.append(original.constData() + file[source].start,
                       file[source].contentEnd - file[source].start);
            out.append(*codec.encode(ending));
            continue;
        }
        const std::optional<QByteArray> bytes = codec.encode(doc[d].text + ending);
        fits = bytes.has_value();
        if (fits)
            out.append(*bytes);
    }
    if (fits)
        return out.append(original.right(codec.suffix));
    if (utf8Text)
        for (int d = 0; d < doc.size(); ++d)
            *utf8Text += doc[d].text + endingText(d);
    return std::nullopt;
}

} // namespace

QByteArray encodeDocumentLines(const QByteArray &original, const QStringList &lines,
                               const std::optional<QString> &chosenEncoding)
{
    QString text;
    if (std::optional<QByteArray> bytes =
            encodeInFileEncoding(original, lines, codecFor(original, chosenEncoding), &text))
        return *std::move(bytes);
    // Text the file's code page cannot hold is kept, as UTF-8, rather than lost.
    return encodeUtf8(text);
}

bool documentLinesFitEncoding(const QByteArray &original, const QStringList &lines,
                              const std::optional<QString> &chosenEncoding)
{
    const ByteCodec codec = codecFor(original, chosenEncoding);
    // The Unicode encodings hold any text; only a code page needs the pairing.
    if (codec.kind != ByteCodec::Kind::windows1252 && codec.kind != ByteCodec::Kind::iso8859_1)
        return true;
    return encodeInFileEncoding(original, lines, codec, nullptr).has_value();
}

bool documentLinesFitFile(const QString &path, const QStringList &lines,
                          const std::optional<QString> &chosenEncoding,
                          const std::optional<TextFileFormat> &newFileFormat,
                          QString *encodingLabel)
{
    // As saveDocument writes a file that does not exist yet.
    if (newFileFormat && !QFileInfo::exists(path)) {
        if (textLinesFitFormat(lines, *newFileFormat))
            return true;
        if (encodingLabel)
            *encodingLabel = newFileFormat->encoding;
        return false;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray original = file.readAll();
    if (documentLinesFitEncoding(original, lines, chosenEncoding))
        return true;
    if (encodingLabel)
        *encodingLabel = chosenEncoding.value_or(detectTextFileFormat(original).encoding);
    return false;
}

bool isReadOnlyForUser(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0;
#else
    const QFileInfo info(path);
    return info.isFile() && !info.isWritable();
#endif
}

void writeDocumentLines(const QString &path, const QStringList &lines,
                        const std::optional<QString> &chosenEncoding)
{
    QByteArray original;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        original = file.readAll();
    writeFileBytes(path, encodeDocumentLines(original, lines, chosenEncoding));
}

TextFileFormat newMergeOutputFormat(const AppState &state, const QString &basePath,
                                    const QString &leftPath)
{
    for (const QString &path : {basePath, leftPath}) {
        if (path.isEmpty())
            continue;
        if (const std::optional<QByteArray> bytes = state.editedBytesOf(path))
            return detectTextFileFormat(*bytes);
        if (isRemoteLocation(path))
            continue;
        if (const std::optional<TextFileFormat> format = readTextFileFormat(path))
            return *format;
    }
    return {};
}

DocumentSaveFormat documentSaveFormat(const AppState &state, const QString &path)
{
    DocumentSaveFormat format{state.documentEncoding(path), std::nullopt};
    if (QFileInfo::exists(path))
        return format;
    for (const ComparisonTab &tab : state.tabManager().tabs())
        if (tab.isThreeWayTab() && tab.outputPath == path) {
            format.newFileFormat = newMergeOutputFormat(state, tab.basePath, tab.leftPath);
            break;
        }
    return format;
}

void saveDocument(AppState &state, const QString &path,
                  const std::optional<TextFileFormat> &newFileFormat)
{
    const std::optional<QStringList> lines = state.documentLines(path);
    if (!lines)
        return;
    DocumentSaveFormat format = documentSaveFormat(state, path);
    if (newFileFormat)
        format.newFileFormat = newFileFormat;
    if (format.newFileFormat && !QFileInfo::exists(path))
        writeFileBytes(path, encodeTextLines(*lines, *format.newFileFormat));
    else
        writeDocumentLines(path, *lines, format.chosenEncoding);
    state.discardDocument(path);
}

} // namespace quorvane
