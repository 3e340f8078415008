#pragma once

#include "app/core/comparison_tab.h"
#include "app/core/unified_diff.h"
#include "app/ui/file_tab.h"
#include "app/ui/remote_source_access.h"
#include "engine/diff_model.h"
#include "views/text/diff_display_list.h"
#include "views/text/highlight_span.h"
#include "views/text/ignore_options_bar.h"
#include "views/text/text_comparison_session.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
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
class SyntaxColouring;
class EncodingBar;
class FileChangeWatch;
class OverlayDialog;
class ProgressPanel;
class SaveFileDialog;

// The viewer of a file tab whose two sides are text: reads both sides in a
// worker, compares them through the diff-result cache and shows the rows in
// the diff view between the options bar and the encoding bar. Edits live as
// in-memory documents of the app state until they are saved.
class TextCompareView : public QWidget, public SideSwappingViewer
{
    Q_OBJECT
public:
    TextCompareView(AppState &state, AppSettings &settings, ComparisonTab tab,
                    QString navigationKey = {}, QWidget *parent = nullptr);
    ~TextCompareView() override;

    // The tab's update step: new paths start a new comparison.
    void setTab(const ComparisonTab &tab);
    void swapSides(const ComparisonTab &tab) override { setTab(tab); }
    Q_INVOKABLE void setNavigationKey(const QString &key);

    void loadAndCompare(bool silent = false, std::function<void()> done = {});
    void setOptions(const DiffOptions &options);
    void setViewFlags(const ViewFlags &flags);
    void chooseEncoding(bool left, const std::optional<QString> &encoding);
    void undo();
    void redo();
    void saveSides();
    // The export of the view's toolbar: "html" or "patch" of the current rows.
    void exportReport(const QString &format);

    // The remote-source manager: each successful fetch of a remote side brings
    // one silent comparison, F5 fetches those sides again, and the screen's
    // end stops their periodic watches.
    void setRemoteSources(RemoteSourceAccess *remote);
    // F5: fetches the successfully fetched remote sides again, or compares
    // visibly when there are none.
    void refresh();

    // The watches of the sides' files: (re)started when the screen starts and
    // when its paths change, stopped when it ends.
    void startWatching();
    void stopWatching();
    // Asks what to do about a side's file that another program changed.
    void onExternalChange(bool isLeft);

    // Read back by the tests and the file tab.
    FileChangeWatch *watchOf(bool left) const
    {
        return left ? m_leftWatch.get() : m_rightWatch.get();
    }
    bool promptOpen() const { return m_promptOpen; }
    const ComparisonTab &tab() const { return m_tab; }
    TextComparisonSession &session() const { return *m_session; }
    const DiffOptions &options() const { return m_session->options(); }
    const ViewFlags &viewFlags() const { return m_viewFlags; }
    const DiffRowList &rows() const { return m_session->rows(); }
    bool loading() const { return m_loading || m_session->loading(); }
    bool busy() const { return m_session->busy(); }
    const std::optional<QString> &error() const { return m_error; }
    std::optional<QString> encodingLabel(bool left) const { return sideOf(left).encoding; }
    std::optional<QString> lineEndingLabel(bool left) const { return sideOf(left).lineEnding; }
    std::optional<QString> chosenEncoding(bool left) const { return sideOf(left).chosenEncoding; }
    DiffView *diffView() const { return m_diffView; }
    IgnoreOptionsBar *optionsBar() const { return m_optionsBar; }
    EncodingBar *encodingBar() const { return m_encodingBar; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorLabel() const { return m_errorText; }
    // The syntax colours last made for each side, whatever the setting.
    const SideHighlights &highlights(bool left) const
    {
        return left ? m_leftHighlights : m_rightHighlights;
    }

    // Asked before an encoding choice drops unsaved edits; true goes on. The
    // default asks with a message box; tests replace it.
    std::function<bool(const QString &path)> confirmDiscard;
    // The file-save dialog of an export; tests answer it themselves.
    std::shared_ptr<SaveFileDialog> saveFileDialog;

signals:
    void runFinished();
    void saveFinished(bool ok);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Colours both sides again in workers, for the theme in effect.
    void colourSides();
    // A change of the theme's brightness colours again; the same one does nothing.
    void rehighlightOnThemeChange();
    void refocusView();
    const SessionSide &sideOf(bool left) const
    {
        return m_session->side(left ? Side::left : Side::right);
    }
    void onProgress();
    void onFailed();
    void startProgressTimer();
    void stopProgressTimer();
    void refreshProgress();
    void refreshChrome();
    void pushViewParams();
    PatchSideEncoding patchEncodingOf(Side side) const;

    AppState &m_state;
    AppSettings &m_settings;
    ComparisonTab m_tab;
    QString m_navigationKey;
    TextComparisonSession *m_session = nullptr;

    bool m_loading = false;     // until the first run starts
    bool m_refocusView = false; // the view gets the focus when it shows again
    std::optional<QString> m_error;
    ViewFlags m_viewFlags;
    std::optional<QElapsedTimer> m_stopwatch;
    QTimer *m_progressTimer = nullptr;
    bool m_firstRunScheduled = false;

    QWidget *m_progressLine = nullptr;
    IgnoreOptionsBar *m_optionsBar = nullptr;
    QStackedWidget *m_body = nullptr;
    ProgressPanel *m_progress = nullptr;
    QWidget *m_errorPanel = nullptr;
    QLabel *m_errorText = nullptr;
    DiffView *m_diffView = nullptr;
    EncodingBar *m_encodingBar = nullptr;

    void seedFetchPhases();
    void onRemoteStateChanged();
    QStringList remoteSides() const;
    void stopRemoteWatches(const QStringList &paths);

    QPointer<RemoteSourceAccess> m_remote;
    QHash<QString, RemoteFetchPhase> m_lastSeenPhases; // by remote side, as last seen

    std::unique_ptr<FileChangeWatch> m_leftWatch;
    std::unique_ptr<FileChangeWatch> m_rightWatch;
    bool m_promptOpen = false;
    QPointer<OverlayDialog> m_prompt;
    SyntaxColouring *m_colouring = nullptr;
    SideHighlights m_leftHighlights;
    SideHighlights m_rightHighlights;
};

} // namespace quorvane
