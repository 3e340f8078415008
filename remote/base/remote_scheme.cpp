#include "remote/base/remote_scheme.h"

namespace quorvane {

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// user@host: or user@[address]: at the start; the user part holds no "@",
// white space or slash, the host no ":", white space or slash.
bool hasUserAtHost(const QString &text)
{
    const auto isSlash = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    int at = 0;
    while (at < text.size() && text[at] != QLatin1Char('@') && !isAsciiSpace(text[at]) &&
           !isSlash(text[at]))
        ++at;
    if (at == 0 || at == text.size() || text[at] != QLatin1Char('@'))
        return false;
    const int host = at + 1;
    if (host < text.size() && text[host] == QLatin1Char('[')) {
        int end = host + 1;
        while (end < text.size() && (isHexDigit(text[end]) || text[end] == QLatin1Char(':')))
            ++end;
        if (end > host + 1 && end + 1 < text.size() && text[end] == QLatin1Char(']') &&
            text[end + 1] == QLatin1Char(':'))
            return true;
    }
    int end = host;
    while (end < text.size() && text[end] != QLatin1Char(':') && !isAsciiSpace(text[end]) &&
           !isSlash(text[end]))
        ++end;
    return end > host && end < text.size() && text[end] == QLatin1Char(':');
}

} // namespace

bool isAsciiSpace(QChar c)
{
    return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

QString remoteSchemeOf(const QString &trimmed)
{
    // Matched by hand: this runs on every command-line start, where compiling
    // two regular expressions cost more than the rest of a small comparison.
    // "ssh" is the spelling of the scp form that the command line's help names.
    static const char *const schemes[] = {"http", "https", "scp", "ssh", "s3",
                                          "az",   "gs",    "ftp", "ftps"};
    for (const char *scheme : schemes) {
        const QLatin1String name(scheme);
        if (trimmed.startsWith(name, Qt::CaseInsensitive) &&
            QStringView(trimmed).mid(name.size()).startsWith(QLatin1String("://")))
            return QString(name);
    }
    return {};
}

bool beginsWithUserAtHost(const QString &trimmed)
{
    return hasUserAtHost(trimmed);
}

bool isRemoteLocation(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !remoteSchemeOf(trimmed).isEmpty() || hasUserAtHost(trimmed);
}

} // namespace quorvane
