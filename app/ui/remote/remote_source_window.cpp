/*
 * Fills a set of callbacks with the secret store, the credential prompt and the host-key checks,
 * and registers them together with a factory for the settings section. The callbacks only run when
 * the code they are registered with calls them.
 */
#include "app/ui/remote/remote_source_window.h"

#include "app/ui/app_root.h"
#include "app/ui/remote/host_key_prompt_dialog.h"
#include "app/ui/remote/remote_source_dialog.h"
#include "app/ui/remote/remote_sources_settings_section.h"
#include "app/ui/settings_elements.h"
#include "platform/keychain/user_secret_store.h"
#include "remote/remote_source_manager.h"

namespace quorvane {

void registerRemoteSourceWindow()
{
    RemoteSourceWindowParts parts;
    parts.secretStore = [] { return createUserSecretStore(); };
    parts.prompt = [](QWidget *promptParent) { return remoteSourceDialogPrompt(promptParent); };
    parts.windowReady = [](QWidget *window, RemoteSourceManager &manager) {
        // One known-hosts store for the run: a host trusted once is not asked again.
        manager.setHostKeyChecks(
            knownHostsChecks(std::make_shared<KnownHostsStore>(), hostKeyPromptOver(window)));
    };
    registerRemoteSourceWindowParts(std::move(parts));
    // The factory passes no manager: the section looks for one among its parents when it is shown.
    registerRemoteSourcesSettingsSection([](QWidget *, AppSettings *settings) -> QWidget * {
        return new RemoteSourcesSettingsSection(nullptr, settings);
    });
}

} // namespace quorvane
