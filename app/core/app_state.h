#pragma once

#include "app/core/comparison_tab.h"
#include "app/core/diff_profile.h"
#include "app/core/diff_result_cache.h"
#include "app/core/merge_request.h"
#include "app/core/state_clock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

namespace quorvane {

class TabManager;
struct Workspace;

inline constexpr int maxPathHistory = 20;

// What the program was started with.
struct AppLaunch
{
    bool identicalPopup = false;
    bool mergeMode = false;
    QStringList paths;
    std::optional<ComparisonType> type;
    std::optional<MergeRequest> merge;
};

// App-wide state shared by the screens: unsaved documents and bytes,
// bookmarks, diff profiles, path history, the diff-result cache and the
// launch arguments. Relays every change of the TabManager as its own
// changed(). Created after the TabManager; load() runs from the event loop
// once the constructor returned (or earlier when called directly) and only
// once.
class AppState : public QObject
{
    Q_OBJECT
public:
    // The tab manager and the store are not owned and must outlive the state.
    AppState(TabManager *tabManager, QSettings *store, AppLaunch launch, QObject *parent = nullptr);
    ~AppState() override;

    TabManager &tabManager() const { return *m_tabManager; }
    bool identicalPopup() const { return m_launch.identicalPopup; }
    bool mergeMode() const { return m_launch.mergeMode; }
    const QStringList &launchPaths() const { return m_launch.paths; }
    std::optional<ComparisonType> launchType() const { return m_launch.type; }
    const std::optional<MergeRequest> &launchMerge() const { return m_launch.merge; }

    // Reads the stored values, marks the restore offer, emits ready() and
    // changed(), then opens the launch paths and a pending merge.
    void load();
    bool isReady() const { return m_ready; }

    // Tab operations, forwarded to the TabManager.
    void openComparison(const QString &left, const QString &right);
    void openFileComparison(const QString &left, const QString &right);
    void openThreeWay(const QString &base, const QString &left, const QString &output,
                      const QString &right, const std::optional<QString> &title = {});
    void openMerge(const QString &base, const QString &left, const QString &output,
                   const QString &right);
    void openGitRepository(const QString &path);
    void addTab(ComparisonType type, const QString &left = {}, const QString &right = {},
                const std::optional<QString> &title = {});
    void selectTab(int index);
    void closeTab(int index);
    void restoreWorkspace(const Workspace &workspace);

    // In-memory lines of a side, keyed by the side's text as the tab holds it.
    const QHash<QString, QStringList> &documents() const { return m_documents; }
    std::optional<QStringList> documentLines(const QString &path) const;
    void setDocumentLines(const QString &path, const QStringList &lines);
    // The same for the edits of a screen that shows the document: only
    // documentChanged() tells, so the other tabs and the window are not rebuilt
    // on every keystroke.
    void updateDocumentLines(const QString &path, const QStringList &lines);
    bool hasDocument(const QString &path) const { return m_documents.contains(path); }
    // Drops the document, its undo entries in the current tab and its cached
    // results. Also the last step after a document was saved.
    void discardDocument(const QString &path);
    // The encoding the user chose to read the document's file in, which every
    // save of it writes in again; none: the file's own. Dropped with the
    // document.
    std::optional<QString> documentEncoding(const QString &path) const;
    void setDocumentEncoding(const QString &path, const std::optional<QString> &encoding);

    // For a clipboard or remote side the edited bytes are its bytes as
    // received, the one copy of them: the screens decode them in their workers
    // with the encoding chosen there.
    const QHash<QString, QByteArray> &editedBytes() const { return m_editedBytes; }
    std::optional<QByteArray> editedBytesOf(const QString &path) const;
    void setEditedBytes(const QString &path, const QByteArray &bytes);
    bool hasEditedBytes(const QString &path) const { return m_editedBytes.contains(path); }
    void discardEditedBytes(const QString &path);
    // Drops the path's edited bytes and tells the listeners in any case.
    void removeEditedBytes(const QString &path);
    // Stores a clipboard or remote side's bytes as received in place of its
    // document, undo entries and cached results, with one documentChanged()
    // and one changed().
    void setReceivedBytes(const QString &path, const QByteArray &bytes);

