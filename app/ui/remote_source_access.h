#pragma once

#include "remote/remote_source_access.h"

namespace quorvane {

// Stands in for the remote-source manager where a screen is built without one
// (tests of the screens alone): every remote side reports that remote sources
// are unavailable; nothing is fetched or watched.
class UnavailableRemoteSources : public RemoteSourceAccess
{
    Q_OBJECT
public:
    using RemoteSourceAccess::RemoteSourceAccess;

    RemoteFetchState fetchStateOf(const QString &path) const override;
    void fetchSide(const QString &, CredentialPrompt, std::function<void()>) override {}
    void cancelFetch(const QString &) override {}
    bool isWatching(const QString &) const override { return false; }
    void startWatch(const QString &, int) override {}
    void stopWatch(const QString &) override {}
    bool isDirectorySide(const QString &) const override { return false; }
};

// The one stand-in of the program.
RemoteSourceAccess &unavailableRemoteSources();

} // namespace quorvane
