#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

// The position of each member is part of the cache key: append only.
enum class DiffAlgorithm { myers = 0, patience = 1, histogram = 2, semantic = 3 };

enum class DiffStatus { same, added, removed, modified, moved };

// One side of a two-sided comparison; per-side state is kept in arrays indexed by it.
enum class Side { left = 0, right = 1 };

constexpr Side otherSide(Side side)
{
    return side == Side::left ? Side::right : Side::left;
}

constexpr int sideIndex(Side side)
{
    return static_cast<int>(side);
}

// `class` and `enum` are C++ keywords, hence the trailing underscores; the text
// forms carry the plain names.
enum class EntityKind {
    function,
    class_,
    enum_,
    import,
    variable,
    constant,
    typeAlias,
    annotation,
    other
};

// Bare member names ("histogram") as diff profiles and JSON output store them,
// and the qualified text forms ("DiffAlgorithm.histogram").
QString diffAlgorithmName(DiffAlgorithm algorithm);
QString diffAlgorithmText(DiffAlgorithm algorithm);
std::optional<DiffAlgorithm> diffAlgorithmFromName(const QString &name);

QString diffStatusName(DiffStatus status);
QString diffStatusText(DiffStatus status);

QString entityKindName(EntityKind kind);
QString entityKindText(EntityKind kind);
std::optional<EntityKind> entityKindFromName(const QString &name);

// A user anchor: two 1-based line numbers that must end up in one row.
struct AnchorPair
{
    int leftLine = 0;
    int rightLine = 0;

    friend bool operator==(const AnchorPair &, const AnchorPair &) = default;
};

struct DiffOptionsChanges;

struct DiffOptions
{
    bool ignoreCase = false;
    bool ignoreLineEndings = false;
    bool ignoreTrailingWhitespace = false;
    bool ignoreAllWhitespace = false;
    DiffAlgorithm algorithm = DiffAlgorithm::histogram;
    bool detectMoves = true;
    QList<AnchorPair> anchors;
    QString ignorePatterns;
    std::optional<QString> semanticLanguage;
    std::optional<QString> rightSemanticLanguage;
    bool ignoreHeadersFooters = false;

    // A copy with the given fields replaced. Use designated initialisers:
    // options.copyWith({.ignoreCase = true, .semanticLanguage = noLanguage}).
    DiffOptions copyWith(const DiffOptionsChanges &changes) const;

    // Identifies the options in the diff-result cache, e.g. "000021||||0".
    QString cacheKey() const;

    friend bool operator==(const DiffOptions &, const DiffOptions &) = default;
};

// The arguments of DiffOptions::copyWith. A field left at std::nullopt keeps the
// old value. The two language fields are doubly optional so that "not given"
// (outer nullopt, keeps) differs from "given as absent" (inner nullopt, clears).
struct DiffOptionsChanges
{
    std::optional<bool> ignoreCase;
    std::optional<bool> ignoreLineEndings;
    std::optional<bool> ignoreTrailingWhitespace;
    std::optional<bool> ignoreAllWhitespace;
    std::optional<DiffAlgorithm> algorithm;
    std::optional<bool> detectMoves;
    std::optional<QList<AnchorPair>> anchors;
    std::optional<QString> ignorePatterns;
    std::optional<std::optional<QString>> semanticLanguage;
    std::optional<std::optional<QString>> rightSemanticLanguage;
    std::optional<bool> ignoreHeadersFooters;
};

// Pass as a language change to clear the language.
inline const std::optional<QString> noLanguage = std::nullopt;

// The options every entry point uses when it is given none.
const DiffOptions &defaultDiffOptions();

// One row of a diff result. Line numbers are 1-based; texts are the raw lines.
struct DiffRow
{
    std::optional<int> leftLine;
    std::optional<int> rightLine;
    std::optional<QString> leftText;
    std::optional<QString> rightText;
    DiffStatus status = DiffStatus::same;
    std::optional<int> moveId;
    // Structural comparisons only.
    std::optional<int> blockId;
    bool isBlockStart = false;
    bool isHeader = false;
    std::optional<QString> entityName;
    std::optional<EntityKind> entityKind;
    std::optional<QStringList> ruleLabels;
    std::optional<int> partnerLeftLine;
    std::optional<int> partnerRightLine;

    friend bool operator==(const DiffRow &, const DiffRow &) = default;
};

// One side of a row, picked by a Side.
inline std::optional<int> &lineOf(DiffRow &row, Side side)
{
    return side == Side::left ? row.leftLine : row.rightLine;
}
inline const std::optional<int> &lineOf(const DiffRow &row, Side side)
{
    return side == Side::left ? row.leftLine : row.rightLine;
}
inline std::optional<QString> &textOf(DiffRow &row, Side side)
{
    return side == Side::left ? row.leftText : row.rightText;
}
inline const std::optional<QString> &textOf(const DiffRow &row, Side side)
{
    return side == Side::left ? row.leftText : row.rightText;
}

// A row with one side only: `removed` on the left, `added` on the right, unless
// another status is given.
DiffRow oneSidedRow(Side side, std::optional<int> line, std::optional<QString> text,
                    std::optional<DiffStatus> status = std::nullopt);

// One step of an edit script; indexes are 0-based, -1 where a side has no line.
struct EditOp
{
    static constexpr int same = 0;
    static constexpr int added = 1;
    static constexpr int removed = -1;

    int leftIndex = -1;
    int rightIndex = -1;
    int type = same;

    friend bool operator==(const EditOp &, const EditOp &) = default;
};

using EditScript = std::vector<EditOp>;

// A finished diff result: made once and shared, never changed, by the screens,
// the diff-result cache and the printers. A view tells a new result from the
// one it has by the object.
using DiffRowList = std::shared_ptr<const QList<DiffRow>>;

DiffRowList makeRowList(QList<DiffRow> rows);

} // namespace quorvane
