#pragma once

#include "app/core/headless_folder_walk.h"

#include <QFuture>
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace quorvane {

// Caps of a comparison's extractions, so that small archives cannot fill the
// disk or the folder listing: a real JAR or source tarball stays far below
// both. The byte cap counts both sides together.
inline constexpr qint64 maxArchiveEntries = 200'000;
inline constexpr qint64 maxArchiveExtractedBytes = qint64(4) << 30; // 4 GiB

struct ArchiveExtractionLimits
{
    qint64 maxEntries = maxArchiveEntries;
    qint64 maxTotalBytes = maxArchiveExtractedBytes;
    // What the comparison's other side took already, counted against the cap.
    qint64 alreadyExtractedBytes = 0;
    // The free space an extraction stops at; none: what the target's file
    // system reports at the start.
    std::optional<qint64> freeBytes;
};

// What one extraction worker is given.
struct ArchiveExtractionRequest
{
    QString archivePath;
    QString targetFolder;
    ArchiveExtractionLimits limits;
};

// A symbolic link of an archive, as the folder that holds it lists it.
struct ArchiveLinkEntry
{
    QByteArray folder; // the extracted folder it stands in, in the system's own form
    ListedFolderEntry entry;
};

// Unpacks the archive into the (existing) target folder, streaming it from
// its file. Only folders and regular files are created, each below the
// folder: an unsafe entry name stops the extraction before anything of it is
// written, links are never created (a hard link becomes a copy of a file
// already extracted, a symbolic link is returned as an entry to list), and
// passing a cap, or the free space the target's file system had at the start,
// stops it. Throws ArchiveError; stops early, throwing, when `cancelled`
// becomes true.
struct ArchiveExtractionOutcome
{
    qint64 extractedBytes = 0;
    QList<ArchiveLinkEntry> links;
};
ArchiveExtractionOutcome extractArchiveJob(const ArchiveExtractionRequest &request,
                                           const std::atomic<bool> *cancelled = nullptr);

// Between an extraction worker and the screen that waits for it: the screen
// may go away at any time, and then the folder is removed by whichever of the
// two comes last, never left behind.
class ArchiveExtractionControl
{
public:
    // The screen no longer wants the folder: a finished one is removed now, a
    // running extraction stops and removes its own.
    void abandon();
    bool isAbandoned() const { return m_abandoned; }
    // The screen takes the finished folder over; empty when abandoned.
    QString takeFolder();

    // The worker's side: hands the folder over, or removes it when abandoned.
    bool offerFolder(const QString &folder);
    const std::atomic<bool> *cancelFlag() const { return &m_abandoned; }

private:
    QMutex m_mutex;
    std::atomic<bool> m_abandoned = false;
    QString m_folder;
};

struct ArchiveExtractionResult
{
    QString folder;               // set on success
    qint64 extractedBytes = 0;    // of the files, on success
    std::optional<QString> error; // "Failed to extract \"…\": …"
    bool abandoned = false;
};

// A fresh private temporary folder ("quorvane_archive_…", mode 0700) under the
// system temporary path holding the extracted archive, made in a worker; the
// archive's symbolic links are listed in its folders until it is removed. On
// any failure the folder is removed again and the error reads "Failed to
// extract " with the path in double quotes, ": " and the cause.
QFuture<ArchiveExtractionResult>
extractArchiveToTemp(const QString &archivePath,
                     std::shared_ptr<ArchiveExtractionControl> control = nullptr,
                     ArchiveExtractionLimits limits = {});

// Removes an extraction folder with everything in it and its listed links;
// ignores every error.
void deleteArchiveTempDir(const std::optional<QString> &folder);

} // namespace quorvane
