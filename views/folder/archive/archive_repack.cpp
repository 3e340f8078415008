/*
 * Rebuilds a ZIP or JAR from a folder while keeping the old archive's entry order, times,
 * permissions, links and comment where they still apply. The folder is listed first, the old
 * entries are then read and compared with it, and a plan is made from both before the new archive
 * is written. Planned entries point into the listing, so it has to stay alive and unchanged until
 * the writing is done. The steps report failure by throwing, and the outermost call turns the
 * exception into text.
 */
#include "views/folder/archive/archive_repack.h"

#include "app/core/text_document_save.h"
#include "app/core/write_guard.h"
#include "engine/app_log.h"
#include "engine/text_decoding.h"
#include "views/folder/archive/archive_error.h"
#include "views/folder/archive/archive_kind.h"
#include "views/folder/archive/archive_reading.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent>
#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <memory>
#include <vector>

namespace quorvane {

namespace {

// Folder nesting deeper than any archive we wrote could hold.
constexpr int maxRepackDepth = 256;
// The end record without its comment. The comment's length is a 16-bit field, so the two constants
// together bound how far from the end of a file the record can start.
constexpr qsizetype zipEndRecordSize = 22;
constexpr qsizetype maxZipCommentSize = 0xFFFF;

ArchiveError repackError(const QString &message)
{
    return ArchiveError(ArchiveErrorKind::badState, message);
}

struct SourceFile
{
    // The path below the source folder with "/" between segments and none at either end, the same
    // form safeArchiveEntryPath returns, so the two can be compared directly.
    QString relative;
    QString path;
    // As it was when listed. The entry's header announces this size, and writeEntryData holds the
    // file to it.
    qint64 size = 0;
    qint64 modified = 0; // seconds since the epoch
};

// The index maps a relative path to its position in the list, and the folder names carry no
// trailing slash.
struct SourceListing
{
    QList<SourceFile> files; // in listing order
    QHash<QString, int> fileIndex;
    QSet<QString> folders;
};

// Walks the folder recursively. The prefix is empty at the top and ends in "/" below it: inside
// "sub" it is "sub/", so "a.txt" there is listed as "sub/a.txt".
void listSourceFolder(SourceListing &listing, const QString &folder, const QString &prefix,
                      int depth)
{
    if (depth > maxRepackDepth)
        throw repackError(QStringLiteral("The folder \"%1\" is nested too deeply").arg(folder));
    // Hidden and system entries are asked for as well, because an old entry whose file is absent
    // from the listing is dropped from the new archive.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::DirsLast);
    for (const QFileInfo &info : entries) {
        // Tested before isDir(), which follows a link to its target: a linked folder would
        // otherwise be walked, leading out of the source folder or round in a circle.
        if (info.isSymLink())
            continue;
        const QString relative = prefix + info.fileName();
        if (info.isDir()) {
            listing.folders.insert(relative);
            listSourceFolder(listing, info.filePath(), relative + QLatin1Char('/'), depth + 1);
        } else if (info.isFile()) {
            listing.fileIndex.insert(relative, int(listing.files.size()));
            listing.files.append(
                {relative, info.filePath(), info.size(), info.lastModified().toSecsSinceEpoch()});
        }
    }
}

// One entry of the archive as it was.
struct OldEntry
{
    QString relative;
    mode_t type = AE_IFREG;
    time_t mtime = 0;
    long mtimeNanos = 0;
    mode_t perm = 0644;
    QString symlink;
    bool unchanged = false; // a file whose bytes equal the folder's file
};

// Compares the data of the entry whose header was read last with a file, block by block. A file
// that cannot be opened counts as different, while a read error of the archive throws. Stopping
// early is fine, since reading the next header skips what is left of the entry.
bool entryEqualsFile(archive *reader, const QString &path, std::vector<char> &buffer)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const la_ssize_t n = archive_read_data(reader, buffer.data(), buffer.size());
        if (n < 0)
            throw repackError(archiveErrorText(reader));
        // The entry has ended; one more byte in the file means that the file is longer. This
        // matters for entries whose header gave no size to compare beforehand.
        if (n == 0)
            return file.read(1).isEmpty();
        const QByteArray bytes = file.read(n);
        if (bytes.size() != n || std::memcmp(bytes.constData(), buffer.data(), size_t(n)) != 0)
            return false;
    }
}

