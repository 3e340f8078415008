#include "remote/base/location_secrets.h"

#include "remote/base/remote_scheme.h"

#include <QUrl>
#include <optional>
#include <utility>

namespace quorvane {

namespace {

// Parameters that carry a credential: tokens, keys, OAuth codes and the
// signatures of presigned object-store links and shared access signatures.
bool isSecretParameter(const QString &name)
{
    static const char *const names[] = {"access_token",
                                        "token",
                                        "api_key",
                                        "private_token",
                                        "sig",
                                        "signature",
                                        "code",
                                        "awsaccesskeyid",
                                        "x-amz-signature",
                                        "x-amz-credential",
                                        "x-amz-security-token",
                                        "x-goog-signature",
                                        "x-goog-credential"};
    const QString lower = QUrl::fromPercentEncoding(name.toUtf8()).trimmed().toLower();
    for (const char *candidate : names)
        if (lower == QLatin1String(candidate))
            return true;
    return false;
}

// The parameter items without the secret ones, each kept item with the
// separator it had before it; none when every item was secret.
std::optional<QString> withoutSecretParameters(const QString &items)
{
    QString kept;
    bool anyKept = false;
    bool removed = false;
    QChar separator;
    int start = 0;
    for (int i = 0; i <= items.size(); ++i) {
        if (i < items.size() && items[i] != QLatin1Char('&') && items[i] != QLatin1Char(';'))
            continue;
        const QString item = items.mid(start, i - start);
        if (isSecretParameter(item.section(QLatin1Char('='), 0, 0))) {
            removed = true;
        } else {
            if (anyKept)
                kept += separator;
            kept += item;
            anyKept = true;
        }
        if (i < items.size())
            separator = items[i];
        start = i + 1;
    }
    if (!removed)
        return items;
    if (!anyKept)
        return std::nullopt;
    return kept;
}

// Cleans the query and the fragment of the text from `from` on.
QString withoutSecretQueryAndFragment(const QString &text, int from)
{
    const int hash = int(text.indexOf(QLatin1Char('#'), from));
    const int queryEnd = hash < 0 ? int(text.size()) : hash;
    int question = int(text.indexOf(QLatin1Char('?'), from));
    if (question >= queryEnd)
        question = -1;
    QString result = text.left(question >= 0 ? question : queryEnd);
    if (question >= 0) {
        if (const auto query =
                withoutSecretParameters(text.mid(question + 1, queryEnd - question - 1)))
            result += QLatin1Char('?') + *query;
    }
    if (hash >= 0) {
        // A fragment may hold a path before its parameters ("#/cb?access_token=…").
        const QString fragment = text.mid(hash + 1);
        const int inner = int(fragment.indexOf(QLatin1Char('?')));
        const QString head = inner >= 0 ? fragment.left(inner) : QString();
        if (const auto parameters = withoutSecretParameters(fragment.mid(inner + 1)))
            result +=
                QLatin1Char('#') + (inner >= 0 ? head + QLatin1Char('?') : QString()) + *parameters;
        else if (!head.isEmpty())
            result += QLatin1Char('#') + head;
    }
    return result;
}

// "user:secret" gives "user"; a user part without a password stays.
QString withoutPassword(const QString &userInfo)
{
    const int colon = userInfo.indexOf(QLatin1Char(':'));
    return colon < 0 ? userInfo : userInfo.left(colon);
}

int afterLeadingSpace(const QString &text)
{
    int at = 0;
    while (at < text.size() && isAsciiSpace(text[at]))
        ++at;
    return at;
}

// Where the authority begins after leading white space, a scheme and "://";
// -1 when the text does not begin so. Matched by hand: a pattern would be
// compiled on every start of the command line, whose patches name both sides.
int authorityStart(const QString &text)
{
    const auto isLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    int at = afterLeadingSpace(text);
    if (at == text.size() || !isLetter(text[at]))
        return -1;
    ++at;
    while (at < text.size() &&
           (isLetter(text[at]) || (text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9')) ||
            text[at] == QLatin1Char('+') || text[at] == QLatin1Char('.') ||
            text[at] == QLatin1Char('-')))
        ++at;
    return QStringView(text).mid(at).startsWith(QLatin1String("://")) ? at + 3 : -1;
}

// user[:secret]@host: as the copy tools write it, after leading white space:
// the span of the user part. Neither part holds a slash, a backslash, white
// space or an "@", so local paths (also "C:\…") never match; the user part
// and the host hold no ":".
std::optional<std::pair<int, int>> copyFormUser(const QString &text)
{
    const auto ends = [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('@') ||
               isAsciiSpace(c);
    };
    const int start = afterLeadingSpace(text);
    int at = start;
    while (at < text.size() && !ends(text[at]))
        ++at;
    if (at == start || at == text.size() || text[at] != QLatin1Char('@') ||
        text[start] == QLatin1Char(':'))
        return std::nullopt;
    int hostEnd = at + 1;
    while (hostEnd < text.size() && !ends(text[hostEnd]) && text[hostEnd] != QLatin1Char(':'))
        ++hostEnd;
    if (hostEnd == at + 1 || hostEnd == text.size() || text[hostEnd] != QLatin1Char(':'))
        return std::nullopt;
    return std::pair{start, at};
}

} // namespace

QString withoutLocationSecrets(const QString &location)
{
    if (const int authority = authorityStart(location); authority >= 0) {
        int authorityEnd = authority;
        while (authorityEnd < location.size() && location[authorityEnd] != QLatin1Char('/') &&
               location[authorityEnd] != QLatin1Char('\\'))
            ++authorityEnd;
        // The last "@" before the path ends the user part, also when the
        // password holds characters a URL would have encoded ("?", "#", "@").
        const int at = location.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
        QString text = location;
        int rest = authority;
        if (at >= authority) {
            const QString userInfo = withoutPassword(location.mid(authority, at - authority));
            text = location.left(authority) + userInfo + location.mid(at);
            rest = authority + int(userInfo.size()) + 1;
        }
        return withoutSecretQueryAndFragment(text, rest);
    }
    if (const auto user = copyFormUser(location)) {
        const auto [start, end] = *user;
        const QString userInfo = withoutPassword(location.mid(start, end - start));
        const QString text = location.left(start) + userInfo + location.mid(end);
        return withoutSecretQueryAndFragment(text, start + int(userInfo.size()));
    }
    return location;
}

} // namespace quorvane
