#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

namespace quorvane {

// Remote locations: one immutable value per kind, parsed from the one line of
// text the user typed. Pure string work, no I/O; every kind keeps the trimmed
// text it came from as its location.

struct HttpSource
{
    QUrl uri; // scheme "http" or "https", host never empty
    QString location;

    QString credentialKey() const;
    friend bool operator==(const HttpSource &, const HttpSource &) = default;
};

struct SshSource
{
    QString user;
    QString host; // without brackets
    QString path; // never empty; may be relative in the user@host:path form
    int port = 22;
    QString location;

    QString credentialKey() const;
    QString childLocation(const QString &name, bool isDirectory = false) const;
    friend bool operator==(const SshSource &, const SshSource &) = default;
};

struct S3Source
{
    QString bucket; // never empty
    QString key;    // may be empty
    QString location;

    QString credentialKey() const;
    QString childLocation(const QString &name, bool isDirectory) const;
    bool isDirectoryPath() const;
    friend bool operator==(const S3Source &, const S3Source &) = default;
};

// The storage account comes from the credential, not from the location.
struct AzureBlobSource
{
    QString container; // never empty
    QString blob;      // may be empty
    QString location;

    QString credentialKey() const;
    friend bool operator==(const AzureBlobSource &, const AzureBlobSource &) = default;
};

struct GcsSource
{
    QString bucket; // never empty
    QString object; // may be empty
    QString location;

    QString credentialKey() const;
    friend bool operator==(const GcsSource &, const GcsSource &) = default;
};

struct FtpSource
{
    QString user = QStringLiteral("anonymous");
    QString host;                       // without brackets
    QString path = QStringLiteral("/"); // always begins with "/"
    int port = 21;                      // 990 when secure
    bool secure = false;                // ftps
    QString location;

    int defaultPort() const { return secure ? 990 : 21; }
    QString credentialKey() const;
    QString childLocation(const QString &name, bool isDirectory) const;
    bool isDirectoryPath() const;
    friend bool operator==(const FtpSource &, const FtpSource &) = default;
};

using RemoteSource =
    std::variant<HttpSource, SshSource, S3Source, AzureBlobSource, GcsSource, FtpSource>;

// None when the text is no remote location of a known form; never throws.
std::optional<RemoteSource> parseRemoteLocation(const QString &text);

// The key under which the credentials of the location are remembered.
QString credentialKey(const RemoteSource &source);
// The trimmed text the source was parsed from.
QString locationOf(const RemoteSource &source);
// The location of an entry of the folder the source names; none for the kinds
// that have no folders (HTTP, Azure, GCS).
std::optional<QString> childLocation(const RemoteSource &source, const QString &name,
                                     bool isDirectory);
// True for S3 and FTP locations that name a folder; false for every other kind.
bool isDirectoryPath(const RemoteSource &source);

} // namespace quorvane
