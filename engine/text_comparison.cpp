/*
 * Turns two text sources into the rows of a comparison, by syntax where a structural language is
 * known and by lines otherwise. compareTexts reads both sides, settles the languages from the two
 * names and hands the lines to structuralOrLineRows. compareTextLines and compareTextLinesResult
 * enter at that last step with lines already in hand, so their options must have been settled
 * before. A side that could not be read has no lines, and the comparison then ends without rows.
 */
#include "engine/text_comparison.h"

#include "engine/language_for_path.h"
#include "engine/line_diff.h"
#include "engine/structural_matcher.h"
#include "engine/text_decoding.h"

#include <QFileInfo>

namespace quorvane {

namespace {

std::optional<QString> structuralLanguageOf(const QString &name)
{
    std::optional<QString> language = languageForPath(name);
    return isSemanticLanguage(language) ? language : std::nullopt;
}

// An absent number stays absent, so a row that exists on one side only does not gain a line on the
// other.
std::optional<int> shifted(const std::optional<int> &line, int by)
{
    return line ? std::optional<int>(*line + by) : std::nullopt;
}

// Structural rows of a stretch, numbered as lines of the whole lists.
std::optional<QList<DiffRow>> structuralStretch(const QStringList &left, const QStringList &right,
                                                const DiffOptions &options, int leftStart,
                                                int leftEnd, int rightStart, int rightEnd)
{
    // The matcher sees only the slices and counts lines from their start. options.semanticLanguage
    // must hold a value here; structuralOrLineRows returns earlier when it does not.
    std::optional<QList<DiffRow>> rows = computeSemanticDiff(
        left.mid(leftStart, leftEnd - leftStart), right.mid(rightStart, rightEnd - rightStart),
        *options.semanticLanguage, options);
    if (rows && (leftStart > 0 || rightStart > 0)) {
        for (DiffRow &row : *rows) {
            row.leftLine = shifted(row.leftLine, leftStart);
            row.partnerLeftLine = shifted(row.partnerLeftLine, leftStart);
            row.rightLine = shifted(row.rightLine, rightStart);
            row.partnerRightLine = shifted(row.partnerRightLine, rightStart);
        }
    }
    return rows;
}

struct ComparedLines
{
    LineDiffResult result;
    bool structuralFellBack = false;
};

ComparedLines structuralOrLineRows(const QStringList &left, const QStringList &right,
                                   const DiffOptions &options, DiffAlgorithm fallbackAlgorithm)
{
    if (options.algorithm != DiffAlgorithm::semantic)
        return {computeLineDiffResult(left, right, options)};
    // The line diffs below must not be asked for the semantic algorithm, so they run on a copy of
    // the options that names the fallback.
    const DiffOptions lineOptions = options.copyWith({.algorithm = fallbackAlgorithm});
    // Without a language nothing structural was possible, so structuralFellBack stays false,
    // unlike in the last return.
    if (!options.semanticLanguage)
        return {computeLineDiffResult(left, right, lineOptions)};

    // Set from inside the callback: one stretch without structural rows is enough to mark the
    // whole result.
    bool fellBack = false;
    std::optional<QList<DiffRow>> anchored =
        diffAroundAnchors(left, right, options, [&](int ls, int le, int rs, int re) {
            // A stretch that is empty on both sides has no rows and must not count as a fallback.
            if (ls == le && rs == re)
                return QList<DiffRow>();
            if (std::optional<QList<DiffRow>> rows =
                    structuralStretch(left, right, options, ls, le, rs, re))
                return *rows;
            // Only this stretch drops to the line diff; rows the matcher built for other stretches
            // are kept.
            fellBack = true;
            return diffSegment(left, right, lineOptions, ls, le, rs, re);
        });
    if (anchored)
        return {{*std::move(anchored), false}, fellBack};
    // Whole files too large for a line diff are too large for the matcher: no parse
    // is tried, as it could not serve.
    if (left.size() + right.size() <= positionalDiffThreshold) {
        // The matcher pairs and detects moves itself.
        if (std::optional<QList<DiffRow>> rows =
                computeSemanticDiff(left, right, *options.semanticLanguage, options))
            return {{*std::move(rows), false}};
    }
    // Reached when the lists are too long for the matcher or it gave no rows for them as a whole.
    return {computeLineDiffResult(left, right, lineOptions), true};
}

} // namespace

namespace {

// The argument is a copy, so moving out of it leaves the caller's text intact; compareTexts still
// needs leftText for the index.
TextSide sideOf(DecodedText decoded)
{
    TextSide side;
    side.lines = std::move(decoded.lines);
    side.encoding = std::move(decoded.encoding);
    side.lineEnding = std::move(decoded.lineEnding);
    return side;
}

} // namespace

// Lines win over bytes and bytes over the path. A file that cannot be read leaves the lines unset.
TextSide readTextSide(const TextSource &source, bool normalizeLineEndings)
{
    TextSide side;
    if (source.lines) {
        side.lines = source.lines;
        side.fromMemory = true;
    } else if (source.bytes && !source.chosenEncoding) {
        DecodedText decoded = decodeTextBytes(*source.bytes, normalizeLineEndings);
        side.lines = std::move(decoded.lines);
        side.encoding = std::move(decoded.encoding);
        side.lineEnding = std::move(decoded.lineEnding);
    } else if (source.bytes) {
        side.lines = splitLines(decodeBytesWithEncoding(*source.bytes, *source.chosenEncoding),
                                normalizeLineEndings);
        side.encoding = source.chosenEncoding;
    } else if (!source.chosenEncoding) {
        if (std::optional<DecodedText> decoded = readTextFile(source.path, normalizeLineEndings)) {
            side.lines = std::move(decoded->lines);
            side.encoding = std::move(decoded->encoding);
            side.lineEnding = std::move(decoded->lineEnding);
        }
    } else {
        side.lines =
            decodeFileWithEncoding(source.path, *source.chosenEncoding, normalizeLineEndings);
        // An unread side reports no encoding, even though one was chosen.
        if (side.lines)
            side.encoding = source.chosenEncoding;
    }
    return side;
}

DiffOptions settleSemanticLanguages(const DiffOptions &options, const QString &leftName,
                                    const QString &rightName, DiffAlgorithm fallbackAlgorithm)
{
    if (options.algorithm != DiffAlgorithm::semantic)
        return options;
    const std::optional<QString> l = structuralLanguageOf(leftName);
    const std::optional<QString> r = structuralLanguageOf(rightName);
    const std::optional<QString> primary = l ? l : r;
    if (!primary)
        return options.copyWith({.algorithm = fallbackAlgorithm,
                                 .semanticLanguage = noLanguage,
                                 .rightSemanticLanguage = noLanguage});
    // With l and r both known and different, the left is primary and the right second; if only r
    // is known, it becomes primary and there is no second.
    const std::optional<QString> second = l && r && *l != *r ? r : std::nullopt;
    if (primary == options.semanticLanguage && second == options.rightSemanticLanguage)
        return options;
    return options.copyWith({.semanticLanguage = primary, .rightSemanticLanguage = second});
}

DiffRowList compareTextLines(const QStringList &left, const QStringList &right,
                             const DiffOptions &options, DiffAlgorithm fallbackAlgorithm)
{
    return makeRowList(structuralOrLineRows(left, right, options, fallbackAlgorithm).result.rows);
}

LineDiffResult compareTextLinesResult(const QStringList &left, const QStringList &right,
                                      const DiffOptions &options, DiffAlgorithm fallbackAlgorithm)
{
    return structuralOrLineRows(left, right, options, fallbackAlgorithm).result;
}

TextComparison compareTexts(const TextComparisonRequest &request)
{
    TextComparison out;
    const bool normalize = request.options.ignoreLineEndings;
    const bool bothFiles = !request.left.lines && !request.right.lines &&
                           !request.left.chosenEncoding && !request.right.chosenEncoding;
    if (bothFiles) {
        // Two files read as detected: the right side shares the strings of the
        // lines it has in common with the left one, so the pair takes little
        // more memory than one side. That memory (its page faults) is most of
        // the time of a comparison of two large files.
        // One buffer for both reads: the left side is indexed before the right
        // one is read over it.
        QByteArray buffer;
        const qint64 larger =
            std::max(QFileInfo(request.left.path).size(), QFileInfo(request.right.path).size());
        // The bound keeps the size within int for reserve. Outside it the buffer just grows as it
        // is read.
        if (larger > 0 && larger < (qint64(1) << 30))
            buffer.reserve(static_cast<int>(larger));
        std::optional<DecodedText> leftText;
        if (readTextBytesInto(request.left.path, buffer)) {
            leftText = decodeTextBytes(buffer, normalize);
            out.left = sideOf(*leftText);
        }
        // Built while the buffer still holds the left bytes, which the next read overwrites. It
        // keeps a pointer to the lines in leftText, so leftText has to outlive it.
        const std::optional<SharedLineIndex> index =
            leftText ? std::optional<SharedLineIndex>(std::in_place, buffer, *leftText, normalize)
                     : std::nullopt;
        if (readTextBytesInto(request.right.path, buffer))
            out.right = sideOf(index ? decodeTextBytesSharing(buffer, *index, normalize)
                                     : decodeTextBytes(buffer, normalize));
    } else {
        out.left = readTextSide(request.left, normalize);
        out.right = readTextSide(request.right, normalize);
    }
    const auto nameOf = [](const TextSource &s) { return s.name.isEmpty() ? s.path : s.name; };
    out.options = settleSemanticLanguages(request.options, nameOf(request.left),
                                          nameOf(request.right), request.fallbackAlgorithm);
    // The settled options are set above even if a side is unreadable; the rows then stay at their
    // default.
    if (out.left.lines && out.right.lines) {
        ComparedLines compared = structuralOrLineRows(*out.left.lines, *out.right.lines,
                                                      out.options, request.fallbackAlgorithm);
        out.rows = makeRowList(std::move(compared.result.rows));
        out.pairedByPosition = compared.result.pairedByPosition;
        out.structuralFellBack = compared.structuralFellBack;
    }
    return out;
}

} // namespace quorvane
