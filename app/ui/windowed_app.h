#pragma once

#include "app/core/merge_request.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace quorvane {

class AppState;

// Routes the requests of the local channel to the application state. The
// listener starts before the state exists; requests that arrive before then
// are kept and replayed in order once the state is there, never dropped.
// Every request also brings the window to the front. A handed-off merge is
// told its outcome when its tab closes (the sender waits for it).
class ShellRequestRouter
{
public:
    void setRaiseWindow(std::function<void()> raise) { m_raise = std::move(raise); }
    // Replays the kept requests into the state.
    void setAppState(AppState *state);
    AppState *appState() const { return m_state; }

    void onOpenRequest(const QString &left, const QString &right);
    void onMergeRequest(const MergeRequest &request, std::function<void(int code)> finish = {});
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Request
    {
        bool merge = false;
        QString left;
        QString right;
        MergeRequest mergeRequest;
        std::function<void(int code)> finish;
    };
    struct MergeTab
    {
        QString tabId;
        std::function<void(int code)> finish;
    };
    void run(const Request &request);
    void raise();
    void finishClosedMergeTabs();
    void finishMergeTab(const QString &tabId, int code);

    AppState *m_state = nullptr;
    QList<Request> m_pending;
    QList<MergeTab> m_mergeTabs;
    std::function<void()> m_raise;
    QObject m_connections; // ends the router's connections with it
};

// Brings a window to the front: shown, not minimised, raised and focused.
void raiseWindow(QWidget *window);

// The windowed start-up: creates the QApplication, restores the window, starts
// the local listener and runs the event loop. Returns the process exit code.
int startWindowedApp(int &argc, char **argv, const QStringList &arguments,
                     const std::optional<MergeRequest> &mergeRequest);

} // namespace quorvane