// The end record of a ZIP file: where its central directory lies, and the
// comment after it.
struct ZipEnd
{
    qint64 directoryOffset = 0;
    qint64 directorySize = 0;
    QByteArray comment;
};

// Takes the highest byte first: for the bytes 34 12 the value goes from 0x12 to 0x1234. The size
// may be 4 at most, and the caller makes sure that the bytes exist.
quint32 littleEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | uchar(bytes.at(at + i));
    return value;
}

std::optional<ZipEnd> readZipEnd(const QString &archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < zipEndRecordSize)
        return std::nullopt;
    const qint64 size = file.size();
    // At most 22 + 65535 = 65557 bytes are read; a smaller file is read from its beginning.
    const qint64 start = qMax<qint64>(0, size - zipEndRecordSize - maxZipCommentSize);
    if (!file.seek(start))
        return std::nullopt;
    const QByteArray tail = file.readAll();
    for (qsizetype at = tail.size() - zipEndRecordSize; at >= 0; --at) {
        if (tail.at(at) != 'P' || tail.mid(at, 4) != QByteArray("PK\x05\x06", 4))
            continue;
        const qsizetype length = littleEndian(tail, at + 20, 2);
        // The signature may also turn up inside a comment, so a match counts only when its comment
        // ends exactly at the end of the file. With a 10-byte comment and a tail of 32 bytes, the
        // record is found at 0, as 0 + 22 + 10 = 32.
        if (at + zipEndRecordSize + length == tail.size())
            return ZipEnd{littleEndian(tail, at + 16, 4), littleEndian(tail, at + 12, 4),
                          tail.mid(at + zipEndRecordSize, length)};
    }
    return std::nullopt;
}

// One entry of the central directory as stored, which the reader hands on
// converted: "\\" made "/", a legacy code page decoded, a pipe made a file.
struct StoredZipEntry
{
    QByteArray name;
    std::optional<quint32> unixMode; // when made on a Unix system
};

// None when the directory cannot be read so (a ZIP64 archive among them).
std::optional<QList<StoredZipEntry>> zipStoredEntries(const QString &archivePath)
{
    const std::optional<ZipEnd> end = readZipEnd(archivePath);
    // All bits set in the offset is the ZIP64 mark for a value kept elsewhere. The size limit of 1
    // GiB comes before the read because the directory is loaded into memory whole.
    if (!end || end->directoryOffset == 0xFFFFFFFF || end->directorySize > (qint64(1) << 30))
        return std::nullopt;
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(end->directoryOffset))
        return std::nullopt;
    const QByteArray directory = file.read(end->directorySize);
    QList<StoredZipEntry> entries;
    for (qsizetype at = 0; at + 46 <= directory.size();) {
        if (directory.mid(at, 4) != QByteArray("PK\x01\x02", 4))
            return std::nullopt;
        const qsizetype nameLength = littleEndian(directory, at + 28, 2);
        // The extra field and the entry's comment follow the name. Neither is needed, but both
        // count for the step: a 5-byte name with 4 extra bytes puts the next record 46 + 5 + 4 =
        // 55 bytes on.
        const qsizetype rest =
            littleEndian(directory, at + 30, 2) + littleEndian(directory, at + 32, 2);
        if (at + 46 + nameLength > directory.size())
            return std::nullopt;
        StoredZipEntry entry{directory.mid(at + 46, nameLength), std::nullopt};
        // The upper half of the external attributes holds a mode only for this host: 0x81A40000
        // gives 0x81A4, which is 0100644, a regular file.
        if (uchar(directory.at(at + 5)) == 3) // "version made by": Unix
            entry.unixMode = littleEndian(directory, at + 38, 4) >> 16;
        entries.append(entry);
        at += 46 + nameLength + rest;
    }
    return entries;
}

