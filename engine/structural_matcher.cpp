#include "structural_matcher.h"

#include "front_end_registry.h"
#include "language_for_path.h"
#include "line_diff.h"
#include "line_normalization.h"
#include "structural_rules.h"

#include <QFutureInterface>
#include <QHash>
#include <QtConcurrent>
#include <algorithm>

namespace quorvane {

namespace {

// An inclusive range of 0-based lines; none stands for an empty range.
struct LineRange
{
    int from = 0;
    int to = -1;
};
using OptRange = std::optional<LineRange>;

// The options of every line diff inside a structural comparison: the user's
// normalisation and ignore patterns, a plain sequence algorithm (never the structural
// one again), no anchors (they are whole-file numbers) and no moves (those are found
// over the whole result afterwards).
DiffOptions innerLineOptions(const DiffOptions &options)
{
    return options.copyWith({.algorithm = DiffAlgorithm::histogram,
                             .detectMoves = false,
                             .anchors = QList<AnchorPair>(),
                             .semanticLanguage = noLanguage,
                             .rightSemanticLanguage = noLanguage});
}

bool hasNormRules(const UsirNode &node)
{
    return !usirNormRules(node).isEmpty();
}

std::optional<QStringList> labelsOrNone(const QStringList &labels)
{
    if (labels.isEmpty())
        return std::nullopt;
    return labels;
}

class SemanticMatcher
{
public:
    SemanticMatcher(const QStringList &leftLines, const QStringList &rightLines,
                    const UsirNode &leftRoot, const UsirNode &rightRoot, QString leftLanguage,
                    QString rightLanguage, const DiffOptions &options)
        : m_left(leftLines)
        , m_right(rightLines)
        , m_leftRoot(leftRoot)
        , m_rightRoot(rightRoot)
        , m_leftLanguage(std::move(leftLanguage))
        , m_rightLanguage(std::move(rightLanguage))
        , m_options(options)
        , m_lineOptions(innerLineOptions(options))
    {
    }

    QList<DiffRow> match()
    {
        const auto &L = m_leftRoot.children;
        const auto &R = m_rightRoot.children;
        if (L.empty() && R.empty()) {
            // Nothing to pair: the plain line diff, under the user's own move choice.
            return computeLineDiff(m_left, m_right,
                                   m_lineOptions.copyWith({.detectMoves = m_options.detectMoves}));
        }
        m_leftPartner.assign(L.size(), -1);
        m_rightPartner.assign(R.size(), -1);
        pairIdentical();
        pairByName();
        pairByKindAndPosition();
        std::vector<int> unpairedLeft;
        for (int i = 0; i < static_cast<int>(L.size()); ++i)
            if (m_leftPartner[i] < 0)
                unpairedLeft.push_back(i);
        return buildRows(unpairedLeft);
    }

private:
    void pair(int l, int r)
    {
        m_leftPartner[l] = r;
        m_rightPartner[r] = l;
    }

    // Each pass keeps the scan order of the plain description; the maps only replace
    // the linear searches for "the first unpaired right child with ...".
    void pairIdentical()
    {
        const auto &L = m_leftRoot.children;
        const auto &R = m_rightRoot.children;
        QHash<QPair<QString, quint64>, std::vector<int>> byHash;
        for (int r = 0; r < static_cast<int>(R.size()); ++r)
            byHash[{R[r].kind, R[r].hash}].push_back(r);
        for (int l = 0; l < static_cast<int>(L.size()); ++l) {
            const auto it = byHash.constFind({L[l].kind, L[l].hash});
            if (it == byHash.constEnd())
                continue;
            for (int r : *it)
                if (m_rightPartner[r] < 0) {
                    pair(l, r);
                    break;
                }
        }
    }

    void pairByName()
    {
        const auto &L = m_leftRoot.children;
        const auto &R = m_rightRoot.children;
        QHash<QString, std::vector<int>> byName;
        for (int r = 0; r < static_cast<int>(R.size()); ++r)
            if (const auto name = declarationName(R[r]))
                byName[*name].push_back(r);
        for (int l = 0; l < static_cast<int>(L.size()); ++l) {
            if (m_leftPartner[l] >= 0)
                continue;
            const auto name = declarationName(L[l]);
            if (!name)
                continue;
            const auto it = byName.constFind(*name);
            if (it == byName.constEnd())
                continue;
            for (int r : *it)
                if (m_rightPartner[r] < 0) {
                    pair(l, r);
                    break;
                }
        }
    }

