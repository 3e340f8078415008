/*
 * Keeps one program-wide set of window callbacks, which each registration replaces as a whole.
 */
#include "app/ui/remote_window_parts.h"

#include "remote/remote_source_manager.h"

namespace quorvane {

namespace {

RemoteSourceWindowParts &registeredParts()
{
    static RemoteSourceWindowParts parts;
    return parts;
}

} // namespace

void registerRemoteSourceWindowParts(RemoteSourceWindowParts parts)
{
    registeredParts() = std::move(parts);
}

const RemoteSourceWindowParts &remoteSourceWindowParts()
{
    return registeredParts();
}

CredentialPrompt credentialPromptOver(QWidget *promptParent)
{
    // The prompt is tested first because calling an empty std::function throws.
    const RemoteSourceWindowParts &parts = registeredParts();
    return parts.prompt ? parts.prompt(promptParent) : RemoteSourceManager::noPrompt();
}

} // namespace quorvane
