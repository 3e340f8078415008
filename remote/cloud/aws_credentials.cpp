/*
 * Finds the key pair, region and endpoint for an S3 request from the credential given. Explicit
 * keys are taken as they are; the default chain tries the environment variables first and then a
 * profile in the credentials file. The profile reader reports a failure as none, and only its
 * caller turns that into an unauthorized error. Region and endpoint are looked up apart from the
 * keys.
 */
#include "remote/cloud/aws_credentials.h"

#include "remote/base/remote_fetch.h"

#include <QFile>
#include <QTextStream>

namespace quorvane {

namespace {

// Keeps a variable that is not set apart from one set to nothing; nonEmptyEnvironment below gives
// an empty string for both.
std::optional<QString> environment(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QString nonEmptyEnvironment(const char *name)
{
    return environment(name).value_or(QString());
}

std::optional<QString> homeFolder()
{
    if (const auto home = environment("HOME"))
        return home;
    if (const auto profile = environment("USERPROFILE"))
        return profile;
    // Neither of these two is a whole path, so both are needed: "C:" and "\work" join to
    // "C:\work".
    const auto drive = environment("HOMEDRIVE");
    const auto path = environment("HOMEPATH");
    if (drive && path)
        return *drive + *path;
    return std::nullopt;
}

} // namespace

AwsCredentials resolveAwsCredentials(const RemoteCredential &credential)
{
    if (const auto *keys = std::get_if<AwsKeysCredential>(&credential))
        return AwsCredentials{keys->accessKeyId, keys->secretAccessKey, keys->sessionToken};
    if (std::holds_alternative<AwsDefaultChainCredential>(credential))
        return awsCredentialsFromEnvironment();
    throw RemoteFetchException(
        RemoteFetchErrorKind::unauthorized,
        QStringLiteral(
            "S3 requires AWS access keys, a default credential chain, or public access."));
}

AwsCredentials awsCredentialsFromEnvironment()
{
    const QString keyId = nonEmptyEnvironment("AWS_ACCESS_KEY_ID");
    const QString secret = nonEmptyEnvironment("AWS_SECRET_ACCESS_KEY");
    // Both halves must come from the same place. A key id without a secret is dropped and the
    // profile is tried, so the two sources are never mixed.
    if (!keyId.isEmpty() && !secret.isEmpty())
        return AwsCredentials{keyId, secret, environment("AWS_SESSION_TOKEN")};
    const QString profile = environment("AWS_PROFILE").value_or(QStringLiteral("default"));
    if (auto fromFile = awsCredentialsFromProfile(profile))
        return *fromFile;
    throw RemoteFetchException(
        RemoteFetchErrorKind::unauthorized,
        QStringLiteral("No AWS credentials found in the environment or ~/.aws/credentials. "
                       "Set AWS_ACCESS_KEY_ID / AWS_SECRET_ACCESS_KEY or configure a profile."));
}

std::optional<AwsCredentials> awsCredentialsFromProfile(const QString &profile)
{
    const std::optional<QString> home = homeFolder();
    if (!home)
        return std::nullopt;
    QFile file(*home + QStringLiteral("/.aws/credentials"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file is small; more than this is no credentials file.
    constexpr qint64 sizeCap = 1 << 20;
    QTextStream in(file.read(sizeCap));
    in.setCodec("UTF-8");

    // Filled as the lines go by, so a later line for the same key replaces an earlier one. The
    // token may stay none; the other two are required at the end.
    std::optional<QString> keyId, secret, token;
    bool inProfile = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Spaces inside the brackets are ignored but case counts: "[ dev ]" opens the profile
            // "dev", not "Dev". Any other header closes it, and lines before the first header
            // belong to no profile.
            inProfile = line.mid(1, line.size() - 2).trimmed() == profile;
            continue;
        }
        // Only the first "=" separates, so a value that holds one stays whole: "k = ab=" gives
        // "ab=".
        const int equals = int(line.indexOf(QLatin1Char('=')));
        if (!inProfile || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("aws_access_key_id"))
            keyId = value;
        else if (key == QLatin1String("aws_secret_access_key"))
            secret = value;
        else if (key == QLatin1String("aws_session_token"))
            token = value;
    }
    if (!keyId || !secret)
        return std::nullopt;
    return AwsCredentials{*keyId, *secret, token};
}

// Explicit keys use their own region and never look at the environment. For the default chain the
// credential's region comes first, then AWS_REGION, then AWS_DEFAULT_REGION. Whatever is still
// empty, other kinds of credential included, ends as us-east-1.
QString s3RequestRegion(const RemoteCredential &credential)
{
    QString region;
    if (const auto *keys = std::get_if<AwsKeysCredential>(&credential)) {
        region = keys->region;
    } else if (const auto *chain = std::get_if<AwsDefaultChainCredential>(&credential)) {
        region = chain->region;
        // A variable set to nothing counts as not set.
        if (region.isEmpty())
            region = nonEmptyEnvironment("AWS_REGION");
        if (region.isEmpty())
            region = nonEmptyEnvironment("AWS_DEFAULT_REGION");
    }
    return region.isEmpty() ? QStringLiteral("us-east-1") : region;
}

std::optional<QString> customS3Endpoint(const RemoteCredential &credential)
{
    std::optional<QString> endpoint;
    if (const auto *keys = std::get_if<AwsKeysCredential>(&credential))
        endpoint = keys->endpoint;
    else if (const auto *chain = std::get_if<AwsDefaultChainCredential>(&credential))
        endpoint = chain->endpoint;
    // A blank endpoint counts as none, so callers need not test for empty text.
    if (endpoint && endpoint->trimmed().isEmpty())
        return std::nullopt;
    return endpoint;
}

} // namespace quorvane