    void pairByKindAndPosition()
    {
        const auto &L = m_leftRoot.children;
        const auto &R = m_rightRoot.children;
        QStringList kinds;
        for (int l = 0; l < static_cast<int>(L.size()); ++l)
            if (m_leftPartner[l] < 0 && !kinds.contains(L[l].kind))
                kinds.append(L[l].kind);
        for (const QString &kind : kinds) {
            std::vector<int> lefts;
            std::vector<int> rights;
            for (int l = 0; l < static_cast<int>(L.size()); ++l)
                if (m_leftPartner[l] < 0 && L[l].kind == kind)
                    lefts.push_back(l);
            for (int r = 0; r < static_cast<int>(R.size()); ++r)
                if (m_rightPartner[r] < 0 && R[r].kind == kind)
                    rights.push_back(r);
            for (size_t i = 0; i < std::min(lefts.size(), rights.size()); ++i)
                pair(lefts[i], rights[i]);
        }
    }

    QList<DiffRow> buildRows(const std::vector<int> &unpairedLeft)
    {
        const auto &L = m_leftRoot.children;
        const auto &R = m_rightRoot.children;
        m_leftCursor = m_leftRoot.startLine;
        m_rightCursor = m_rightRoot.startLine;
        std::vector<bool> emitted(unpairedLeft.size(), false);

        for (int p = 0; p < static_cast<int>(R.size()); ++p) {
            const UsirNode &pNode = R[p];
            const int l = m_rightPartner[p];
            if (l < 0) {
                if (m_rightCursor < pNode.startLine)
                    gapRows(std::nullopt, LineRange{m_rightCursor, pNode.startLine - 1});
                addedBlockRows(pNode);
                m_rightCursor = std::max(m_rightCursor, pNode.endLine + 1);
                continue;
            }
            const UsirNode &lNode = L[l];
            // A pair that crosses an earlier one is dropped; its lines fall into gaps.
            if (lNode.startLine < m_leftCursor || pNode.startLine < m_rightCursor)
                continue;
            for (size_t u = 0; u < unpairedLeft.size(); ++u) {
                const UsirNode &uNode = L[unpairedLeft[u]];
                if (emitted[u] || uNode.startLine >= lNode.startLine)
                    continue;
                if (m_leftCursor < uNode.startLine)
                    gapRows(LineRange{m_leftCursor, uNode.startLine - 1}, std::nullopt);
                removedBlockRows(uNode);
                emitted[u] = true;
                m_leftCursor = std::max(m_leftCursor, uNode.endLine + 1);
            }
            if (m_leftCursor < lNode.startLine || m_rightCursor < pNode.startLine)
                gapRows(range(m_leftCursor, lNode.startLine - 1),
                        range(m_rightCursor, pNode.startLine - 1));
            pairedDeclarationRows(lNode, pNode);
            m_leftCursor = std::max(m_leftCursor, lNode.endLine + 1);
            m_rightCursor = std::max(m_rightCursor, pNode.endLine + 1);
        }
        for (size_t u = 0; u < unpairedLeft.size(); ++u) {
            if (emitted[u])
                continue;
            const UsirNode &uNode = L[unpairedLeft[u]];
            if (m_leftCursor < uNode.startLine)
                gapRows(LineRange{m_leftCursor, uNode.startLine - 1}, std::nullopt);
            removedBlockRows(uNode);
            m_leftCursor = std::max(m_leftCursor, uNode.endLine + 1);
        }
        // The last lines of the file, also any that a front end's root does not cover.
        const int leftEnd = std::max(m_leftRoot.endLine, static_cast<int>(m_left.size()) - 1);
        const int rightEnd = std::max(m_rightRoot.endLine, static_cast<int>(m_right.size()) - 1);
        if (leftEnd >= m_leftCursor || rightEnd >= m_rightCursor)
            gapRows(range(m_leftCursor, leftEnd), range(m_rightCursor, rightEnd));
        return m_rows;
    }

