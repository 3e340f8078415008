/*
 * Wraps the reading side of libarchive: a reader is opened with just the format and filter its
 * kind needs, and the library's C strings become QStrings. The smart pointer frees the reader on
 * every way out, a throw included.
 */
#include "views/folder/archive/archive_reading.h"

#include "views/folder/archive/archive_error.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>

namespace quorvane {

void ArchiveReaderFree::operator()(archive *reader) const
{
    archive_read_free(reader);
}

ArchiveReader openArchiveReader(const QString &archivePath, const QString &kind)
{
    ArchiveReader reader(archive_read_new());
    if (kind == QLatin1String("zip") || kind == QLatin1String("jar")) {
        archive_read_support_format_zip(reader.get());
    } else if (kind == QLatin1String("tar")) {
        archive_read_support_format_tar(reader.get());
    } else if (kind == QLatin1String("tar.gz") || kind == QLatin1String("tgz") ||
               kind == QLatin1String("gz")) {
        archive_read_support_filter_gzip(reader.get());
        archive_read_support_format_tar(reader.get());
    } else {
        // "tar.bz2" ends here: archiveKindFromPath knows the name, but no branch above sets up a
        // reader for it.
        throw ArchiveError(ArchiveErrorKind::badState,
                           QStringLiteral("Unsupported archive format: ") + kind);
    }
    // The error text belongs to the reader, so it is copied into the exception before unwinding
    // frees the reader.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(),
                                   1 << 16) != ARCHIVE_OK)
        throw ArchiveError(ArchiveErrorKind::badState, archiveErrorText(reader.get()));
    return reader;
}

QString archiveErrorText(archive *reader)
{
    const char *text = archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QStringLiteral("Unknown archive error");
}

QString archiveText(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString archiveEntryName(archive_entry *entry)
{
    // Null when the name cannot be given as UTF-8. The raw bytes then go through fromUtf8, which
    // puts U+FFFD for invalid ones; the re-pack looks for that character to notice a damaged name.
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    return archiveText(archive_entry_pathname(entry));
}

} // namespace quorvane
