#pragma once

#include "app/core/comparison_tab.h"
#include "app/ui/error_page.h"
#include "views/documents/hex/hex_diff_view.h"

#include <QByteArray>
#include <QDateTime>
#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace quorvane {

class AppState;
class ProgressPanel;

// Both sides after a load: each side (none when it could not be read), whether
// they are equal, or the error that stopped the load.
struct BinaryLoadResult
{
    std::optional<HexSide> left;
    std::optional<HexSide> right;
    bool identical = false;
    std::optional<QString> error;
};

// Measures the sides not given as edited bytes (they are read in windows while
// shown) and tests the two for identity; for a worker. A missing, unreadable
// or directory side reads as none.
BinaryLoadResult loadBinarySides(const QString &leftPath, std::optional<QByteArray> leftEdited,
                                 const QString &rightPath, std::optional<QByteArray> rightEdited);

// The byte comparison screen of a file tab: both sides in the hex view, the
// user's byte edits kept as edited bytes of the app state until Ctrl+S writes
// them; F5 reloads and keeps them.
class BinaryCompareView : public QWidget
{
    Q_OBJECT
public:
    BinaryCompareView(AppState &state, const ComparisonTab &tab, QWidget *parent = nullptr);
    ~BinaryCompareView() override;

    // A tab with other paths loads them.
    void setTab(const ComparisonTab &tab);
    void load(bool silent = false);
    void saveEdits();

    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    HexDiffView *hexView() const { return m_hex; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorLabel() const { return m_errorPage->textLabel(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Writes the edited bytes of the targets, once the save may go on.
    void writeEdits(const QStringList &targets);
    void applyLoad(quint64 request, bool silent, const BinaryLoadResult &result);
    void showState();
    void startProgressTicker();
    void stopProgressTicker();
    void bytesEdited(bool onLeft, const QByteArray &bytes);
    void readFailed(const QString &message);

    AppState &m_state;
    ComparisonTab m_tab;
    HexSide m_left;
    HexSide m_right;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<double> m_progressValue;
    std::optional<QString> m_progressLabel;
    std::optional<QDateTime> m_startedAt;
    QTimer *m_ticker;
    quint64 m_request = 0;
    QFutureWatcher<BinaryLoadResult> *m_watcher = nullptr;

    QStackedWidget *m_stack;
    ProgressPanel *m_progress;
    ErrorPage *m_errorPage;
    HexDiffView *m_hex;
};

} // namespace quorvane
