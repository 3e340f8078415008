#include "views/text/text_compare_run.h"

#include "engine/language_for_path.h"
#include "engine/line_diff.h"
#include "engine/line_normalization.h"
#include "engine/semantic_hook.h"
#include "engine/text_decoding.h"

namespace quorvane {

QString contentHash(const QStringList &lines)
{
    quint64 hash = 0xcbf29ce484222325ull;
    const QByteArray bytes = encodeUtf8(lines.join(QLatin1Char('\n')));
    for (const char c : bytes) {
        hash ^= quint64(static_cast<unsigned char>(c));
        hash *= 0x100000001b3ull;
        hash &= 0x7fffffffffffffffull;
    }
    return QString::number(hash, 16).rightJustified(15, QLatin1Char('0'));
}

QString diffCacheKey(const QString &leftHash, const QString &rightHash, const DiffOptions &options,
                     const std::optional<QString> &leftEncoding,
                     const std::optional<QString> &rightEncoding)
{
    return QStringList{leftHash, rightHash, options.cacheKey(),
                       leftEncoding.value_or(QStringLiteral("auto")),
                       rightEncoding.value_or(QStringLiteral("auto"))}
        .join(QLatin1Char('_'));
}

SideText readSide(const SideSource &source, bool normalizeLineEndings)
{
    SideText out;
    if (source.path == clipboardPath) {
        out.lines = source.document.value_or(QStringList());
        out.fromMemory = true;
    } else if (source.document) {
        out.lines = source.document;
        out.fromMemory = true;
    } else if (!source.chosenEncoding) {
        if (std::optional<DecodedText> decoded = readTextFile(source.path, normalizeLineEndings)) {
            out.lines = decoded->lines;
            out.encoding = decoded->encoding;
            out.lineEnding = decoded->lineEnding;
        }
    } else {
        out.lines =
            decodeFileWithEncoding(source.path, *source.chosenEncoding, normalizeLineEndings);
        if (out.lines)
            out.encoding = source.chosenEncoding;
    }
    if (out.lines)
        out.hash = contentHash(*out.lines);
    return out;
}

DiffOptions settleSemanticLanguages(const DiffOptions &options, const QString &leftPath,
                                    const QString &rightPath)
{
    if (options.algorithm != DiffAlgorithm::semantic)
        return options;
    const std::optional<QString> leftLanguage = languageForPath(leftPath);
    const std::optional<QString> rightLanguage = languageForPath(rightPath);
    const std::optional<QString> l = isSemanticLanguage(leftLanguage) ? leftLanguage : std::nullopt;
    const std::optional<QString> r =
        isSemanticLanguage(rightLanguage) ? rightLanguage : std::nullopt;
    const std::optional<QString> primary = l ? l : r;
    if (!primary)
        return options.copyWith({.algorithm = DiffAlgorithm::histogram,
                                 .semanticLanguage = noLanguage,
                                 .rightSemanticLanguage = noLanguage});
    const std::optional<QString> second = l && r && *l != *r ? r : std::nullopt;
    if (primary == options.semanticLanguage && second == options.rightSemanticLanguage)
        return options;
    return options.copyWith({.semanticLanguage = primary, .rightSemanticLanguage = second});
}

std::vector<DiffRow> compareLines(const QStringList &left, const QStringList &right,
                                  const DiffOptions &options)
{
    if (options.algorithm == DiffAlgorithm::semantic && options.semanticLanguage) {
        if (std::optional<QList<DiffRow>> rows = runSemanticLineDiff(left, right, options))
            return std::vector<DiffRow>(rows->begin(), rows->end());
    }
    DiffOptions lineOptions = options;
    if (lineOptions.algorithm == DiffAlgorithm::semantic)
        lineOptions.algorithm = DiffAlgorithm::histogram;
    const QList<DiffRow> rows = computeLineDiff(left, right, lineOptions);
    return std::vector<DiffRow>(rows.begin(), rows.end());
}

std::optional<std::vector<DiffRow>> tryPatchRow(int lineIndex, bool isLeft,
                                                const QStringList &leftLines,
                                                const std::vector<DiffRow> &rows,
                                                const DiffOptions &options,
                                                const QStringList &rightLines)
{
    const int line = lineIndex + 1;
    int found = -1;
    for (int i = 0; i < int(rows.size()); ++i) {
        const std::optional<int> &n = isLeft ? rows[size_t(i)].leftLine : rows[size_t(i)].rightLine;
        if (n == line) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return std::nullopt;
    const DiffRow &old = rows[size_t(found)];
    if (old.status == DiffStatus::moved)
        return std::nullopt;
    const QStringList &edited = isLeft ? leftLines : rightLines;
    const std::optional<QString> editedText =
        lineIndex < edited.size() ? std::optional<QString>(edited[lineIndex]) : std::nullopt;
    DiffRow patched;
    patched.leftLine = old.leftLine;
    patched.rightLine = old.rightLine;
    patched.leftText = isLeft ? editedText : old.leftText;
    patched.rightText = isLeft ? old.rightText : editedText;
    if (old.status == DiffStatus::added || old.status == DiffStatus::removed) {
        patched.status = old.status;
    } else {
        const QString a = normalizeLineForCompare(patched.leftText.value_or(QString()), options);
        const QString b = normalizeLineForCompare(patched.rightText.value_or(QString()), options);
        patched.status = a == b ? DiffStatus::same : DiffStatus::modified;
    }
    std::vector<DiffRow> out = rows;
    out[size_t(found)] = patched;
    return out;
}

} // namespace quorvane
