#include "views/folder/archive/archive_extraction.h"

#include "engine/app_log.h"
#include "views/folder/archive/archive_error.h"
#include "views/folder/archive/archive_kind.h"
#include "views/folder/archive/archive_reading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <archive.h>
#include <archive_entry.h>
#include <vector>

namespace quorvane {

namespace {

ArchiveError extractionError(const QString &message)
{
    return ArchiveError(ArchiveErrorKind::badState, message);
}

// Writes one archive's entries below one folder, creating each parent folder once.
class EntryWriter
{
public:
    EntryWriter(const ArchiveExtractionRequest &request, const std::atomic<bool> *cancelled)
        : m_root(QDir(request.targetFolder).absolutePath())
        , m_limits(request.limits)
        , m_cancelled(cancelled)
        , m_buffer(1 << 16)
    {
    }

    void extract(archive *reader)
    {
        archive_entry *entry = nullptr;
        qint64 count = 0;
        for (;;) {
            const int status = archive_read_next_header(reader, &entry);
            if (status == ARCHIVE_EOF)
                return;
            if (status < ARCHIVE_WARN)
                throw extractionError(archiveErrorText(reader));
            checkCancelled();
            if (++count > m_limits.maxEntries)
                throw extractionError(QStringLiteral("The archive holds more than %1 entries")
                                          .arg(m_limits.maxEntries));
            const QString name = archiveEntryName(entry);
            const std::optional<QString> relative = safeArchiveEntryPath(name);
            if (!relative)
                throw extractionError(
                    QStringLiteral("Entry \"%1\" would be written outside the extraction folder")
                        .arg(name));
            writeEntry(reader, entry, name, *relative);
        }
    }

private:
    void checkCancelled() const
    {
        if (m_cancelled && m_cancelled->load())
            throw extractionError(QStringLiteral("The extraction was cancelled"));
    }

