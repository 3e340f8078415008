#pragma once

#include "views/folder/folder_compare_view_state.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace quorvane {

class DirTreeList;

// One file to copy.
struct CopyPair
{
    QString sourcePath;
    QString targetPath;
    friend bool operator==(const CopyPair &, const CopyPair &) = default;
};

// What a copy writes: the folders to create first, then the files in order.
struct CopyPlan
{
    QStringList folders;
    QList<CopyPair> pairs;
};

// One entry to delete, as the kind it is on its own side.
struct DeleteItem
{
    bool isDirectory = false;
    QString path;
};

// The path a running copy is at, as the busy text: the worker reports each file it starts,
// a 50 ms ticker shows the latest, and once the copy has ended nothing shows again,
// whichever of a due tick and the end the event loop delivers first.
class CopyBusyText : public QObject
{
    Q_OBJECT
public:
    using Show = std::function<void(const std::optional<QString> &text)>;
    CopyBusyText(Show show, QObject *parent = nullptr);
    // Any thread.
    void reached(const QString &path);
    // User-interface thread: shows the latest path (the ticker's slot).
    void tick();
    // User-interface thread: the copy ended; clears the busy text for good.
    void finish();

private:
    Show m_show;
    QMutex m_mutex;
    std::optional<QString> m_current;
    bool m_finished = false;
};

// Where a row's source entry lands on the other side: its counterpart, or the
// same relative place below the destination root.
QString targetPathOnOtherSide(const DirRow &row, bool fromLeft, const QString &leftRoot,
                              const QString &rightRoot);

// Appends what copying a folder writes, read from disk: every file below it
// whose counterpart is missing or differs in bytes, and every folder below it.
// Links to folders are not entered, so nothing outside the tree is copied.
void collectCopyPairs(CopyPlan &plan, const QString &sourceFolder, const QString &targetFolder);

// Copies one file. With overwrite on, a file at the target is removed first
// (a link there is replaced, never written through); without it an existing
// target is an error. Throws the error's text.
void copyOneFile(const QString &sourcePath, const QString &targetPath, bool overwrite);

// Removes one entry: a folder with everything below it, links as links.
// Throws the error's text.
void deleteOneItem(const DeleteItem &item);

// A confirmation: title, message, the confirming button's label and whether it
// destroys; answers true only for an explicit yes.
using ConfirmDialog =
    std::function<bool(QWidget *parent, const QString &title, const QString &message,
                       const QString &confirmLabel, bool destructive)>;

// The folder screen's copy, delete and rename of local entries, after their
// confirmations; each refreshes the screen afterwards, also after a failure,
// so the tree shows what is on disk.
class DirFileOperations : public QObject
{
    Q_OBJECT
public:
    DirFileOperations(DirTreeList *list, FolderCompareViewState *state, QWidget *dialogParent);

    void copyToOtherSide(const DirRow &row, bool fromLeft);
    void deleteEntries(const DirRow &row, bool leftSide);
    void commitRename(const DirRow &row, bool leftSide, const QString &text);

    // Operations between their start and their refresh.
    int running() const { return m_running; }

    // The dialogs; tests replace them.
    static void setConfirmDialog(ConfirmDialog dialog);
    static bool showConfirmDialog(QWidget *parent, const QString &title, const QString &message,
                                  const QString &confirmLabel, bool destructive);

private:
    QList<DirRow> actedOnRows(const DirRow &row) const;
    void fail(const QString &notice);
    void setBusyText(const std::optional<QString> &text);

    QPointer<DirTreeList> m_list;
    FolderCompareViewState *m_state;
    QWidget *m_dialogParent;
    int m_running = 0;
};

} // namespace quorvane
