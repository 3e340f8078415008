#pragma once

#include <QString>
#include <memory>

struct archive;
struct archive_entry;

namespace quorvane {

struct ArchiveReaderFree
{
    void operator()(archive *reader) const;
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderFree>;

// A reader over the archive file for its kind, streaming from the file: the
// ZIP reader, or the TAR reader behind GZip for the compressed kinds. Throws
// ArchiveError for a kind without a reader ("tar.bz2") and for a file the
// reader cannot open.
ArchiveReader openArchiveReader(const QString &archivePath, const QString &kind);

// The last error of a reader or writer as text.
QString archiveErrorText(archive *reader);
// An entry's name: UTF-8 where the archive says so, else its bytes as UTF-8.
QString archiveEntryName(archive_entry *entry);
QString archiveText(const char *text);

} // namespace quorvane
