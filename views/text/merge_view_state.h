#pragma once

#include "app/core/comparison_tab.h"
#include "app/core/text_document_save.h"
#include "views/text/merge_output.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace quorvane {

struct TextFileFormat;

class AppState;
class FolderWatch;
class RemoteSourceAccess;
struct FolderEvent;

inline constexpr int mergeSideDebounceMs = 300;
inline constexpr int mergeProgressTickMs = 250;

// One side as the reading worker gets it: its document, or its file.
struct MergeSideSource
{
    QString path;
    std::optional<QStringList> document;
    std::optional<QByteArray> received; // a remote side's bytes, decoded instead of read
};

// Reads the sides that have no document, decoding the received ones; none for a
// side that cannot be read.
std::optional<std::array<QStringList, 3>> readMergeSides(const std::array<MergeSideSource, 3> &);

// The data of a three-way merge screen and everything it does, without widgets:
// the runs in workers, the side watches, resolution, undo and saving.
class MergeViewState : public QObject
{
    Q_OBJECT
public:
    enum Side { base = 0, left = 1, right = 2 };

    MergeViewState(AppState &state, RemoteSourceAccess &remote, ComparisonTab tab,
                   QObject *parent = nullptr);
    ~MergeViewState() override;

    void start();
    void update(const ComparisonTab &tab);
    void end();

    void runMerge();
    QString cacheKey() const;
    // Where the merged text is kept: the output path, or a key of this tab's own.
    QString outputKey() const;
    bool sidesAvailable() const;
    bool isSideAvailable(const QString &path) const;
    void onRemoteSourcesChanged();
    void scheduleRemoteFetch();
    void fetchRemoteSides();
    void watchSides();
    void changeSidePath(const std::optional<QString> &base, const std::optional<QString> &left,
                        const std::optional<QString> &right);

    void applyResolution(int chunk, AcceptMode mode);
    void clearResolution(int chunk);
    void undo();
    void redo();
    void saveOutput();

    const ComparisonTab &tab() const { return m_tab; }
    QString sidePath(Side side) const;
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<QString> &progressLabel() const { return m_progressLabel; }
    const std::optional<QDateTime> &startedAt() const { return m_startedAt; }
    bool progressTimerRunning() const;
    const QList<MergeRow> &rows() const { return m_rows; }
    int unresolvedCount() const { return m_unresolvedCount; }
    const QList<MergeOutputItem> &outputItems() const { return m_outputItems; }
    const QString &lastCacheKey() const { return m_lastCacheKey; }
    quint64 runNumber() const { return m_runNumber; }

    // Asks for a save target when the output path is empty or remote; none cancels.
    std::function<std::optional<QString>()> askSavePath;
    // Asks before the output's lines are written over target, or as a new
    // file in newFileFormat; the write happens when proceed runs. None writes
    // at once.
    std::function<void(const QString &target, const QStringList &lines,
                       const TextFileFormat &newFileFormat, std::function<void()> proceed)>
        askBeforeWriting;
    // Credential prompts of remote fetches open over this widget.
    QPointer<QWidget> promptParent;

signals:
    // Any shown field changed.
    void changed();
    // The elapsed time of the running run moved on.
    void progressTick();
    void notice(const QString &text, int milliseconds, bool failure);

private:
    // Stores the output and writes it to target, with the notices and the exit.
    void writeOutput(const QString &target);
    struct Snapshot
    {
        QList<MergeRow> rows;
    };

    void startProgressTimer();
    void cancelProgressTimer();
    void failRun(const QString &text);
    void merge(quint64 run, const std::array<QStringList, 3> &sides);
    void showRows(QList<MergeRow> rows);
    // Records the output for undo, then shows the new rows.
    void changeRows(QList<MergeRow> rows);
    void stepHistory(bool back);
    void storeOutput(const QStringList &lines);
    // How an output file that does not exist yet is written: as the base is, else
    // as the left side is.
    TextFileFormat newOutputFormat() const;
    bool isOwnOutput(const QString &path) const;

    void watchSide(Side side);
    void onSideFolderEvent(Side side, const QList<FolderEvent> &events);
    void rerunUnlessOwnWrite(Side side);

    AppState &m_state;
    RemoteSourceAccess &m_remote;
    ComparisonTab m_tab;
    bool m_shown = false;

    bool m_loading = false;
    std::optional<QString> m_errorText;
    std::optional<double> m_progress;
    std::optional<QString> m_progressLabel;
    std::optional<QDateTime> m_startedAt;
    QTimer *m_progressTimer = nullptr;
    QList<MergeRow> m_rows;
    int m_unresolvedCount = 0;
    QList<MergeOutputItem> m_outputItems;
    QString m_lastCacheKey;
    quint64 m_runNumber = 0;

    // Bumped on every store of a path's document, for the cache key.
    QHash<QString, quint64> m_documentSerials;
    quint64 m_nextSerial = 0;
    // The serial of the output this screen stored last, so it is never read back as a side.
    std::optional<quint64> m_ownOutputSerial;

    std::array<std::unique_ptr<FolderWatch>, 3> m_watches;
    std::array<QTimer *, 3> m_sideTimers{};

    // Rows before and after each recorded output change, in step with the tab's stacks.
    QList<Snapshot> m_undoRows;
    QList<Snapshot> m_redoRows;
};

} // namespace quorvane
