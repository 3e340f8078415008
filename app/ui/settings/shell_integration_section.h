#pragma once

#include "platform/process_runner.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace quorvane {

class RoleLabel;
class SettingsActionButton;

// The extension's file beside the executable: the executable's folder and
// "quorvane_shell.dll", joined with the separator the path itself uses
// ("D:\Apps\Q\quorvane.exe" gives "D:\Apps\Q\quorvane_shell.dll").
QString shellExtensionDllPath(const QString &exePath);

// None on success, else the failure message. `done` runs once on the event loop of
// `context`, not at all when `context` is gone by then.
using ShellExtensionDone = std::function<void(const std::optional<QString> &failure)>;

// Registers the extension silently with regsvr32; a missing file is a failure.
void registerShellExtension(const QString &exePath, const ProgramRunner &runner, QObject *context,
                            ShellExtensionDone done);
// Unregisters it; a missing file means there is nothing to remove (success, nothing runs).
void unregisterShellExtension(const QString &exePath, const ProgramRunner &runner, QObject *context,
                              ShellExtensionDone done);

// The path handed to the two operations: the running executable in the native form.
QString runningExecutablePath();

// The "System Integration" section: registers and removes the Explorer context-menu
// entries and reports the last outcome of this visit in a coloured box.
class ShellIntegrationSection : public QWidget
{
    Q_OBJECT
public:
    explicit ShellIntegrationSection(QWidget *parent = nullptr, ProgramRunner runner = &runProgram,
                                     QString exePath = runningExecutablePath());

    SettingsActionButton *registerButton() const { return m_register; }
    SettingsActionButton *removeButton() const { return m_remove; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> message() const { return m_message; }
    bool failed() const { return m_failed; }
    // The status box, hidden while there is no message.
    QLabel *statusBox() const { return m_status; }

    void retranslate();

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class Operation { registering, removing };
    void run(Operation operation);
    void finish(Operation operation, const std::optional<QString> &failure);
    void showState();

    ProgramRunner m_runner;
    QString m_exePath;
    RoleLabel *m_description;
    SettingsActionButton *m_register;
    SettingsActionButton *m_remove;
    QLabel *m_status;
    QWidget *m_statusGap;
    bool m_busy = false;
    bool m_failed = false;
    std::optional<QString> m_message;
    std::optional<Operation> m_lastOperation;
};

} // namespace quorvane
