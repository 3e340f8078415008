/*
 * Builds the settings page part that lists saved credentials and trusted hosts and offers the
 * watch interval. The constructor lays out the fixed frame once, while the two lists are emptied
 * and refilled from the manager's vault on each rebuild. A click on a row asks the vault to remove
 * the entry and leaves the widgets alone; the manager's change signal is what leads back to a
 * rebuild. The manager may be missing or go away at any time, so it is held weakly and tested
 * before use.
 */
#include "app/ui/remote/remote_sources_settings_section.h"

#include "app/ui/app_palette.h"
#include "app/ui/home_window.h"
#include "app/ui/remote/trusted_host_dialog.h"
#include "app/ui/settings_elements.h"
#include "app/ui/snack_bar.h"
#include "l10n/app_localizations.h"
#include "remote/remote_source_manager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvane {

namespace {

QString modeLabel(TlsTrustMode mode)
{
    switch (mode) {
    case TlsTrustMode::systemDefault:
        return QStringLiteral("System default");
    case TlsTrustMode::pinSha256:
        return QStringLiteral("Pinned certificate");
    case TlsTrustMode::customCa:
        return QStringLiteral("Custom CA");
    case TlsTrustMode::allowSelfSigned:
        return QStringLiteral("Allow self-signed");
    }
    // Reached only by a value that no case names; the row label then ends after the dot and its
    // blanks.
    return QString();
}

RoleLabel *heading(const QString &text)
{
    return new RoleLabel(text, &AppPalette::primaryText, 12, QFont::DemiBold);
}

// Empties a layout for refilling. The layout gives up each item it hands out, so the item is
// deleted here, while its widget waits for the event loop because one of its own click handlers
// may still be running. Only direct widgets are removed: the contents of a nested layout would
// stay behind.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// Collects the texts of the entry rows and skips other widgets, such as the empty-list note. With
// two saved credentials the layout holds three widgets, two entries and the row of the clear
// button, and two texts come back.
QStringList rowTexts(const QVBoxLayout *layout)
{
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i)
        if (const auto *row = qobject_cast<RemovableEntryRow *>(layout->itemAt(i)->widget()))
            texts << row->text();
    return texts;
}

// Climbs from the widget through its parents and stops at the first home screen. The result is
// null when there is none, or when its remote sources are not of the manager type.
RemoteSourceManager *managerOfWindow(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const auto *home = qobject_cast<const HomeScreen *>(w))
            return qobject_cast<RemoteSourceManager *>(home->remoteSources());
    return nullptr;
}

} // namespace

// For example, host "files" with pinSha256 gives "files  ·  Pinned certificate".
QString trustedHostRowLabel(const QString &host, TlsTrustMode mode)
{
    return host + QStringLiteral("  ·  ") + modeLabel(mode);
}

