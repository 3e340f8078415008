/*
 * Sorts archives by file name and maps entry names to places below an extraction folder. The
 * functions share no state and refuse in two ways: an unusable extension throws, while an entry
 * name that would land outside comes back as none, so that the caller words the refusal.
 */
#include "views/folder/archive/archive_kind.h"

#include "app/core/path_classification.h"
#include "views/folder/archive/archive_error.h"

#include <QStringList>

namespace quorvane {

QString archiveKindFromPath(const QString &path)
{
    const QString name = pathBaseName(path).toLower();
    // Double extensions go first: the last dot alone would turn "a.tar.gz" into "gz" and
    // "a.tar.bz2" into "bz2", which the list below does not hold.
    if (name.endsWith(QLatin1String(".tar.gz")))
        return QStringLiteral("tar.gz");
    if (name.endsWith(QLatin1String(".tar.bz2")))
        return QStringLiteral("tar.bz2");
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        throw ArchiveError(ArchiveErrorKind::invalidArgument,
                           QStringLiteral("No extension found in path: ") + path);
    const QString extension = name.mid(dot + 1);
    static const QStringList known = {QStringLiteral("zip"), QStringLiteral("jar"),
                                      QStringLiteral("tgz"), QStringLiteral("tar"),
                                      QStringLiteral("gz")};
    if (!known.contains(extension))
        throw ArchiveError(ArchiveErrorKind::invalidArgument,
                           QStringLiteral("Unsupported archive extension: ") + extension);
    return extension;
}

bool isRepackableArchiveKind(const QString &kind)
{
    return kind == QLatin1String("zip") || kind == QLatin1String("jar");
}

std::optional<QString> safeArchiveEntryPath(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return std::nullopt;
    // A drive letter, with or without a separator after it.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return std::nullopt;
    // The segments act as a stack: "a/./b/../c" pushes a and b, drops b and pushes c, giving
    // "a/c". In "a/../../b" the second ".." finds the stack empty, so the name is refused even
    // though it ends in a plain segment.
    QStringList kept;
    QString slashed = name;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString &segment : slashed.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (kept.isEmpty())
                return std::nullopt;
            kept.removeLast();
            continue;
        }
#ifdef Q_OS_WIN
        // A colon inside a name opens an alternate data stream there.
        if (segment.contains(QLatin1Char(':')))
            return std::nullopt;
#endif
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

} // namespace quorvane
