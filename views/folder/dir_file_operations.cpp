/*
 * Copies, deletes and renames entries of a compared folder tree on the local disk. A copy has
 * three stages: a worker reads the disk and builds a CopyPlan, the user is asked if targets would
 * be overwritten, and a second worker creates folders and copies files. A delete asks first and
 * then uses one worker; a rename runs directly in the calling thread. The file helpers throw a
 * QString on failure, which the workers catch and hand back as their result. Results are applied
 * in watcher handlers, which compare the state's generation before they use rows kept from the
 * start.
 */
#include "views/folder/dir_file_operations.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "views/folder/dir_tree_list.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>

namespace quorvane {

namespace {

// Deeper trees than this are refused rather than walked without end.
constexpr int maxCopyDepth = 256;

// Avoids a double slash below the file system root: "/" and "a" give "/a", while "/x" and "a" give
// "/x/a".
QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Whether a path names anything, a dangling link included.
bool pathExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Compares sizes first, so files of different length are never read. A file that cannot be opened
// counts as different; a copy then tries it and reports the actual error.
bool sameBytes(const QString &a, const QString &b)
{
    QFile left(a);
    QFile right(b);
    if (left.size() != right.size())
        return false;
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly))
        return false;
    // Blocks of 64 KiB keep large files out of memory: 150000 bytes take three reads, the last of
    // 18928. Two empty files skip the loop and are equal.
    while (!left.atEnd()) {
        if (left.read(1 << 16) != right.read(1 << 16))
            return false;
    }
    return true;
}

// Walks the source folder depth first and adds to the plan what the target lacks or holds with
// other bytes. Entries that are neither folder nor file, such as pipes and dangling links, are
// passed over.
void collectBelow(CopyPlan &plan, const QString &sourceFolder, const QString &targetFolder,
                  int depth)
{
    // The top folder has depth 0, so 256 levels below it pass and the next one throws. In a copy
    // this happens while planning, before anything is written.
    if (depth > maxCopyDepth)
        throw QStringLiteral("%1: folders nested too deeply").arg(sourceFolder);
    // Added before its children, so parents stand ahead of their subfolders, and an empty folder
    // is created too although no file leads to it.
    plan.folders << targetFolder;
    QFileInfoList children =
        QDir(sourceFolder)
            .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDir::Name);
    for (const QFileInfo &child : children) {
        const QString target = joinPath(targetFolder, child.fileName());
        if (child.isDir()) {
            // A link to a folder may lead anywhere: it is not entered.
            if (!child.isSymLink())
                collectBelow(plan, child.filePath(), target, depth + 1);
        } else if (child.isFile()) {
            // A target that already holds the same bytes is left out, so it is neither written
            // again nor named in the overwrite question. isFile() follows links, so a link to a
            // file is compared and copied by content.
            const QFileInfo targetInfo(target);
            if (!pathExists(target) || !targetInfo.isFile() || !sameBytes(child.filePath(), target))
                plan.pairs.append({child.filePath(), target});
        }
    }
}

// Empties the folder from the bottom up and then removes it. The first failure ends the walk by
// throwing; what was removed up to then stays removed.
void removeBelow(const QString &folder, int depth)
{
    if (depth > maxCopyDepth)
        throw QStringLiteral("%1: folders nested too deeply").arg(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isDir() follows links, so the link test is needed as well: without it, deleting a link
        // would empty the folder it points to. A link goes to the other branch and is removed
        // itself.
        if (info.isDir() && !info.isSymLink()) {
            removeBelow(info.filePath(), depth + 1);
        } else {
            QFile file(info.filePath());
            if (!file.remove())
                throw QStringLiteral("%1: %2").arg(info.filePath(), file.errorString());
        }
    }
    // rmdir takes an empty folder only, so it comes after the loop. An entry that appeared in the
    // meantime makes it fail instead of being lost.
    if (!QDir().rmdir(folder))
        throw QStringLiteral("%1: the folder could not be removed").arg(folder);
}

// At most this many names are listed in a confirmation; the count says the rest.
constexpr int maxListedNames = 8;