    QString targetOf(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    void makeFolder(const QString &relative)
    {
        if (relative.isEmpty() || m_folders.contains(relative))
            return;
        const QString path = targetOf(relative);
        if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
            throw extractionError(QStringLiteral("Could not create the folder \"%1\"").arg(path));
        m_folders.insert(relative);
    }

    void makeParent(const QString &relative)
    {
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            makeFolder(relative.left(slash));
    }

    void writeEntry(archive *reader, archive_entry *entry, const QString &name,
                    const QString &relative)
    {
        const char *hardlink = archive_entry_hardlink(entry);
        const bool hasData = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0;
        const mode_t type = archive_entry_filetype(entry);
        if (hardlink && !hasData) {
            copyHardLink(name, relative, archiveText(hardlink));
            return;
        }
        if (type == AE_IFDIR) {
            makeFolder(relative);
            return;
        }
        if (type != AE_IFREG && !hardlink) {
            logWarning(
                QStringLiteral("Archive entry skipped: only folders and files are extracted"),
                QStringLiteral("\"%1\" is a %2")
                    .arg(name, type == AE_IFLNK ? QStringLiteral("symbolic link")
                                                : QStringLiteral("special file")));
            return;
        }
        if (relative.isEmpty())
            throw extractionError(QStringLiteral("Entry \"%1\" names no file").arg(name));
        makeParent(relative);
        QFile file(targetOf(relative));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw extractionError(QStringLiteral("Could not create \"%1\": %2")
                                      .arg(file.fileName(), file.errorString()));
        for (;;) {
            const la_ssize_t n = archive_read_data(reader, m_buffer.data(), m_buffer.size());
            if (n == 0)
                break;
            if (n < 0)
                throw extractionError(archiveErrorText(reader));
            m_total += n;
            if (m_total > m_limits.maxTotalBytes)
                throw extractionError(QStringLiteral("The archive expands to more than %1 bytes")
                                          .arg(m_limits.maxTotalBytes));
            if (file.write(m_buffer.data(), n) != n)
                throw extractionError(QStringLiteral("Could not write \"%1\": %2")
                                          .arg(file.fileName(), file.errorString()));
            checkCancelled();
        }
        if (!file.flush())
            throw extractionError(QStringLiteral("Could not write \"%1\": %2")
                                      .arg(file.fileName(), file.errorString()));
    }

    // A hard link becomes a copy of the file it names, when that file has been
    // extracted already; nothing ever links out of the folder.
    void copyHardLink(const QString &name, const QString &relative, const QString &linkName)
    {
        const std::optional<QString> source = safeArchiveEntryPath(linkName);
        const QString sourcePath = source ? targetOf(*source) : QString();
        const QFileInfo info(sourcePath);
        if (!source || source->isEmpty() || !info.isFile() || info.isSymLink() ||
            relative.isEmpty()) {
            logWarning(QStringLiteral("Archive entry skipped: a hard link to no extracted file"),
                       QStringLiteral("\"%1\" links to \"%2\"").arg(name, linkName));
            return;
        }
        m_total += info.size();
        if (m_total > m_limits.maxTotalBytes)
            throw extractionError(QStringLiteral("The archive expands to more than %1 bytes")
                                      .arg(m_limits.maxTotalBytes));
        makeParent(relative);
        const QString target = targetOf(relative);
        QFile::remove(target);
        if (!QFile::copy(sourcePath, target))
            throw extractionError(QStringLiteral("Could not create \"%1\"").arg(target));
    }

    QString m_root;
    ArchiveExtractionLimits m_limits;
    const std::atomic<bool> *m_cancelled;
    std::vector<char> m_buffer;
    QSet<QString> m_folders;
    qint64 m_total = 0;
};

} // namespace

void extractArchiveJob(const ArchiveExtractionRequest &request, const std::atomic<bool> *cancelled)
{
    const QString kind = archiveKindFromPath(request.archivePath);
    ArchiveReader reader = openArchiveReader(request.archivePath, kind);
    EntryWriter(request, cancelled).extract(reader.get());
}

void ArchiveExtractionControl::abandon()
{
    QString folder;
    {
        QMutexLocker lock(&m_mutex);
        m_abandoned = true;
        folder = std::exchange(m_folder, QString());
    }
    if (!folder.isEmpty())
        deleteArchiveTempDir(folder);
}

QString ArchiveExtractionControl::takeFolder()
{
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_folder, QString());
}

bool ArchiveExtractionControl::offerFolder(const QString &folder)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_abandoned) {
            m_folder = folder;
            return true;
        }
    }
    deleteArchiveTempDir(folder);
    return false;
}

QFuture<ArchiveExtractionResult>
extractArchiveToTemp(const QString &archivePath, std::shared_ptr<ArchiveExtractionControl> control,
                     ArchiveExtractionLimits limits)
{
    return QtConcurrent::run([archivePath, control, limits] {
        ArchiveExtractionResult result;
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvane_archive_XXXXXX"));
        if (!dir.isValid()) {
            result.error = dir.errorString();
            return result;
        }
        dir.setAutoRemove(false);
        const QString folder = dir.path();
        try {
            extractArchiveJob({archivePath, folder, limits},
                              control ? control->cancelFlag() : nullptr);
        } catch (const std::exception &error) {
            deleteArchiveTempDir(folder);
            result.abandoned = control && control->isAbandoned();
            result.error = QStringLiteral("Failed to extract \"%1\": %2")
                               .arg(archivePath, QString::fromStdString(error.what()));
            return result;
        }
        if (control && !control->offerFolder(folder)) {
            result.abandoned = true;
            return result;
        }
        result.folder = folder;
        return result;
    });
}

void deleteArchiveTempDir(const std::optional<QString> &folder)
{
    if (!folder || folder->isEmpty())
        return;
    QDir(*folder).removeRecursively();
}

} // namespace quorvane
