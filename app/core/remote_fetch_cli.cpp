/*
 * Turns a path from the command line into a local file to compare. A local path passes straight
 * through; a remote one is parsed, paired with the credential the options give for its kind,
 * fetched through the caller's fetcher and written to a temporary copy. The copies belong to the
 * caller's CliTemporaryFiles, which must live as long as the returned paths are in use.
 */
#include "app/core/remote_fetch_cli.h"

#include "app/core/path_classification.h"
#include "app/core/private_temporaries.h"
#include "engine/text_decoding.h"
#include "remote/base/location_secrets.h"

#include <QDateTime>
#include <QDir>

namespace quorvane {

namespace {

// An option given as an empty text counts the same as one left out.
bool nonEmpty(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

void writeLine(QIODevice &device, const QString &text)
{
    device.write(encodeUtf8(text + QLatin1Char('\n')));
}

} // namespace

RemoteCredential httpCredentialFromOptions(const CliRemoteOptions &options)
{
    RawHeadersCredential credential;
    for (const QString &value : options.authHeaders) {
        // Only the first colon splits, so "Authorization: Bearer a:b" gives the name
        // "Authorization" and the value "Bearer a:b". An option with no colon, or with nothing
        // before it, is skipped without an error.
        const int colon = value.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString name = value.left(colon).trimmed();
        const QString headerValue = value.mid(colon + 1).trimmed();
        // A repeated name keeps its first position but takes the last value. The comparison is
        // case-sensitive, so "X-Id" and "x-id" stay two headers.
        auto it = std::find_if(credential.headers.begin(), credential.headers.end(),
                               [&](const auto &header) { return header.first == name; });
        if (it != credential.headers.end())
            it->second = headerValue;
        else
            credential.headers.append({name, headerValue});
    }
    if (credential.headers.isEmpty())
        return NoCredential{};
    return credential;
}

RemoteCredential sshCredentialFromOptions(const CliRemoteOptions &options)
{
    // A key wins over a password when both are given, and an empty passphrase is passed on as
    // none.
    if (nonEmpty(options.sshKey))
        return SshKeyCredential{*options.sshKey, nonEmpty(options.sshPassphrase)
                                                     ? options.sshPassphrase
                                                     : std::nullopt};
    if (nonEmpty(options.sshPassword))
        return SshPasswordCredential{*options.sshPassword};
    return NoCredential{};
}

RemoteCredential s3CredentialFromOptions(const CliRemoteOptions &options)
{
    const QString region = options.awsRegion.value_or(QString());
    const std::optional<QString> endpoint =
        nonEmpty(options.awsEndpoint) ? options.awsEndpoint : std::nullopt;
    // Both halves are needed: an access key without its secret falls through to the next case,
    // where a region or an endpoint is enough to choose the default chain.
    if (nonEmpty(options.awsAccessKey) && nonEmpty(options.awsSecretKey))
        return AwsKeysCredential{*options.awsAccessKey, *options.awsSecretKey, region, std::nullopt,
                                 endpoint};
    if (!region.isEmpty() || endpoint)
        return AwsDefaultChainCredential{region, endpoint};
    return NoCredential{};
}

RemoteCredential azureCredentialFromOptions(const CliRemoteOptions &options)
{
    const QString account = options.azureAccount.value_or(QString());
    // The SAS token wins over the shared key.
    if (nonEmpty(options.azureSas))
        return AzureCredential{account, std::nullopt, options.azureSas};
    if (nonEmpty(options.azureKey))
        return AzureCredential{account, options.azureKey, std::nullopt};
    // An account without a secret is still passed on, so the fetcher learns its name, which
    // NoCredential could not carry.
    if (!account.isEmpty())
        return AzureCredential{account, std::nullopt, std::nullopt};
    return NoCredential{};
}

RemoteCredential gcsCredentialFromOptions(const CliRemoteOptions &options)
{
    if (nonEmpty(options.gcsToken))
        return GcsCredential{*options.gcsToken};
    return NoCredential{};
}

RemoteCredential ftpCredentialFromOptions(const CliRemoteOptions &options)
{
    // The user decides: a password alone is ignored, while a user without a password gets an empty
    // one.
    if (nonEmpty(options.ftpUser))
        return FtpCredential{*options.ftpUser, options.ftpPassword.value_or(QString())};
    return NoCredential{};
}

RemoteCredential credentialFor(const RemoteSource &source, const CliRemoteOptions &options)
{
    // One overload for each kind of source and no catch-all, so a kind added to RemoteSource does
    // not compile here until it is given its credential.
    struct Credential
    {
        const CliRemoteOptions &options;
        RemoteCredential operator()(const HttpSource &) const
        {
            return httpCredentialFromOptions(options);
        }
        RemoteCredential operator()(const SshSource &) const
        {
            return sshCredentialFromOptions(options);
        }
        RemoteCredential operator()(const S3Source &) const
        {
            return s3CredentialFromOptions(options);
        }
        RemoteCredential operator()(const AzureBlobSource &) const
        {
            return azureCredentialFromOptions(options);
        }
        RemoteCredential operator()(const GcsSource &) const
        {
            return gcsCredentialFromOptions(options);
        }
        RemoteCredential operator()(const FtpSource &) const
        {
            return ftpCredentialFromOptions(options);
        }
    };
    return std::visit(Credential{options}, source);
}

QString sanitizedRemoteFileName(const QString &objectPath)
{
    // Takes what follows the last slash. A path that ends in "/" gives an empty name here and
    // "remote" at the end.
    QString name = objectPath.section(QLatin1Char('/'), -1);
    for (QChar &c : name) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                          c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!keep)
            c = QLatin1Char('_');
    }
    // Dots are kept by the loop above, so a last segment of ".." is emptied here and also ends as
    // "remote".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.size() > 100)
        name = name.right(100); // the end keeps the extension
    // Six X in a row would be taken for the random part of the template.
    name.replace(QStringLiteral("XXXXXX"), QStringLiteral("xxxxxx"));
    return name.isEmpty() ? QStringLiteral("remote") : name;
}

