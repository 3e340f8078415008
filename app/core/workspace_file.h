#pragma once

#include "app/core/comparison_tab.h"
#include "engine/quorvane_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quorvane {

inline constexpr int workspaceFormatVersion = 1;
inline const char *const workspaceExtension = ".quorvane";

enum class WorkspaceErrorKind { format, io };

class WorkspaceError : public KindedError<WorkspaceError, WorkspaceErrorKind>
{
public:
    WorkspaceError(WorkspaceErrorKind kind, const QString &message)
        : KindedError("WorkspaceError", kind, message,
                      kind == WorkspaceErrorKind::format ? QStringLiteral("format")
                                                         : QStringLiteral("io"))
    {
    }
};

// One tab object of a workspace file, checked when the file is parsed: every
// member present is a string. Absent members read as "" ("file" for type).
struct WorkspaceTab
{
    QString type = QStringLiteral("file");
    QString leftPath;
    QString rightPath;
    QString basePath;
    QString outputPath;
    QString repoPath;
    QString leftArchivePath;
    QString rightArchivePath;

    friend bool operator==(const WorkspaceTab &, const WorkspaceTab &) = default;
};

struct Workspace
{
    QList<WorkspaceTab> tabs;
    int activeIndex = 0;

    friend bool operator==(const Workspace &, const Workspace &) = default;
};

// The workspace document of the open tabs (remote locations without their
// secrets). savedAt is the local time of writing.
nlohmann::ordered_json workspaceToJson(const QList<ComparisonTab> &tabs, int activeIndex,
                                       const QDateTime &savedAt);
QByteArray workspaceFileText(const QList<ComparisonTab> &tabs, int activeIndex,
                             const QDateTime &savedAt);

// The path with ".quorvane" appended unless it ends in exactly that.
QString workspacePathWithExtension(const QString &path);

// Writes atomically (a failed write leaves an existing file as it was) and
// returns the path written; throws WorkspaceError(io) on failure.
QString writeWorkspaceFile(const QString &path, const QList<ComparisonTab> &tabs, int activeIndex,
                           const QDateTime &savedAt);

// Throws WorkspaceError(format) for an unsupported version, a member of the
// wrong JSON type or a tab that is not an object or holds a non-string member.
Workspace parseWorkspace(const nlohmann::json &object);
// None for a missing, unreadable, non-UTF-8, non-JSON or malformed file.
std::optional<Workspace> readWorkspaceFile(const QString &path);

// The autosave file, "quorvane_autosave.quorvane" in the per-user folder of
// the program's own files; none when there is no such folder (no autosave).
std::optional<QString> autosaveFilePath();
// The file exists and is not empty.
bool autosaveExists(const QString &path);
// Worth offering at start: exists, not empty, owned by the current user and
// readable as a workspace.
bool autosaveOfferable(const QString &path);
// Deletes the file when it exists; throws WorkspaceError(io) when it cannot.
void clearAutosave(const QString &path);

} // namespace quorvane
