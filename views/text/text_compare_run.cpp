/*
 * Holds the steps of a text comparison that need no widget: choosing where the text of a side
 * comes from, reading and hashing both sides, naming the result in a cache, and updating a single
 * row after a small edit. The functions keep no state and pass everything by value or constant
 * reference, so readSides can run in a worker on its own request.
 */
#include "views/text/text_compare_run.h"

#include "app/core/text_document_save.h"
#include "engine/line_normalization.h"
#include "engine/text_decoding.h"

namespace quorvane {

// No lines and one empty line join to the same text and so share a hash. With no bytes the loop is
// skipped and the start value comes out whole, as the 16 digits cbf29ce484222325.
QString contentHash(const QStringList &lines)
{
    quint64 hash = 0xcbf29ce484222325ull;
    const QByteArray bytes = encodeUtf8(lines.join(QLatin1Char('\n')));
    for (const char c : bytes) {
        // char may be signed: without the cast a byte such as 0xC3 would widen to
        // 0xFFFFFFFFFFFFFFC3 and flip the upper bits too.
        hash ^= quint64(static_cast<unsigned char>(c));
        hash *= 0x100000001b3ull;
        hash &= 0x7fffffffffffffffull;
    }
    return QString::number(hash, 16).rightJustified(15, QLatin1Char('0'));
}

// The order of the sides counts, so swapped sides get another key. "auto" marks a side with no
// chosen encoding.
QString diffCacheKey(const QString &leftHash, const QString &rightHash, const DiffOptions &options,
                     const std::optional<QString> &leftEncoding,
                     const std::optional<QString> &rightEncoding)
{
    return QStringList{leftHash, rightHash, options.cacheKey(),
                       leftEncoding.value_or(QStringLiteral("auto")),
                       rightEncoding.value_or(QStringLiteral("auto"))}
        .join(QLatin1Char('_'));
}

TextSource sideSource(const QString &path, std::optional<QStringList> document,
                      std::optional<QByteArray> received, std::optional<QString> chosenEncoding)
{
    TextSource source;
    source.path = path;
    // Presence decides, not content: an empty document still wins over received bytes.
    if (document)
        source.lines = std::move(document);
    else if (received)
        source.bytes = std::move(received);
    else if (path == clipboardPath)
        source.lines = QStringList();
    source.chosenEncoding = std::move(chosenEncoding);
    return source;
}

namespace {

// The encoding bar's line-ending label counts the text as read, before any
// normalising.
TextSide readScreenSide(const TextSource &source, bool normalizeLineEndings)
{
    if (source.lines || source.chosenEncoding)
        return readTextSide(source, normalizeLineEndings);
    // Read unnormalised first, because the label must count the endings as they were. The join
    // puts back only "\n", so a "\r" is counted just where this read left it in the line.
    TextSide side = readTextSide(source, false);
    if (side.lines) {
        const QString text = side.lines->join(QLatin1Char('\n'));
        side.lineEnding = lineEndingLabel(countLineEndings(text));
        if (normalizeLineEndings)
            side.lines = splitLines(text, true);
    }
    return side;
}

} // namespace

// The sides are independent: one that gives no lines keeps an empty hash while the other is still
// read and hashed.
CompareResult readSides(const CompareRequest &request)
{
    CompareResult result;
    const bool normalize = request.options.ignoreLineEndings;
    result.left = readScreenSide(request.left, normalize);
    result.right = readScreenSide(request.right, normalize);
    if (result.left.lines)
        result.leftHash = contentHash(*result.left.lines);
    if (result.right.lines)
        result.rightHash = contentHash(*result.right.lines);
    return result;
}

std::optional<int> patchedRowIndex(int lineIndex, bool isLeft, const QList<DiffRow> &rows)
{
    const int line = lineIndex + 1;
    for (int i = 0; i < int(rows.size()); ++i) {
        const std::optional<int> &n = isLeft ? rows[size_t(i)].leftLine : rows[size_t(i)].rightLine;
        if (n == line)
            return i;
    }
    return std::nullopt;
}

std::optional<std::pair<int, DiffRow>>
patchRow(int lineIndex, bool isLeft, const QStringList &leftLines, const QList<DiffRow> &rows,
         const DiffOptions &options, const QStringList &rightLines)
{
    const std::optional<int> found = patchedRowIndex(lineIndex, isLeft, rows);
    if (!found)
        return std::nullopt;
    const DiffRow &old = rows[size_t(*found)];
    if (old.status == DiffStatus::moved)
        return std::nullopt;
    const QStringList &edited = isLeft ? leftLines : rightLines;
    // An index past the end gives a row without text instead of a read outside the list.
    const std::optional<QString> editedText =
        lineIndex < edited.size() ? std::optional<QString>(edited[lineIndex]) : std::nullopt;
    DiffRow patched;
    patched.leftLine = old.leftLine;
    patched.rightLine = old.rightLine;
    patched.leftText = isLeft ? editedText : old.leftText;
    patched.rightText = isLeft ? old.rightText : editedText;
    // An added or removed row has one side only, so typing cannot change its status.
    if (old.status == DiffStatus::added || old.status == DiffStatus::removed) {
        patched.status = old.status;
    } else {
        // Compared under the same options as a full run, with a missing text taken as an empty
        // line.
        const QString a = normalizeLineForCompare(patched.leftText.value_or(QString()), options);
        const QString b = normalizeLineForCompare(patched.rightText.value_or(QString()), options);
        patched.status = a == b ? DiffStatus::same : DiffStatus::modified;
    }
    return std::pair(*found, std::move(patched));
}

} // namespace quorvane
