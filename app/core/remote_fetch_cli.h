#pragma once

#include "engine/quorvane_error.h"
#include "remote/base/remote_credential.h"
#include "remote/base/remote_source.h"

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
// The credential for the kind of the parsed location.
RemoteCredential credentialFor(const RemoteSource &source, const CliRemoteOptions &options);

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

// What the command line needs from the remote sources: one fetch of a parsed
// location with the credential built for its kind.
class RemoteFetcher
{
public:
    virtual ~RemoteFetcher() = default;
    // Throws RemoteFetchFailure when the file cannot be fetched.
    virtual RemoteFetchedFile fetch(const RemoteSource &source,
                                    const RemoteCredential &credential) = 0;
};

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
