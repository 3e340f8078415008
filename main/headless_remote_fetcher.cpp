#include "main/headless_remote_fetcher.h"

#include "remote/base/location_secrets.h"
#include "remote/cloud/cloud_fetch.h"
#include "remote/http/http_fetch.h"
#include "remote/remote_protocols.h"
#include "remote/remote_source.h"

#include <QEventLoop>

namespace quorvane {

namespace {

RemoteLocationKind kindOf(const RemoteSource &source)
{
    struct Kind
    {
        RemoteLocationKind operator()(const HttpSource &) const { return RemoteLocationKind::http; }
        RemoteLocationKind operator()(const SshSource &) const { return RemoteLocationKind::ssh; }
        RemoteLocationKind operator()(const S3Source &) const { return RemoteLocationKind::s3; }
        RemoteLocationKind operator()(const AzureBlobSource &) const
        {
            return RemoteLocationKind::azureBlob;
        }
        RemoteLocationKind operator()(const GcsSource &) const { return RemoteLocationKind::gcs; }
        RemoteLocationKind operator()(const FtpSource &) const { return RemoteLocationKind::ftp; }
    };
    return std::visit(Kind{}, source);
}

RemoteFetchFailure failureOf(const RemoteFetchException &error)
{
    return RemoteFetchFailure(error.message());
}

RemoteFetchResult awaitFetch(const std::function<void(RemoteDone<RemoteFetchResult>)> &start)
{
    std::optional<RemoteOutcome<RemoteFetchResult>> outcome;
    QEventLoop loop;
    start([&](RemoteOutcome<RemoteFetchResult> answer) {
        outcome.emplace(std::move(answer));
        loop.quit();
    });
    if (!outcome)
        loop.exec();
    if (auto *error = std::get_if<RemoteFetchException>(&*outcome))
        throw failureOf(*error);
    return std::get<RemoteFetchResult>(std::move(*outcome));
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

// A fetch through an installed protocol client (SSH, FTP), which blocks.
template <typename Source>
RemoteFetchedFile fetchThroughClient(
    const std::function<RemoteFetchResult(const Source &, const RemoteCredential &,
                                          const ProgressCallback &, const CancelTokenPtr &)> &fetch,
    const Source &source, const RemoteCredential &credential, const char *protocol,
    const char *passwordAdvice)
{
    if (!fetch)
        throw failureOf(remoteProtocolUnavailable(QLatin1String(protocol)));
    try {
        return {fetch(source, credential, {}, {}).bytes, source.path};
    } catch (const RemoteFetchException &error) {
        throw loginFailure(error, source.location, passwordAdvice);
    }
}

// The key, blob or object name of an object-store location.
QString cloudObjectPath(const RemoteSource &source)
{
    if (const auto *s3 = std::get_if<S3Source>(&source))
        return s3->key;
    if (const auto *azure = std::get_if<AzureBlobSource>(&source))
        return azure->blob;
    if (const auto *gcs = std::get_if<GcsSource>(&source))
        return gcs->object;
    return QString();
}

} // namespace

RemoteCredential remoteCredentialFromCli(const CliCredential &c)
{
    switch (c.kind) {
    case CliCredential::Kind::none:
        return NoCredential{};
    case CliCredential::Kind::rawHeaders:
        return RawHeadersCredential{c.headers};
    case CliCredential::Kind::sshKey:
        return SshKeyCredential{c.keyPath, c.passphrase};
    case CliCredential::Kind::sshPassword:
        return SshPasswordCredential{c.password};
    case CliCredential::Kind::awsKeys:
        return AwsKeysCredential{c.accessKey, c.secretKey, c.region, std::nullopt, c.endpoint};
    case CliCredential::Kind::awsDefaultChain:
        return AwsDefaultChainCredential{c.region, c.endpoint};
    case CliCredential::Kind::azure:
        return AzureCredential{c.account, c.sharedKey, c.sasToken};
    case CliCredential::Kind::gcs:
        return GcsCredential{c.bearerToken};
    case CliCredential::Kind::ftp:
        return FtpCredential{c.user, c.password};
    }
    return NoCredential{};
}

std::optional<RemoteLocationKind> HeadlessRemoteFetcher::locationKind(const QString &location) const
{
    const std::optional<RemoteSource> source = parseRemoteLocation(location);
    if (!source)
        return std::nullopt;
    return kindOf(*source);
}

RemoteFetchedFile HeadlessRemoteFetcher::fetch(const QString &location, RemoteLocationKind,
                                               const CliCredential &credential)
{
    const std::optional<RemoteSource> source = parseRemoteLocation(location);
    if (!source)
        throw RemoteFetchFailure(QStringLiteral("Not a recognised remote path"));
    const RemoteCredential remote = remoteCredentialFromCli(credential);
    if (const auto *http = std::get_if<HttpSource>(&*source)) {
        RemoteFetchResult result = awaitFetch([&](RemoteDone<RemoteFetchResult> done) {
            fetchHttpFile(*http, remote, std::nullopt, {}, {}, std::move(done));
        });
        return RemoteFetchedFile{std::move(result.bytes), http->uri.path()};
    }
    const RemoteProtocolClients clients = remoteProtocolClients();
    if (const auto *ssh = std::get_if<SshSource>(&*source))
        return fetchThroughClient(clients.fetchSsh, *ssh, remote, "SSH",
                                  "pass it with --ssh-password");
    if (const auto *ftp = std::get_if<FtpSource>(&*source))
        return fetchThroughClient(clients.fetchFtp, *ftp, remote, "FTP",
                                  "pass it with --ftp-password and the user with --ftp-user");
    try {
        return {fetchCloudObjectNow(*source, remote).bytes, cloudObjectPath(*source)};
    } catch (const RemoteFetchException &error) {
        throw failureOf(error);
    }
}

} // namespace quorvane
