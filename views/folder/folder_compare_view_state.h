#pragma once

#include "app/core/comparison_tab.h"
#include "views/folder/dir_tree_model.h"
#include "views/folder/folder_compare_engine.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorvane {

class AppState;
class RemoteDirectoryLister;
class RemoteSourceAccess;

// The top-level counts of one comparison.
struct StatusCounts
{
    int added = 0;
    int removed = 0;
    int modified = 0;
    int same = 0;
    friend bool operator==(const StatusCounts &, const StatusCounts &) = default;
};

// One row the tree list copied to the other side, and where its source entry went.
struct DirCopyRecord
{
    bool toRight = true;
    DirRow row;
    QString targetPath;
};

// Every status a folder row can have: the filter both screens start with.
QSet<DiffStatus> allFolderStatuses();

// What the folder screen shows and does, without its widgets: the two trees of
// the current load, the loads themselves (dropped when a newer one started)
// and the answers to the tree list's requests.
class FolderCompareViewState : public QObject, public DirCompareOwner
{
    Q_OBJECT
public:
    FolderCompareViewState(const ComparisonTab &tab, AppState *appState, RemoteSourceAccess *remote,
                           QObject *parent = nullptr);
    ~FolderCompareViewState() override;

    ComparisonTab tab;
    DirEntryList leftEntries;
    DirEntryList rightEntries;
    qint64 generation = 0; // -1 after dispose
    bool scanning = false;
    bool busy = false;
    std::optional<QString> errorText;
    std::shared_ptr<RemoteDirectoryLister> leftLister;
    std::shared_ptr<RemoteDirectoryLister> rightLister;
    std::optional<QDateTime> elapsedStart;
    StatusCounts counts;
    std::optional<QString> busyText;
    QSet<DiffStatus> statusFilter = allFolderStatuses();
    DirSortColumn sortColumn = DirSortColumn::name;
    DirSortDirection sortDirection = DirSortDirection::ascending;
    bool allExpanded = true;

    // The screen rebuilds from the fields.
    std::function<void()> onChanged;
    // A transient message at the bottom of the window; `failure` asks for the
    // removed family's strong colour.
    std::function<void(const QString &text, int durationMs, bool failure)> onNotice;
    // Runs before the trees are replaced or emptied: whatever refers to
    // their entries lets go of them.
    std::function<void()> onTreesReplacing;
    // Where credential prompts open.
    QWidget *promptParent = nullptr;

    void start();
    void tabChanged(const ComparisonTab &newTab);
    void dispose();
    bool isDisposed() const { return generation < 0; }
    void load();
    void loadRemote();
    bool hasRemoteSide() const;
    void toggleRow(const DirRow &row);
    void expandRemoteRow(const DirRow &row);
    void countStatuses();
    // The archive screen packs the changed side again after the bookkeeping.
    virtual void afterCopy(const QList<DirCopyRecord> &records);
    void openRowInFileTab(const DirRow &row);
    void toggleExpandAll();
    void startElapsedTicker();
    void stopElapsedTicker();
    bool elapsedTickerRunning() const { return m_elapsedTimer.isActive(); }

    // DirCompareOwner
    QObject *ownerObject() override { return this; }
    quint64 currentGeneration() const override { return quint64(generation); }
    DirWalkGuards &walkGuards() override { return m_guards; }
    void treeChanged() override;

private:
    void changed();
    void treesReplacing();
    void reopenAsFileTab();
    // allDepth >= 0: part of expand-all at that depth, which goes on below.
    void expandRemoteRow(const DirRow &row, int allDepth);
    void expandRemotePairs(DirEntryList &left, DirEntryList &right, int depth);
    void listRemoteChildren(DirEntry *entry, bool leftSide, std::function<void()> done,
                            std::function<void(const QString &)> failed);

    AppState *m_appState;
    RemoteSourceAccess *m_remote;
    QTimer m_elapsedTimer;
    DirWalkGuards m_guards;
};

} // namespace quorvane