QString specialEntryRefusal(const QString &name)
{
    return QStringLiteral("entry \"%1\" is neither a file, a folder nor a link").arg(name);
}

QString legacyNameRefusal(const QString &name)
{
    return QStringLiteral("the name of entry \"%1\" is not UTF-8 (a legacy code page) and would "
                          "be lost")
        .arg(name);
}

// Why the central directory holds an entry that the re-pack, which writes
// UTF-8 names and files, folders and links only, could not keep as it is.
std::optional<QString> storedEntriesRefusal(const QString &archivePath)
{
    // Without a readable directory no refusal comes from here, and the entries are judged by
    // entryRefusal alone.
    if (const std::optional<QList<StoredZipEntry>> stored = zipStoredEntries(archivePath)) {
        for (const auto &[name, unixMode] : *stored) {
            // The message decodes the name as Latin-1, which has a character for each byte, so
            // that the entry can still be shown.
            if (!decodeUtf8Strict(name))
                return legacyNameRefusal(QString::fromLatin1(name));
            if (name.contains('\\'))
                return QStringLiteral("entry \"%1\" holds a backslash, which would make it a "
                                      "folder")
                    .arg(QString::fromUtf8(name));
            // Only the file type bits count. Zero means that no type was stored and passes; a
            // pipe, 0010000, is refused.
            const quint32 type = unixMode.value_or(0) & 0170000;
            if (type != 0 && type != 0100000 && type != 0040000 && type != 0120000)
                return specialEntryRefusal(QString::fromUtf8(name));
        }
    }
    return std::nullopt;
}

// Why the re-pack could not keep an entry as the reader gives it: one entry
// per name, names it writes back as they are, files, folders and links only.
std::optional<QString> entryRefusal(const QString &name, const std::optional<QString> &relative,
                                    const QSet<QString> &seen, mode_t type)
{
    // The character fromUtf8 leaves in place of bytes it could not decode.
    if (name.contains(QChar::ReplacementCharacter))
        return legacyNameRefusal(name);
    // Folder entries end in "/", which the relative path drops, so "docs/" still matches "docs". A
    // name such as "./a" resolves to "a" and is refused below, since writing it back would change
    // it.
    QString plain = name;
    while (plain.endsWith(QLatin1Char('/')))
        plain.chop(1);
    if (!relative || *relative != plain)
        return QStringLiteral("entry \"%1\" would be renamed").arg(name);
    // The relative path is compared, so a file "a" and a folder "a/" count as the same name too.
    if (seen.contains(*relative))
        return QStringLiteral("two entries are named \"%1\"").arg(name);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
        return specialEntryRefusal(name);
    return std::nullopt;
}

