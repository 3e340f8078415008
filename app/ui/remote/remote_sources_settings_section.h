#pragma once

#include "remote/base/tls_policy.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quorvane {

class AppSettings;
class RemoteSourceManager;
class SettingsActionButton;
class WatchIntervalDropdown;

// The remote sources part of the settings page: the credentials saved on this
// device, the per-host TLS trust entries and the watch interval. It keeps
// nothing itself: it rebuilds from the manager whenever the manager changes.
// Only credential keys are listed, never a secret.
class RemoteSourcesSettingsSection : public QWidget
{
    Q_OBJECT
public:
    // Without a manager it finds the window's when it is first shown.
    RemoteSourcesSettingsSection(RemoteSourceManager *manager, AppSettings *settings,
                                 QWidget *parent = nullptr);

    RemoteSourceManager *manager() const { return m_manager; }
    // The rows' labels in their order.
    QStringList credentialRows() const;
    QStringList trustedHostRows() const;
    SettingsActionButton *clearAllButton() const { return m_clearAll; }
    SettingsActionButton *addTrustedHostButton() const { return m_addHost; }
    WatchIntervalDropdown *watchInterval() const { return m_watch; }

    void rebuild();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void attach(RemoteSourceManager *manager);

    QPointer<RemoteSourceManager> m_manager;
    AppSettings *m_settings;
    QVBoxLayout *m_credentials;
    QVBoxLayout *m_hosts;
    SettingsActionButton *m_clearAll = nullptr;
    SettingsActionButton *m_addHost = nullptr;
    WatchIntervalDropdown *m_watch = nullptr;
};

// The label of a trusted host's row: host, two blanks, a middle dot, two blanks, the mode.
QString trustedHostRowLabel(const QString &host, TlsTrustMode mode);

} // namespace quorvane