// What a confirmation asks about entries of one side: the entry itself when
// there is one, else the count with the first names below it. Names are the
// paths below the side's root, as the tree shows them.
QString confirmationText(const QString &root, const QStringList &paths,
                         const std::function<QString(const QString &)> &one,
                         const std::function<QString(int)> &several)
{
    // For the root /left, the path /left/docs/a.txt becomes docs/a.txt, so the question does not
    // repeat the root.
    QStringList names;
    for (const QString &path : paths)
        names << QDir::cleanPath(QDir(root).relativeFilePath(path));
    if (names.size() == 1)
        return one(names.first());
    // Count, blank line, then one name per line. Ten paths give the count 10, eight names and a
    // line with an ellipsis; eight paths give all eight names and no ellipsis.
    QString text = several(int(names.size())) + QStringLiteral("\n");
    for (int i = 0; i < names.size() && i < maxListedNames; ++i)
        text += QStringLiteral("\n") + names.at(i);
    if (names.size() > maxListedNames)
        text += QStringLiteral("\n\u2026");
    return text;
}

// One dialog function for the whole process, created on first use. Returning a reference lets
// setConfirmDialog() replace it for all DirFileOperations objects.
ConfirmDialog &confirmDialog()
{
    static ConfirmDialog dialog = &DirFileOperations::showConfirmDialog;
    return dialog;
}

} // namespace

// Passes the path of the file being copied from the worker to the screen. The worker only leaves a
// path in m_current; a timer in this object's thread picks it up, so many small files cause at
// most one update every 50 ms.
CopyBusyText::CopyBusyText(Show show, QObject *parent)
    : QObject(parent)
    , m_show(std::move(show))
{
    auto *ticker = new QTimer(this);
    ticker->setInterval(50);
    connect(ticker, &QTimer::timeout, this, &CopyBusyText::tick);
    ticker->start();
}

// Called from the copying thread. A newer path overwrites one that was not shown yet, so fast
// copies skip names instead of queueing them.
void CopyBusyText::reached(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_current = path;
}

void CopyBusyText::tick()
{
    std::optional<QString> text;
    {
        QMutexLocker lock(&m_mutex);
        // Nothing new since the last tick means no call. The finished flag also drops a path the
        // worker reported after finish().
        if (m_finished || !m_current)
            return;
        text = std::move(m_current);
        // Moving out of an optional leaves it engaged, so it is cleared by hand; otherwise the
        // next tick would show an empty path.
        m_current.reset();
    }
    // Called after the lock is released, so the worker never waits for the screen to update.
    m_show(text);
}

// Has to run in the object's own thread, as it stops timers. The flag is set before the final
// empty call, so no later tick can bring a path back after the text was cleared.
void CopyBusyText::finish()
{
    {
        QMutexLocker lock(&m_mutex);
        m_finished = true;
        m_current.reset();
    }
    for (QTimer *ticker : findChildren<QTimer *>())
        ticker->stop();
    m_show(std::nullopt);
}

// Finds where an entry goes, trying the surest source first: its counterpart's own path, then the
// root, then the parent folder on the other side, and last a path rebuilt from the source's
// parent. The row needs an entry on at least one side.
QString targetPathOnOtherSide(const DirRow &row, bool fromLeft, const QString &leftRoot,
                              const QString &rightRoot)
{
    if (const DirEntry *destination = fromLeft ? row.right : row.left)
        return destination->path;
    const QString name = row.left ? row.left->name : row.right->name;
    const QString &destinationRoot = fromLeft ? rightRoot : leftRoot;
    // Entries at the top level lie directly below the root and need no parent.
    if (row.depth == 0)
        return joinPath(destinationRoot, name);
    if (const DirEntry *parent = fromLeft ? row.rightParent : row.leftParent)
        return joinPath(parent->path, name);
    // The parent folder is missing on the other side as well, so its place below the source root
    // is carried over. With roots /a and /b, the file f in /a/x/y goes to /b/x/y/f. The missing
    // folders are created later by the copy.
    const DirEntry *sourceParent = fromLeft ? row.leftParent : row.rightParent;
    const QString &sourceRoot = fromLeft ? leftRoot : rightRoot;
    const QString relative =
        sourceParent ? QDir(sourceRoot).relativeFilePath(sourceParent->path) : QString();
    return joinPath(relative.isEmpty() ? destinationRoot : joinPath(destinationRoot, relative),
                    name);
}

