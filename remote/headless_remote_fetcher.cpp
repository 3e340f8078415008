/*
 * Fetches a remote file for a caller that wants to block until the bytes are there. The location
 * is parsed into a source, the command-line credential is converted to the remote layer's type,
 * and the asynchronous HTTP fetch is waited for in a local event loop. Failures reach the caller
 * as RemoteFetchFailure.
 */
#include "remote/headless_remote_fetcher.h"

#include "remote/http/http_fetch.h"
#include "remote/remote_source.h"

#include <QEventLoop>

namespace quorvane {

namespace {

RemoteLocationKind kindOf(const RemoteSource &source)
{
    // One overload for each source type: std::visit does not compile if an alternative of
    // RemoteSource has none, so a new source type has to be added here.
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

RemoteFetchResult awaitFetch(const std::function<void(RemoteDone<RemoteFetchResult>)> &start)
{
    std::optional<RemoteOutcome<RemoteFetchResult>> outcome;
    QEventLoop loop;
    // The callback writes to locals of this function, so it must not run after the function has
    // returned.
    start([&](RemoteOutcome<RemoteFetchResult> answer) {
        outcome.emplace(std::move(answer));
        loop.quit();
    });
    // The fetch may answer before start returns, and quitting a loop that does not run yet has no
    // effect; exec would then wait for an answer already given.
    if (!outcome)
        loop.exec();
    // Only the message crosses over; the error's kind, status and certificate details stay behind.
    if (auto *error = std::get_if<RemoteFetchException>(&*outcome))
        throw RemoteFetchFailure(error->message());
    return std::get<RemoteFetchResult>(std::move(*outcome));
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
    // Reached only for a value outside the enumerators, since each case returns.
    return NoCredential{};
}

std::optional<RemoteLocationKind> HeadlessRemoteFetcher::locationKind(const QString &location) const
{
    const std::optional<RemoteSource> source = parseRemoteLocation(location);
    if (!source)
        return std::nullopt;
    return kindOf(*source);
}

// The kind passed in is ignored; the location is parsed again and decides alone.
RemoteFetchedFile HeadlessRemoteFetcher::fetch(const QString &location, RemoteLocationKind,
                                               const CliCredential &credential)
{
    const std::optional<RemoteSource> source = parseRemoteLocation(location);
    if (!source)
        throw RemoteFetchFailure(QStringLiteral("Not a recognised remote path"));
    const auto *http = std::get_if<HttpSource>(&*source);
    if (!http)
        throw RemoteFetchFailure(
            QStringLiteral("this kind of remote location cannot be fetched in this build"));
    const RemoteCredential remote = remoteCredentialFromCli(credential);
    RemoteFetchResult result = awaitFetch([&](RemoteDone<RemoteFetchResult> done) {
        // No policy means the client's default trust, and no cancel token means that the wait ends
        // only when the exchange completes, fails or times out.
        fetchHttpFile(*http, remote, std::nullopt, {}, {}, std::move(done));
    });
    // The path is that of the requested address, without its query, even if redirects led
    // elsewhere.
    return RemoteFetchedFile{std::move(result.bytes), http->uri.path()};
}

} // namespace quorvane