    static OptRange range(int from, int to)
    {
        if (from > to)
            return std::nullopt;
        return LineRange{from, to};
    }

    static OptRange clamp(const OptRange &r, const QStringList &lines)
    {
        if (!r)
            return std::nullopt;
        return range(std::max(r->from, 0), std::min(r->to, static_cast<int>(lines.size()) - 1));
    }

    static QStringList slice(const QStringList &lines, const OptRange &r)
    {
        if (!r)
            return {};
        return lines.mid(r->from, r->to - r->from + 1);
    }

    // What a line holds once layout is set aside: a comment-only line is neither
    // blank nor code, so the inner diffs never pair it with either.
    enum class LineClass { blank, comment, code };

    struct CompareForms
    {
        QStringList forms;
        std::vector<LineClass> classes;
    };

    // Lines as the inner diffs compare them (layout and line comments aside); a
    // comment-only line as its comment, so that a changed comment is a change and
    // never matches a blank line.
    static CompareForms compareForms(const QStringList &lines, const QString &language)
    {
        CompareForms out{layoutFreeLines(lines, language), {}};
        out.classes.reserve(size_t(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            QString &form = out.forms[i];
            const QString trimmed = lines[i].trimmed();
            if (!form.isEmpty()) {
                out.classes.push_back(LineClass::code);
            } else if (trimmed.isEmpty()) {
                out.classes.push_back(LineClass::blank);
            } else {
                out.classes.push_back(LineClass::comment);
                form = trimmed;
            }
        }
        return out;
    }

    int nextBlockId() { return ++m_blockCounter; }

    // The rows of two ranges. Two lines are paired as the same only when their forms
    // agree under the user's options, or when both are code inside a declaration that
    // is the same as a whole (`normalised`): a comment is never paired with code, nor
    // with the blank line that took its place. A line on one side only is no change
    // when it is blank or a comment, or when its declaration is the same as a whole.
    QList<DiffRow> diffRanges(const OptRange &leftRange, const OptRange &rightRange, int blockId,
                              bool normalised = false) const
    {
        const CompareForms left = compareForms(slice(m_left, leftRange), m_leftLanguage);
        const CompareForms right = compareForms(slice(m_right, rightRange), m_rightLanguage);
        const QList<DiffRow> inner = computeLineDiff(left.forms, right.forms, m_lineOptions);
        QList<DiffRow> out;
        out.reserve(inner.size());
        const auto append = [&](DiffRow r) {
            r.blockId = blockId;
            r.isBlockStart = out.isEmpty();
            out.append(std::move(r));
        };
        const auto oneSided = [&](bool rightSide, int index, LineClass lineClass) {
            DiffRow r;
            if (rightSide) {
                r.rightLine = rightRange->from + index + 1;
                r.rightText = m_right[rightRange->from + index];
            } else {
                r.leftLine = leftRange->from + index + 1;
                r.leftText = m_left[leftRange->from + index];
            }
            const bool noChange = lineClass != LineClass::code || normalised;
            r.status =
                noChange ? DiffStatus::same : (rightSide ? DiffStatus::added : DiffStatus::removed);
            append(std::move(r));
        };
        for (const DiffRow &row : inner) {
            const int li = row.leftLine ? *row.leftLine - 1 : -1;
            const int ri = row.rightLine ? *row.rightLine - 1 : -1;
            if (li < 0 || ri < 0) {
                if (li >= 0)
                    oneSided(false, li, left.classes[size_t(li)]);
                else
                    oneSided(true, ri, right.classes[size_t(ri)]);
                continue;
            }
            const LineClass lc = left.classes[size_t(li)];
            const LineClass rc = right.classes[size_t(ri)];
            // Equal forms are alike; a changed pair only when both lines are code.
            const bool alike =
                row.status == DiffStatus::same || (lc == LineClass::code && rc == LineClass::code);
            if (!alike) {
                oneSided(false, li, lc);
                oneSided(true, ri, rc);
                continue;
            }
            DiffRow r;
            r.leftLine = leftRange->from + li + 1;
            r.leftText = m_left[leftRange->from + li];
            r.rightLine = rightRange->from + ri + 1;
            r.rightText = m_right[rightRange->from + ri];
            r.status = row.status == DiffStatus::same || normalised ? DiffStatus::same
                                                                    : DiffStatus::modified;
            append(std::move(r));
        }
        return out;
    }

    void gapRows(const OptRange &leftRange, const OptRange &rightRange)
    {
        const OptRange l = clamp(leftRange, m_left);
        const OptRange r = clamp(rightRange, m_right);
        if (!l && !r)
            return;
        const int blockId = m_blockCounter + 1;
        const QList<DiffRow> rows = diffRanges(l, r, blockId);
        if (rows.isEmpty())
            return;
        nextBlockId();
        m_rows.append(rows);
    }

    DiffRow blockHeaderRow(const UsirNode &node, DiffStatus status, int blockId) const
    {
        DiffRow h;
        h.status = status;
        h.blockId = blockId;
        h.isHeader = true;
        h.entityName = declarationName(node);
        h.entityKind = entityKindOf(node);
        h.ruleLabels = labelsOrNone(normRuleLabels(node));
        return h;
    }

    // One-sided blocks start at the side's cursor so that two declarations sharing a
    // line never show that line twice.
    void oneSidedBlockRows(const UsirNode &node, Side side)
    {
        const QStringList &lines = side == Side::right ? m_right : m_left;
        const int cursor = side == Side::right ? m_rightCursor : m_leftCursor;
        const OptRange r = clamp(range(std::max(node.startLine, cursor), node.endLine), lines);
        if (!r)
            return;
        const int blockId = nextBlockId();
        const DiffStatus status = side == Side::right ? DiffStatus::added : DiffStatus::removed;
        m_rows.append(blockHeaderRow(node, status, blockId));
        for (int i = r->from; i <= r->to; ++i) {
            DiffRow row = oneSidedRow(side, i + 1, lines[i]);
            row.blockId = blockId;
            row.isBlockStart = i == r->from;
            m_rows.append(row);
        }
    }

    void addedBlockRows(const UsirNode &node) { oneSidedBlockRows(node, Side::right); }
    void removedBlockRows(const UsirNode &node) { oneSidedBlockRows(node, Side::left); }

    // Two declarations count as the same only when their texts agree once comments and
    // layout are set aside, or when the trees agree and a named rewrite explains the
    // difference. The trees speak for whole declarations, so they count only when
    // neither lost a line to the block before it (`whole`).
    bool sameDeclaration(const UsirNode &l, const UsirNode &r, const QStringList &leftText,
                         const QStringList &rightText, bool whole) const
    {
        if (stripCommentsCollapsed(leftText, m_leftLanguage) ==
            stripCommentsCollapsed(rightText, m_rightLanguage))
            return true;
        if (!whole || l.hash != r.hash)
            return false;
        if (hasNormRules(l) || hasNormRules(r))
            return true;
        return stripCommentsTokens(leftText, m_leftLanguage) ==
               stripCommentsTokens(rightText, m_rightLanguage);
    }

    // Like one-sided blocks, a pair starts at the cursors: a declaration that ends on
    // the line where the next one starts gives that line to the first.
    void pairedDeclarationRows(const UsirNode &l, const UsirNode &r)
    {
        const OptRange lr = clamp(range(std::max(l.startLine, m_leftCursor), l.endLine), m_left);
        const OptRange rr = clamp(range(std::max(r.startLine, m_rightCursor), r.endLine), m_right);
        if (!lr && !rr)
            return;
        const int blockId = nextBlockId();
        const bool whole = l.startLine >= m_leftCursor && r.startLine >= m_rightCursor;
        const bool same = sameDeclaration(l, r, slice(m_left, lr), slice(m_right, rr), whole);
        const QList<DiffRow> content = diffRanges(lr, rr, blockId, same);
        DiffStatus headerStatus = DiffStatus::same;
        if (!same)
            for (const DiffRow &row : content)
                if (row.status != DiffStatus::same)
                    headerStatus = DiffStatus::modified;
        DiffRow header = blockHeaderRow(r, headerStatus, blockId);
        if (!header.entityName)
            header.entityName = declarationName(l);
        QStringList labels = normRuleLabels(l);
        for (const QString &label : normRuleLabels(r))
            if (!labels.contains(label))
                labels.append(label);
        header.ruleLabels = labelsOrNone(labels);
        m_rows.append(header);
        m_rows.append(content);
    }

    const QStringList &m_left;
    const QStringList &m_right;
    const UsirNode &m_leftRoot;
    const UsirNode &m_rightRoot;
    const QString m_leftLanguage;
    const QString m_rightLanguage;
    const DiffOptions m_options;
    const DiffOptions m_lineOptions;

    std::vector<int> m_leftPartner;
    std::vector<int> m_rightPartner;
    QList<DiffRow> m_rows;
    int m_leftCursor = 0;
    int m_rightCursor = 0;
    int m_blockCounter = 0;
};

DiffRow movedCopy(const DiffRow &row, int moveId)
{
    DiffRow m;
    m.leftLine = row.leftLine;
    m.rightLine = row.rightLine;
    m.leftText = row.leftText;
    m.rightText = row.rightText;
    m.status = DiffStatus::moved;
    m.moveId = moveId;
    m.blockId = row.blockId;
    m.isBlockStart = row.isBlockStart;
    return m;
}

template <typename T> QFuture<T> readyFuture(T value)
{
    QFutureInterface<T> fi;
    fi.reportStarted();
    fi.reportResult(value);
    fi.reportFinished();
    return fi.future();
}

QString joinLines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString semanticRightLanguage(const QString &leftLanguage, const DiffOptions &options)
{
    if (isSemanticLanguage(options.rightSemanticLanguage))
        return *options.rightSemanticLanguage;
    return leftLanguage;
}

std::optional<QList<DiffRow>> computeSemanticDiff(const QStringList &leftLines,
                                                  const QStringList &rightLines,
                                                  const QString &leftLanguage,
                                                  const DiffOptions &options)
{
    if (!isSemanticLanguage(leftLanguage))
        return std::nullopt;
    SemanticDiffJob job{leftLines, rightLines, leftLanguage,
                        semanticRightLanguage(leftLanguage, options), options};
    return semanticDiffWorker(job);
}

std::optional<QList<DiffRow>> semanticDiffWorker(const SemanticDiffJob &job)
{
    try {
        const auto leftRoot = parseSourceToUsir(job.leftLanguage, joinLines(job.leftLines));
        if (!leftRoot)
            return std::nullopt;
        const auto rightRoot = parseSourceToUsir(job.rightLanguage, joinLines(job.rightLines));
        if (!rightRoot)
            return std::nullopt;
        return semanticDiffTrees(job.leftLines, job.rightLines, job.leftLanguage, *leftRoot,
                                 job.options, job.rightLanguage, *rightRoot);
    } catch (...) {
        // Whatever failed, the caller falls back to the plain line diff.
        return std::nullopt;
    }
}

QFuture<std::optional<QList<DiffRow>>> semanticDiffInBackground(const QStringList &leftLines,
                                                                const QStringList &rightLines,
                                                                const QString &leftLanguage,
                                                                const DiffOptions &options)
{
    using Result = std::optional<QList<DiffRow>>;
    if (!isSemanticLanguage(leftLanguage))
        return readyFuture<Result>(std::nullopt);
    SemanticDiffJob job{leftLines, rightLines, leftLanguage,
                        semanticRightLanguage(leftLanguage, options), options};
    try {
        return QtConcurrent::run([job]() -> Result { return semanticDiffWorker(job); });
    } catch (...) {
        return readyFuture<Result>(std::nullopt);
    }
}

QList<DiffRow> semanticDiffTrees(const QStringList &leftLines, const QStringList &rightLines,
                                 const QString &leftLanguage, const UsirNode &leftRoot,
                                 const DiffOptions &options, const QString &rightLanguage,
                                 const UsirNode &rightRoot)
{
    SemanticMatcher matcher(leftLines, rightLines, leftRoot, rightRoot, leftLanguage, rightLanguage,
                            options);
    return finishSemanticRows(matcher.match(), options);
}

QList<DiffRow> finishSemanticRows(const QList<DiffRow> &rows, const DiffOptions &options)
{
    if (options.detectMoves)
        return markMovedDeclarationHeaders(detectSemanticMoves(rows, options));
    return markMovedDeclarationHeaders(rows);
}

QList<DiffRow> detectSemanticMoves(const QList<DiffRow> &rows, const DiffOptions &options)
{
    // Lines pair by the key the user's options compare them by (the raw text by default).
    const IgnorePatternList &patterns = ignorePatternsFor(options.ignorePatterns);
    const auto keyOf = [&](const QString &text) {
        return normalizeLineForCompare(text, options, patterns);
    };
    // Lines an ignore pattern hides share one key but are not the same text.
    const QString &ignored = ignoredLineKey();
    QHash<QString, std::vector<int>> removedByKey;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].status != DiffStatus::removed || !rows[i].leftText)
            continue;
        const QString key = keyOf(*rows[i].leftText);
        if (key != ignored)
            removedByKey[key].push_back(i);
    }
    QHash<QString, size_t> nextOfKey;

