/*
 * Unpacks one archive into a fresh temporary folder on a worker thread and settles who must delete
 * that folder. extractArchiveToTemp() makes the folder and runs extractArchiveJob(), where
 * EntryWriter walks the headers, checks names, entry count and byte limits, and writes files
 * through EntryFile. Problems surface as exceptions, which become an error text in the result
 * after the folder is removed. Symbolic links are collected instead of created, and registered
 * with the listed links once the extraction has succeeded. ArchiveExtractionControl passes the
 * finished folder on under a lock, so that only one side ends up deleting it.
 */
#include "views/folder/archive/archive_extraction.h"

#include "app/core/listed_links.h"
#include "app/core/private_temporaries.h"
#include "engine/app_log.h"
#include "views/folder/archive/archive_error.h"
#include "views/folder/archive/archive_kind.h"
#include "views/folder/archive/archive_reading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvane {

namespace {

ArchiveError extractionError(const QString &message)
{
    return ArchiveError(ArchiveErrorKind::badState, message);
}

// The file of one entry, new or emptied. On POSIX systems it is written with
// the system calls themselves: a QFile reads the file's status three times,
// a third of the time an archive of small files takes. A link at the place
// is never followed.
class EntryFile
{
public:
    explicit EntryFile(const QString &path)
        : m_path(path)
    {
    }
    // Closes without reporting, for the case that an exception leaves the file half written; the
    // normal way out is finish().
    ~EntryFile() { close(); }

    void open()
    {
#ifdef Q_OS_UNIX
        // O_NOFOLLOW makes the call fail if the last part of the path is a link, and O_TRUNC
        // empties a file that an earlier entry of the same name left there.
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0)
            fail(QStringLiteral("Could not create \"%1\": %2"));
#else
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("Could not create \"%1\": %2"));
#endif
    }

    void write(const char *data, qint64 length)
    {
#ifdef Q_OS_UNIX
        // The system may take fewer bytes than offered. If it takes 4096 of 65536, the loop goes
        // on with the remaining 61440; a call interrupted by a signal is simply repeated.
        while (length > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail(QStringLiteral("Could not write \"%1\": %2"));
            data += n;
            length -= n;
        }
#else
        if (m_file.write(data, length) != length)
            fail(QStringLiteral("Could not write \"%1\": %2"));
#endif
    }

    void finish()
    {
#ifdef Q_OS_UNIX
        // The descriptor leaves m_fd before it is closed, so the destructor cannot close it a
        // second time when fail() throws. The result of close is checked because some file systems
        // report a failed write only there.
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            fail(QStringLiteral("Could not write \"%1\": %2"));
#else
        if (!m_file.flush())
            fail(QStringLiteral("Could not write \"%1\": %2"));
        m_file.close();
#endif
    }

private:
    void close()
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
#endif
    }

    [[noreturn]] void fail(const QString &text) const
    {
#ifdef Q_OS_UNIX
        // Reads errno, so fail() has to follow the failed call directly, with nothing in between
        // that could change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
#else
        const QString reason = m_file.errorString();
#endif
        // The two-argument arg() fills both places in one pass, so a path that itself contains
        // "%2" is left as it is.
        throw extractionError(text.arg(m_path, reason));
    }

    QString m_path;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    QFile m_file;
#endif
};

// Writes one archive's entries below one folder, creating each parent folder once.
class EntryWriter
{
public:
    // m_root is declared before m_freeBytes and so is ready when the free space is looked up for
    // it. m_total starts at what the other archive has already used, which makes the cap a shared
    // one.
    EntryWriter(const ArchiveExtractionRequest &request, const std::atomic<bool> *cancelled)
        : m_root(QDir(request.targetFolder).absolutePath())
        , m_limits(request.limits)
        , m_cancelled(cancelled)
        , m_buffer(1 << 16)
        , m_total(request.limits.alreadyExtractedBytes)
        , m_freeBytes(request.limits.freeBytes ? *request.limits.freeBytes
                                               : QStorageInfo(m_root).bytesAvailable())
    {
    }

    // Only this archive's share: with 600 bytes taken over and m_total at 900, it is 300.
    qint64 extractedBytes() const { return m_total - m_limits.alreadyExtractedBytes; }

