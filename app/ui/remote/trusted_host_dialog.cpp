/*
 * Collects a host, a trust mode and, for two of the modes, a detail text, and saves them as one
 * entry in the manager's vault. A radio button that is switched on runs choose(), which keeps
 * m_mode, the checked button and the detail field in step. Return in either field and the Add
 * button both run add(), which takes the value from entry(), saves it and closes; without a value
 * it does nothing.
 */
#include "app/ui/remote/trusted_host_dialog.h"

#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/settings_elements.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "remote/remote_source_manager.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kContentWidth = 380;
// Cancel and a successful add both finish with this value, so the result does not tell whether an
// entry was saved.
constexpr int kAnswerClosed = 0;

} // namespace

TrustedHostDialog::TrustedHostDialog(RemoteSourceManager *manager, QWidget *parent)
    : OverlayDialog(parent)
    , m_manager(manager)
    , m_host(new QLineEdit)
    , m_detail(new QLineEdit)
{
    setObjectName(QStringLiteral("trustedHostDialog"));
    const AppLocalizations &l = AppLocalizations::current();
    const AppPalette &pal = paletteOf(parent ? parent : this);
    addTitle(l.addTrustedHost(), QFont::DemiBold);

    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_host->setObjectName(QStringLiteral("trustedHostField"));
    m_host->setPlaceholderText(l.host());
    m_host->setStyleSheet(QStringLiteral("QLineEdit { font-size: 12px; }"));
    column->addWidget(m_host);
    column->addSpacing(12);
    column->addWidget(new RoleLabel(l.trustMode(), &AppPalette::mutedText, 12));
    column->addSpacing(4);
    auto *group = new QButtonGroup(content);
    // Fixed English labels, as the settings list shows them.
    const QList<QPair<TlsTrustMode, QString>> modes = {
        {TlsTrustMode::allowSelfSigned, QStringLiteral("Allow self-signed")},
        {TlsTrustMode::pinSha256, QStringLiteral("Pinned certificate")},
        {TlsTrustMode::customCa, QStringLiteral("Custom CA")}};
    for (const auto &[mode, label] : modes) {
        auto *radio = new QRadioButton(label);
        radio->setObjectName(tlsTrustModeName(mode));
        radio->setCursor(Qt::PointingHandCursor);
        group->addButton(radio);
        column->addWidget(radio);
        m_modes.insert(int(mode), radio);
        // A switch between modes toggles two buttons, one off and one on; only the one going on
        // may set the mode.
        connect(radio, &QRadioButton::toggled, this, [this, mode = mode](bool on) {
            if (on)
                choose(mode);
        });
    }
    column->addSpacing(4);
    m_detail->setObjectName(QStringLiteral("trustedHostDetail"));
    m_detail->setStyleSheet(QStringLiteral("QLineEdit { font-size: 12px; }"));
    column->addWidget(m_detail);
    addSection(content, QMargins(24, 12, 24, 8));
    for (QLineEdit *field : {m_host, m_detail})
        connect(field, &QLineEdit::returnPressed, this, &TrustedHostDialog::add);

    addButton(l.cancel(), pal.dimText, kAnswerClosed);
    m_add = addAccentButton(l.add(), kAnswerClosed);
    // Add closes only with a complete entry.
    disconnect(m_add, &QAbstractButton::clicked, this, nullptr);
    // Connected after the disconnect above, which drops every clicked connection from this button
    // to the dialog and would drop this one too.
    connect(m_add, &QAbstractButton::clicked, this, &TrustedHostDialog::add);
    // Runs last because it looks the button up in m_modes, which the loop above fills.
    choose(TlsTrustMode::allowSelfSigned);
}

TrustedHostDialog *TrustedHostDialog::open(QWidget *context, RemoteSourceManager *manager)
{
    auto *dialog = new TrustedHostDialog(manager, context ? context->window() : nullptr);
    dialog->setDismissible(false);
    dialog->openOver(context);
    dialog->m_host->setFocus(Qt::OtherFocusReason);
    return dialog;
}

// Can be called from code or from a toggle. setChecked() emits toggled and so enters this method a
// second time with the same mode; the isChecked() test ends it there.
void TrustedHostDialog::choose(TlsTrustMode mode)
{
    m_mode = mode;
    if (QRadioButton *radio = m_modes.value(int(mode)); radio && !radio->isChecked())
        radio->setChecked(true);
    const AppLocalizations &l = AppLocalizations::current();
    m_detail->setVisible(mode == TlsTrustMode::pinSha256 || mode == TlsTrustMode::customCa);
    m_detail->setPlaceholderText(mode == TlsTrustMode::customCa ? l.caBundlePathHint()
                                                                : l.certificateSha256Hint());
}

// The detail text counts only in the modes that show its field. Text typed for a pin and left
// behind after a switch to allowSelfSigned is ignored, and both sha256 and caPemPath stay unset.
// Blanks around the values are cut, so a host of spaces only counts as empty.
std::optional<TrustedHost> TrustedHostDialog::entry() const
{
    TrustedHost entry;
    entry.host = m_host->text().trimmed();
    entry.mode = m_mode;
    if (entry.host.isEmpty())
        return std::nullopt;
    const QString detail = m_detail->text().trimmed();
    if (m_mode == TlsTrustMode::pinSha256 || m_mode == TlsTrustMode::customCa) {
        if (detail.isEmpty())
            return std::nullopt;
        (m_mode == TlsTrustMode::pinSha256 ? entry.sha256 : entry.caPemPath) = detail;
    }
    return entry;
}

void TrustedHostDialog::add()
{
    const std::optional<TrustedHost> made = entry();
    if (!made)
        return;
    // Without a manager the dialog still closes, with nothing saved.
    if (m_manager)
        m_manager->vault().saveTrustedHost(*made);
    done(kAnswerClosed);
}

} // namespace quorvane