QString CliTemporaryFiles::add(const QString &name, const QByteArray &bytes)
{
    // The milliseconds times 1000 supply the digits by which removeStalePrivateTemporaries()
    // recognises a copy left behind. XXXXXX becomes the random part, so two copies made in the
    // same millisecond still differ, and the name comes last so that the copy keeps its extension.
    const QString templateName = QDir::tempPath() + QStringLiteral("/quorvane_") +
                                 QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) +
                                 QStringLiteral("_XXXXXX_") + sanitizedRemoteFileName(name);
    auto file = std::make_unique<QTemporaryFile>(templateName);
    if (!file->open())
        throw RemoteFetchFailure(QStringLiteral("cannot create a temporary file: ") +
                                 file->errorString());
    // The final name exists only once open() has filled in the template.
    const QString path = file->fileName();
    // Removed on a signal too, also while the other side is still being fetched.
    registerPrivateTemporary(path);
    // Handed to the list before the write, so removeAll() deletes and forgets the copy even when
    // the write below throws.
    m_files.push_back(std::move(file));
    QTemporaryFile &stored = *m_files.back();
    if (stored.write(bytes) != bytes.size() || !stored.flush())
        throw RemoteFetchFailure(QStringLiteral("cannot write the temporary file ") + path +
                                 QStringLiteral(": ") + stored.errorString());
    // Releases the handle but keeps the file; QTemporaryFile deletes it when remove() is called or
    // the object is destroyed.
    stored.close();
    return path;
}

QStringList CliTemporaryFiles::paths() const
{
    QStringList paths;
    for (const auto &file : m_files)
        paths << file->fileName();
    return paths;
}

void CliTemporaryFiles::removeAll()
{
    for (auto &file : m_files) {
        // The path is forgotten only after the removal, so a signal that arrives in between still
        // finds it registered.
        const QString path = file->fileName();
        file->remove(); // errors are ignored: nothing more can be done on the way out
        forgetPrivateTemporary(path);
    }
    m_files.clear();
}

std::optional<QString> fetchRemoteForCli(const QString &path, const CliRemoteOptions &options,
                                         RemoteFetcher &fetcher, QIODevice &err,
                                         CliTemporaryFiles &temporaryFiles)
{
    // The user's own file is used in place and never enters the list, so removeAll() cannot delete
    // it.
    if (!isRemoteLocation(path))
        return path;
    // A script's log keeps what is written here: never a password or signature.
    const QString shown = withoutLocationSecrets(path);
    const std::optional<RemoteSource> source = parseRemoteLocation(path);
    if (!source) {
        writeLine(err, QStringLiteral("Error: only http/https, ssh/scp, cloud (s3/az/gs), and "
                                      "ftp/ftps remote paths are supported in the CLI: ") +
                           shown);
        return std::nullopt;
    }
    RemoteFetchedFile fetched;
    try {
        fetched = fetcher.fetch(*source, credentialFor(*source, options));
    } catch (const RemoteFetchFailure &failure) {
        writeLine(err, QStringLiteral("Error: failed to fetch ") + shown + QStringLiteral(": ") +
                           failure.message());
        return std::nullopt;
    }
    // The object path, not the typed location, names the copy, which keeps a query string out of
    // the file name. A failure in add() is not caught here and reaches the caller as
    // RemoteFetchFailure.
    return temporaryFiles.add(fetched.objectPath, fetched.bytes);
}

} // namespace quorvane