// The entries of the old archive in their order. Refused, before anything is
// written, when one of them could not be kept as it is or the archive cannot
// be read whole, rather than dropping or renaming entries the user never
// touched.
QList<OldEntry> readOldEntries(const QString &archivePath, const SourceListing &listing)
{
    QList<OldEntry> entries;
    // With no archive there yet, the plan consists of the folder's files alone.
    if (!QFileInfo(archivePath).isFile())
        return entries;
    // A refusal found here keeps the loop below from running at all.
    std::optional<QString> refusal = storedEntriesRefusal(archivePath);
    QSet<QString> seen;
    std::vector<char> buffer(1 << 16);
    try {
        ArchiveReader reader = openArchiveReader(archivePath, QStringLiteral("zip"));
        archive_entry *entry = nullptr;
        while (!refusal) {
            const int status = archive_read_next_header(reader.get(), &entry);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN)
                throw repackError(archiveErrorText(reader.get()));
            const QString name = archiveEntryName(entry);
            const std::optional<QString> relative = safeArchiveEntryPath(name);
            refusal = entryRefusal(name, relative, seen, archive_entry_filetype(entry));
            if (refusal)
                break;
            seen.insert(*relative);
            OldEntry old;
            old.relative = *relative;
            old.type = archive_entry_filetype(entry);
            old.mtime = archive_entry_mtime(entry);
            old.mtimeNanos = archive_entry_mtime_nsec(entry);
            old.perm = archive_entry_perm(entry);
            old.symlink = archiveText(archive_entry_symlink_utf8(entry));
            const auto file = listing.fileIndex.constFind(*relative);
            // Contents are compared only when the sizes agree or the header gives none. It has to
            // happen before the next header is read, as the reader hands out data of the current
            // entry only.
            if (old.type == AE_IFREG && file != listing.fileIndex.cend() &&
                (!archive_entry_size_is_set(entry) ||
                 archive_entry_size(entry) == listing.files.at(*file).size))
                old.unchanged = entryEqualsFile(reader.get(), listing.files.at(*file).path, buffer);
            entries.append(old);
        }
    } catch (const std::exception &error) {
        // Errors of the reader join the refusals, so both reach the user in the same sentence.
        refusal =
            QStringLiteral("it could not be read whole: ") + QString::fromStdString(error.what());
    }
    if (refusal)
        throw repackError(QStringLiteral("\"%1\" is not re-packed: %2, and the archive is left "
                                         "as it is")
                              .arg(archivePath, *refusal));
    return entries;
}

// One entry of the new archive.
struct PlannedEntry
{
    QString name;
    mode_t type = AE_IFREG;
    // Points into the listing's files; null for folders and links, which have no data to write.
    const SourceFile *file = nullptr;
    time_t mtime = 0;
    long mtimeNanos = 0;
    mode_t perm = 0644;
    QString symlink;
};

// Old entries keep their order and new files follow in listing order: with a, b and c in the
// archive and a, c and d in the folder, the result is a, c, d. A new folder gets no entry of its
// own and shows only in the names of its files.
QList<PlannedEntry> planEntries(const SourceListing &listing, const QList<OldEntry> &oldEntries)
{
    QList<PlannedEntry> planned;
    QSet<QString> placed;
    for (const OldEntry &old : oldEntries) {
        const auto file = listing.fileIndex.constFind(old.relative);
        PlannedEntry entry;
        entry.name = old.relative;
        entry.perm = old.perm;
        if (file != listing.fileIndex.cend()) {
            entry.file = &listing.files.at(*file);
            // An unchanged file keeps the entry's time to the nanosecond, since its copy on disk
            // need not carry it; a changed one takes the time of the file.
            const bool keepTime = old.type == AE_IFREG && old.unchanged;
            entry.mtime = keepTime ? old.mtime : time_t(entry.file->modified);
            entry.mtimeNanos = keepTime ? old.mtimeNanos : 0;
            // A file now stands where a folder or link was, and the permissions of those do not
            // suit it.
            if (old.type != AE_IFREG)
                entry.perm = 0644;
        } else if (old.type == AE_IFDIR && listing.folders.contains(old.relative)) {
            entry.type = AE_IFDIR;
            // The trailing slash marks a folder in a ZIP, and the relative path has none.
            entry.name += QLatin1Char('/');
            entry.mtime = old.mtime;
            entry.mtimeNanos = old.mtimeNanos;
        } else if (old.type == AE_IFLNK && !listing.folders.contains(old.relative)) {
            // Links were never extracted; the archive keeps them as they were.
            entry.type = AE_IFLNK;
            entry.symlink = old.symlink;
            entry.mtime = old.mtime;
            entry.mtimeNanos = old.mtimeNanos;
        } else {
            // Left out of the new archive: the file or folder is gone from the source, or a folder
            // has taken the name of an old file or link.
            continue;
        }
        placed.insert(old.relative);
        planned.append(entry);
    }
    for (const SourceFile &file : listing.files) {
        if (placed.contains(file.relative))
            continue;
        PlannedEntry entry;
        entry.name = file.relative;
        entry.file = &file;
        entry.mtime = time_t(file.modified);
        planned.append(entry);
    }
    return planned;
}

