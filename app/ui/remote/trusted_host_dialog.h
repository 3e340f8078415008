#pragma once

#include "app/ui/home_window_dialog.h"
#include "remote/base/remote_credential.h"

#include <QHash>

class QLineEdit;
class QRadioButton;

namespace quorvane {

class AccentButton;
class RemoteSourceManager;

// Adds one per-host TLS trust entry: a host, how its certificate is trusted and,
// for a pin or a custom CA, the digest or the bundle path (one field for both,
// so switching between the two keeps the text). Add with an empty host, or an
// empty value where one is needed, leaves the dialog open.
class TrustedHostDialog : public OverlayDialog
{
    Q_OBJECT
public:
    TrustedHostDialog(RemoteSourceManager *manager, QWidget *parent = nullptr);
    static TrustedHostDialog *open(QWidget *context, RemoteSourceManager *manager);

    QLineEdit *hostField() const { return m_host; }
    QLineEdit *detailField() const { return m_detail; }
    QRadioButton *modeChoice(TlsTrustMode mode) const { return m_modes.value(int(mode)); }
    TlsTrustMode chosenMode() const { return m_mode; }
    void choose(TlsTrustMode mode);
    AccentButton *confirmButton() const { return m_add; }
    // The entry the fields make, none while it is incomplete.
    std::optional<TrustedHost> entry() const;
    void add();

private:
    RemoteSourceManager *m_manager;
    QLineEdit *m_host;
    QLineEdit *m_detail;
    QHash<int, QRadioButton *> m_modes;
    TlsTrustMode m_mode = TlsTrustMode::allowSelfSigned;
    AccentButton *m_add = nullptr;
};

} // namespace quorvane
