/*
 * Holds the text forms of the diff enums, the copying and cache key of the options, and the
 * builders for rows and row lists. Names are looked up by enumerator value in the tables below,
 * and the reverse lookup turns a table index back into an enumerator, so table order and enum
 * order must stay the same.
 */
#include "engine/diff_model.h"

#include <array>

namespace quorvane {

namespace {

// A new enumerator needs its name here at the same position; at() throws std::out_of_range for a
// value past the end.
constexpr std::array<const char *, 4> algorithmNames{"myers", "patience", "histogram", "semantic"};
constexpr std::array<const char *, 5> statusNames{"same", "added", "removed", "modified", "moved"};
// Positions 1 and 2 hold the plain words for class_ and enum_.
constexpr std::array<const char *, 9> entityKindNames{"function",  "class",      "enum",
                                                      "import",    "variable",   "constant",
                                                      "typeAlias", "annotation", "other"};

// The match is exact and case-sensitive: "histogram" is found at index 2, "Histogram" gives
// nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<const char *, N> &names, const QString &name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i]))
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

QString bit(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString diffAlgorithmName(DiffAlgorithm algorithm)
{
    return QLatin1String(algorithmNames.at(static_cast<std::size_t>(algorithm)));
}

QString diffAlgorithmText(DiffAlgorithm algorithm)
{
    return QStringLiteral("DiffAlgorithm.") + diffAlgorithmName(algorithm);
}

std::optional<DiffAlgorithm> diffAlgorithmFromName(const QString &name)
{
    return fromName<DiffAlgorithm>(algorithmNames, name);
}

QString diffStatusName(DiffStatus status)
{
    return QLatin1String(statusNames.at(static_cast<std::size_t>(status)));
}

QString diffStatusText(DiffStatus status)
{
    return QStringLiteral("DiffStatus.") + diffStatusName(status);
}

QString entityKindName(EntityKind kind)
{
    return QLatin1String(entityKindNames.at(static_cast<std::size_t>(kind)));
}

QString entityKindText(EntityKind kind)
{
    return QStringLiteral("EntityKind.") + entityKindName(kind);
}

std::optional<EntityKind> entityKindFromName(const QString &name)
{
    return fromName<EntityKind>(entityKindNames, name);
}

// Starts from a full copy, so a field not handled here would silently keep its old value.
DiffOptions DiffOptions::copyWith(const DiffOptionsChanges &changes) const
{
    DiffOptions o = *this;
    o.ignoreCase = changes.ignoreCase.value_or(ignoreCase);
    o.ignoreLineEndings = changes.ignoreLineEndings.value_or(ignoreLineEndings);
    o.ignoreTrailingWhitespace =
        changes.ignoreTrailingWhitespace.value_or(ignoreTrailingWhitespace);
    o.ignoreAllWhitespace = changes.ignoreAllWhitespace.value_or(ignoreAllWhitespace);
    o.algorithm = changes.algorithm.value_or(algorithm);
    o.detectMoves = changes.detectMoves.value_or(detectMoves);
    if (changes.anchors)
        o.anchors = *changes.anchors;
    if (changes.ignorePatterns)
        o.ignorePatterns = *changes.ignorePatterns;
    // Tests the outer optional and assigns the inner one, so noLanguage gets through and clears
    // the language.
    if (changes.semanticLanguage)
        o.semanticLanguage = *changes.semanticLanguage;
    if (changes.rightSemanticLanguage)
        o.rightSemanticLanguage = *changes.rightSemanticLanguage;
    o.ignoreHeadersFooters = changes.ignoreHeadersFooters.value_or(ignoreHeadersFooters);
    return o;
}

// Any option that alters a result must go in here, or two different settings would share one
// cached result. Ignoring case with anchors 3:5 and 8:9 gives "1000213:5,8:9||||0". The algorithm
// takes a single digit, so the part before the anchors is always six characters long and needs no
// separator.
QString DiffOptions::cacheKey() const
{
    QString key;
    key += bit(ignoreCase);
    key += bit(ignoreLineEndings);
    key += bit(ignoreTrailingWhitespace);
    key += bit(ignoreAllWhitespace);
    key += QString::number(static_cast<int>(algorithm));
    key += bit(detectMoves);
    for (int i = 0; i < anchors.size(); ++i) {
        if (i > 0)
            key += QLatin1Char(',');
        key += QString::number(anchors[i].leftLine) + QLatin1Char(':') +
               QString::number(anchors[i].rightLine);
    }
    key += QLatin1Char('|');
    key += ignorePatterns;
    key += QLatin1Char('|');
    key += semanticLanguage.value_or(QString());
    key += QLatin1Char('|');
    key += rightSemanticLanguage.value_or(QString());
    key += QLatin1Char('|');
    key += bit(ignoreHeadersFooters);
    return key;
}

// One object for the whole program, so the reference stays valid.
const DiffOptions &defaultDiffOptions()
{
    static const DiffOptions defaults;
    return defaults;
}

// lineOf and textOf return references into the row, so the same code fills either side; the other
// side stays nullopt, which marks it as absent.
DiffRow oneSidedRow(Side side, std::optional<int> line, std::optional<QString> text,
                    std::optional<DiffStatus> status)
{
    DiffRow row;
    lineOf(row, side) = line;
    textOf(row, side) = std::move(text);
    row.status = status.value_or(side == Side::left ? DiffStatus::removed : DiffStatus::added);
    return row;
}

// Each call makes a new object, so a view that compares pointers sees a new result even when the
// rows are equal.
DiffRowList makeRowList(QList<DiffRow> rows)
{
    return std::make_shared<const QList<DiffRow>>(std::move(rows));
}

} // namespace quorvane
