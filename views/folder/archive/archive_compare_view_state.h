#pragma once

#include "app/core/comparison_tab.h"
#include "views/folder/archive/archive_extraction.h"
#include "views/folder/folder_compare_view_state.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class AppState;
class ArchiveCompareViewState;
struct ArchiveRepackShare;

enum class ExtractionState { idle, extracting, done, error };

// The folder screen's state over the two extraction folders; a copy between
// the sides goes on to pack the changed archive again.
class ArchiveFolderComparison : public FolderCompareViewState
{
    Q_OBJECT
public:
    ArchiveFolderComparison(ArchiveCompareViewState *owner, const ComparisonTab &tab,
                            AppState *appState);
    void afterCopy(const QList<DirCopyRecord> &records) override;

private:
    ArchiveCompareViewState *m_owner;
};

// What the archive screen shows and does, without its widgets: both archives
// extracted one after the other into private temporary folders (which it
// owns and removes on the next load, on dispose and at exit), the folder
// comparison of the two, and the re-packing after a copy, right side first.
class ArchiveCompareViewState : public QObject
{
    Q_OBJECT
public:
    ArchiveCompareViewState(const ComparisonTab &tab, AppState *appState,
                            QObject *parent = nullptr);
    ~ArchiveCompareViewState() override;

    ComparisonTab tab;
    QString leftArchivePath() const;
    QString rightArchivePath() const;

    ExtractionState extractionState = ExtractionState::idle;
    std::optional<QString> extractionError;
    std::optional<QString> leftFolder;
    std::optional<QString> rightFolder;
    std::optional<double> progress;
    std::optional<QString> progressLabel;
    bool saving = false;
    // Tests make the caps small.
    ArchiveExtractionLimits limits;

    // The comparison of the two folders: lists, counts, filter, busy and
    // scanning flags, elapsed time and the compare error text.
    ArchiveFolderComparison &comparison() { return *m_comparison; }
    const ArchiveFolderComparison &comparison() const { return *m_comparison; }

    std::function<void()> onChanged;
    std::function<void(const QString &text, int durationMs, bool failure)> onNotice;
    // Asks before the archives are re-packed; proceed re-packs them, declined
    // leaves them as they are. None re-packs at once.
    std::function<void(const QStringList &archives, std::function<void()> proceed,
                       std::function<void()> declined)>
        askBeforeRepacking;

    // Loads after the first frame when both archive paths are given.
    void start();
    void dispose();
    bool isDisposed() const { return m_disposed; }
    void load();
    void compare();
    void toggleRow(const DirRow &row);
    void saveBackToArchives(const QList<DirCopyRecord> &records);
    void openRowInFileTab(const DirRow &row);
    static void deleteTempDir(const std::optional<QString> &folder);

private:
    void changed();
    void extractSide(bool left, quint64 loadId);
    void failLoad(const QString &error);
    void repackNext();

    ArchiveFolderComparison *m_comparison;
    bool m_disposed = false;
    quint64 m_loadId = 0;
    std::shared_ptr<ArchiveExtractionControl> m_control;
    qint64 m_leftExtractedBytes = 0;
    bool m_repackRight = false;
    bool m_repackLeft = false;
    bool m_repacking = false;
    bool m_repackFailed = false;
    std::shared_ptr<ArchiveRepackShare> m_repackShare;
};

} // namespace quorvane