    // Merge tabs whose output still holds conflicts, as their screens report them:
    // a merge-mode exit after saving such an output must not tell success.
    void setMergeConflictsLeft(const QString &tabId, bool left);
    bool hasMergeConflictsLeft() const { return !m_mergeConflictTabs.isEmpty(); }
    // A merge screen wrote its output; resolved when no conflict was left in it.
    void reportMergeSaved(const QString &tabId, bool resolved);

    const QHash<QString, QList<Bookmark>> &bookmarks() const { return m_bookmarks; }
    void setBookmarks(const QString &path, const QList<Bookmark> &bookmarks);

    DiffResultCache &diffCache() { return m_diffCache; }
    const DiffResultCache &diffCache() const { return m_diffCache; }
    DiffRowList getCachedDiff(const QString &key);
    void putCachedDiff(const QString &key, DiffRowList rows);

    const QStringList &pathHistory() const { return m_pathHistory; }
    void addPathHistory(const QString &path);
    void savePathHistory();

    bool restoreOfferPending() const { return m_restoreOfferPending; }
    // True once: the caller makes the offer.
    bool takeRestoreOffer();
    // The autosave as it was at start, before the tabs of this start could
    // replace it; none when there was nothing to offer.
    std::shared_ptr<const Workspace> offeredWorkspace() const { return m_offeredWorkspace; }
    // Restores the offered tabs before the ones opened since the start.
    void restoreOfferedWorkspace();
    // The user answered the offer: restores the offered tabs when asked to,
    // then lets the autosave replace the file, which it left alone until now
    // so that a session ended before the answer is offered again.
    void answerRestoreOffer(bool restore);

    const QList<DiffProfile> &profiles() const { return m_profiles; }
    std::optional<QString> defaultProfileId() const { return m_defaultProfileId; }
    void addProfile(const DiffProfile &profile);
    void replaceProfile(const DiffProfile &profile);
    void deleteProfile(const QString &id);
    void setDefaultProfile(const std::optional<QString> &id);
    void persistProfiles();
    // A new profile id from the clock, distinct from the ids given before.
    QString newProfileId();

    // Adds the profiles of an export file, each with a new id, one by one;
    // the number added, or none when the file cannot be read or is malformed
    // (profiles added before the fault stay).
    std::optional<int> importDiffProfiles(const QString &filePath);
    // Writes the export file inside a save flow and returns the path written
    // (".json" appended when missing); throws on failure.
    QString exportDiffProfiles(const QString &chosenPath);

    // Stops relaying the TabManager and releases the listeners.
    void dispose();

signals:
    void changed();
    // A document's lines were stored (by either setter).
    void documentChanged(const QString &path);
    void ready();
    void mergeSaved(const QString &tabId, bool resolved);

private:
    TabManager *m_tabManager;
    QSettings *m_store;
    AppLaunch m_launch;
    DiffResultCache m_diffCache{defaultDiffCacheSize};
    QList<DiffProfile> m_profiles;
    std::optional<QString> m_defaultProfileId;
    QHash<QString, QList<Bookmark>> m_bookmarks;
    QStringList m_pathHistory;
    bool m_restoreOfferPending = false;
    std::shared_ptr<const Workspace> m_offeredWorkspace;
    QHash<QString, QStringList> m_documents;
    QHash<QString, QString> m_documentEncodings;
    QHash<QString, QByteArray> m_editedBytes;
    QSet<QString> m_mergeConflictTabs;
    MicrosIdSource m_profileIds;
    bool m_loadStarted = false;
    bool m_ready = false;
    QMetaObject::Connection m_relay;
};

} // namespace quorvane
