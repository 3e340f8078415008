/*
 * Fetches the versions of a changed file from git and the working folder and passes them on as
 * bytes, as exported files or as documents of a three-way merge. For a diff, loadChangeTexts()
 * comes first, and exportChangeTexts() needs the same revision and change so that the file names
 * fit the contents. For a conflict, openConflictMerge() takes what readConflictStages() returned.
 * Texts stay undecoded bytes up to the merge, where they become lines.
 */
#include "views/folder/git/git_change_texts.h"

#include "app/core/app_state.h"
#include "app/core/file_bytes.h"
#include "app/core/private_temporaries.h"
#include "engine/text_decoding.h"
#include "views/folder/git/git_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

namespace quorvane {

namespace {

// The path must be relative: "/repo" and "src/a.c" give "/repo/src/a.c".
QString underTop(const QString &topFolder, const QString &path)
{
    return topFolder + QLatin1Char('/') + path;
}

// This run's scratch folder for exports: made on first use, private to the
// user (QTemporaryDir makes it 0700), removed with everything in it when the
// program ends.
QString exportRoot()
{
    // The initializer runs once, on the first call. A folder that could not be made is remembered
    // as well, so later calls return an empty path without another try.
    static const std::unique_ptr<QTemporaryDir> root = [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/quorvane_run_XXXXXX"));
        if (dir->isValid())
            registerPrivateTemporary(dir->path());
        return dir;
    }();
    return root->isValid() ? root->path() : QString();
}

// NewOnly makes the opening fail on an existing file, so nothing is overwritten. The error is
// asked for after close(), because buffered bytes may reach the disk only then. Empty bytes still
// make a file.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

QStringList linesOf(const QByteArray &bytes)
{
    return decodeTextBytes(bytes).lines;
}

} // namespace

GitChangeTextsResult loadChangeTexts(const QString &topFolder, const QString &revision,
                                     const GitFileChange &change)
{
    GitChangeTexts texts;
    if (revision == gitWorkingTreeRevision) {
        texts.left = gitShowFile(topFolder, QStringLiteral("HEAD"), change.leftPath())
                         .value_or(QByteArray());
        const QString file = underTop(topFolder, change.path);
        const QFileInfo info(file);
        // A deleted file and an untracked folder have no right text.
        if (info.exists() && !info.isDir()) {
            // An empty file passes as empty bytes; only a missing value is an error.
            const std::optional<QByteArray> bytes = readFileBytesOrNull(file);
            if (!bytes)
                return {std::nullopt, QStringLiteral("Cannot read %1").arg(file)};
            texts.right = *bytes;
        }
        return {texts, {}};
    }
    // An added file has no left side and a deleted one no right side, so git is not asked for
    // them. For a rename of a.txt to b.txt in commit X, the left text is "X^:a.txt" and the right
    // one "X:b.txt".
    if (change.status != QLatin1String("A"))
        texts.left = gitShowFile(topFolder, revision + QLatin1Char('^'), change.leftPath())
                         .value_or(QByteArray());
    if (change.status != QLatin1String("D"))
        texts.right = gitShowFile(topFolder, revision, change.path).value_or(QByteArray());
    return {texts, {}};
}

std::pair<QString, QString> gitExportNameParts(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // One test covers two cases: a leading dot is at 0 and a missing one gives -1, and both leave
    // the whole name as the stem. "src/a.tar.gz" gives "a.tar" and ".gz".
    if (dot >= 1)
        return {name.left(dot), name.mid(dot)};
    return {name, QString()};
}

std::optional<GitExportedFiles>
exportChangeTexts(const QString &revision, const GitFileChange &change, const GitChangeTexts &texts)
{
    const QString root = exportRoot();
    if (root.isEmpty())
        return std::nullopt;
    // Each export gets a folder of its own, so exporting the same change twice does not run into
    // the existing files that writeBytes() refuses.
    QTemporaryDir folder(root + QStringLiteral("/quorvane_git_XXXXXX"));
    if (!folder.isValid())
        return std::nullopt;
    // Otherwise the destructor would delete both files on return, before the caller could use
    // their paths.
    folder.setAutoRemove(false); // the run's root removes it
    const bool workingTree = revision == gitWorkingTreeRevision;
    const QString leftTag =
        workingTree ? QStringLiteral("HEAD") : revision.left(7) + QLatin1Char('^');
    const QString rightTag = workingTree ? QStringLiteral("working-tree") : revision.left(7);
    const auto [stem, extension] = gitExportNameParts(change.path);
    GitExportedFiles files{
        folder.path() + QLatin1Char('/') + stem + QLatin1Char('@') + leftTag + extension,
        folder.path() + QLatin1Char('/') + stem + QLatin1Char('@') + rightTag + extension};
    if (!writeBytes(files.left, texts.left) || !writeBytes(files.right, texts.right))
        return std::nullopt;
    return files;
}

// Which stages exist depends on the conflict: a file added on both sides has no stage 1, so its
// base is empty.
GitConflictStages readConflictStages(const QString &topFolder, const QString &path)
{
    GitConflictStages stages;
    stages.base = gitShowStage(topFolder, 1, path).value_or(QByteArray());
    stages.ours = gitShowStage(topFolder, 2, path).value_or(QByteArray());
    stages.theirs = gitShowStage(topFolder, 3, path).value_or(QByteArray());
    return stages;
}

void openConflictMerge(AppState &state, const QString &topFolder, const QString &path,
                       const GitConflictStages &stages)
{
    const QString basePath = topFolder + QStringLiteral("/__git_base__/") + path;
    const QString oursPath = underTop(topFolder, path);
    const QString theirsPath = topFolder + QStringLiteral("/__git_theirs__/") + path;
    // These two paths name no files on disk, so their lines are set before the merge is opened on
    // them.
    state.setDocumentLines(basePath, linesOf(stages.base));
    state.setDocumentLines(theirsPath, linesOf(stages.theirs));
    state.openThreeWay(basePath, oursPath, oursPath, theirsPath,
                       QStringLiteral("Conflict: ") + path.section(QLatin1Char('/'), -1));
    // Must follow openThreeWay(), which is given this path as left side and output: the stage 2
    // lines then take the place of the working file's text.
    state.setDocumentLines(oursPath, linesOf(stages.ours));
}

} // namespace quorvane
