#include "structural_matcher.h"

#include "background_work.h"
#include "front_end_registry.h"
#include "language_for_path.h"
#include "line_diff.h"
#include "line_normalization.h"
#include "structural_rules.h"

#include <QFutureInterface>
#include <QHash>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <numeric>
#include <system_error>
#include <unordered_map>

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

// A declaration's lines as the inner diffs compare them, blank and comment-only lines
// left out, hashed and sorted (a multiset to measure likeness by), and their forms.
struct Print
{
    std::vector<uint> hashes;
    LineForms forms; // only when `kept`: none where the whole file's forms serve
    bool kept = false;
};

// One possible pairing of a left and a right declaration, worth `weight`.
struct Candidate
{
    int left = 0;
    int right = 0;
    double weight = 0;
};

// The heaviest chain of candidates strictly increasing on both sides: the
// order-preserving pairing a line diff would make, weighted by what each pair keeps
// out of the changed rows. Right indexes lie in [rightBase, rightBase + rightCount).
std::vector<std::pair<int, int>> heaviestChain(std::vector<Candidate> candidates, int rightBase,
                                               int rightCount)
{
    if (candidates.empty())
        return {};
    // Left ascending and, for one left, right descending: a prefix query over right
    // indexes below a candidate's then never sees another candidate of its own left.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.left != b.left ? a.left < b.left : a.right > b.right;
    });
    struct Best
    {
        double value = 0;
        int candidate = -1;
    };
    std::vector<Best> tree(size_t(rightCount) + 1); // Fenwick tree of prefix maxima
    std::vector<int> previous(candidates.size(), -1);
    std::vector<double> total(candidates.size(), 0);
    Best overall;
    for (int c = 0; c < static_cast<int>(candidates.size()); ++c) {
        const int position = candidates[size_t(c)].right - rightBase; // 0-based
        Best below;
        for (int i = position; i > 0; i -= i & -i)
            if (tree[size_t(i)].value > below.value)
                below = tree[size_t(i)];
        total[size_t(c)] = below.value + candidates[size_t(c)].weight;
        previous[size_t(c)] = below.candidate;
        const Best mine{total[size_t(c)], c};
        for (int i = position + 1; i <= rightCount; i += i & -i)
            if (mine.value > tree[size_t(i)].value)
                tree[size_t(i)] = mine;
        if (mine.value > overall.value)
            overall = mine;
    }
    std::vector<std::pair<int, int>> chain;
    for (int c = overall.candidate; c >= 0; c = previous[size_t(c)])
        chain.emplace_back(candidates[size_t(c)].left, candidates[size_t(c)].right);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Keys that repeat many times on both sides (the same small declaration over and
// over) would give a quadratic number of candidates; past this many, an occurrence
// only pairs with those of about the same rank on the other side.
constexpr int allPairsOfAKeyLimit = 4096;
constexpr int rankWindow = 8;

// What a pair of each kind is worth per line it keeps in place: identical pairs over
// pairs of one kind and name, over pairs of one name, over pairs found by likeness
// (worth their likeness, at most 1).
constexpr double identicalWeight = 4;
constexpr double sameNameWeight = 2;
constexpr double nameOnlyWeight = 1.5;
constexpr double equalTextBonus = 0.5;
// Declarations of one name pair at once when both have at most this many lines or
// they share this part of the larger's lines; others only where likeness finds
// nothing better.
constexpr double smallDeclarationLines = 3;
constexpr double trustedNameShare = 0.3;

// Two declarations that share fewer of their lines than this are not the same
// declaration changed, and stay a removal and an addition.
constexpr double similarEnough = 0.3;
// Unaligned declarations on both sides of a gap are diffed line by line once they
// share this many lines, and this share of the smaller side's.
constexpr int sharedLinesAtLeast = 3;
constexpr double sharedLinesShare = 0.3;
// Gaps with more same-kind pairs than this compare each declaration only with those
// near its own relative place on the other side.
constexpr long long similarityPairLimit = 20000;
constexpr int similarityBand = 32;

class SemanticMatcher
{
    // Rows as they are made: moved into place, never copied a node at a time.
    using Rows = std::vector<DiffRow>;

public:
    SemanticMatcher(const QStringList &leftLines, const QStringList &rightLines,
                    const UsirNode &leftRoot, const UsirNode &rightRoot, QString leftLanguage,
                    QString rightLanguage, const DiffOptions &options,
                    const FileLineForms *leftForms = nullptr,
                    const FileLineForms *rightForms = nullptr)
        : m_left(leftLines)
        , m_right(rightLines)
        , m_leftRoot(leftRoot)
        , m_rightRoot(rightRoot)
        , m_leftLanguage(std::move(leftLanguage))
        , m_rightLanguage(std::move(rightLanguage))
        , m_options(options)
        , m_lineOptions(innerLineOptions(options))
        , m_leftFileForms(leftForms)
        , m_rightFileForms(rightForms)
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
        // A row for each line of either side, at most, headers aside: room made once,
        // not grown by copies of the rows made so far.
        m_rows.reserve(m_left.size() + m_right.size());
        m_leftPartner.assign(L.size(), -1);
        m_rightPartner.assign(R.size(), -1);
        m_leftMove.assign(L.size(), 0);
        m_rightMove.assign(R.size(), 0);
        alignByIdentityAndName();
        forEachGap([this](int lb, int le, int rb, int re) { alignBySimilarity(lb, le, rb, re); });
        if (m_options.detectMoves)
            pairMovedDeclarations();
        return buildRows();
    }

private:
    // ---- alignment -------------------------------------------------------------------

    static int lineCount(const UsirNode &node) { return node.endLine - node.startLine + 1; }

    // The lines a pair can keep in place: those of the smaller declaration.
    double pairWeight(int l, int r) const
    {
        return std::min(lineCount(m_leftRoot.children[size_t(l)]),
                        lineCount(m_rightRoot.children[size_t(r)]));
    }

    void takeChain(const std::vector<std::pair<int, int>> &chain)
    {
        for (const auto &[l, r] : chain) {
            m_leftPartner[size_t(l)] = r;
            m_rightPartner[size_t(r)] = l;
        }
    }

    // Calls back with each stretch [lb, le) x [rb, re) of declarations between two
    // aligned pairs (or an end) that holds unaligned ones on both sides.
    template <typename F> void forEachGap(F &&gap) const
    {
        const int n = static_cast<int>(m_leftPartner.size());
        const int m = static_cast<int>(m_rightPartner.size());
        int lb = 0;
        int rb = 0;
        for (int l = 0; l <= n; ++l) {
            if (l < n && m_leftPartner[size_t(l)] < 0)
                continue;
            const int r = l < n ? m_leftPartner[size_t(l)] : m;
            if (lb < l && rb < r)
                gap(lb, l, rb, r);
            lb = l + 1;
            rb = r + 1;
        }
    }

    // Candidates of declarations that share a key, within [lb, le) x [rb, re).
    template <typename Key>
    std::vector<Candidate> candidatesByKey(int lb, int le, int rb, int re, double factor,
                                           const std::function<std::optional<Key>(Side, int)> &key)
    {
        QHash<Key, std::vector<int>> rightsOf;
        for (int r = rb; r < re; ++r)
            if (const std::optional<Key> k = key(Side::right, r))
                rightsOf[*k].push_back(r);
        QHash<Key, std::vector<int>> leftsOf;
        for (int l = lb; l < le; ++l)
            if (const std::optional<Key> k = key(Side::left, l))
                if (rightsOf.contains(*k))
                    leftsOf[*k].push_back(l);
        std::vector<Candidate> out;
        for (auto it = leftsOf.cbegin(); it != leftsOf.cend(); ++it) {
            const std::vector<int> &lefts = it.value();
            const std::vector<int> &rights = rightsOf[it.key()];
            const bool all =
                static_cast<long long>(lefts.size()) * static_cast<long long>(rights.size()) <=
                allPairsOfAKeyLimit;
            for (int i = 0; i < static_cast<int>(lefts.size()); ++i)
                for (int j = 0; j < static_cast<int>(rights.size()); ++j)
                    if (all || std::abs(i - j) <= rankWindow)
                        out.push_back({lefts[size_t(i)], rights[size_t(j)],
                                       factor * pairWeight(lefts[size_t(i)], rights[size_t(j)])});
        }
        return out;
    }

    const UsirNode &nodeOf(Side side, int index) const
    {
        return side == Side::left ? m_leftRoot.children[size_t(index)]
                                  : m_rightRoot.children[size_t(index)];
    }

    std::optional<QPair<QString, quint64>> identityOf(Side side, int index) const
    {
        const UsirNode &node = nodeOf(side, index);
        return QPair<QString, quint64>(node.kind, node.hash);
    }

    // One order-preserving alignment over identical declarations and declarations of
    // one name: identity counts most, then kind and name, then the name alone, each
    // by the lines it keeps in place. One chain rather than pass after pass, so that
    // a small identical line (an "#endif") far off never outweighs the large
    // declaration it would cut from its partner.
    void alignByIdentityAndName()
    {
        // Identical ends pair first, as in a line diff: a repeated small declaration
        // (the closing "#endif") then pairs with its own counterpart at the end.
        int lb = 0;
        int rb = 0;
        int le = static_cast<int>(m_leftPartner.size());
        int re = static_cast<int>(m_rightPartner.size());
        for (; lb < le && rb < re && identityOf(Side::left, lb) == identityOf(Side::right, rb);
             ++lb, ++rb)
            takeChain({{lb, rb}});
        for (; lb < le && rb < re &&
               identityOf(Side::left, le - 1) == identityOf(Side::right, re - 1);
             --le, --re)
            takeChain({{le - 1, re - 1}});
        std::vector<Candidate> candidates = candidatesByKey<QPair<QString, quint64>>(
            lb, le, rb, re, identicalWeight, [this](Side s, int i) { return identityOf(s, i); });
        // Among declarations equal but for comments and layout (every "#endif" of a
        // header), the one whose text is equal too is the partner.
        // A pair of one name that is identical too is already a candidate worth more
        // (four times the lines it keeps against at most twice its lines and one):
        // its likeness need not be measured.
        QSet<quint64> identicalPairs;
        for (Candidate &c : candidates) {
            if (sameText(c.left, c.right))
                c.weight += equalTextBonus;
            if (pairWeight(c.left, c.right) >= 1)
                identicalPairs.insert(pairKey(c.left, c.right));
        }
        for (const bool sameKind : {true, false}) {
            const auto key = [this, sameKind](Side side, int index) -> std::optional<QString> {
                const UsirNode &node = nodeOf(side, index);
                const std::optional<QString> name = declarationName(node);
                if (!name)
                    return std::nullopt;
                return sameKind ? node.kind + QLatin1Char('\n') + *name : *name;
            };
            // A name shared by declarations that share next to nothing else (a
            // function whose body went to a helper, which kept the name for a
            // wrapper) waits for the gaps, where likeness may find a better partner.
            for (Candidate c : candidatesByKey<QString>(lb, le, rb, re, 1, key)) {
                if (identicalPairs.contains(pairKey(c.left, c.right)))
                    continue;
                const double common = commonLines(c.left, c.right);
                const int larger = std::max(lineCount(nodeOf(Side::left, c.left)),
                                            lineCount(nodeOf(Side::right, c.right)));
                if (larger > smallDeclarationLines && common < trustedNameShare * larger)
                    continue;
                c.weight = (sameKind ? sameNameWeight : nameOnlyWeight) * (common + 1);
                candidates.push_back(c);
            }
        }
        takeChain(heaviestChain(std::move(candidates), rb, re - rb));
    }

    static quint64 pairKey(int l, int r) { return quint64(uint(l)) << 32 | uint(r); }

    bool sameText(int l, int r) const
    {
        const UsirNode &ln = nodeOf(Side::left, l);
        const UsirNode &rn = nodeOf(Side::right, r);
        return slice(m_left, clamp(range(ln.startLine, ln.endLine), m_left)) ==
               slice(m_right, clamp(range(rn.startLine, rn.endLine), m_right));
    }

    // The lines two declarations have in common, as multisets.
    double commonLines(int l, int r)
    {
        const std::vector<uint> &a = fingerprint(Side::left, l);
        const std::vector<uint> &b = fingerprint(Side::right, r);
        return likeness(a, b) * double(a.size() + b.size()) / 2;
    }

    // The declaration's lines as the inner diffs compare them, blank and comment-only
    // lines left out, hashed and sorted: a multiset to measure likeness by.
    const std::vector<uint> &fingerprint(Side side, int index)
    {
        return printOf(side, index).hashes;
    }

    // A declaration's lines as fingerprint reads them, kept for the line diff of the
    // pair it may become: a declaration weighed for likeness is most often one that
    // changed.
    const Print &printOf(Side side, int index)
    {
        auto &cache = side == Side::left ? m_leftPrints : m_rightPrints;
        if (cache.empty())
            cache.resize(side == Side::left ? m_leftPartner.size() : m_rightPartner.size());
        std::optional<Print> &print = cache[size_t(index)];
        if (!print) {
            const OptRange whole = wholeRange(side, index);
            print.emplace();
            const FileLineForms *file = fileForms(side);
            const int count = whole ? whole->to - whole->from + 1 : 0;
            if (file && whole && file->serves(whole->from, count)) {
                // The file's forms are the declaration's: the line diff reads them there.
                for (int i = whole->from; i <= whole->to; ++i)
                    if (!file->forms.forms[i].isEmpty())
                        print->hashes.push_back(file->formHashes[size_t(i)]);
            } else {
                const QStringList &lines = side == Side::left ? m_left : m_right;
                print->forms = formsOf(side, slice(lines, whole), whole ? whole->from : -1);
                print->kept = true;
                for (const QString &form : std::as_const(print->forms.forms))
                    if (!form.isEmpty())
                        print->hashes.push_back(qHash(form));
            }
            std::sort(print->hashes.begin(), print->hashes.end());
        }
        return *print;
    }

    const FileLineForms *fileForms(Side side) const
    {
        return side == Side::left ? m_leftFileForms : m_rightFileForms;
    }

    // The forms of some lines of a side, from those of the whole file when they were
    // made and serve: `from` is the first line's index when the lines are a stretch of
    // the file, else -1.
    LineForms formsOf(Side side, const QStringList &text, int from) const
    {
        if (const FileLineForms *file = fileForms(side); file && from >= 0)
            if (std::optional<LineForms> ready = file->stretch(from, int(text.size())))
                return *std::move(ready);
        return lineForms(text, side == Side::left ? m_leftLanguage : m_rightLanguage);
    }

    // The forms printOf keeps of a declaration, if it has them.
    const LineForms *keptForms(Side side, int index) const
    {
        const auto &cache = side == Side::left ? m_leftPrints : m_rightPrints;
        if (size_t(index) >= cache.size() || !cache[size_t(index)] || !cache[size_t(index)]->kept)
            return nullptr;
        return &cache[size_t(index)]->forms;
    }

    OptRange wholeRange(Side side, int index) const
    {
        const UsirNode &node = nodeOf(side, index);
        return clamp(range(node.startLine, node.endLine), side == Side::left ? m_left : m_right);
    }

    // Dice's coefficient of the two line multisets.
    static double likeness(const std::vector<uint> &a, const std::vector<uint> &b)
    {
        if (a.empty() || b.empty())
            return a.empty() && b.empty() ? 1.0 : 0.0;
        size_t common = 0;
        for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
            if (a[i] < b[j]) {
                ++i;
            } else if (b[j] < a[i]) {
                ++j;
            } else {
                ++common;
                ++i;
                ++j;
            }
        }
        return 2.0 * double(common) / double(a.size() + b.size());
    }

    void alignBySimilarity(int lb, int le, int rb, int re)
    {
        // Declarations cut up differently on the two sides (one of them holding the
        // code of several) pair badly one to one: the gap's line diff keeps more.
        const bool shared = shareLines(lb, le, rb, re);
        if (shared && le - lb != re - rb)
            return;
        const long long pairs = static_cast<long long>(le - lb) * (re - rb);
        const bool banded = pairs > similarityPairLimit;
        std::vector<Candidate> candidates;
        for (int l = lb; l < le; ++l) {
            const UsirNode &ln = m_leftRoot.children[size_t(l)];
            const double place = double(l - lb) / double(le - lb);
            for (int r = rb; r < re; ++r) {
                const UsirNode &rn = m_rightRoot.children[size_t(r)];
                if (ln.kind != rn.kind)
                    continue;
                if (banded && std::abs((r - rb) - place * (re - rb)) > similarityBand)
                    continue;
                const std::vector<uint> &a = fingerprint(Side::left, l);
                const std::vector<uint> &b = fingerprint(Side::right, r);
                // Dice's coefficient can reach at most this for two sizes.
                const double bound =
                    2.0 * double(std::min(a.size(), b.size())) / double(a.size() + b.size());
                if (!a.empty() && !b.empty() && bound < similarEnough)
                    continue;
                const double like = likeness(a, b);
                if (like >= similarEnough)
                    candidates.push_back({l, r, like * double(a.size() + b.size()) / 2});
            }
        }
        // Declarations of one name that share little: a pair still, unless likeness
        // found the declaration a better partner, or unless the gap's declarations
        // share many lines across such pairs (the front end cut the same code up
        // otherwise): then the gap's line diff keeps more of them.
        if (!shared) {
            const auto name = [this](Side side, int index) {
                return declarationName(nodeOf(side, index));
            };
            for (Candidate c : candidatesByKey<QString>(lb, le, rb, re, 1, name)) {
                c.weight = commonLines(c.left, c.right) + 1;
                candidates.push_back(c);
            }
        }
        takeChain(heaviestChain(std::move(candidates), rb, re - rb));
    }

    // Declarations outside the alignment that are identical to one on the other side
    // outside it too moved there; the alignment kept the most lines in place, so these
    // are the fewest that can explain the new order.
    void pairMovedDeclarations()
    {
        QHash<QPair<QString, quint64>, std::vector<int>> unalignedLeft;
        for (int l = 0; l < static_cast<int>(m_leftPartner.size()); ++l)
            if (m_leftPartner[size_t(l)] < 0)
                unalignedLeft[*identityOf(Side::left, l)].push_back(l);
        QHash<QPair<QString, quint64>, size_t> used;
        int moveId = 0;
        for (int r = 0; r < static_cast<int>(m_rightPartner.size()); ++r) {
            if (m_rightPartner[size_t(r)] >= 0)
                continue;
            const QPair<QString, quint64> key = *identityOf(Side::right, r);
            const auto it = unalignedLeft.constFind(key);
            if (it == unalignedLeft.constEnd())
                continue;
            size_t &next = used[key];
            if (next >= it->size())
                continue;
            const int l = (*it)[next++];
            m_leftMove[size_t(l)] = ++moveId;
            m_rightMove[size_t(r)] = moveId;
        }
    }

    // ---- rows ------------------------------------------------------------------------

    QList<DiffRow> buildRows()
    {
        const auto &L = m_leftRoot.children;
        const auto &R = m_rightRoot.children;
        m_leftCursor = m_leftRoot.startLine;
        m_rightCursor = m_rightRoot.startLine;
        int lb = 0;
        int rb = 0;
        for (int l = 0; l < static_cast<int>(L.size()); ++l) {
            const int r = m_leftPartner[size_t(l)];
            if (r < 0)
                continue;
            gapRows(lb, l, rb, r, L[size_t(l)].startLine - 1, R[size_t(r)].startLine - 1);
            pairedDeclarationRows(l, r);
            m_leftCursor = std::max(m_leftCursor, L[size_t(l)].endLine + 1);
            m_rightCursor = std::max(m_rightCursor, R[size_t(r)].endLine + 1);
            lb = l + 1;
            rb = r + 1;
        }
        // The last lines of the file, also any that a front end's root does not cover.
        const int leftEnd = std::max(m_leftRoot.endLine, static_cast<int>(m_left.size()) - 1);
        const int rightEnd = std::max(m_rightRoot.endLine, static_cast<int>(m_right.size()) - 1);
        gapRows(lb, static_cast<int>(L.size()), rb, static_cast<int>(R.size()), leftEnd, rightEnd);
        return std::move(m_rows);
    }

    // The toolkit's list copies what it appends: each row is moved into an empty one
    // instead.
    void addRow(DiffRow &&row)
    {
        m_rows.append(DiffRow());
        m_rows.last() = std::move(row);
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

    static std::vector<int> indexesOf(const OptRange &r)
    {
        std::vector<int> out;
        if (r)
            for (int i = r->from; i <= r->to; ++i)
                out.push_back(i);
        return out;
    }

    // What a line holds once layout is set aside: a comment-only line is neither
    // blank nor code, so the inner diffs never pair it with either.
    enum class LineClass { blank, comment, code };

    struct CompareForms
    {
        QStringList forms;
        QStringList tokens; // what lines pair by: their tokens, layout aside
        std::vector<LineClass> classes;
    };

    // Lines as the inner diffs compare them (layout and line comments aside); a
    // comment-only line as its comment, so that a changed comment is a change and
    // never matches a blank line.
    // `codeComments` marks the file's comment lines that are code (`indexes` places the
    // lines in the file).
    CompareForms compareForms(Side side, const QStringList &lines, const std::vector<int> &indexes,
                              const LineForms *kept) const
    {
        const std::vector<bool> &codeComments =
            side == Side::left ? m_leftCodeComments : m_rightCodeComments;
        const bool stretch =
            !indexes.empty() && indexes.back() - indexes.front() + 1 == int(indexes.size());
        LineForms forms = kept ? *kept : formsOf(side, lines, stretch ? indexes.front() : -1);
        CompareForms out{std::move(forms.forms), std::move(forms.tokens), {}};
        out.classes.reserve(size_t(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            QString &form = out.forms[i];
            if (!form.isEmpty()) {
                out.classes.push_back(LineClass::code);
                // A line of block comments only has no tokens, yet is no blank line.
                if (out.tokens[i].isEmpty())
                    out.tokens[i] = form;
                continue;
            }
            const QString trimmed = lines[i].trimmed();
            if (trimmed.isEmpty()) {
                out.classes.push_back(LineClass::blank);
            } else if (size_t(indexes[size_t(i)]) < codeComments.size() &&
                       codeComments[size_t(indexes[size_t(i)])]) {
                out.classes.push_back(LineClass::code);
                form = trimmed.simplified();
                out.tokens[i] = form;
            } else {
                // Marked, so that a comment never matches code of the same text (a line
                // a splice made part of the comment above).
                out.classes.push_back(LineClass::comment);
                form = QChar(0x1) + trimmed;
                out.tokens[i] = form;
            }
        }
        return out;
    }

    int nextBlockId() { return ++m_blockCounter; }

    // One row of a line diff by its 0-based lines (-1 for none): a removed line directly
    // followed by an added one is one changed row, as in computeLineDiff's rows.
    struct LineStep
    {
        int left = -1;
        int right = -1;
        bool same = false;
    };

    std::vector<LineStep> lineSteps(const QStringList &left, const QStringList &right) const
    {
        std::vector<LineStep> steps;
        if (left.size() + right.size() > positionalDiffThreshold) {
            for (const DiffRow &row : computeLineDiff(left, right, m_lineOptions))
                steps.push_back({row.leftLine ? *row.leftLine - 1 : -1,
                                 row.rightLine ? *row.rightLine - 1 : -1,
                                 row.status == DiffStatus::same});
            return steps;
        }
        const EditScript script = lineEditScript(left, right, m_lineOptions);
        steps.reserve(script.size());
        for (const EditOp &op : script) {
            if (op.type == EditOp::added && !steps.empty() && steps.back().left >= 0 &&
                steps.back().right < 0 && !steps.back().same) {
                steps.back().right = op.rightIndex;
                continue;
            }
            steps.push_back({op.type == EditOp::added ? -1 : op.leftIndex,
                             op.type == EditOp::removed ? -1 : op.rightIndex,
                             op.type == EditOp::same});
        }
        return steps;
    }

    // Most lines of two versions did not change: when both lists hold the same lines,
    // read the same way (no comment line code on one side only), their rows pair line
    // for line, as the inner diffs would pair them, without comparing any forms.
    bool sameLines(const std::vector<int> &leftIndexes, const std::vector<int> &rightIndexes,
                   Rows &rows) const
    {
        if (leftIndexes.size() != rightIndexes.size() || m_leftLanguage != m_rightLanguage)
            return false;
        const auto codeComment = [](const std::vector<bool> &marks, int line) {
            return size_t(line) < marks.size() && marks[size_t(line)];
        };
        for (size_t k = 0; k < leftIndexes.size(); ++k)
            if (m_left[leftIndexes[k]] != m_right[rightIndexes[k]] ||
                codeComment(m_leftCodeComments, leftIndexes[k]) !=
                    codeComment(m_rightCodeComments, rightIndexes[k]))
                return false;
        rows.reserve(rows.size() + leftIndexes.size());
        for (size_t k = 0; k < leftIndexes.size(); ++k) {
            DiffRow row;
            row.leftLine = leftIndexes[k] + 1;
            row.leftText = m_left[leftIndexes[k]];
            row.rightLine = rightIndexes[k] + 1;
            row.rightText = m_right[rightIndexes[k]];
            rows.push_back(std::move(row));
        }
        return true;
    }

    // The rows of two lists of 0-based line indexes (each ascending), without block
    // numbers. Lines equal as they stand pair first, as in the line diff, so that a line
    // that differs from its partner in layout only (a closing brace, a statement whose
    // comment changed) never pairs with another one of the same form; the lines between
    // them pair by their forms (`formRows`).
    // `leftForms` and `rightForms`, when given, are the lines' forms already made.
    Rows diffLines(const std::vector<int> &leftIndexes, const std::vector<int> &rightIndexes,
                   bool normalised = false, const LineForms *leftForms = nullptr,
                   const LineForms *rightForms = nullptr) const
    {
        Rows out;
        out.reserve(leftIndexes.size() + rightIndexes.size());
        LinesToPair lines;
        lines.leftText.reserve(qsizetype(leftIndexes.size()));
        lines.rightText.reserve(qsizetype(rightIndexes.size()));
        for (int i : leftIndexes)
            lines.leftText.append(m_left[i]);
        for (int i : rightIndexes)
            lines.rightText.append(m_right[i]);
        lines.left = compareForms(Side::left, lines.leftText, leftIndexes, leftForms);
        lines.right = compareForms(Side::right, lines.rightText, rightIndexes, rightForms);
        lines.leftIndexes = &leftIndexes;
        lines.rightIndexes = &rightIndexes;
        std::vector<int> leftRun;
        std::vector<int> rightRun;
        const auto flush = [&] {
            formRows(lines, leftRun, rightRun, normalised, out);
            leftRun.clear();
            rightRun.clear();
        };
        for (const LineStep &step : lineSteps(lines.leftText, lines.rightText)) {
            const int li = step.left;
            const int ri = step.right;
            // Equal text with unequal forms (a line a splice made part of a comment)
            // is no anchor, nor is a blank line, which is layout wherever it stands.
            if (step.same && li >= 0 && ri >= 0 &&
                lines.left.classes[size_t(li)] != LineClass::blank &&
                lines.left.classes[size_t(li)] == lines.right.classes[size_t(ri)] &&
                lines.left.forms[li] == lines.right.forms[ri]) {
                flush();
                out.push_back(lines.row({li, ri, DiffStatus::same}));
                continue;
            }
            if (li >= 0)
                leftRun.push_back(li);
            if (ri >= 0)
                rightRun.push_back(ri);
        }
        flush();
        // Anchors of text a relayout left equal (a closing brace that went to another
        // depth) can mislead: the pairing by tokens alone wins where it costs less
        // (`rowCost`). Its rows are made only when it wins.
        const bool anyChange = std::any_of(
            out.begin(), out.end(), [](const DiffRow &r) { return r.status != DiffStatus::same; });
        if (anyChange) {
            std::vector<int> allLeft(size_t(lines.leftText.size()));
            std::vector<int> allRight(size_t(lines.rightText.size()));
            std::iota(allLeft.begin(), allLeft.end(), 0);
            std::iota(allRight.begin(), allRight.end(), 0);
            std::vector<PairedLine> byTokens;
            byTokens.reserve(allLeft.size() + allRight.size());
            long long tokensCost = 0;
            pairRun(lines, allLeft, allRight, normalised, [&](const PairedLine &p) {
                tokensCost += rowCost(lines, p);
                byTokens.push_back(p);
            });
            long long anchorsCost = 0;
            for (const DiffRow &r : out)
                anchorsCost += rowCost(r);
            if (tokensCost < anchorsCost) {
                Rows rows;
                rows.reserve(byTokens.size());
                for (const PairedLine &p : byTokens)
                    rows.push_back(lines.row(p));
                return rows;
            }
        }
        return out;
    }

    bool sameUnderOptions(const QString &left, const QString &right) const
    {
        if (left == right)
            return true;
        const IgnorePatternList &patterns = ignorePatternsFor(m_lineOptions.ignorePatterns);
        return normalizeLineForCompare(left, m_lineOptions, patterns) ==
               normalizeLineForCompare(right, m_lineOptions, patterns);
    }

    // One row of a run as `formRows` pairs it: lines by their indexes into a
    // `LinesToPair` (-1 for none).
    struct PairedLine
    {
        int left = -1;
        int right = -1;
        DiffStatus status = DiffStatus::same;
    };

    // The lines of a diffLines call with their compare forms.
    struct LinesToPair
    {
        QStringList leftText;
        QStringList rightText;
        CompareForms left;
        CompareForms right;
        const std::vector<int> *leftIndexes = nullptr;
        const std::vector<int> *rightIndexes = nullptr;

        DiffRow row(const PairedLine &p) const
        {
            DiffRow r;
            if (p.left >= 0) {
                r.leftLine = (*leftIndexes)[size_t(p.left)] + 1;
                r.leftText = leftText[p.left];
            }
            if (p.right >= 0) {
                r.rightLine = (*rightIndexes)[size_t(p.right)] + 1;
                r.rightText = rightText[p.right];
            }
            r.status = p.status;
            return r;
        }
    };

    // The rows of one run of lines between anchors (indexes into `lines`). Two lines are
    // paired as the same only when their forms agree under the user's options, or when
    // both are code inside a declaration that is the same as a whole (`normalised`): a
    // comment is never paired with code, nor with the blank line that took its place. A
    // line on one side only is no change when it is blank or a comment, or when its
    // declaration is the same as a whole.
    void formRows(const LinesToPair &lines, const std::vector<int> &leftRun,
                  const std::vector<int> &rightRun, bool normalised, Rows &out) const
    {
        pairRun(lines, leftRun, rightRun, normalised,
                [&](const PairedLine &p) { out.push_back(lines.row(p)); });
    }

    // What a row costs in a pairing of lines: a changed row counts twice (it shows as
    // one and its lines are in the patch), each of its lines whose text differs from its
    // partner's (or that has none) once.
    static long long rowCost(DiffStatus status, int linesOfOtherText)
    {
        return (status != DiffStatus::same ? 2 : 0) + linesOfOtherText;
    }
    static long long rowCost(const DiffRow &r)
    {
        return rowCost(
            r.status, r.leftText == r.rightText ? 0 : (r.leftText ? 1 : 0) + (r.rightText ? 1 : 0));
    }
    static long long rowCost(const LinesToPair &lines, const PairedLine &p)
    {
        if (p.left < 0 || p.right < 0)
            return rowCost(p.status, 1);
        return rowCost(p.status, lines.leftText[p.left] == lines.rightText[p.right] ? 0 : 2);
    }

    // How `formRows` pairs one run of lines, handed to `take` a row at a time.
    template <typename Take>
    void pairRun(const LinesToPair &lines, const std::vector<int> &leftRun,
                 const std::vector<int> &rightRun, bool normalised, Take &&take) const
    {
        if (leftRun.empty() && rightRun.empty())
            return;
        // Lines pair by their tokens; a pair whose forms differ too is a change, unless
        // its declaration is the same as a whole.
        QStringList leftTokens;
        QStringList rightTokens;
        leftTokens.reserve(qsizetype(leftRun.size()));
        rightTokens.reserve(qsizetype(rightRun.size()));
        for (int i : leftRun)
            leftTokens.append(lines.left.tokens[i]);
        for (int i : rightRun)
            rightTokens.append(lines.right.tokens[i]);
        const auto oneSided = [&](bool rightSide, int index) {
            const LineClass lineClass =
                rightSide ? lines.right.classes[size_t(index)] : lines.left.classes[size_t(index)];
            const bool noChange = lineClass != LineClass::code || normalised;
            take(PairedLine{rightSide ? -1 : index, rightSide ? index : -1,
                            noChange ? DiffStatus::same
                                     : (rightSide ? DiffStatus::added : DiffStatus::removed)});
        };
        for (const LineStep &step : lineSteps(leftTokens, rightTokens)) {
            const int li = step.left >= 0 ? leftRun[size_t(step.left)] : -1;
            const int ri = step.right >= 0 ? rightRun[size_t(step.right)] : -1;
            if (li < 0 || ri < 0) {
                oneSided(li < 0, li < 0 ? ri : li);
                continue;
            }
            const LineClass lc = lines.left.classes[size_t(li)];
            const LineClass rc = lines.right.classes[size_t(ri)];
            // Equal forms are alike; a changed pair only when both lines are code.
            const bool alike = step.same || (lc == LineClass::code && rc == LineClass::code);
            if (!alike) {
                oneSided(false, li);
                oneSided(true, ri);
                continue;
            }
            const bool same = normalised || (step.same && sameUnderOptions(lines.left.forms[li],
                                                                           lines.right.forms[ri]));
            take(PairedLine{li, ri, same ? DiffStatus::same : DiffStatus::modified});
        }
    }

    // The unaligned declarations of one side of a gap with the lines each shows (from
    // the cursor on, so that a line two declarations share shows once), and the gap's
    // other lines, up to `lastLine`. Declarations that are `inlined` are diffed with
    // those other lines instead of standing as blocks of their own.
    struct SideOfGap
    {
        struct Piece
        {
            int node = 0;
            int from = 0;
            int to = -1;
        };
        std::vector<Piece> pieces;  // blocks of their own
        std::vector<Piece> inlined; // lines among textLines
        std::vector<int> textLines;
        int cursor = 0; // the side's cursor after the gap
    };

    SideOfGap sideOfGap(Side side, int begin, int end, int lastLine, bool inlineUnmoved) const
    {
        const QStringList &lines = side == Side::left ? m_left : m_right;
        const std::vector<int> &moves = side == Side::left ? m_leftMove : m_rightMove;
        SideOfGap out;
        int cursor = side == Side::left ? m_leftCursor : m_rightCursor;
        const auto text = [&](int to) {
            for (; cursor <= std::min(to, static_cast<int>(lines.size()) - 1); ++cursor)
                out.textLines.push_back(cursor);
            cursor = std::max(cursor, to + 1);
        };
        for (int i = begin; i < end; ++i) {
            const UsirNode &node = nodeOf(side, i);
            const OptRange r = clamp(range(std::max(node.startLine, cursor), node.endLine), lines);
            if (!r)
                continue;
            if (inlineUnmoved && moves[size_t(i)] == 0) {
                out.inlined.push_back({i, r->from, r->to});
                text(r->to);
                continue;
            }
            if (r->from > cursor)
                text(r->from - 1);
            out.pieces.push_back({i, r->from, r->to});
            cursor = std::max(cursor, r->to + 1);
        }
        text(lastLine);
        out.cursor = cursor;
        return out;
    }

    // The sorted line prints of the unaligned declarations in [begin, end) that did
    // not move.
    std::vector<uint> unmovedPrints(Side side, int begin, int end)
    {
        const std::vector<int> &moves = side == Side::left ? m_leftMove : m_rightMove;
        std::vector<uint> out;
        for (int i = begin; i < end; ++i)
            if (moves[size_t(i)] == 0) {
                const std::vector<uint> &print = fingerprint(side, i);
                out.insert(out.end(), print.begin(), print.end());
            }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Whether the unaligned declarations of the two sides share so many lines that a
    // removal and an addition would hide them: the same code cut up otherwise.
    bool shareLines(int lb, int le, int rb, int re)
    {
        const std::vector<uint> a = unmovedPrints(Side::left, lb, le);
        const std::vector<uint> b = unmovedPrints(Side::right, rb, re);
        if (a.empty() || b.empty())
            return false;
        const double common = likeness(a, b) * double(a.size() + b.size()) / 2;
        return common >= std::max(double(sharedLinesAtLeast),
                                  sharedLinesShare * double(std::min(a.size(), b.size())));
    }

    // The rows of a gap before their block numbers: which rows go together (0 for
    // the diffed lines, else one number per declaration) and where headers stand.
    struct GapRows
    {
        Rows rows;
        std::vector<int> group;
        int groups = 0;

        void append(DiffRow row, int g)
        {
            rows.push_back(std::move(row));
            group.push_back(g);
        }
    };

    // The rows between two aligned pairs. Unaligned declarations stand as blocks of
    // their own, each just before the first diff row with a line after it on its side
    // so that both sides stay in order, and the lines between them are diffed against
    // those of the other side. Where both sides hold unaligned declarations that did
    // not move, the declarations differ in shape more than in text (one split in two,
    // a macro the front end read as a declaration): their lines are diffed like the
    // rest, as the line diff would, and only those that come out as a whole on one
    // side get their header.
    void gapRows(int lb, int le, int rb, int re, int leftLast, int rightLast)
    {
        const bool inlineUnmoved = lb < le && rb < re && shareLines(lb, le, rb, re);
        const SideOfGap left = sideOfGap(Side::left, lb, le, leftLast, inlineUnmoved);
        const SideOfGap right = sideOfGap(Side::right, rb, re, rightLast, inlineUnmoved);
        GapRows out;
        size_t leftDone = 0;
        size_t rightDone = 0;
        const auto blocksBefore = [&](const SideOfGap &gap, Side side, size_t &done,
                                      std::optional<int> line) {
            while (done < gap.pieces.size() && (!line || gap.pieces[done].from < *line - 1)) {
                const SideOfGap::Piece &piece = gap.pieces[done++];
                const std::vector<int> &moves = side == Side::right ? m_rightMove : m_leftMove;
                oneSidedBlockRows(out, nodeOf(side, piece.node), side,
                                  LineRange{piece.from, piece.to}, moves[size_t(piece.node)]);
            }
        };
        Rows text;
        if (!sameLines(left.textLines, right.textLines, text))
            text = diffLines(left.textLines, right.textLines);
        out.rows.reserve(text.size() + left.pieces.size() + right.pieces.size());
        out.group.reserve(out.rows.capacity());
        size_t nextLeftText = 0; // index into left.textLines of the next left line due
        for (DiffRow &row : text) {
            // Removals go first: a row of the right side only follows the left blocks
            // that stand before the next left line.
            const std::optional<int> leftDue =
                nextLeftText < left.textLines.size()
                    ? std::optional<int>(left.textLines[nextLeftText] + 1)
                    : std::nullopt;
            if (row.leftLine) {
                blocksBefore(left, Side::left, leftDone, row.leftLine);
                ++nextLeftText;
            } else {
                blocksBefore(left, Side::left, leftDone, leftDue);
            }
            if (row.rightLine)
                blocksBefore(right, Side::right, rightDone, row.rightLine);
            out.append(std::move(row), 0);
        }
        blocksBefore(left, Side::left, leftDone, std::nullopt);
        blocksBefore(right, Side::right, rightDone, std::nullopt);
        if (inlineUnmoved)
            out = withWholeDeclarationHeaders(std::move(out), left, right);
        appendNumbered(out);
        m_leftCursor = std::max(m_leftCursor, left.cursor);
        m_rightCursor = std::max(m_rightCursor, right.cursor);
    }

    // Inlined declarations whose lines all came out as one run of rows on their own
    // side only are whole removals or additions: they get their header and their
    // block, as one that stood on its own would.
    GapRows withWholeDeclarationHeaders(GapRows in, const SideOfGap &left,
                                        const SideOfGap &right) const
    {
        std::vector<std::pair<int, DiffRow>> headers; // row index to insert before
        for (const Side side : {Side::left, Side::right}) {
            const SideOfGap &gap = side == Side::left ? left : right;
            const Side other = side == Side::left ? Side::right : Side::left;
            size_t at = 0;
            for (const SideOfGap::Piece &piece : gap.inlined) {
                while (at < in.rows.size() &&
                       lineOf(in.rows[at], side).value_or(-1) != piece.from + 1)
                    ++at;
                if (at + size_t(piece.to - piece.from) >= in.rows.size())
                    break;
                bool whole = true;
                for (int k = 0; k <= piece.to - piece.from && whole; ++k) {
                    const DiffRow &row = in.rows[at + size_t(k)];
                    whole = !row.isHeader && in.group[at + size_t(k)] == 0 &&
                            lineOf(row, side) == piece.from + k + 1 && !lineOf(row, other);
                }
                if (!whole)
                    continue;
                const int g = ++in.groups;
                const DiffStatus status =
                    side == Side::left ? DiffStatus::removed : DiffStatus::added;
                for (int k = 0; k <= piece.to - piece.from; ++k) {
                    in.rows[at + size_t(k)].status = status;
                    in.group[at + size_t(k)] = g;
                }
                headers.emplace_back(int(at), blockHeaderRow(nodeOf(side, piece.node), status, 0));
                headers.back().second.blockId = g; // stands for the group until numbered
            }
        }
        if (headers.empty())
            return in;
        std::stable_sort(headers.begin(), headers.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        GapRows out;
        out.groups = in.groups;
        size_t h = 0;
        for (int i = 0; i < int(in.rows.size()); ++i) {
            for (; h < headers.size() && headers[h].first == i; ++h)
                out.append(headers[h].second, *headers[h].second.blockId);
            out.append(std::move(in.rows[size_t(i)]), in.group[size_t(i)]);
        }
        return out;
    }

    // Gives each run of rows of one group its block number; the first content row of
    // a block starts it.
    void appendNumbered(GapRows &gap)
    {
        int blockId = 0;
        int current = -1;
        bool started = false;
        for (size_t i = 0; i < gap.rows.size(); ++i) {
            DiffRow &row = gap.rows[i];
            const int g = gap.group[size_t(i)];
            if (g != current || (row.isHeader && started)) {
                blockId = nextBlockId();
                current = g;
                started = false;
            }
            row.blockId = blockId;
            if (!row.isHeader) {
                row.isBlockStart = !started;
                started = true;
            }
            addRow(std::move(row));
        }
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

    // A declaration on one side only: added or removed, or moved when it has a move
    // number (its header becomes moved once all its rows are).
    void oneSidedBlockRows(GapRows &out, const UsirNode &node, Side side, LineRange lines,
                           int moveId) const
    {
        const QStringList &text = side == Side::right ? m_right : m_left;
        const int g = ++out.groups;
        const DiffStatus status = side == Side::right ? DiffStatus::added : DiffStatus::removed;
        out.append(blockHeaderRow(node, status, 0), g);
        for (int i = lines.from; i <= lines.to; ++i) {
            DiffRow row = oneSidedRow(side, i + 1, text[i]);
            if (moveId > 0) {
                row.status = DiffStatus::moved;
                row.moveId = moveId;
            }
            out.append(std::move(row), g);
        }
    }

    // Two declarations count as the same only when their texts agree once comments and
    // layout are set aside, or when the trees agree and a named rewrite explains the
    // difference. The trees speak for whole declarations, so they count only when
    // neither lost a line to the block before it (`whole`).
    bool sameDeclaration(const UsirNode &l, const UsirNode &r, const QStringList &leftText,
                         const QStringList &rightText, bool whole) const
    {
        // Texts equal but for comments and layout read as equal trees: whole
        // declarations whose trees differ differ in code (where the text is equal
        // only because its lines were joined, as in a preprocessor line split in two,
        // the code did change).
        if (whole && l.hash != r.hash)
            return false;
        if (stripCommentsCollapsed(leftText, m_leftLanguage) ==
            stripCommentsCollapsed(rightText, m_rightLanguage))
            return true;
        if (!whole)
            return false;
        if (hasNormRules(l) || hasNormRules(r))
            return true;
        return stripCommentsTokens(leftText, m_leftLanguage) ==
               stripCommentsTokens(rightText, m_rightLanguage);
    }

    // Like one-sided blocks, a pair starts at the cursors: a declaration that ends on
    // the line where the next one starts gives that line to the first.
    void pairedDeclarationRows(int leftIndex, int rightIndex)
    {
        const UsirNode &l = nodeOf(Side::left, leftIndex);
        const UsirNode &r = nodeOf(Side::right, rightIndex);
        const OptRange lr = clamp(range(std::max(l.startLine, m_leftCursor), l.endLine), m_left);
        const OptRange rr = clamp(range(std::max(r.startLine, m_rightCursor), r.endLine), m_right);
        if (!lr && !rr)
            return;
        const int blockId = nextBlockId();
        const bool whole = l.startLine >= m_leftCursor && r.startLine >= m_rightCursor;
        const std::vector<int> leftIndexes = indexesOf(lr);
        const std::vector<int> rightIndexes = indexesOf(rr);
        Rows content;
        if (!sameLines(leftIndexes, rightIndexes, content)) {
            const bool same = sameDeclaration(l, r, slice(m_left, lr), slice(m_right, rr), whole);
            // Forms made for the likeness of whole declarations serve when the pair
            // shows them whole.
            content = diffLines(
                leftIndexes, rightIndexes, same,
                l.startLine >= m_leftCursor ? keptForms(Side::left, leftIndex) : nullptr,
                r.startLine >= m_rightCursor ? keptForms(Side::right, rightIndex) : nullptr);
        }
        DiffStatus headerStatus = DiffStatus::same;
        for (size_t i = 0; i < content.size(); ++i) {
            content[i].blockId = blockId;
            content[i].isBlockStart = i == 0;
            if (content[i].status != DiffStatus::same)
                headerStatus = DiffStatus::modified;
        }
        DiffRow header = blockHeaderRow(r, headerStatus, blockId);
        if (!header.entityName)
            header.entityName = declarationName(l);
        QStringList labels = normRuleLabels(l);
        for (const QString &label : normRuleLabels(r))
            if (!labels.contains(label))
                labels.append(label);
        header.ruleLabels = labelsOrNone(labels);
        addRow(std::move(header));
        for (DiffRow &row : content)
            addRow(std::move(row));
    }

    const QStringList &m_left;
    const QStringList &m_right;
    const UsirNode &m_leftRoot;
    const UsirNode &m_rightRoot;
    const QString m_leftLanguage;
    const QString m_rightLanguage;
    const DiffOptions m_options;
    const DiffOptions m_lineOptions;
    const FileLineForms *m_leftFileForms;
    const FileLineForms *m_rightFileForms;
    const std::vector<bool> m_leftCodeComments = commentLinesThatAreCode(m_left, m_leftLanguage);
    const std::vector<bool> m_rightCodeComments = commentLinesThatAreCode(m_right, m_rightLanguage);

    std::vector<int> m_leftPartner; // the aligned right declaration, or -1
    std::vector<int> m_rightPartner;
    std::vector<int> m_leftMove; // move number of a moved declaration, else 0
    std::vector<int> m_rightMove;
    std::vector<std::optional<Print>> m_leftPrints;
    std::vector<std::optional<Print>> m_rightPrints;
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

// Below this many lines on the two sides together, starting a thread costs about as
// much as the parse it would take over.
constexpr int parallelParseLines = 400;
// From this many, the two files' line forms are made on a thread each.
constexpr int separateFormsLines = 1000;

QString joinLines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// The tree of one side of a job.
std::optional<UsirNode> parseSide(const SemanticDiffJob &job, bool rightSide)
{
    return rightSide ? parseSourceToUsir(job.rightLanguage, joinLines(job.rightLines))
                     : parseSourceToUsir(job.leftLanguage, joinLines(job.leftLines));
}

// semanticDiffTrees, with the files' line forms when they were made ahead.
QList<DiffRow> matchTrees(const QStringList &leftLines, const QStringList &rightLines,
                          const QString &leftLanguage, const UsirNode &leftRoot,
                          const DiffOptions &options, const QString &rightLanguage,
                          const UsirNode &rightRoot, const FileLineForms *leftForms,
                          const FileLineForms *rightForms)
{
    SemanticMatcher matcher(leftLines, rightLines, leftRoot, rightRoot, leftLanguage, rightLanguage,
                            options, leftForms, rightForms);
    return finishSemanticRows(matcher.match(), options);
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
        // The same text read the same way gives the same tree: two equal files are
        // parsed once.
        if (job.leftLanguage == job.rightLanguage && job.leftLines == job.rightLines) {
            const auto root = parseSide(job, false);
            if (!root)
                return std::nullopt;
            return semanticDiffTrees(job.leftLines, job.rightLines, job.leftLanguage, *root,
                                     job.options, job.rightLanguage, *root);
        }
        // Larger files parse at once, one side on a thread of its own (the two parses
        // share nothing): the parse is most of a comparison's time. The larger side
        // parses here, where the heap is warm; a thread of its own begins late (a
        // millisecond or more on some systems), so the smaller one parses there unless
        // that thread has not begun by the time this one is done with its side: then
        // it parses here too, and the thread, once it begins, finds it taken.
        // Meanwhile a third thread makes the line forms of both files, which the
        // changed declarations' likeness and line diffs read; larger files make theirs
        // on a thread each, as the forms of two files take longer than one parse.
        using BothForms = std::pair<FileLineForms, FileLineForms>;
        const qsizetype lines = job.leftLines.size() + job.rightLines.size();
        const bool rightHere = job.rightLines.size() > job.leftLines.size();
        // Shared with the thread, which may begin after this returns (the command line
        // leaves it to the process's end).
        const auto otherTaken = std::make_shared<std::atomic<bool>>(false);
        std::future<std::optional<UsirNode>> other; // none read when found taken
        std::future<BothForms> forms;
        std::future<FileLineForms> rightForms;
        if (lines >= parallelParseLines) {
            try {
                other = std::async(std::launch::async, [&job, otherTaken, rightHere] {
                    if (otherTaken->exchange(true))
                        return std::optional<UsirNode>();
                    return parseSide(job, !rightHere);
                });
                if (lines >= separateFormsLines)
                    rightForms = std::async(std::launch::async, [&job] {
                        return fileLineForms(job.rightLines, job.rightLanguage);
                    });
                forms = std::async(std::launch::async, [&job, split = rightForms.valid()] {
                    return BothForms(fileLineForms(job.leftLines, job.leftLanguage),
                                     split ? FileLineForms()
                                           : fileLineForms(job.rightLines, job.rightLanguage));
                });
            } catch (const std::system_error &) {
                // No thread to be had: the sides parse one after the other, and the
                // forms are made as they are needed.
            }
        }
        const bool large = other.valid();
        std::optional<UsirNode> hereRoot = parseSide(job, rightHere);
        std::optional<UsirNode> otherRoot =
            large && otherTaken->exchange(true) ? other.get() : parseSide(job, !rightHere);
        std::optional<UsirNode> &leftRoot = rightHere ? otherRoot : hereRoot;
        std::optional<UsirNode> &rightRoot = rightHere ? hereRoot : otherRoot;
        if (!leftRoot || !rightRoot)
            return std::nullopt;
        std::optional<BothForms> fileForms =
            forms.valid() ? std::optional<BothForms>(forms.get()) : std::nullopt;
        if (fileForms && rightForms.valid())
            fileForms->second = rightForms.get();
        QList<DiffRow> rows =
            matchTrees(job.leftLines, job.rightLines, job.leftLanguage, *leftRoot, job.options,
                       job.rightLanguage, *rightRoot, fileForms ? &fileForms->first : nullptr,
                       fileForms ? &fileForms->second : nullptr);
        if (large)
            freeInBackground(std::make_tuple(std::move(leftRoot), std::move(rightRoot),
                                             std::move(fileForms), std::move(other),
                                             std::move(forms), std::move(rightForms)));
        return rows;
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
    return matchTrees(leftLines, rightLines, leftLanguage, leftRoot, options, rightLanguage,
                      rightRoot, nullptr, nullptr);
}

QList<DiffRow> finishSemanticRows(QList<DiffRow> rows, const DiffOptions &options)
{
    if (options.detectMoves)
        return markMovedDeclarationHeaders(detectSemanticMoves(std::move(rows), options));
    return markMovedDeclarationHeaders(std::move(rows));
}

QList<DiffRow> detectSemanticMoves(QList<DiffRow> rows, const DiffOptions &options)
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
        if (rows.at(i).status != DiffStatus::removed || !rows.at(i).leftText)
            continue;
        const QString key = keyOf(*rows.at(i).leftText);
        if (key != ignored)
            removedByKey[key].push_back(i);
    }
    QHash<QString, size_t> nextOfKey;

    // Gap diffs may have numbered moves of their own already; new ones follow them.
    int moveId = 0;
    for (const DiffRow &row : std::as_const(rows))
        moveId = std::max(moveId, row.moveId.value_or(0));
    // Each removed row pairs once and an added row is read before it changes, so the
    // rows change in place.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).status != DiffStatus::added || !rows.at(i).rightText)
            continue;
        const QString key = keyOf(*rows.at(i).rightText);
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
        rows[partner] = movedCopy(rows.at(partner), moveId);
        rows[i] = movedCopy(rows.at(i), moveId);
    }
    return rows;
}

QList<DiffRow> markMovedDeclarationHeaders(QList<DiffRow> rows)
{
    // What a block's header needs of its content rows, gathered in one pass.
    struct Block
    {
        int header = -1;       // the block's (last) header row
        int firstContent = -1; // its first content row
        bool anyText = false;
        bool allMoved = true; // every content row with text is moved
        std::optional<int> moveId;
    };
    std::unordered_map<int, Block> blocks;
    bool anyHeader = false;
    std::unordered_map<int, int> firstLeftOfMove;
    std::unordered_map<int, int> firstRightOfMove;
    for (int i = 0; i < rows.size(); ++i) {
        const DiffRow &row = rows.at(i);
        if (row.moveId) {
            if (row.leftLine)
                firstLeftOfMove.try_emplace(*row.moveId, *row.leftLine);
            if (row.rightLine)
                firstRightOfMove.try_emplace(*row.moveId, *row.rightLine);
        }
        if (!row.blockId)
            continue;
        Block &block = blocks[*row.blockId];
        if (row.isHeader) {
            block.header = i;
            anyHeader = true;
            continue;
        }
        if (block.firstContent < 0)
            block.firstContent = i;
        if (!row.leftText && !row.rightText)
            continue;
        block.anyText = true;
        if (row.status != DiffStatus::moved)
            block.allMoved = false;
        else if (block.allMoved && !block.moveId && row.moveId)
            block.moveId = row.moveId;
    }
    if (!anyHeader)
        return rows;

    // Only headers change, and only content rows were read.
    const auto valueOf = [](const std::unordered_map<int, int> &map, int key) {
        const auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    };
    for (const auto &[id, block] : blocks) {
        if (block.header < 0 || !block.anyText || !block.allMoved || !block.moveId)
            continue;
        DiffRow &header = rows[block.header];
        header.status = DiffStatus::moved;
        header.isBlockStart = false;
        if (rows.at(block.firstContent).leftLine)
            header.partnerRightLine = valueOf(firstRightOfMove, *block.moveId);
        else
            header.partnerLeftLine = valueOf(firstLeftOfMove, *block.moveId);
    }
    return rows;
}

} // namespace quorvane
