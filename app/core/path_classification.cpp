#include "app/core/path_classification.h"

#include "engine/text_decoding.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

namespace quorvane {

namespace {

QSet<QString> toSet(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

const QSet<QString> &textFileNames()
{
    static const QSet<QString> names =
        toSet({"dockerfile", "makefile", "rakefile", "procfile", "gemfile", "podfile"});
    return names;
}

const QSet<QString> &textExtensions()
{
    static const QSet<QString> extensions = toSet({"txt",
                                                   "md",
                                                   "markdown",
                                                   "rst",
                                                   "adoc",
                                                   "dart",
                                                   "py",
                                                   "js",
                                                   "ts",
                                                   "jsx",
                                                   "tsx",
                                                   "mjs",
                                                   "cjs",
                                                   "java",
                                                   "kt",
                                                   "kts",
                                                   "scala",
                                                   "groovy",
                                                   "gradle",
                                                   "c",
                                                   "cpp",
                                                   "cc",
                                                   "cxx",
                                                   "h",
                                                   "hpp",
                                                   "hxx",
                                                   "cs",
                                                   "fs",
                                                   "fsx",
                                                   "vb",
                                                   "go",
                                                   "rs",
                                                   "swift",
                                                   "rb",
                                                   "php",
                                                   "pl",
                                                   "pm",
                                                   "lua",
                                                   "r",
                                                   "m",
                                                   "jl",
                                                   "ex",
                                                   "exs",
                                                   "erl",
                                                   "hrl",
                                                   "hs",
                                                   "lhs",
                                                   "html",
                                                   "htm",
                                                   "xhtml",
                                                   "xml",
                                                   "svg",
                                                   "xsl",
                                                   "xslt",
                                                   "css",
                                                   "scss",
                                                   "sass",
                                                   "less",
                                                   "styl",
                                                   "json",
                                                   "jsonc",
                                                   "json5",
                                                   "yaml",
                                                   "yml",
                                                   "toml",
                                                   "ini",
                                                   "cfg",
                                                   "conf",
                                                   "config",
                                                   "properties",
                                                   "env",
                                                   "sh",
                                                   "bash",
                                                   "zsh",
                                                   "fish",
                                                   "bat",
                                                   "cmd",
                                                   "ps1",
                                                   "sql",
                                                   "graphql",
                                                   "gql",
                                                   "log",
                                                   "csv",
                                                   "tsv",
                                                   "gitignore",
                                                   "gitattributes",
                                                   "editorconfig",
                                                   "eslintrc",
                                                   "prettierrc",
                                                   "babelrc",
                                                   "npmrc",
                                                   "nvmrc",
                                                   "dockerfile",
                                                   "makefile",
                                                   "rakefile",
                                                   "procfile",
                                                   "tf",
                                                   "tfvars",
                                                   "hcl",
                                                   "proto",
                                                   "thrift",
                                                   "avsc"});
    return extensions;
}

const QSet<QString> &imageExtensions()
{
    static const QSet<QString> extensions =
        toSet({"png", "jpg", "jpeg", "gif", "bmp", "webp", "ico", "tiff", "tif"});
    return extensions;
}

const QSet<QString> &archiveExtensions()
{
    static const QSet<QString> extensions = toSet({"zip", "tar", "gz", "tgz", "jar"});
    return extensions;
}

// The text after the last "." of the lower-cased base name; none without a ".".
std::optional<QString> lowerExtension(const QString &path)
{
    const QString name = pathBaseName(path).toLower();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    return name.mid(dot + 1);
}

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

QString pathBaseName(const QString &path)
{
    int end = path.size();
    while (end > 0 &&
           (path.at(end - 1) == QLatin1Char('/') || path.at(end - 1) == QLatin1Char('\\')))
        --end;
    int start = end;
    while (start > 0 && path.at(start - 1) != QLatin1Char('/') &&
           path.at(start - 1) != QLatin1Char('\\'))
        --start;
    return path.mid(start, end - start);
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

bool isArchivePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString name = pathBaseName(path).toLower();
    if (name.endsWith(QLatin1String(".tar.gz")) || name.endsWith(QLatin1String(".tar.bz2")))
        return true;
    const std::optional<QString> extension = lowerExtension(path);
    return extension && archiveExtensions().contains(*extension);
}

bool isXlsxPath(const QString &path)
{
    return !path.isEmpty() && lowerExtension(path) == QStringLiteral("xlsx");
}

bool isPdfPath(const QString &path)
{
    return lowerExtension(path) == QStringLiteral("pdf");
}

bool isImagePath(const QString &path)
{
    const std::optional<QString> extension = lowerExtension(path);
    return extension && imageExtensions().contains(*extension);
}

bool isDocxPath(const QString &path)
{
    return lowerExtension(path) == QStringLiteral("docx");
}

QString tabLabelForPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    if (!isRemoteLocation(path))
        return pathBaseName(path);
    const QUrl url(path.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return path;
    const QString segment = url.path().section(QLatin1Char('/'), -1);
    if (!segment.isEmpty())
        return segment;
    if (!url.host().isEmpty())
        return url.host();
    return path;
}

std::optional<bool> isTextPathByName(const QString &path)
{
    const QString name = pathBaseName(path).toLower();
    if (textFileNames().contains(name))
        return true;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    return textExtensions().contains(name.mid(dot + 1));
}

bool isTextPath(const QString &path)
{
    if (const std::optional<bool> byName = isTextPathByName(path))
        return *byName;
    return isTextFile(path);
}

} // namespace quorvane
