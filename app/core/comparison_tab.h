#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace quorvane {

// The side path of a file tab that compares the clipboard's text, kept as the
// in-memory document of that path.
inline const QString clipboardPath = QStringLiteral("__clipboard__");

// The order is part of the stored form: append only.
enum class ComparisonType { directory, file, threeWay, git, excel, archive };

// Member name ("threeWay"), as workspaces and recent comparisons store it.
QString comparisonTypeName(ComparisonType type);
// Printed form ("ComparisonType.threeWay").
QString comparisonTypeText(ComparisonType type);
std::optional<ComparisonType> comparisonTypeFromName(const QString &name);

// The viewer of a file tab.
enum class FileViewType { empty, text, binary, image, pdf, word };
QString fileViewTypeText(FileViewType type);

// The whole content of one side before an edit.
struct UndoEntry
{
    QString path;
    QStringList lines;

    friend bool operator==(const UndoEntry &, const UndoEntry &) = default;
};

// Oldest first. Shared between a tab and its copies so a screen keeps its
// history when the tab is replaced in place.
using UndoStack = QList<UndoEntry>;

// Which kind of tab a ComparisonTab is. `type` picks the screen; the kind
// tells which of the extra fields below are in use (a plain tab may carry any
// `type`, a three-way, git or archive tab always carries its own).
enum class TabKind { comparison, threeWay, git, archive };

struct TabChanges
{
    std::optional<bool> identical;
    std::optional<QString> leftPath;
    std::optional<QString> rightPath;
    std::optional<QString> basePath; // three-way tabs only
    std::optional<QString> title;
    std::optional<ComparisonType> type; // ignored by three-way, git and archive tabs
};

// One open comparison. The three-way tab, the git tab and the archive tab are
// the same value with their kind and extra fields set.
struct ComparisonTab
{
    QString id;
    QString title;
    ComparisonType type = ComparisonType::file;
    QString leftPath;
    QString rightPath;
    bool identical = false;
    std::shared_ptr<UndoStack> undoStack = std::make_shared<UndoStack>();
    std::shared_ptr<UndoStack> redoStack = std::make_shared<UndoStack>();

    TabKind kind = TabKind::comparison;
    QString basePath;         // ThreeWayTab
    QString outputPath;       // ThreeWayTab
    QString repoPath;         // GitTab
    QString leftArchivePath;  // ArchiveTab
    QString rightArchivePath; // ArchiveTab

    bool isThreeWayTab() const { return kind == TabKind::threeWay; }
    bool isGitTab() const { return kind == TabKind::git; }
    bool isArchiveTab() const { return kind == TabKind::archive; }

    // Same id and the same stack objects; every other field from the changes
    // when given.
    ComparisonTab copyWith(const TabChanges &changes) const;
};

// A comparison of the start screen's recent list.
struct RecentComparison
{
    QString leftPath;
    QString rightPath;
    ComparisonType type = ComparisonType::file;
    QDateTime timestamp;

    friend bool operator==(const RecentComparison &, const RecentComparison &) = default;
};

// One bookmark of a file.
struct Bookmark
{
    int line = 0;
    QString text; // the line's text when the bookmark was set
    std::optional<QString> title;

    friend bool operator==(const Bookmark &, const Bookmark &) = default;
};

// The title parts of tabs: one side's base name (empty for an empty path),
// and the left label alone when both are equal, else both joined by " ↔ ".
QString sideBaseName(const QString &path);
QString joinedSideTitle(const QString &leftLabel, const QString &rightLabel);

} // namespace quorvane
