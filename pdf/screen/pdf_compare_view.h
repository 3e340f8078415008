#pragma once

#include "app/core/comparison_tab.h"
#include "app/ui/error_page.h"
#include "engine/diff_model.h"
#include "pdf/pdf_text_compare.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace quorvane {

class AppSettings;
class AppState;
class PdfResultView;
class ProgressPanel;

// What the screen holds between loads.
struct PdfCompareState
{
    // Only the header/footer filter ever changes them.
    DiffOptions options;
    // The last extractions and the paths they were made from.
    std::optional<PdfExtractionPair> extractions;
    QString extractedLeftPath;
    QString extractedRightPath;
    bool loading = false;
    std::optional<QString> error;
    std::optional<double> progress;
    std::optional<QString> progressLabel;
    std::optional<QDateTime> startedAt;
    std::shared_ptr<const PdfCompareResult> result;
};

// The PDF screen of a file tab: extracts and compares the text of both files in
// the background, reports identical files to the tab, and shows the result with
// its own toolbar, rendered or as text. F5 reads both files again.
class PdfCompareView : public QWidget
{
    Q_OBJECT
public:
    PdfCompareView(AppState *state, AppSettings *settings, const ComparisonTab &tab,
                   QWidget *parent = nullptr);
    ~PdfCompareView() override;

    // A tab with other paths compares them.
    void setTab(const ComparisonTab &tab);
    // Reuses the last extractions of the same paths unless forced.
    void load(bool force = false);
    void setOptions(const DiffOptions &options);

    const PdfCompareState &state() const { return m_data; }
    bool loading() const { return m_data.loading; }
    const std::optional<QString> &error() const { return m_data.error; }
    // How many times both files were read; tests tell reuse from a new read.
    int extractionRuns() const { return m_extractionRuns; }
    PdfResultView *resultView() const { return m_resultView; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorLabel() const { return m_errorPage->textLabel(); }
    QWidget *currentBody() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void reportProgress(quint64 generation, double fraction);
    void compare(quint64 generation);
    void finish(quint64 generation, PdfCompareResult result);
    void fail(quint64 generation, const QString &error);
    void startProgressTicker();
    void stopProgressTicker();
    void showState();
    PdfProgress progressCallback(quint64 generation);

    AppState *m_state;
    AppSettings *m_settings;
    ComparisonTab m_tab;
    PdfCompareState m_data;
    // Each load's number: answers of an older load are dropped.
    quint64 m_generation = 0;
    int m_extractionRuns = 0;
    // The extraction under way, cancelled when a newer load or the screen's end
    // makes its result useless.
    QPointer<QFutureWatcherBase> m_extraction;
    QTimer *m_ticker;

    QStackedWidget *m_stack;
    ProgressPanel *m_progress;
    ErrorPage *m_errorPage;
    QWidget *m_blank;
    PdfResultView *m_resultView = nullptr;
};

} // namespace quorvane