// Adds to the plan instead of replacing it, so several selected folders can share one plan.
void collectCopyPairs(CopyPlan &plan, const QString &sourceFolder, const QString &targetFolder)
{
    collectBelow(plan, sourceFolder, targetFolder, 0);
}

// Creates the target's folder if needed, clears the way, and copies. Throws a text that names the
// path concerned.
void copyOneFile(const QString &sourcePath, const QString &targetPath, bool overwrite)
{
    const QString folder = QFileInfo(targetPath).path();
    if (!QDir().mkpath(folder))
        throw QStringLiteral("%1: the folder could not be created").arg(folder);
    if (pathExists(targetPath)) {
        // Reached with overwrite off when a target turned up after planning: the user was not
        // asked about it, so it is kept and the copy fails.
        if (!overwrite)
            throw QStringLiteral("%1: already exists").arg(targetPath);
        // QFile::copy does not replace an existing file, so the old one has to go first. If the
        // target is a link, the link is removed and not the file it leads to.
        QFile old(targetPath);
        if (!old.remove())
            throw QStringLiteral("%1: %2").arg(targetPath, old.errorString());
    }
    QFile source(sourcePath);
    if (!source.copy(targetPath))
        throw QStringLiteral("%1: %2").arg(sourcePath, source.errorString());
}

void deleteOneItem(const DeleteItem &item)
{
    const QFileInfo info(item.path);
    // The kind noted earlier is checked against the disk again: the recursive removal runs only if
    // the path is still a real folder. A link, or a file that took its place, is removed as a
    // single entry.
    if (item.isDirectory && info.isDir() && !info.isSymLink()) {
        removeBelow(item.path, 0);
        return;
    }
    QFile file(item.path);
    if (!file.remove())
        throw QStringLiteral("%1: %2").arg(item.path, file.errorString());
}

// The list becomes the QObject parent and so owns this object; the watchers created below are in
// turn children of this object.
DirFileOperations::DirFileOperations(DirTreeList *list, FolderCompareViewState *state,
                                     QWidget *dialogParent)
    : QObject(list)
    , m_list(list)
    , m_state(state)
    , m_dialogParent(dialogParent)
{
}

// An empty function brings the built-in dialog back. The setting is shared by all instances.
void DirFileOperations::setConfirmDialog(ConfirmDialog dialog)
{
    confirmDialog() = dialog ? std::move(dialog) : &DirFileOperations::showConfirmDialog;
}