RemoteSourcesSettingsSection::RemoteSourcesSettingsSection(RemoteSourceManager *manager,
                                                           AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_credentials(new QVBoxLayout)
    , m_hosts(new QVBoxLayout)
{
    setObjectName(QStringLiteral("remoteSourcesSettingsSection"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(l.savedCredentials()));
    m_credentials->setContentsMargins(0, 0, 0, 0);
    m_credentials->setSpacing(2);
    column->addLayout(m_credentials);
    column->addSpacing(8);
    column->addWidget(heading(l.trustedHosts()));
    m_hosts->setContentsMargins(0, 0, 0, 0);
    m_hosts->setSpacing(2);
    column->addLayout(m_hosts);
    m_addHost = new SettingsActionButton(l.addTrustedHost(), settingsIcons::add);
    m_addHost->setObjectName(QStringLiteral("addTrustedHost"));
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(0, 0, 0, 0);
    addRow->addWidget(m_addHost);
    addRow->addStretch(1);
    column->addLayout(addRow);
    // The manager is read at the click, so one attached after construction is used.
    connect(m_addHost, &QAbstractButton::clicked, this,
            [this] { TrustedHostDialog::open(this, m_manager); });
    column->addSpacing(8);
    column->addWidget(heading(l.watchMode()));
    auto *watchRow = new QHBoxLayout;
    watchRow->setContentsMargins(0, 0, 0, 0);
    watchRow->setSpacing(12);
    auto *description = new RoleLabel(l.watchIntervalDescription(), &AppPalette::mutedText, 12);
    description->setWordWrap(true);
    watchRow->addWidget(description, 1);
    m_watch = new WatchIntervalDropdown(settings);
    watchRow->addWidget(m_watch);
    column->addLayout(watchRow);
    // Comes last because it fills the two lists, which must already sit in the column. With a null
    // manager it still runs a rebuild, which shows the empty-list notes.
    attach(manager);
}

void RemoteSourcesSettingsSection::attach(RemoteSourceManager *manager)
{
    // Drops the old connection first, so a replaced manager no longer triggers rebuilds and
    // attaching the same one twice does not double them.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    if (m_manager)
        connect(m_manager, &RemoteSourceAccess::changed, this,
                &RemoteSourcesSettingsSection::rebuild);
    rebuild();
}

void RemoteSourcesSettingsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The parent chain may not reach the window during construction, so the search waits until the
    // section is shown. It repeats on later shows until a manager is found, and again if that
    // manager has been destroyed.
    if (!m_manager)
        if (RemoteSourceManager *found = managerOfWindow(this))
            attach(found);
}

void RemoteSourcesSettingsSection::rebuild()
{
    const AppLocalizations &l = AppLocalizations::current();
    clearLayout(m_credentials);
    clearLayout(m_hosts);
    // The old button is already due for deletion, so the pointer must not outlive this call; it
    // stays null when no credentials are saved.
    m_clearAll = nullptr;
    const QStringList keys =
        m_manager ? m_manager->vault().savedCredentialKeysSorted() : QStringList();
    const QList<TrustedHost> hosts =
        m_manager ? m_manager->vault().trustedHostsSorted() : QList<TrustedHost>();
    // The click handlers hold their own weak copy, which turns null with the manager and makes a
    // late click do nothing.
    QPointer<RemoteSourceManager> manager = m_manager;
    // A deletion the device store refuses says so: the entry is gone for this
    // run but comes back with the next start.
    QPointer<RemoteSourcesSettingsSection> self(this);
    const RemoteSourceManager::Done reportRefusal = [self](const std::optional<QString> &error) {
        if (self && error)
            showSnackBar(self, AppLocalizations::current().errorWithDetail(*error), 4000,
                         AppPalette::of(self->palette()).removedStrong);
    };
    // Each handler copies its key, since the list ends with this call.
    for (const QString &key : keys)
        m_credentials->addWidget(new RemovableEntryRow(key, [manager, key, reportRefusal] {
            if (manager)
                manager->vault().removeCredential(key, reportRefusal);
        }));
    if (keys.isEmpty()) {
        auto *none = new RoleLabel(l.noCredentialsSaved(), &AppPalette::mutedText, 12);
        none->setObjectName(QStringLiteral("noCredentialsSaved"));
        m_credentials->addWidget(none);
    } else {
        m_clearAll = new SettingsActionButton(l.clearAll(), settingsIcons::deleteOutline, true);
        m_clearAll->setObjectName(QStringLiteral("clearSavedCredentials"));
        connect(m_clearAll, &QAbstractButton::clicked, this, [manager, reportRefusal] {
            if (manager)
                manager->vault().clearSavedCredentials(reportRefusal);
        });
        // The button sits in a widget of its own rather than a bare nested layout, so that the
        // next clearing finds and removes it.
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 0);
        layout->addWidget(m_clearAll);
        layout->addStretch(1);
        m_credentials->addWidget(row);
    }
    // Removal goes by host name alone; the mode only serves the label.
    for (const TrustedHost &host : hosts)
        m_hosts->addWidget(new RemovableEntryRow(
            trustedHostRowLabel(host.host, host.mode), [manager, host, reportRefusal] {
                if (manager)
                    manager->vault().removeTrustedHost(host.host, reportRefusal);
            }));
    if (hosts.isEmpty()) {
        auto *none = new RoleLabel(l.noTrustedHosts(), &AppPalette::mutedText, 12);
        none->setObjectName(QStringLiteral("noTrustedHosts"));
        m_hosts->addWidget(none);
    }
}

QStringList RemoteSourcesSettingsSection::credentialRows() const
{
    return rowTexts(m_credentials);
}

QStringList RemoteSourcesSettingsSection::trustedHostRows() const
{
    return rowTexts(m_hosts);
}

} // namespace quorvane
