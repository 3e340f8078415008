/*
 * Turns one line of text into a typed remote source, and derives from a source its credential key
 * and the locations of its children. parseRemoteLocation trims the text, picks a helper by scheme
 * and hands it what follows "://"; text without a scheme may still be of the user@host: form. The
 * child locations built here are meant to go through the same parser again, so the writing and the
 * parsing of brackets, ports and slashes must change together. The free functions at the end pass
 * a call on to the kind held by the variant.
 */
#include "remote/base/remote_source.h"

#include "remote/base/remote_scheme.h"

namespace quorvane {

namespace {

// An IPv6 address goes into brackets so that the text parses back to the same
// host and port.
QString hostForLocation(const QString &host)
{
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

// Leaves out the default port, so that a location that spells it out gets the same key as one that
// does not: for https, 443 gives nothing and 8443 gives ":8443".
QString portSuffix(int port, int defaultPort)
{
    return port == defaultPort ? QString() : QLatin1Char(':') + QString::number(port);
}

// Lets a name be appended directly: "/srv" and "/srv/" both lead to "/srv/a".
QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool isHexOrColon(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == ':';
}

bool isBracketHost(const QString &host)
{
    // std::all_of holds for an empty range, so emptiness is tested first. Only the characters are
    // checked, not the form of the address.
    return !host.isEmpty() && std::all_of(host.begin(), host.end(), isHexOrColon);
}

// The pieces of "host:port/path". An empty host marks text that could not be split, and the path
// is kept as written, empty when nothing follows the host.
struct HostPortPath
{
    QString host;
    std::optional<int> port;
    QString path;
};

// Accepts 1 to 65535. "0", "70000" or text that is no number gives none, and the callers then use
// the default port of their scheme.
std::optional<int> portFrom(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    if (!ok || port <= 0 || port > 65535)
        return std::nullopt;
    return port;
}

HostPortPath splitHostPortPath(const QString &text)
{
    HostPortPath result;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        // The host is still empty here, which makes hostAcceptable refuse the text.
        if (close < 0)
            return result;
        result.host = text.mid(1, close - 1);
        const QString after = text.mid(close + 1);
        if (after.startsWith(QLatin1Char(':'))) {
            const int slash = after.indexOf(QLatin1Char('/'));
            // The text still begins with its colon, so the digits start at 1 and number slash - 1:
            // in ":2222/srv" the slash is at 5 and four characters are taken.
            result.port = portFrom(slash < 0 ? after.mid(1) : after.mid(1, slash - 1));
            result.path = slash < 0 ? QString() : after.mid(slash);
        } else {
            result.path = after;
        }
        return result;
    }
    // The path is cut off before the colon is looked for, so that a colon inside it is not taken
    // for the port's: "h/a:b" has no port and the path "/a:b".
    const int slash = text.indexOf(QLatin1Char('/'));
    const QString hostAndPort = slash < 0 ? text : text.left(slash);
    result.path = slash < 0 ? QString() : text.mid(slash);
    const int colon = hostAndPort.indexOf(QLatin1Char(':'));
    result.host = colon < 0 ? hostAndPort : hostAndPort.left(colon);
    if (colon >= 0)
        result.port = portFrom(hostAndPort.mid(colon + 1));
    return result;
}

// A password written into the user part ("user:secret") never becomes part of a
// credential key, a title or a log line: the text after the first ":" is dropped
// and the password is asked for instead.
QString userWithoutPassword(const QString &userPart)
{
    const int colon = userPart.indexOf(QLatin1Char(':'));
    return colon < 0 ? userPart : userPart.left(colon);
}

// A bracketed host must be an address of hexadecimal digits and colons; a
// zone ("%eth0") or anything else yields no source.
bool hostAcceptable(const QString &rest, const QString &host)
{
    // The brackets are already gone from the host, so the unsplit text is asked whether it had
    // them. A host without brackets only has to be non-empty.
    return !host.isEmpty() && (!rest.startsWith(QLatin1Char('[')) || isBracketHost(host));
}

std::optional<RemoteSource> parseScpUrl(const QString &text, const QString &location)
{
    const int at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    const QString rest = text.mid(at + 1);
    HostPortPath parts = splitHostPortPath(rest);
    if (!hostAcceptable(rest, parts.host))
        return std::nullopt;
    if (!parts.path.startsWith(QLatin1Char('/')))
        parts.path.prepend(QLatin1Char('/'));
    return SshSource{userWithoutPassword(text.left(at)), parts.host, parts.path,
                     parts.port.value_or(22), location};
}

// Relies on beginsWithUserAtHost having succeeded: the "@" and the colon after the host are looked
// up without a check. All that follows that colon is path, so this form cannot carry a port:
// "u@h:2222/a" has the path "2222/a" and port 22.
std::optional<RemoteSource> parseScpStyle(const QString &text)
{
    const int at = text.indexOf(QLatin1Char('@'));
    const QString user = userWithoutPassword(text.left(at));
    const QString rest = text.mid(at + 1);
    QString host;
    QString path;
    if (rest.startsWith(QLatin1Char('['))) {
        const int close = rest.indexOf(QLatin1Char(']'));
        // beginsWithUserAtHost also accepts "u@[::1", because its scan for a plain host stops at
        // the first colon, so the closing bracket and the colon after it are checked here.
        if (close < 0 || close + 1 >= rest.size() || rest[close + 1] != QLatin1Char(':'))
            return std::nullopt;
        host = rest.mid(1, close - 1);
        if (!isBracketHost(host))
            return std::nullopt;
        path = rest.mid(close + 2);
    } else {
        const int colon = rest.indexOf(QLatin1Char(':'));
        host = rest.left(colon);
        path = rest.mid(colon + 1);
    }
    if (host.isEmpty())
        return std::nullopt;
    // SshSource promises a path that is never empty, so "u@h:" gets the root.
    if (path.isEmpty())
        path = QStringLiteral("/");
    return SshSource{user, host, path, 22, text};
}

struct BucketAndKey
{
    QString bucket;
    QString key;
};

// Splits at the first slash only, since keys may hold more: "b/x/y" gives "b" and "x/y". A bare
// "b" has an empty key, and "/x" is refused because its bucket would be empty.
std::optional<BucketAndKey> splitBucket(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return BucketAndKey{text, {}};
    if (slash == 0)
        return std::nullopt;
    return BucketAndKey{text.left(slash), text.mid(slash + 1)};
}

std::optional<RemoteSource> parseFtp(const QString &text, bool secure, const QString &location)
{
    const int at = text.indexOf(QLatin1Char('@'));
    const QString user = at < 0 ? QString() : userWithoutPassword(text.left(at));
    const QString rest = at < 0 ? text : text.mid(at + 1);
    HostPortPath parts = splitHostPortPath(rest);
    if (!hostAcceptable(rest, parts.host))
        return std::nullopt;
    if (!parts.path.startsWith(QLatin1Char('/')))
        parts.path.prepend(QLatin1Char('/'));
    FtpSource source;
    source.user = user.isEmpty() ? QStringLiteral("anonymous") : user;
    source.host = parts.host;
    source.path = parts.path;
    source.secure = secure;
    // Must follow the assignment of secure, which defaultPort() reads: 990 for ftps, 21 for ftp.
    source.port = parts.port.value_or(source.defaultPort());
    source.location = location;
    return source;
}

} // namespace

QString HttpSource::credentialKey() const
{
    const QString scheme = uri.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int port = uri.port(defaultPort);
    return scheme + QStringLiteral("://") + hostForLocation(uri.host().toLower()) +
           portSuffix(port, defaultPort);
}

// The path is left out, so all folders of one account on a host and port share their credential.
QString SshSource::credentialKey() const
{
    return user + QLatin1Char('@') + host + portSuffix(port, 22);
}

QString SshSource::childLocation(const QString &name, bool) const
{
    // The scp URL always names a path from the root, so the children of a
    // relative folder ("deploy@host:notes", which has port 22) keep the
    // user@host:path form and parse back to the same relative path.
    if (!path.startsWith(QLatin1Char('/')))
        return user + QLatin1Char('@') + hostForLocation(host) + QLatin1Char(':') +
               withTrailingSlash(path) + name;
    return QStringLiteral("scp://") + user + QLatin1Char('@') + hostForLocation(host) +
           portSuffix(port, 22) + withTrailingSlash(path) + name;
}

QString S3Source::credentialKey() const
{
    return QStringLiteral("s3://") + bucket;
}

QString S3Source::childLocation(const QString &name, bool isDirectory) const
{
    const QString prefix = key.isEmpty() ? QString() : withTrailingSlash(key);
    return QStringLiteral("s3://") + bucket + QLatin1Char('/') + prefix + name +
           (isDirectory ? QStringLiteral("/") : QString());
}

bool S3Source::isDirectoryPath() const
{
    return key.isEmpty() || key.endsWith(QLatin1Char('/'));
}

QString AzureBlobSource::credentialKey() const
{
    return QStringLiteral("az://") + container;
}

QString GcsSource::credentialKey() const
{
    return QStringLiteral("gs://") + bucket;
}

QString FtpSource::credentialKey() const
{
    return user + QLatin1Char('@') + host + portSuffix(port, defaultPort());
}

// The user is written even when it is "anonymous", and a folder ends in a slash so that
// isDirectoryPath holds for the parsed child.
QString FtpSource::childLocation(const QString &name, bool isDirectory) const
{
    return (secure ? QStringLiteral("ftps://") : QStringLiteral("ftp://")) + user +
           QLatin1Char('@') + hostForLocation(host) + portSuffix(port, defaultPort()) +
           withTrailingSlash(path) + name + (isDirectory ? QStringLiteral("/") : QString());
}

bool FtpSource::isDirectoryPath() const
{
    return path.isEmpty() || path.endsWith(QLatin1Char('/'));
}

std::optional<RemoteSource> parseRemoteLocation(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString scheme = remoteSchemeOf(trimmed);
    // The 3 skips "://". Without a scheme this text has no meaning, but then no branch reads it.
    const QString rest = trimmed.mid(scheme.size() + 3);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Tolerant: a stray space in a path is the server's business.
        const QUrl uri(trimmed);
        // A valid QUrl may still lack a host, which HttpSource rules out.
        if (!uri.isValid() || uri.host().isEmpty())
            return std::nullopt;
        return HttpSource{uri, trimmed};
    }
    if (scheme == QLatin1String("scp") || scheme == QLatin1String("ssh"))
        return parseScpUrl(rest, trimmed);
    if (scheme == QLatin1String("s3") || scheme == QLatin1String("az") ||
        scheme == QLatin1String("gs")) {
        const std::optional<BucketAndKey> parts = splitBucket(rest);
        if (!parts)
            return std::nullopt;
        if (scheme == QLatin1String("s3"))
            return S3Source{parts->bucket, parts->key, trimmed};
        if (scheme == QLatin1String("az"))
            return AzureBlobSource{parts->bucket, parts->key, trimmed};
        return GcsSource{parts->bucket, parts->key, trimmed};
    }
    if (scheme == QLatin1String("ftp") || scheme == QLatin1String("ftps"))
        return parseFtp(rest, scheme == QLatin1String("ftps"), trimmed);
    if (beginsWithUserAtHost(trimmed))
        return parseScpStyle(trimmed);
    return std::nullopt;
}

// Every kind in the variant must have this method, so a new kind without it does not compile.
// childLocation and isDirectoryPath below give no such help: a kind they do not name gets none or
// false.
QString credentialKey(const RemoteSource &source)
{
    return std::visit([](const auto &s) { return s.credentialKey(); }, source);
}

QString locationOf(const RemoteSource &source)
{
    return std::visit([](const auto &s) { return s.location; }, source);
}

std::optional<QString> childLocation(const RemoteSource &source, const QString &name,
                                     bool isDirectory)
{
    if (const auto *ssh = std::get_if<SshSource>(&source))
        return ssh->childLocation(name, isDirectory);
    if (const auto *s3 = std::get_if<S3Source>(&source))
        return s3->childLocation(name, isDirectory);
    if (const auto *ftp = std::get_if<FtpSource>(&source))
        return ftp->childLocation(name, isDirectory);
    return std::nullopt;
}

bool isDirectoryPath(const RemoteSource &source)
{
    if (const auto *s3 = std::get_if<S3Source>(&source))
        return s3->isDirectoryPath();
    if (const auto *ftp = std::get_if<FtpSource>(&source))
        return ftp->isDirectoryPath();
    return false;
}

} // namespace quorvane