    QList<DiffRow> out = rows;
    // Gap diffs may have numbered moves of their own already; new ones follow them.
    int moveId = 0;
    for (const DiffRow &row : rows)
        moveId = std::max(moveId, row.moveId.value_or(0));
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].status != DiffStatus::added || !rows[i].rightText)
            continue;
        const QString key = keyOf(*rows[i].rightText);
        if (key == ignored)
            continue;
        const auto it = removedByKey.constFind(key);
        if (it == removedByKey.constEnd())
            continue;
        size_t &next = nextOfKey[key];
        if (next >= it->size())
            continue;
        const int partner = (*it)[next++];
        ++moveId;
        out[partner] = movedCopy(rows[partner], moveId);
        out[i] = movedCopy(rows[i], moveId);
    }
    return out;
}

QList<DiffRow> markMovedDeclarationHeaders(const QList<DiffRow> &rows)
{
    struct Block
    {
        int header = -1;
        std::vector<int> content;
    };
    QHash<int, Block> blocks;
    std::vector<int> blockOrder;
    bool anyHeader = false;
    QHash<int, int> firstLeftOfMove;
    QHash<int, int> firstRightOfMove;
    for (int i = 0; i < rows.size(); ++i) {
        const DiffRow &row = rows[i];
        if (row.moveId) {
            if (row.leftLine && !firstLeftOfMove.contains(*row.moveId))
                firstLeftOfMove.insert(*row.moveId, *row.leftLine);
            if (row.rightLine && !firstRightOfMove.contains(*row.moveId))
                firstRightOfMove.insert(*row.moveId, *row.rightLine);
        }
        if (!row.blockId)
            continue;
        if (!blocks.contains(*row.blockId))
            blockOrder.push_back(*row.blockId);
        Block &block = blocks[*row.blockId];
        if (row.isHeader) {
            block.header = i;
            anyHeader = true;
        } else {
            block.content.push_back(i);
        }
    }
    if (!anyHeader)
        return rows;

    QList<DiffRow> out = rows;
    for (int id : blockOrder) {
        const Block &block = blocks[id];
        if (block.header < 0)
            continue;
        std::optional<int> moveId;
        bool allMoved = true;
        bool anyText = false;
        for (int i : block.content) {
            const DiffRow &row = rows[i];
            if (!row.leftText && !row.rightText)
                continue;
            anyText = true;
            if (row.status != DiffStatus::moved) {
                allMoved = false;
                break;
            }
            if (!moveId && row.moveId)
                moveId = row.moveId;
        }
        if (!anyText || !allMoved || !moveId)
            continue;
        DiffRow header = rows[block.header];
        header.status = DiffStatus::moved;
        header.isBlockStart = false;
        const DiffRow &first = rows[block.content.front()];
        if (first.leftLine)
            header.partnerRightLine = firstRightOfMove.value(*moveId);
        else
            header.partnerLeftLine = firstLeftOfMove.value(*moveId);
        out[block.header] = header;
    }
    return out;
}

} // namespace quorvane
