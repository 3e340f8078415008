#pragma once

#include "app/core/comparison_tab.h"
#include "engine/diff_model.h"
#include "views/text/diff_display_list.h"
#include "views/text/ignore_options_bar.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace quorvane {

class AppSettings;
class AppState;
class DiffView;
class EncodingBar;
class ProgressPanel;
struct CompareResult;

// The viewer of a file tab whose two sides are text: reads both sides in a
// worker, compares them through the diff-result cache and shows the rows in
// the diff view between the options bar and the encoding bar. Edits live as
// in-memory documents of the app state until they are saved.
class TextCompareView : public QWidget
{
    Q_OBJECT
public:
    TextCompareView(AppState &state, AppSettings &settings, ComparisonTab tab,
                    QString navigationKey = {}, QWidget *parent = nullptr);
    ~TextCompareView() override;

    // The tab's update step: new paths start a new comparison.
    void setTab(const ComparisonTab &tab);
    void setNavigationKey(const QString &key);

    void loadAndCompare(bool silent = false, std::function<void()> done = {});
    void setOptions(const DiffOptions &options);
    void setViewFlags(const ViewFlags &flags);
    void chooseEncoding(bool left, const std::optional<QString> &encoding);
    void applyLineEdit(bool isLeft, int lineIndex, const QStringList &lines);
    void undo();
    void redo();
    void saveSides();

    // Read back by the tests and the file tab.
    const ComparisonTab &tab() const { return m_tab; }
    const DiffOptions &options() const { return m_options; }
    const ViewFlags &viewFlags() const { return m_viewFlags; }
    const DiffRowList &rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_running > 0 || m_saving; }
    const std::optional<QString> &error() const { return m_error; }
    std::optional<QString> encodingLabel(bool left) const
    {
        return left ? m_leftEncoding : m_rightEncoding;
    }
    std::optional<QString> lineEndingLabel(bool left) const
    {
        return left ? m_leftLineEnding : m_rightLineEnding;
    }
    std::optional<QString> chosenEncoding(bool left) const
    {
        return left ? m_leftChosenEncoding : m_rightChosenEncoding;
    }
    DiffView *diffView() const { return m_diffView; }
    IgnoreOptionsBar *optionsBar() const { return m_optionsBar; }
    EncodingBar *encodingBar() const { return m_encodingBar; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorLabel() const { return m_errorText; }

    // Asked before an encoding choice drops unsaved edits; true goes on. The
    // default asks with a message box; tests replace it.
    std::function<bool(const QString &path)> confirmDiscard;

signals:
    void runFinished();
    void saveFinished(bool ok);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Run;
    void onSidesRead(const std::shared_ptr<Run> &run, CompareResult result);
    void onRowsReady(const std::shared_ptr<Run> &run, DiffRowList rows);
    void finishRun(const std::shared_ptr<Run> &run, bool ok);
    void failRun(const std::shared_ptr<Run> &run, const QString &message);
    void startProgressTimer();
    void stopProgressTimer();
    void refreshProgress();
    void refreshChrome();
    void pushViewParams();
    QString pathOf(bool left) const { return left ? m_tab.leftPath : m_tab.rightPath; }
    bool isEditableSide(bool left) const;
    void redecodeFromBytes(bool left, const QString &encoding);

    AppState &m_state;
    AppSettings &m_settings;
    ComparisonTab m_tab;
    QString m_navigationKey;

    DiffRowList m_rows = makeRowList({});
    bool m_loading = false;
    std::optional<QString> m_error;
    DiffOptions m_options;
    ViewFlags m_viewFlags;
    QStringList m_leftLines;
    QStringList m_rightLines;
    std::optional<QString> m_leftEncoding, m_rightEncoding;
    std::optional<QString> m_leftLineEnding, m_rightLineEnding;
    std::optional<QString> m_leftChosenEncoding, m_rightChosenEncoding;
    std::optional<QByteArray> m_leftMemoryBytes, m_rightMemoryBytes;
    std::optional<double> m_progressValue;
    std::optional<QString> m_progressLabel;
    std::optional<QElapsedTimer> m_stopwatch;
    QTimer *m_progressTimer = nullptr;

    quint64 m_generation = 0;
    quint64 m_editSerial = 0;
    int m_running = 0;
    bool m_saving = false;
    bool m_firstRunScheduled = false;
    QList<std::function<void()>> m_pendingDone;

    QWidget *m_progressLine = nullptr;
    IgnoreOptionsBar *m_optionsBar = nullptr;
    QStackedWidget *m_body = nullptr;
    ProgressPanel *m_progress = nullptr;
    QWidget *m_errorPanel = nullptr;
    QLabel *m_errorText = nullptr;
    DiffView *m_diffView = nullptr;
    EncodingBar *m_encodingBar = nullptr;
};

} // namespace quorvane
