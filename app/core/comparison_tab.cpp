/*
 * Turns comparison and viewer types into the texts they are stored or printed as, finds a type
 * again from its name, derives changed copies of a tab and builds its title parts. Looking up a
 * name compares it with what the writing function gives, so the two directions cannot drift apart.
 * A copied tab shares its undo and redo stacks with the tab it came from.
 */
#include "app/core/comparison_tab.h"

#include "app/core/path_classification.h"

namespace quorvane {

namespace {

// A type missing here would still be written by name, but comparisonTypeFromName would not find it
// again.
constexpr ComparisonType allComparisonTypes[] = {
    ComparisonType::directory, ComparisonType::file,  ComparisonType::threeWay,
    ComparisonType::git,       ComparisonType::excel, ComparisonType::archive};

} // namespace

QString comparisonTypeName(ComparisonType type)
{
    switch (type) {
    case ComparisonType::directory:
        return QStringLiteral("directory");
    case ComparisonType::file:
        return QStringLiteral("file");
    case ComparisonType::threeWay:
        return QStringLiteral("threeWay");
    case ComparisonType::git:
        return QStringLiteral("git");
    case ComparisonType::excel:
        return QStringLiteral("excel");
    case ComparisonType::archive:
        return QStringLiteral("archive");
    }
    return QStringLiteral("file");
}

QString comparisonTypeText(ComparisonType type)
{
    return QStringLiteral("ComparisonType.") + comparisonTypeName(type);
}

std::optional<ComparisonType> comparisonTypeFromName(const QString &name)
{
    for (ComparisonType type : allComparisonTypes) {
        if (comparisonTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}

QString fileViewTypeText(FileViewType type)
{
    // Indexed by the enumerator's number, so the order must match FileViewType: binary is 2 and
    // gives "_FileViewType.binary".
    static const char *const names[] = {"empty", "text", "binary", "image", "pdf", "word"};
    return QStringLiteral("_FileViewType.") + QLatin1String(names[int(type)]);
}

ComparisonTab ComparisonTab::copyWith(const TabChanges &changes) const
{
    ComparisonTab copy = *this;
    // An absent change keeps the old value, while one that holds an empty string replaces it with
    // the empty string.
    copy.identical = changes.identical.value_or(identical);
    copy.leftPath = changes.leftPath.value_or(leftPath);
    copy.rightPath = changes.rightPath.value_or(rightPath);
    copy.title = changes.title.value_or(title);
    if (kind == TabKind::comparison)
        copy.type = changes.type.value_or(type);
    if (kind == TabKind::threeWay)
        copy.basePath = changes.basePath.value_or(basePath);
    return copy;
}

QString sideBaseName(const QString &path)
{
    return path.isEmpty() ? QString() : pathBaseName(path);
}

QString joinedSideTitle(const QString &leftLabel, const QString &rightLabel)
{
    if (leftLabel == rightLabel)
        return leftLabel;
    return leftLabel + QStringLiteral(" \u2194 ") + rightLabel;
}

} // namespace quorvane
