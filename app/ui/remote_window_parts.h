#pragma once

#include "platform/secret_store.h"
#include "remote/base/remote_prompt.h"

#include <functional>
#include <memory>

class QWidget;

namespace quorvane {

class RemoteSourceManager;

// What the windowed program adds to the remote sources of the window; without
// them the manager has no secret store and no prompt, and asks nothing.
struct RemoteSourceWindowParts
{
    std::function<std::unique_ptr<SecretStore>()> secretStore;
    // The credential dialog over a widget.
    std::function<CredentialPrompt(QWidget *promptParent)> prompt;
    // Runs once the window exists (the protocol clients with their prompts over it).
    std::function<void(QWidget *window, RemoteSourceManager &manager)> windowReady;
};
void registerRemoteSourceWindowParts(RemoteSourceWindowParts parts);
const RemoteSourceWindowParts &remoteSourceWindowParts();

// The prompt a screen hands to a fetch or a lister: the credential dialog over
// `promptParent`, or one that answers none at once when the program has no dialog.
CredentialPrompt credentialPromptOver(QWidget *promptParent);

} // namespace quorvane
