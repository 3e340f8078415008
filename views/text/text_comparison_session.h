#pragma once

#include "engine/diff_model.h"
#include "engine/text_comparison.h"
#include "views/text/diff_display_list.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace quorvane {

class AppState;
struct CompareResult;

// One side of a text comparison as the screen shows it.
struct SessionSide
{
    QString path;
    QStringList lines;                     // the in-memory document or the text as read
    std::optional<QString> encoding;       // detected, or chosen by the user
    std::optional<QString> lineEnding;     // the label of the text as read
    std::optional<QString> chosenEncoding; // none: detect
};

// One edit of a side as the diff view reports it: the side's new lines, the
// edited line when the edit kept the line count (none asks for a comparison),
// and whether it begins a new undo step.
struct SideEdit
{
    Side side = Side::left;
    QStringList lines;
    std::optional<int> editedLine;
    bool startsStep = false;
};

// The text comparison of one tab without its widgets: both sides' text,
// encodings and line endings, the edits with their undo and
// redo, the runs (read in a worker, compared through the diff-result cache,
// stale results dropped by a generation counter) and the current rows. The
// screen and its diff view are views of it.
class TextComparisonSession : public QObject
{
    Q_OBJECT
public:
    enum class Phase { reading, computing };
    enum class Failure { unreadable, error };

    TextComparisonSession(AppState &state, QString tabId, QString leftPath, QString rightPath,
                          QObject *parent = nullptr);
    ~TextComparisonSession() override;

    const SessionSide &side(Side side) const { return m_sides[size_t(sideIndex(side))]; }
    const QString &path(Side s) const { return side(s).path; }
    // A clipboard or remote side's bytes as received, which the state keeps and
    // every run decodes; none for a file.
    std::optional<QByteArray> receivedBytes(Side side) const;
    bool isEditable(Side side) const;
    // The current rows. An edit that keeps the line count replaces its one
    // row in this list in place and says so by rowsChanged(row); every other
    // change brings a new list.
    const DiffRowList &rows() const { return m_rows; }
    // The texts of the last comparison were too different to align: their
    // lines are paired by position.
    bool pairedByPosition() const { return m_pairedByPosition; }
    // The structural comparison built no syntax tree: the rows are a line diff.
    bool structuralFellBack() const { return m_structuralFellBack; }
    const DiffOptions &options() const { return m_options; }
    quint64 generation() const { return m_generation; }

    bool loading() const { return m_loading; }
    bool busy() const { return m_running > 0 || m_saving; }
    std::optional<double> progress() const { return m_progress; }
    Phase phase() const { return m_phase; }
    // The failure of the last run and its detail, none after a good one.
    std::optional<Failure> failure() const { return m_failure; }
    const QString &failureDetail() const { return m_failureDetail; }

    // New paths start a visible comparison; swapped paths take their chosen
    // encodings with them.
    void setPaths(const QString &left, const QString &right);
    void setOptions(const DiffOptions &options);
    // Reads both sides in a worker and compares them; done runs once no run is
    // in flight any more.
    void compare(bool silent, std::function<void()> done = {});

    // An edit of the diff view: stores the side's lines as its in-memory
    // document, then patches the one row or compares again silently; done runs
    // when the rows are in.
    void applyEdit(const SideEdit &edit, std::function<void()> done = {});
    void undo();
    void redo();

    // True when choosing an encoding for the side drops unsaved edits.
    bool encodingChoiceDropsEdits(Side side) const;
    void chooseEncoding(Side side, const std::optional<QString> &encoding);

    // Writes the edited local sides in a worker, inside one save flow.
    void saveSides();

signals:
    // New rows; patchedRow is the one row an edit replaced in the list, or -1
    // for a new list.
    void rowsChanged(int patchedRow);
    void sideTextChanged(quorvane::Side side);
    // Loading, phase or progress changed.
    void progressChanged();
    // A run failed; failure() tells how.
    void failed();
    // The options were settled for the paths (semantic languages).
    void optionsChanged();
    // A visible or silent run ended with rows for both sides.
    void compared(bool identical, bool silent);
    void runFinished();
    void saveFinished(bool ok, const QString &error);

private:
    struct Run;
    SessionSide &sideRef(Side side) { return m_sides[size_t(sideIndex(side))]; }
    void onSidesRead(const std::shared_ptr<Run> &run, CompareResult result);
    void onRowsReady(const std::shared_ptr<Run> &run, DiffRowList rows);
    void failRun(const std::shared_ptr<Run> &run, Failure failure, const QString &detail);
    void finishRun();
    void setPhase(Phase phase, double progress);
    void restoreEntry(bool fromUndo);
    TextSource sourceOf(Side side) const;

    AppState &m_state;
    QString m_tabId;
    std::array<SessionSide, 2> m_sides;
    DiffRowList m_rows = makeRowList({});
    bool m_pairedByPosition = false;
    bool m_structuralFellBack = false;
    // The rows once an edit patched them: a copy of our own, patched in place.
    std::shared_ptr<QList<DiffRow>> m_ownRows;
    DiffOptions m_options;

    bool m_loading = false;
    Phase m_phase = Phase::reading;
    std::optional<double> m_progress;
    std::optional<Failure> m_failure;
    QString m_failureDetail;

    quint64 m_generation = 0;
    quint64 m_editSerial = 0;
    int m_running = 0;
    bool m_saving = false;
    QList<std::function<void()>> m_pendingDone;
};

} // namespace quorvane
