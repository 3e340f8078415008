#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <optional>

namespace quorvane {

// What one re-pack worker is given.
struct ArchiveRepackRequest
{
    QString archivePath;
    QString sourceFolder;
};

// Packs the folder's files (links skipped, empty folders left out) as a ZIP
// archive in place of the archive file. What the user did not change stays:
// entries keep the old archive's order with new files after them in listing
// order, unchanged files keep their times and attributes, folder entries of
// folders still there and link entries stay, and so does the archive comment.
// The new archive is written beside the old one and renamed over it inside a
// WriteGuard flow, so a failure leaves the old archive as it was. An archive
// whose untouched entries it could not keep (names not in UTF-8, two entries
// of one name, names that are not kept as they are, pipes or devices, a
// damaged archive) is refused before anything is written. Throws.
void repackZipJob(const ArchiveRepackRequest &request);

// Checks the kind ("Re-packing is only supported for ZIP/JAR archives, got: "
// and the kind), then runs repackZipJob in the calling thread; the error text
// of a failure, none on success.
std::optional<QString> repackArchiveNow(const QString &sourceFolder, const QString &archivePath);

// Checks the kind ("Re-packing is only supported for ZIP/JAR archives, got: "
// and the kind), then runs repackZipJob in a worker; the future holds the
// error text of a failure, none on success.
QFuture<std::optional<QString>> repackArchive(const QString &sourceFolder,
                                              const QString &archivePath);

// The comment of a ZIP file's end record; empty when it has none or is no ZIP.
QByteArray readZipComment(const QString &archivePath);

} // namespace quorvane
