#pragma once

#include "app/core/comparison_tab.h"
#include "app/core/state_clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QSettings;
class QThreadPool;

namespace quorvane {

class OneShotTimer;
struct Workspace;

inline constexpr int autosaveDelayMs = 2000;
inline constexpr int maxRecentComparisons = 10;

// The open comparisons, the active tab, the counter of default titles, the
// pending autosave and the recent comparisons. Lives on the event loop;
// changed() is emitted synchronously after every change.
class TabManager : public QObject
{
    Q_OBJECT
public:
    // The store is not owned and must outlive the manager.
    explicit TabManager(QSettings *store, QObject *parent = nullptr);
    ~TabManager() override;

    // Seams for tests and the application root.
    void setClock(std::shared_ptr<const StateClock> clock);
    const StateClock &clock() const { return *m_clock; }
    void setAutosaveTimer(std::unique_ptr<OneShotTimer> timer);
    void setAutosavePath(const QString &path);
    QString autosavePath() const { return m_autosavePath; }

    const QList<ComparisonTab> &tabs() const { return m_tabs; }
    int activeIndex() const { return m_activeIndex; }
    int tabCounter() const { return m_tabCounter; }
    // activeIndex clamped to the tabs; 0 without tabs.
    int currentIndex() const;
    // Null without tabs; valid until the next change.
    const ComparisonTab *currentTab() const;
    const ComparisonTab *tabById(const QString &id) const;
    QList<RecentComparison> recentComparisons() const { return m_recent; }

    void openComparison(const QString &left, const QString &right);
    void addTab(const QString &left, const QString &right, const std::optional<QString> &title,
                ComparisonType type);
    void addFileComparisonTab(const QString &left, const QString &right);
    void addArchiveTab(const QString &leftArchive, const QString &rightArchive);
    void addThreeWayTab(const QString &base, const QString &left, const QString &output,
                        const QString &right, const std::optional<QString> &title = {});
    void addGitTab(const QString &repoPath);
    void removeTab(int index);
    void setActiveIndex(int index);
    void updateTab(const QString &id, const TabChanges &changes);
    void dropUndoEntries(const QString &path);

    // Replaces every open tab, or with keepOpenTabs puts the workspace's tabs
    // before the open ones, which stay as they are (the active one too). The
    // tab objects were checked when the workspace was parsed, so a restore
    // never stops part-way.
    void restoreWorkspace(const Workspace &workspace, bool keepOpenTabs = false);

    void scheduleAutosave();
    bool isAutosavePending() const;
    void autosave();
    // While held, autosave() writes nothing: the file still holds tabs the
    // user has been offered and not yet answered for. Releasing writes the
    // open tabs at once.
    void holdAutosave();
    void releaseAutosave();
    // Blocks until every autosave write started so far has finished.
    void waitForAutosaveWrites();

    void addRecentComparison(const QString &left, const QString &right, ComparisonType type);
    void saveRecentComparisons();
    void loadRecentComparisons();

    // Cancels a pending autosave without writing it and stops notifying.
    void dispose();

signals:
    void changed();

private:
    QString newId();
    void appendTab(ComparisonTab tab);

    QSettings *m_store;
    std::shared_ptr<const StateClock> m_clock;
    MicrosIdSource m_ids;
    std::unique_ptr<OneShotTimer> m_autosaveTimer;
    std::unique_ptr<QThreadPool> m_autosaveWriter;
    QString m_autosavePath;
    QList<ComparisonTab> m_tabs;
    int m_activeIndex = 0;
    int m_tabCounter = 1;
    QList<RecentComparison> m_recent;
    bool m_disposed = false;
    bool m_autosaveHeld = false;
};

// Recent comparisons in their stored form, and back; parsing throws
// std::exception subclasses for a malformed text.
QString recentComparisonsToJson(const QList<RecentComparison> &list);
QList<RecentComparison> recentComparisonsFromJson(const QString &text);

} // namespace quorvane
