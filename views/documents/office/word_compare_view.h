#pragma once

#include "app/core/comparison_tab.h"
#include "app/ui/error_page.h"
#include "views/documents/office/docx_reader.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace quorvane {

class AppSettings;
class AppState;
class DiffView;
class ProgressPanel;
class SaveFileDialog;

// The Word document screen of a file tab: the paragraphs of both documents in
// the shared diff view, read-only, with the export of a patch or a report.
class WordCompareView : public QWidget
{
    Q_OBJECT
public:
    WordCompareView(AppState *state, AppSettings *settings, const ComparisonTab &tab,
                    QWidget *parent = nullptr);
    ~WordCompareView() override;

    // Compares the tab's two documents anew; the latest load wins.
    void load();
    // "html" writes a report, anything else a unified diff.
    void exportReport(const QString &format);

    // The dialog an export asks for its path; tests answer it.
    std::shared_ptr<SaveFileDialog> saveFileDialog;

    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const DiffRowList &rows() const { return m_rows; }
    DiffView *diffView() const { return m_diffView; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorLabel() const { return m_errorPage->textLabel(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Outcome
    {
        WordCompareResult result;
        std::optional<QString> thrown;
    };
    void apply(quint64 generation, const Outcome &outcome);
    void cancelProgressTimer();
    void applyViewParams();
    void showState();

    AppState *m_state;
    AppSettings *m_settings;
    ComparisonTab m_tab;
    DiffRowList m_rows;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<double> m_progressValue;
    std::optional<QString> m_progressLabel;
    std::optional<QDateTime> m_startedAt;
    quint64 m_generation = 0;
    QTimer *m_ticker;

    QStackedWidget *m_stack;
    ProgressPanel *m_progress;
    ErrorPage *m_errorPage;
    DiffView *m_diffView;
};

} // namespace quorvane
