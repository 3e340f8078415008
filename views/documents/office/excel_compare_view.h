#pragma once

#include "app/core/comparison_tab.h"
#include "views/documents/office/workbook_comparison.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QStackedWidget;
class QTimer;

namespace quorvane {

class AppSettings;
class AppState;
class ProgressPanel;
class RemoteSourceAccess;
class SourceHeaderBar;
class WorkbookDiffView;

// The totals bar: "EXCEL DIFF", a badge per kind of change that occurs, and the
// number of equal positions.
class ExcelDiffHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ExcelDiffHeader(QWidget *parent = nullptr);
    void setDiff(const WorkbookDiff &diff);
    // The badges' texts and the same count, for tests.
    QStringList badgeTexts() const;
    QString sameText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLabel *m_title;
    QList<QLabel *> m_badges;
    QLabel *m_same;
    QHBoxLayout *m_row;
};

// The screen of an `excel` tab: a source bar per side, the totals, and the
// workbook body with its sheet tabs and grids. F5 compares again; the latest
// load wins.
class ExcelCompareView : public QWidget
{
    Q_OBJECT
public:
    ExcelCompareView(const ComparisonTab &tab, AppState *state, AppSettings *settings,
                     RemoteSourceAccess *remote, QWidget *parent = nullptr);
    ~ExcelCompareView() override;

    void load();

    const ComparisonTab &tab() const { return m_tab; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::shared_ptr<const WorkbookComparison> &result() const { return m_result; }
    quint64 generation() const { return m_generation; }
    SourceHeaderBar *leftBar() const { return m_leftBar; }
    SourceHeaderBar *rightBar() const { return m_rightBar; }
    ExcelDiffHeader *header() const { return m_header; }
    WorkbookDiffView *workbookView() const { return m_workbook; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorLabel() const { return m_errorText; }
    QWidget *currentBody() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Outcome
    {
        std::shared_ptr<const WorkbookComparison> comparison;
        std::optional<QString> error;
    };
    void apply(quint64 generation, const Outcome &outcome);
    void tabsChanged();
    void submitPath(bool left, const QString &path);
    void startProgressTicker();
    void stopProgressTicker();
    void showState();

    ComparisonTab m_tab;
    AppState *m_state;
    std::shared_ptr<const WorkbookComparison> m_result;
    bool m_loading = false;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
    std::optional<QDateTime> m_startedAt;
    QTimer *m_ticker;
    bool m_focusTaken = false;

    SourceHeaderBar *m_leftBar;
    SourceHeaderBar *m_rightBar;
    ExcelDiffHeader *m_header;
    QStackedWidget *m_body;
    QWidget *m_emptyPage;
    QLabel *m_emptyIcon;
    QLabel *m_emptyTitle;
    QLabel *m_emptyHint;
    QLabel *m_errorText;
    QWidget *m_resultPage;
    WorkbookDiffView *m_workbook = nullptr;
    ProgressPanel *m_progress;
};

// Makes `excel` tabs show the workbook screen and file tabs of two Word
// documents the document screen; called once by the program's start-up.
void registerOfficeScreens();

} // namespace quorvane