    void extract(archive *reader)
    {
        archive_entry *entry = nullptr;
        qint64 count = 0;
        for (;;) {
            const int status = archive_read_next_header(reader, &entry);
            if (status == ARCHIVE_EOF)
                return;
            // libarchive's status codes are negative and fall with severity, so an entry that
            // comes with a mere warning is still extracted.
            if (status < ARCHIVE_WARN)
                throw extractionError(archiveErrorText(reader));
            checkCancelled();
            // Counted before the entry is looked at, so skipped entries count too. With a limit of
            // 3, the fourth header ends the extraction and nothing of that entry is written.
            if (++count > m_limits.maxEntries)
                throw extractionError(QStringLiteral("The archive holds more than %1 entries")
                                          .arg(m_limits.maxEntries));
            const QString name = archiveEntryName(entry);
            const std::optional<QString> relative = safeArchiveEntryPath(name);
            // One name that leads outside the folder fails the whole archive; the entry is not
            // just skipped.
            if (!relative)
                throw extractionError(
                    QStringLiteral("Entry \"%1\" would be written outside the extraction folder")
                        .arg(name));
            writeEntry(reader, entry, name, *relative);
        }
    }

    QList<ArchiveLinkEntry> takeLinks() { return std::exchange(m_links, {}); }

private:
    void checkCancelled() const
    {
        if (m_cancelled && m_cancelled->load())
            throw extractionError(QStringLiteral("The extraction was cancelled"));
    }

    // Bytes about to be written: within the cap of the whole comparison, and
    // within the space the temporary folder had when the extraction began.
    void count(qint64 bytes)
    {
        // Callers count before they write, so the limit stops the bytes that would exceed it.
        // Exactly maxTotalBytes is still allowed.
        m_total += bytes;
        if (m_total > m_limits.maxTotalBytes)
            throw extractionError(
                (m_limits.alreadyExtractedBytes > 0
                     ? QStringLiteral("The archives expand to more than %1 bytes together")
                     : QStringLiteral("The archive expands to more than %1 bytes"))
                    .arg(m_limits.maxTotalBytes));
        // Compared with this archive's bytes alone: the free space was measured when this writer
        // was made, after the other archive had taken its part.
        if (m_freeBytes >= 0 && extractedBytes() > m_freeBytes)
            throw extractionError(
                QStringLiteral("The temporary folder has only %1 bytes free").arg(m_freeBytes));
    }

