/*
 * Sorts paths into kinds by their names and derives the short labels for tabs. The kind tests
 * reduce a path to its lower-cased base name or extension and look that up in fixed sets or
 * compare it with one literal. The text test has three outcomes by name, and isTextPath turns the
 * undecided one into an answer by asking isTextFile. Labels take a separate route for remote
 * locations, which are parsed as URLs.
 */
#include "app/core/path_classification.h"

#include "engine/text_decoding.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

namespace quorvane {

namespace {

// Entries must be lower case and without a leading dot, because lookups lower-case the name, cut
// it after the last dot and compare exactly.
QSet<QString> toSet(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// These match the whole base name, so "Makefile" is found here but "Makefile.am" is not; that one
// is judged by its extension "am".
const QSet<QString> &textFileNames()
{
    // A function-local static is built once, on first use, with thread-safe initialization; later
    // calls share the same set by reference.
    static const QSet<QString> names =
        toSet({"dockerfile", "makefile", "rakefile", "procfile", "gemfile", "podfile"});
    return names;
}

const QSet<QString> &textExtensions()
{
    // Names such as "gitignore" stand here because the leading dot of ".gitignore" is also its
    // last dot, which leaves "gitignore" as the extension. "dockerfile" covers names like
    // "web.dockerfile"; the bare name is in textFileNames().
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
    // "bz2" is not listed: a plain "notes.bz2" does not count as an archive, while ".tar.bz2" is
    // accepted by isArchivePath before it consults this set.
    static const QSet<QString> extensions = toSet({"zip", "tar", "gz", "tgz", "jar"});
    return extensions;
}

// The text after the last "." of the lower-cased base name; none without a ".".
std::optional<QString> lowerExtension(const QString &path)
{
    // Taking the base name first keeps a dot in a folder name out of the search: "v1.2/readme" has
    // no extension.
    const QString name = pathBaseName(path).toLower();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // None and an empty extension differ: "readme" gives none, "readme." gives an empty string.
    // "a.tar.gz" gives just "gz".
    if (dot < 0)
        return std::nullopt;
    return name.mid(dot + 1);
}

} // namespace

QString pathBaseName(const QString &path)
{
    // Trailing separators are skipped before the segment is measured. For "a/b//" the end moves
    // from 5 to 3, the start then moves back to 2, and the result is "b". A path made up of
    // separators alone gives an empty string.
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

bool isArchivePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString name = pathBaseName(path).toLower();
    // A double ending has to be tested on the whole name, since lowerExtension sees just the part
    // after the last dot. The ".tar.bz2" case depends on this; ".tar.gz" would also pass through
    // "gz".
    if (name.endsWith(QLatin1String(".tar.gz")) || name.endsWith(QLatin1String(".tar.bz2")))
        return true;
    const std::optional<QString> extension = lowerExtension(path);
    return extension && archiveExtensions().contains(*extension);
}

bool isXlsxPath(const QString &path)
{
    // An empty optional never equals a string, so a name without a dot gives false and needs no
    // test of its own. The PDF and DOCX tests rely on the same rule.
    return !path.isEmpty() && lowerExtension(path) == QStringLiteral("xlsx");
}

bool isPdfPath(const QString &path)
{
    return lowerExtension(path) == QStringLiteral("pdf");
}

bool isImagePath(const QString &path)
{
    // The optional must be checked before it is dereferenced; a name without a dot stops at that
    // check.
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
    // A local path is labelled by its last segment, also with a slash at the end: "/home/docs/"
    // gives "docs".
    if (!isRemoteLocation(path))
        return pathBaseName(path);
    // Strict mode rejects malformed text rather than correcting it, and such a location then
    // becomes its own label in full. Trimming keeps surrounding spaces from spoiling the parse;
    // the fallbacks return the text untrimmed.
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
    // The whole name is tested before the dot, because "Dockerfile" has none and would otherwise
    // come out undecided.
    if (textFileNames().contains(name))
        return true;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // Once there is a dot the answer is definite: an unlisted extension, as in "data.bin", gives
    // false rather than none, and so does the empty one of "data.".
    return textExtensions().contains(name.mid(dot + 1));
}

bool isTextPath(const QString &path)
{
    // The condition tests whether there is an answer, not what it is. A false by name is returned
    // here too and must not lead on to the content.
    if (const std::optional<bool> byName = isTextPathByName(path))
        return *byName;
    // Reached just for names without a dot that are not in textFileNames(), such as "LICENSE".
    return isTextFile(path);
}

} // namespace quorvane