// The output: the save file and the end of what was written, where the ZIP
// writer puts its end record last.
struct ZipOutput
{
    QIODevice *file = nullptr;
    qint64 written = 0;
    // The last 22 bytes at most, so that writeZip can check the end record without reading the
    // output back.
    QByteArray tail;
};

// Called by libarchive for each block of output. A short write counts as failure, and the -1 makes
// the library call that caused it fail, which the callers turn into an exception.
la_ssize_t writeToOutput(archive *, void *data, const void *buffer, size_t length)
{
    auto *out = static_cast<ZipOutput *>(data);
    const qint64 n = out->file->write(static_cast<const char *>(buffer), qint64(length));
    if (n != qint64(length))
        return -1;
    out->written += n;
    out->tail.append(static_cast<const char *>(buffer), qsizetype(length));
    if (out->tail.size() > zipEndRecordSize)
        out->tail.remove(0, out->tail.size() - zipEndRecordSize);
    return la_ssize_t(n);
}

struct ArchiveWriterFree
{
    void operator()(archive *writer) const { archive_write_free(writer); }
};

// Streams a file into the entry whose header was just written. That header announced the listed
// size, so a file that has grown or shrunk since then stops the re-pack before the commit.
void writeEntryData(archive *writer, const SourceFile &source, std::vector<char> &buffer)
{
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly))
        throw repackError(
            QStringLiteral("Could not read \"%1\": %2").arg(source.path, file.errorString()));
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            throw repackError(
                QStringLiteral("Could not read \"%1\": %2").arg(source.path, file.errorString()));
        if (n == 0)
            break;
        total += n;
        // Checked ahead of the write, so no byte beyond the announced size is handed over.
        if (total > source.size)
            throw repackError(
                QStringLiteral("\"%1\" changed while it was being packed").arg(source.path));
        if (archive_write_data(writer, buffer.data(), size_t(n)) != la_ssize_t(n))
            throw repackError(archiveErrorText(writer));
    }
    if (total != source.size)
        throw repackError(
            QStringLiteral("\"%1\" changed while it was being packed").arg(source.path));
}

