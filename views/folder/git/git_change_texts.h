#pragma once

#include "views/folder/git/git_records.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvane {

class AppState;

// The two versions of one changed file, as bytes, exactly as git or the
// working folder gave them.
struct GitChangeTexts
{
    QByteArray left;
    QByteArray right;
};

struct GitChangeTextsResult
{
    std::optional<GitChangeTexts> texts;
    QString error; // why there are none: shown in place of the diff
};

// Reads the two texts of a change under the repository's top folder. The
// working tree compares HEAD with the file in the folder; a commit compares
// its first parent with itself. The left text is read at the old path of a
// rename. A missing side (added, deleted, a folder) is empty; a working file
// that exists but cannot be read is an error. Blocks on git.
GitChangeTextsResult loadChangeTexts(const QString &topFolder, const QString &revision,
                                     const GitFileChange &change);

struct GitExportedFiles
{
    QString left;
    QString right;
};

// Writes the two texts to a new folder "quorvane_git_…" under this run's own
// scratch folder (private, removed when the program ends) as
// "<stem>@<tag><extension>": tags "HEAD" and "working-tree" for the working
// tree, "<first seven of the revision>^" and "<first seven>" for a commit.
// None when a folder or file cannot be written.
std::optional<GitExportedFiles> exportChangeTexts(const QString &revision,
                                                  const GitFileChange &change,
                                                  const GitChangeTexts &texts);

// The file name's stem and extension as the export names them: the extension
// starts at the last dot unless that dot leads the name (".gitignore").
std::pair<QString, QString> gitExportNameParts(const QString &path);

struct GitConflictStages
{
    QByteArray base;   // stage 1
    QByteArray ours;   // stage 2
    QByteArray theirs; // stage 3
};

// The three stages of a conflicted path, one after the other; a stage git
// cannot show reads as empty. Blocks on git.
GitConflictStages readConflictStages(const QString &topFolder, const QString &path);

// Opens the three-way merge of a conflict: base and theirs as in-memory
// documents beside the repository ("<top>/__git_base__/<path>",
// "<top>/__git_theirs__/<path>"; nothing is created on disk), the working file
// itself as the left side and the output, and the left side's document
// replaced by stage 2 so that it shows "ours" without the conflict markers.
// Saving the merge writes over the conflicted file.
void openConflictMerge(AppState &state, const QString &topFolder, const QString &path,
                       const GitConflictStages &stages);

} // namespace quorvane
