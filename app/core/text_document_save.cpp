#include "app/core/text_document_save.h"

#include "app/core/app_state.h"
#include "app/core/write_guard.h"
#include "engine/quorvane_error.h"
#include "engine/text_decoding.h"

#include <QFile>
#include <QSaveFile>

namespace quorvane {

namespace {

constexpr int lineEndingProbeBytes = 8192;

class TextSaveError : public QuorvaneError
{
public:
    explicit TextSaveError(const QString &message)
        : QuorvaneError(QStringLiteral("TextSaveError"), QStringLiteral("writeFailed"), message)
    {
    }
};

QString headText(const QByteArray &head, const TextFileFormat &format)
{
    const int skip = format.byteOrderMark ? (format.encoding == QLatin1String("UTF-8") ? 3 : 2) : 0;
    const QByteArray body = head.mid(skip);
    if (format.encoding == QLatin1String("UTF-16 LE") ||
        format.encoding == QLatin1String("UTF-16 BE"))
        return decodeBytesWithEncoding(body, format.encoding);
    // CR and LF are single bytes in UTF-8 and windows-1252 alike.
    return QString::fromLatin1(body);
}

bool encodeWindows1252(const QString &text, QByteArray &out)
{
    QHash<char16_t, char> upper;
    for (int b = 0x80; b <= 0x9F; ++b)
        upper.insert(windows1252CodePoint(static_cast<unsigned char>(b)), char(b));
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

} // namespace

TextFileFormat detectTextFileFormat(const QByteArray &bytes)
{
    TextFileFormat format;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        format.byteOrderMark = true;
    } else if (bytes.startsWith("\xFF\xFE")) {
        format.encoding = QStringLiteral("UTF-16 LE");
        format.byteOrderMark = true;
    } else if (bytes.startsWith("\xFE\xFF")) {
        format.encoding = QStringLiteral("UTF-16 BE");
        format.byteOrderMark = true;
    } else if (!decodeUtf8Strict(bytes)) {
        format.encoding = QStringLiteral("Latin-1");
    }
    const QString head = headText(bytes.left(lineEndingProbeBytes), format);
    if (head.contains(QLatin1String("\r\n")))
        format.lineEnding = QStringLiteral("\r\n");
    else if (head.contains(QLatin1Char('\r')))
        format.lineEnding = QStringLiteral("\r");
    return format;
}

std::optional<TextFileFormat> readTextFileFormat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return detectTextFileFormat(file.readAll());
}

QByteArray encodeTextLines(const QStringList &lines, const TextFileFormat &format)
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

    QByteArray out;
    if (format.encoding == QLatin1String("UTF-16 LE") ||
        format.encoding == QLatin1String("UTF-16 BE")) {
        const bool le = format.encoding == QLatin1String("UTF-16 LE");
        if (format.byteOrderMark)
            out.append(le ? "\xFF\xFE" : "\xFE\xFF", 2);
        out.reserve(out.size() + text.size() * 2);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const char lo = char(u & 0xFF);
            const char hi = char(u >> 8);
            out.append(le ? lo : hi);
            out.append(le ? hi : lo);
        }
        return out;
    }
    if (format.encoding == QLatin1String("Latin-1") && encodeWindows1252(text, out))
        return out;
    if (format.byteOrderMark && format.encoding == QLatin1String("UTF-8"))
        out.append("\xEF\xBB\xBF", 3);
    out.append(encodeUtf8(text));
    return out;
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    WriteGuard::checkWrite(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TextSaveError(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw TextSaveError(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
}

void writeTextFile(const QString &path, const QString &text)
{
    writeFileBytes(path, encodeUtf8(text));
}

void writeDocumentLines(const QString &path, const QStringList &lines,
                        const std::optional<QString> &chosenEncoding)
{
    TextFileFormat format = readTextFileFormat(path).value_or(TextFileFormat{});
    if (chosenEncoding && *chosenEncoding != format.encoding) {
        format.encoding = *chosenEncoding;
        format.byteOrderMark = false;
    }
    writeFileBytes(path, encodeTextLines(lines, format));
}

void saveDocument(AppState &state, const QString &path)
{
    const std::optional<QStringList> lines = state.documentLines(path);
    if (!lines)
        return;
    writeDocumentLines(path, *lines);
    state.discardDocument(path);
}

} // namespace quorvane
