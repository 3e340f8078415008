#pragma once

#include "remote/base/remote_credential.h"

#include <QString>
#include <optional>

namespace quorvane {

// The keys a request is signed with.
struct AwsCredentials
{
    QString accessKeyId;
    QString secretAccessKey;
    std::optional<QString> sessionToken;
    friend bool operator==(const AwsCredentials &, const AwsCredentials &) = default;
};

// The stored keys, or the default chain (environment, then the shared
// credentials file). Throws RemoteFetchException (unauthorized) for any other
// kind of credential and for a chain that finds nothing.
AwsCredentials resolveAwsCredentials(const RemoteCredential &credential);
// AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY (with AWS_SESSION_TOKEN), else
// the profile AWS_PROFILE names ("default" when unset); throws when neither
// has keys.
AwsCredentials awsCredentialsFromEnvironment();
// The profile's keys in .aws/credentials of the home folder; none when the
// file, the profile, its key id or its secret is missing.
std::optional<AwsCredentials> awsCredentialsFromProfile(const QString &profile);

// The region a request is signed for and addressed to: the credential's, for
// the default chain AWS_REGION or AWS_DEFAULT_REGION when it has none, else
// (and for public access) us-east-1.
QString s3RequestRegion(const RemoteCredential &credential);
// The credential's own endpoint when it has a non-empty one.
std::optional<QString> customS3Endpoint(const RemoteCredential &credential);

} // namespace quorvane
