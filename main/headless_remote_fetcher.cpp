#include "main/headless_remote_fetcher.h"

#include "remote/base/location_secrets.h"
#include "remote/base/remote_source.h"
#include "remote/fetch/remote_fetcher.h"

namespace quorvane {

namespace {

RemoteFetchFailure failureOf(const RemoteFetchException &error)
{
    return RemoteFetchFailure(error.message());
}

// The location grammar drops a password written into the user part
// ("user:secret@host"), so a login that needed it fails: its error says where
// the password goes instead.
RemoteFetchFailure loginFailure(const RemoteFetchException &error, const QString &location,
                                const char *advice)
{
    if (error.kind() != RemoteFetchErrorKind::unauthorized ||
        withoutLocationSecrets(location) == location)
        return failureOf(error);
    return RemoteFetchFailure(error.message() +
                              QStringLiteral("; a password in the location is not used: ") +
                              QLatin1String(advice));
}

// The path of the object inside its location: the URL path, the remote file's
// path, or the key, blob or object name of an object store.
QString objectPathOf(const RemoteSource &source)
{
    struct Path
    {
        QString operator()(const HttpSource &s) const { return s.uri.path(); }
        QString operator()(const SshSource &s) const { return s.path; }
        QString operator()(const FtpSource &s) const { return s.path; }
        QString operator()(const S3Source &s) const { return s.key; }
        QString operator()(const AzureBlobSource &s) const { return s.blob; }
        QString operator()(const GcsSource &s) const { return s.object; }
    };
    return std::visit(Path{}, source);
}

} // namespace

RemoteFetchedFile HeadlessRemoteFetcher::fetch(const RemoteSource &source,
                                               const RemoteCredential &credential)
{
    try {
        // Host keys come from the user's known_hosts alone: nobody is there to
        // look at the fingerprint of a host it does not list, so such a host is
        // refused. HTTPS trusts the system's roots.
        return {fetchRemoteNow(source, credential).bytes, objectPathOf(source)};
    } catch (const RemoteFetchException &error) {
        if (const auto *ssh = std::get_if<SshSource>(&source))
            throw loginFailure(error, ssh->location, "pass it with --ssh-password");
        if (const auto *ftp = std::get_if<FtpSource>(&source))
            throw loginFailure(error, ftp->location,
                               "pass it with --ftp-password and the user with --ftp-user");
        throw failureOf(error);
    }
}

} // namespace quorvane