// Blocks in its own event loop until the user decides, and returns true for the confirming button
// alone; Cancel, Escape and closing the window all give false. The dialog lives on the stack and
// takes its child widgets with it.
bool DirFileOperations::showConfirmDialog(QWidget *parent, const QString &title,
                                          const QString &message, const QString &confirmLabel,
                                          bool destructive)
{
    const AppPalette &palette = paletteOf(parent);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("fileOperationDialog"));
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    QPalette colours = dialog.palette();
    colours.setColor(QPalette::Window, palette.surface);
    dialog.setPalette(colours);
    dialog.setAutoFillBackground(true);
    // The selector names this one dialog, so the border is not inherited by the labels and buttons
    // inside it.
    dialog.setStyleSheet(QStringLiteral("QDialog#fileOperationDialog { border: 1px solid %1; }")
                             .arg(palette.border.name()));
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(20, 18, 20, 12);
    column->setSpacing(12);
    auto *titleLabel = new QLabel(title, &dialog);
    titleLabel->setFont(elementFont(15, QFont::DemiBold));
    setTextColor(titleLabel, palette.primaryText);
    auto *messageLabel = new QLabel(message, &dialog);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(elementFont(13));
    setTextColor(messageLabel, palette.mutedText);
    column->addWidget(titleLabel);
    column->addWidget(messageLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const AppLocalizations &texts = AppLocalizations::of(parent);
    auto *cancel = new PlainTextButton(texts.cancel(), &dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    // The destructive flag changes the colour of the button and nothing else: a delete passes
    // true, an overwrite false.
    auto *confirm = new PlainTextButton(confirmLabel, &dialog,
                                        destructive ? palette.removedStrong : palette.accent);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QObject::connect(cancel, &QAbstractButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(confirm, &QAbstractButton::clicked, &dialog, &QDialog::accept);
    // Every confirmation here stands before lost data (a delete or an overwrite), so Cancel
    // is the default: it holds the focus, with its ring, and Enter presses it. Going on takes
    // a Tab to the confirming button or a click.
    cancel->setFocus(Qt::OtherFocusReason);
    return dialog.exec() == QDialog::Accepted;
}

// An action on a selected row covers the whole selection; an action on a row outside it covers
// that row alone and leaves the selection as it is.
QList<DirRow> DirFileOperations::actedOnRows(const DirRow &row) const
{
    const QList<DirRow> &selected = m_list->state().selectedRows;
    if (!selected.isEmpty() && selected.contains(row))
        return selected;
    return {row};
}

void DirFileOperations::fail(const QString &notice)
{
    if (m_state->onNotice)
        m_state->onNotice(notice, 3000, true);
}

// No text means that no copy is running. The list is told first, then whoever listens for changes,
// and nothing happens once the list is gone.
void DirFileOperations::setBusyText(const std::optional<QString> &text)
{
    if (!m_list)
        return;
    m_list->setBusyText(text);
    if (m_list->onBusyTextChanged)
        m_list->onBusyTextChanged(text);
}

// Refused while a side is remote or the list is busy. It returns at once: planning, question and
// copying follow in the handlers below, and failures arrive as a notice.
void DirFileOperations::copyToOtherSide(const DirRow &row, bool fromLeft)
{
    if (!m_list || m_state->hasRemoteSide() || !m_list->isIdle())
        return;
    struct Request
    {
        bool folder = false;
        QString source;
        QString target;
    };
    // Requests hold plain paths for the worker. Records keep the rows, which point into the trees,
    // and are used only by the handlers in this thread.
    QList<Request> requests;
    QList<DirCopyRecord> records;
    for (const DirRow &acted : actedOnRows(row)) {
        const DirEntry *source = fromLeft ? acted.left : acted.right;
        // A pair's status may still wait for its comparison (equal-length
        // files before their byte check look the same): pairs are decided on
        // disk below, so an equal pair copies nothing and a pending one is
        // never skipped.
        if (!source)
            continue;
        const QString target =
            targetPathOnOtherSide(acted, fromLeft, m_state->tab.leftPath, m_state->tab.rightPath);
        // Walked as a folder only if both the row and the source entry are folders; anything else
        // is handled as one file.
        requests.append({acted.isDirectory() && source->isDirectory, source->path, target});
        records.append({fromLeft, acted, target});
    }
    if (requests.isEmpty())
        return;
    // Folders are read from disk, so a folder still being compared is copied
    // by what it holds, not by the statuses known so far.
    struct Planned
    {
        CopyPlan plan;
        QStringList existing;
        std::optional<QString> error;
    };
    // One count covers planning and copying together. Each way out has to take it back exactly
    // once.
    ++m_running;
    auto *planning = new QFutureWatcher<Planned>(this);
    // Noted now and compared once the copy ends: another value then means that the trees behind
    // the records were replaced.
    const qint64 generation = m_state->generation;
    connect(planning, &QFutureWatcherBase::finished, this, [this, planning, records, generation] {
        planning->deleteLater();
        const Planned planned = planning->result();
        // Ends the operation on every way out but the copy itself.
        struct Done
        {
            int &running;
            bool handedOn = false;
            ~Done()
            {
                // If the copy starts, its own handler lowers the count, so it must not be lowered
                // here too. Returning early or declining the question lowers it here.
                if (!handedOn)
                    --running;
            }
        } done{m_running};
        if (!m_list)
            return;
        const AppLocalizations &texts = AppLocalizations::current();
        if (planned.error) {
            fail(texts.copyFailed(*planned.error));
            // The disk did not match what the tree showed or could not be read, so the tree is
            // loaded again.
            m_state->load();
            return;
        }
        // Targets with equal bytes never got into the plan, so the question appears only when
        // other content would be replaced. Without such targets the copy starts right away and
        // refuses to replace anything.
        const bool overwrite = !planned.existing.isEmpty();
        // Records are all made with the same direction, so the first one speaks for the rest; the
        // list was checked to be non-empty before planning.
        const bool toLeft = !records.first().toRight;
        if (overwrite &&
            !confirmDialog()(m_dialogParent, texts.confirmOverwrite(),
                             confirmationText(
                                 toLeft ? m_state->tab.leftPath : m_state->tab.rightPath,
                                 planned.existing,
                                 [&](const QString &name) {
                                     return toLeft ? texts.overwriteNamedLeft(name)
                                                   : texts.overwriteNamedRight(name);
                                 },
                                 [&](int count) {
                                     return toLeft ? texts.overwriteItemsLeft(count)
                                                   : texts.overwriteItemsRight(count);
                                 }),
                             texts.overwrite(), false))
            return;
        if (!m_list)
            return;
        done.handedOn = true;
        // An empty text, unlike no text, says that a copy is running although no file has been
        // reported yet.
        setBusyText(QString());
        // Shared with the worker, which may still report a file after the watcher, or this
        // screen, is gone.
        auto busy = std::shared_ptr<CopyBusyText>(
            new CopyBusyText(
                [self = QPointer<DirFileOperations>(this)](const std::optional<QString> &text) {
                    if (self)
                        self->setBusyText(text);
                }),
            [](CopyBusyText *b) { b->deleteLater(); });
        // Connected before setFuture(), so a copy that ends very quickly cannot finish unnoticed.
        auto *copying = new QFutureWatcher<std::optional<QString>>(this);
        connect(copying, &QFutureWatcherBase::finished, this,
                [this, copying, busy, records, generation] {
                    copying->deleteLater();
                    --m_running;
                    const std::optional<QString> error = copying->result();
                    // Stops the progress text before the outcome is shown, and no path reported
                    // late can appear after it.
                    busy->finish();
                    if (error) {
                        fail(AppLocalizations::current().copyFailed(*error));
                        // Files copied before the failure stay in place, so the tree has to be
                        // read again.
                        m_state->load();
                    } else if (m_state->generation == generation) {
                        m_state->afterCopy(records);
                    } else {
                        // The trees the rows belonged to are gone: compare afresh.
                        m_state->load();
                    }
                });
        // Copied out because the planning result ends with this handler, while the worker needs
        // the plan until it is done. The worker gets its own values and touches no widget or row.
        const CopyPlan plan = planned.plan;
        copying->setFuture(QtConcurrent::run([plan, overwrite, busy]() -> std::optional<QString> {
            try {
                // Folders come first, so empty ones are made as well. mkpath also succeeds for a
                // folder that is already there.
                for (const QString &folder : plan.folders) {
                    if (!QDir().mkpath(folder))
                        throw QStringLiteral("%1: the folder could not be created").arg(folder);
                }
                for (const CopyPair &pair : plan.pairs) {
                    // Reported before the copy, so the text names the file under way, not the last
                    // finished one.
                    busy->reached(pair.sourcePath);
                    copyOneFile(pair.sourcePath, pair.targetPath, overwrite);
                }
            } catch (const QString &error) {
                return error;
            }
            return std::nullopt;
        }));
    });
    planning->setFuture(QtConcurrent::run([requests] {
        Planned planned;
        try {
            for (const Request &request : requests) {
                // A folder is compared file by file during its walk. A single file gets the same
                // test here, so an equal pair copies nothing in either case.
                if (request.folder)
                    collectCopyPairs(planned.plan, request.source, request.target);
                else if (!QFileInfo(request.target).isFile() ||
                         !sameBytes(request.source, request.target))
                    planned.plan.pairs.append({request.source, request.target});
            }
        } catch (const QString &error) {
            planned.error = error;
        }
        // Lists what the question will name. A folder in a file's place is not listed, as the
        // question is about replacing files.
        for (const CopyPair &pair : planned.plan.pairs) {
            if (pathExists(pair.targetPath) && !QFileInfo(pair.targetPath).isDir())
                planned.existing << pair.targetPath;
        }
        return planned;
    }));
}

// Deletes the entries of one side, after a question, in a worker. Rows of the selection that have
// nothing on that side are passed over, and if none is left no question is asked.
void DirFileOperations::deleteEntries(const DirRow &row, bool leftSide)
{
    if (!m_list || m_state->hasRemoteSide())
        return;
    const QList<DirRow> rows = actedOnRows(row);
    QList<DeleteItem> items;
    QStringList paths; // as the tree shows them
    for (const DirRow &acted : rows) {
        const DirEntry *entry = leftSide ? acted.left : acted.right;
        if (!entry)
            continue;
        // Each side as the kind it is; a link to a folder goes as a link.
        const bool folder = entry->isDirectory && !entry->linkTarget;
        // The worker gets the native path, which also works for names that are not valid text; the
        // question uses the shown path.
        items.append({folder, QFile::decodeName(nativePathOfEntry(*entry))});
        paths << entry->path;
    }
    if (items.isEmpty())
        return;
    const AppLocalizations &texts = AppLocalizations::current();
    const QString question = confirmationText(
        leftSide ? m_state->tab.leftPath : m_state->tab.rightPath, paths,
        [&](const QString &name) {
            return leftSide ? texts.deleteNamedLeft(name) : texts.deleteNamedRight(name);
        },
        [&](int count) {
            return leftSide ? texts.deleteItemsLeft(count) : texts.deleteItemsRight(count);
        });
    if (!confirmDialog()(m_dialogParent, texts.confirmDelete(), question, texts.deleteAction(),
                         true))
        return;
    if (!m_list)
        return;
    ++m_running;
    auto *deleting = new QFutureWatcher<std::optional<QString>>(this);
    // Lets the handler tell whether the kept rows still belong to the present trees.
    const qint64 generation = m_state->generation;
    connect(deleting, &QFutureWatcherBase::finished, this, [this, deleting, rows, generation] {
        deleting->deleteLater();
        --m_running;
        if (!m_list)
            return;
        if (const std::optional<QString> error = deleting->result()) {
            fail(AppLocalizations::current().deleteFailed(*error));
        } else if (m_state->generation == generation) {
            // Deleted rows leave the selection so that a later action does not include them. After
            // a failure the selection is kept, as some of its entries may still exist.
            for (const DirRow &acted : rows)
                m_list->state().selectedRows.removeAll(acted);
        }
        // Runs after success and failure alike: a delete that stopped halfway has changed the disk
        // too.
        m_state->load();
    });
    deleting->setFuture(QtConcurrent::run([items]() -> std::optional<QString> {
        try {
            // Stops at the first item that fails; the ones after it are not touched.
            for (const DeleteItem &item : items)
                deleteOneItem(item);
        } catch (const QString &error) {
            return error;
        }
        return std::nullopt;
    }));
}

// Renames one entry on one side, directly and without a question, as nothing is replaced. Blanks
// around the name are cut off, and an empty or unchanged name ends the edit silently.
void DirFileOperations::commitRename(const DirRow &row, bool leftSide, const QString &text)
{
    if (!m_list || m_state->hasRemoteSide())
        return;
    const DirEntry *entry = leftSide ? row.left : row.right;
    if (!entry)
        return;
    const QString name = text.trimmed();
    if (name.isEmpty() || name == entry->name)
        return;
    const AppLocalizations &texts = AppLocalizations::current();
    // A new name stays in the entry's folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String("..")) {
        fail(texts.renameFailed(
            QStringLiteral("\"%1\" is not a name: it holds a path separator or is \".\" or \"..\"")
                .arg(name)));
        return;
    }
    // The folder is taken from the native path and not from the shown one, which may hold a quoted
    // form of the name.
    const QString oldPath = QFile::decodeName(nativePathOfEntry(*entry));
    const QString newPath = joinPath(QFileInfo(oldPath).path(), name);
    std::optional<QString> error;
    const QFileInfo target(newPath);
    // Never replace another entry; a change of letter case may find the entry itself.
    if (pathExists(newPath) &&
        target.canonicalFilePath() != QFileInfo(oldPath).canonicalFilePath()) {
        error = QStringLiteral("%1: already exists").arg(newPath);
    } else if (entry->isDirectory && !entry->linkTarget) {
        // QDir reports only success or failure, so the message is fixed here; QFile below gives
        // the system's reason. A link to a folder is renamed through QFile, as the link itself.
        if (!QDir().rename(oldPath, newPath))
            error = QStringLiteral("%1: the folder could not be renamed").arg(oldPath);
    } else {
        QFile file(oldPath);
        if (!file.rename(newPath))
            error = QStringLiteral("%1: %2").arg(oldPath, file.errorString());
    }
    if (error)
        fail(texts.renameFailed(*error));
    // Loads again after a failure too, so the tree shows the name that is really on disk.
    m_state->load();
}

} // namespace quorvane