    QString targetOf(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    void makeFolder(const QString &relative)
    {
        // An empty path is the extraction folder itself, which already exists. Remembering the
        // folders made spares the file system calls for each further file in them.
        if (relative.isEmpty() || m_folders.contains(relative))
            return;
        const QString path = targetOf(relative);
        // The second test makes sure that what now stands at the path is a folder.
        if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
            throw extractionError(QStringLiteral("Could not create the folder \"%1\"").arg(path));
        m_folders.insert(relative);
    }

    void makeParent(const QString &relative)
    {
        // For "a/b/c.txt" this makes "a/b"; for "c.txt" there is no slash and nothing to make.
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            makeFolder(relative.left(slash));
    }

    void writeEntry(archive *reader, archive_entry *entry, const QString &name,
                    const QString &relative)
    {
        const char *hardlink = archive_entry_hardlink(entry);
        // A hard link entry may carry the file's data itself. With data it is written like a
        // regular file further down; without data it is copied from the file it names.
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
        if (type == AE_IFLNK && !hardlink) {
            listLink(entry, relative, name);
            return;
        }
        if (type != AE_IFREG && !hardlink) {
            logWarning(
                QStringLiteral("Archive entry skipped: only folders and files are extracted"),
                QStringLiteral("\"%1\" is a special file").arg(name));
            return;
        }
        if (relative.isEmpty())
            throw extractionError(QStringLiteral("Entry \"%1\" names no file").arg(name));
        makeParent(relative);
        EntryFile file(targetOf(relative));
        file.open();
        for (;;) {
            const la_ssize_t n = archive_read_data(reader, m_buffer.data(), m_buffer.size());
            if (n == 0)
                break;
            if (n < 0)
                throw extractionError(archiveErrorText(reader));
            // Counts the bytes really unpacked, not the size the header states, so a wrong or
            // absent size cannot get round the limits.
            count(n);
            file.write(m_buffer.data(), n);
            checkCancelled();
        }
        // Not left to the destructor, which would swallow an error on closing.
        file.finish();
    }

    // A symbolic link is listed where it stands, by its target text, and never
    // created: its parent folders are made like those of a file.
    void listLink(archive_entry *entry, const QString &relative, const QString &name)
    {
        if (relative.isEmpty())
            throw extractionError(QStringLiteral("Entry \"%1\" names no file").arg(name));
        makeParent(relative);
        // Without a slash the index is -1, so mid(0) gives the whole name and the folder is
        // m_root. For "a/b" the name is "b" and the folder is "a" below m_root.
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        const QString fileName = relative.mid(slash + 1);
        ArchiveLinkEntry link;
        link.folder = QFile::encodeName(slash > 0 ? targetOf(relative.left(slash)) : m_root);
        link.entry.name = QFile::encodeName(fileName);
        link.entry.displayName = displayNameOf(link.entry.name);
        link.entry.lowerName = link.entry.displayName.toLower();
        link.entry.kind = FileKind::symlink;
        const char *target = archive_entry_symlink(entry);
        link.entry.link = QByteArray(target ? target : "");
        // The archive gives seconds and the listing wants milliseconds: 5 becomes 5000.
        link.entry.modifiedMsecs = qint64(archive_entry_mtime(entry)) * 1000;
        m_links.append(link);
    }

    // A hard link becomes a copy of the file it names, when that file has been
    // extracted already; nothing ever links out of the folder.
    void copyHardLink(const QString &name, const QString &relative, const QString &linkName)
    {
        // The link's target passes the same path check as an entry name, so a copy cannot bring in
        // a file from outside the folder.
        const std::optional<QString> source = safeArchiveEntryPath(linkName);
        const QString sourcePath = source ? targetOf(*source) : QString();
        const QFileInfo info(sourcePath);
        // isFile() looks through a symbolic link, hence the separate test for one. Such an entry
        // is logged and skipped, and the extraction goes on.
        if (!source || source->isEmpty() || !info.isFile() || info.isSymLink() ||
            relative.isEmpty()) {
            logWarning(QStringLiteral("Archive entry skipped: a hard link to no extracted file"),
                       QStringLiteral("\"%1\" links to \"%2\"").arg(name, linkName));
            return;
        }
        // The copy takes the full size on disk although the entry holds no data: ten links to a
        // file of 100 bytes add 1000 to the total.
        count(info.size());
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
    qint64 m_freeBytes = -1; // unknown: not checked
    QList<ArchiveLinkEntry> m_links;
};

} // namespace

// Runs in the calling thread and throws on failure, leaving what was written so far in the target
// folder; extractArchiveToTemp() removes it. A null cancelled means that the job cannot be
// cancelled.
ArchiveExtractionOutcome extractArchiveJob(const ArchiveExtractionRequest &request,
                                           const std::atomic<bool> *cancelled)
{
    const QString kind = archiveKindFromPath(request.archivePath);
    ArchiveReader reader = openArchiveReader(request.archivePath, kind);
    EntryWriter writer(request, cancelled);
    writer.extract(reader.get());
    return {writer.extractedBytes(), writer.takeLinks()};
}

void ArchiveExtractionControl::abandon()
{
    QString folder;
    {
        QMutexLocker lock(&m_mutex);
        m_abandoned = true;
        // Empty while the worker is still extracting; the worker then learns of the abandonment
        // from offerFolder(). A folder already offered but not taken is deleted here, after the
        // lock is released.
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
        // Test and hand-over share one lock. If abandon() came first, the worker deletes the
        // folder below; if it comes later, it finds the folder in m_folder. So the folder is
        // neither lost nor deleted by both.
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
        // The QTemporaryDir ends with this function, but the folder has to live on for the
        // comparison. From here on each way out must delete it or hand it over.
        dir.setAutoRemove(false);
        const QString folder = dir.path();
        registerPrivateTemporary(folder);
        try {
            const ArchiveExtractionOutcome outcome = extractArchiveJob(
                {archivePath, folder, limits}, control ? control->cancelFlag() : nullptr);
            result.extractedBytes = outcome.extractedBytes;
            // Reached only when the whole archive was extracted, and before the folder is offered,
            // so the links are listed by the time the receiver takes it.
            for (const ArchiveLinkEntry &link : outcome.links)
                addListedLink(link.folder, link.entry);
        } catch (const std::exception &error) {
            deleteArchiveTempDir(folder);
            result.abandoned = control && control->isAbandoned();
            result.error = QStringLiteral("Failed to extract \"%1\": %2")
                               .arg(archivePath, QString::fromStdString(error.what()));
            return result;
        }
        // The last step, since the receiver may delete the folder as soon as it is offered.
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
    // The empty case matters: a QDir with an empty path stands for the current directory, which
    // would then be removed. takeFolder() returns an empty path when there was nothing to take.
    if (!folder || folder->isEmpty())
        return;
    QDir(*folder).removeRecursively();
    // Uses the encoded absolute path, the same form in which listLink() recorded the folders of
    // the links.
    dropListedLinksBelow(QFile::encodeName(QDir(*folder).absolutePath()));
    forgetPrivateTemporary(*folder);
}

} // namespace quorvane
