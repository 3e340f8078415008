#pragma once

#include "engine/quorvane_error.h"
#include "remote/base/remote_credential.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

enum class RemoteLocationKind { http, ssh, s3, azureBlob, gcs, ftp };

// The credential options of the command line, as given (absent when not given).
struct CliRemoteOptions
{
    QStringList authHeaders;
    std::optional<QString> sshPassword;
    std::optional<QString> sshKey;
    std::optional<QString> sshPassphrase;
    std::optional<QString> awsAccessKey;
    std::optional<QString> awsSecretKey;
    std::optional<QString> awsRegion;
    std::optional<QString> awsEndpoint;
    std::optional<QString> azureAccount;
    std::optional<QString> azureKey;
    std::optional<QString> azureSas;
    std::optional<QString> gcsToken;
    std::optional<QString> ftpUser;
    std::optional<QString> ftpPassword;
};

// The credential those options give for one kind of remote location;
// NoCredential (anonymous access) when they give none for it.
RemoteCredential httpCredentialFromOptions(const CliRemoteOptions &options);
RemoteCredential sshCredentialFromOptions(const CliRemoteOptions &options);
RemoteCredential s3CredentialFromOptions(const CliRemoteOptions &options);
RemoteCredential azureCredentialFromOptions(const CliRemoteOptions &options);
RemoteCredential gcsCredentialFromOptions(const CliRemoteOptions &options);
RemoteCredential ftpCredentialFromOptions(const CliRemoteOptions &options);
RemoteCredential credentialForKind(RemoteLocationKind kind, const CliRemoteOptions &options);

enum class RemoteFetchFailureKind { failed };

// A fetch that did not deliver the file; its message ends the command's error line.
class RemoteFetchFailure : public KindedError<RemoteFetchFailure, RemoteFetchFailureKind>
{
public:
    explicit RemoteFetchFailure(const QString &message)
        : KindedError("RemoteFetchFailure", RemoteFetchFailureKind::failed, message,
                      QStringLiteral("failed"))
    {
    }
};

struct RemoteFetchedFile
{
    QByteArray bytes;
    // The path of the object inside its location (URL path, key, blob name,
    // remote file path); its last segment names the temporary copy.
    QString objectPath;
};

// What the command line needs from the remote sources: the kind of a location,
// and one fetch of it with the credential built for that kind.
class RemoteFetcher
{
public:
    virtual ~RemoteFetcher() = default;
    // None when the text is not a location of a supported kind.
    virtual std::optional<RemoteLocationKind> locationKind(const QString &location) const = 0;
    // Throws RemoteFetchFailure when the file cannot be fetched.
    virtual RemoteFetchedFile fetch(const QString &location, RemoteLocationKind kind,
                                    const RemoteCredential &credential) = 0;
};

// The kind named by the location's scheme (or the user@host: form); none also
// when the location lacks the host or bucket that a fetch needs ("http://",
// "s3://", "scp://host/x" without a user).
std::optional<RemoteLocationKind> remoteLocationKindFromScheme(const QString &location);

// The temporary copies of one run; every one is deleted when the list goes away.
class CliTemporaryFiles
{
public:
    CliTemporaryFiles() = default;
    CliTemporaryFiles(const CliTemporaryFiles &) = delete;
    CliTemporaryFiles &operator=(const CliTemporaryFiles &) = delete;
    ~CliTemporaryFiles() { removeAll(); }

    // Writes the bytes to a new file "quorvane_<microseconds>_<random>_<name>" in
    // the temporary folder, readable by the user only; throws on failure.
    QString add(const QString &name, const QByteArray &bytes);
    QStringList paths() const;
    void removeAll();

private:
    std::vector<std::unique_ptr<QTemporaryFile>> m_files;
};

// A file name that is safe to put into a path: only letters, digits, ".", "-"
// and "_", no leading dot, at most 100 characters; "remote" when nothing is left.
QString sanitizedRemoteFileName(const QString &objectPath);

// The local path to compare: the path itself when it is not remote, else the
// temporary copy of the fetched file. None after an error line was written.
std::optional<QString> fetchRemoteForCli(const QString &path, const CliRemoteOptions &options,
                                         RemoteFetcher &fetcher, QIODevice &err,
                                         CliTemporaryFiles &temporaryFiles);

} // namespace quorvane