void writeZip(const QString &archivePath, const QList<PlannedEntry> &entries,
              const QByteArray &comment)
{
    // Replaced as a saved file is: its owner, group and mode stay, a
    // hard-linked archive keeps its links, and a read-only archive the user
    // agreed to overwrite is written.
    FileReplacement replacement(archivePath);
    QIODevice &save = replacement.open();
    ZipOutput out{&save};
    // Declared after the output it writes to, so it is destroyed first: freeing a writer that is
    // still open closes it, which may call writeToOutput once more.
    std::unique_ptr<archive, ArchiveWriterFree> writer(archive_write_new());
    archive_write_set_format_zip(writer.get());
    archive_write_set_format_option(writer.get(), "zip", "hdrcharset", "UTF-8");
    archive_write_set_bytes_per_block(writer.get(), 1 << 16);
    // Keeps the last block from being padded with zeros. The end record has to be the very last
    // thing written, for the comment step below and for readZipEnd later.
    archive_write_set_bytes_in_last_block(writer.get(), 1);
    if (archive_write_open(writer.get(), &out, nullptr, writeToOutput, nullptr) != ARCHIVE_OK)
        throw repackError(archiveErrorText(writer.get()));
    std::vector<char> buffer(1 << 16);
    for (const PlannedEntry &planned : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), planned.name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), planned.type);
        archive_entry_set_perm(entry.get(), planned.perm);
        archive_entry_set_mtime(entry.get(), planned.mtime, planned.mtimeNanos);
        if (planned.type == AE_IFLNK)
            archive_entry_set_symlink_utf8(entry.get(), planned.symlink.toUtf8().constData());
        // Has to be set before the header is written, and for a file it must equal what
        // writeEntryData delivers.
        archive_entry_set_size(entry.get(), planned.file ? planned.file->size : 0);
        // Warnings are let through; only the worse results, which are lower numbers, stop the
        // writing.
        if (archive_write_header(writer.get(), entry.get()) < ARCHIVE_WARN)
            throw repackError(archiveErrorText(writer.get()));
        if (planned.file)
            writeEntryData(writer.get(), *planned.file, buffer);
    }
    // Closing writes the central directory and the end record, so only from here on does the tail
    // hold that record.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw repackError(archiveErrorText(writer.get()));
    if (!comment.isEmpty()) {
        // The writer leaves the end record's comment empty: give it the old one.
        const QByteArray endSignature("PK\x05\x06", 4);
        // The tail must be a whole end record whose last two bytes, the comment length, are zero.
        // Otherwise the bytes patched below would belong to something else.
        if (out.tail.size() == zipEndRecordSize && out.tail.startsWith(endSignature) &&
            out.tail.endsWith(QByteArray(2, '\0'))) {
            // Low byte first: a comment of 300 bytes, 0x012C, is stored as 2C 01.
            const char length[2] = {char(comment.size() & 0xFF),
                                    char((comment.size() >> 8) & 0xFF)};
            // With 1000 bytes written, the length goes to 998 and 999, which leaves the position
            // at 1000, just where the comment has to follow.
            if (!save.seek(out.written - 2) || save.write(length, 2) != 2 ||
                save.write(comment) != comment.size())
                throw repackError(QStringLiteral("Could not write \"%1\": %2")
                                      .arg(archivePath, save.errorString()));
        } else {
            logWarning(QStringLiteral("The archive comment could not be kept"), archivePath);
        }
    }
    // Comes last, when the writer is closed and the comment is in place, so an exception from any
    // step above leaves before it.
    replacement.commit();
}

} // namespace

void repackZipJob(const ArchiveRepackRequest &request)
{
    SourceListing listing;
    listSourceFolder(listing, request.sourceFolder, QString(), 0);
    const QList<OldEntry> oldEntries = readOldEntries(request.archivePath, listing);
    const QList<PlannedEntry> entries = planEntries(listing, oldEntries);
    // Has to be read before writeZip replaces the archive that holds it.
    const QByteArray comment = readZipComment(request.archivePath);
    WriteGuard::run(QStringList{request.archivePath},
                    [&] { writeZip(request.archivePath, entries, comment); });
}

// None means success. The check of the kind sits inside the try block too, so a name without a
// usable extension is reported as text like any other failure.
std::optional<QString> repackArchiveNow(const QString &sourceFolder, const QString &archivePath)
{
    try {
        const QString kind = archiveKindFromPath(archivePath);
        if (!isRepackableArchiveKind(kind))
            throw ArchiveError(
                ArchiveErrorKind::unsupported,
                QStringLiteral("Re-packing is only supported for ZIP/JAR archives, got: ") + kind);
        // The request takes the archive first and the folder second, the reverse of this
        // function's own parameters.
        repackZipJob({archivePath, sourceFolder});
    } catch (const std::exception &error) {
        return QString::fromStdString(error.what());
    }
    return std::nullopt;
}

QFuture<std::optional<QString>> repackArchive(const QString &sourceFolder,
                                              const QString &archivePath)
{
    // The paths are captured by value because the job runs on a pool thread and may outlast the
    // caller's strings.
    return QtConcurrent::run(
        [sourceFolder, archivePath] { return repackArchiveNow(sourceFolder, archivePath); });
}

// Empty for an archive without a comment as well as for one that is absent or has no readable end
// record; writeZip then skips its comment step.
QByteArray readZipComment(const QString &archivePath)
{
    const std::optional<ZipEnd> end = readZipEnd(archivePath);
    return end ? end->comment : QByteArray();
}

} // namespace quorvane
