/*
 * Builds small archives from a list of entry descriptions, runs external programs, and turns a
 * folder into a map that can be compared with another one. The archive writer does no checks of
 * its own on names or link targets, so a test can describe entries an ordinary archiver would not
 * produce. The functions share no state, and failure shows only in return values; writeFile
 * reports nothing.
 */
#pragma once

// Archives made in the tests: written entry by entry with libarchive's writer
// (names exactly as given, hostile ones included), or by the zip and tar
// programs, and the folder listings the tests compare.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace quorvane::test_support {

// A bare name describes an empty regular file. Content is written only for type file, and
// linkTarget is read only for the two link types; elsewhere they are ignored.
struct FixtureEntry
{
    enum Type { file, folder, symlink, hardlink, fifo, characterDevice, blockDevice };
    QString name;
    QByteArray content;
    Type type = file;
    QString linkTarget;
    // Seconds since the Unix epoch, fixed so that an entry's time does not depend on when the test
    // runs.
    qint64 mtime = 1'600'000'000;
};

enum class FixtureFormat { zip, tar, tarGz };

// Writes the entries as given into a new archive; false on a writer error.
inline bool writeFixtureArchive(const QString &path, FixtureFormat format,
                                const QList<FixtureEntry> &entries)
{
    // The deleter frees the writer on every return, including the early ones after an error.
    std::unique_ptr<archive, decltype(&archive_write_free)> w(archive_write_new(),
                                                              archive_write_free);
    if (format == FixtureFormat::zip) {
        archive_write_set_format_zip(w.get());
    } else {
        archive_write_set_format_pax_restricted(w.get());
        // Gzip is a filter over the finished tar stream, not a format of its own; it has to be
        // added before the archive is opened.
        if (format == FixtureFormat::tarGz)
            archive_write_add_filter_gzip(w.get());
    }
    if (archive_write_open_filename(w.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    for (const FixtureEntry &e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.toUtf8().constData());
        archive_entry_set_mtime(entry.get(), e.mtime, 0);
        archive_entry_set_perm(entry.get(), e.type == FixtureEntry::folder ? 0755 : 0644);
        switch (e.type) {
        case FixtureEntry::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size belongs in the header, so it must be set before the header is written;
            // libarchive accepts no more data than announced.
            archive_entry_set_size(entry.get(), e.content.size());
            break;
        case FixtureEntry::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case FixtureEntry::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.linkTarget.toUtf8().constData());
            break;
        case FixtureEntry::hardlink:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // A hard link is a regular file entry that names another entry; it gets no size, and
            // the data step below skips it.
            archive_entry_set_hardlink(entry.get(), e.linkTarget.toUtf8().constData());
            break;
        case FixtureEntry::fifo:
            archive_entry_set_filetype(entry.get(), AE_IFIFO);
            break;
        case FixtureEntry::characterDevice:
        case FixtureEntry::blockDevice:
            archive_entry_set_filetype(entry.get(),
                                       e.type == FixtureEntry::blockDevice ? AE_IFBLK : AE_IFCHR);
            archive_entry_set_rdevmajor(entry.get(), e.type == FixtureEntry::blockDevice ? 8 : 1);
            archive_entry_set_rdevminor(entry.get(), e.type == FixtureEntry::blockDevice ? 0 : 3);
            break;
        }
        // libarchive's error codes are negative and fall with severity, so a warning passes while
        // a failed or fatal result stops here.
        if (archive_write_header(w.get(), entry.get()) < ARCHIVE_WARN)
            return false;
        if (e.type == FixtureEntry::file && !e.content.isEmpty() &&
            archive_write_data(w.get(), e.content.constData(), size_t(e.content.size())) !=
                e.content.size())
            return false;
    }
    // Closing writes the end of the archive and flushes the filter, so an error can still appear
    // here; relying on the deleter alone would hide it.
    return archive_write_close(w.get()) == ARCHIVE_OK;
}

// Runs a program in a folder; its standard output, or a null array when it
// fails or is missing.
inline QByteArray runTool(const QString &program, const QStringList &arguments,
                          const QString &folder = QString(), const QByteArray &input = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // Signals end of input; a program that reads standard input to its end would otherwise wait
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    QByteArray out = process.readAllStandardOutput();
    // Keeps success without output apart from failure: the former is empty but not null, so
    // callers can test isNull().
    return out.isNull() ? QByteArray("") : out;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates missing parent folders first, since opening a file for writing does not.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below a folder by relative path ("dir/" for folders, "link ->"
// for links), with the bytes of files.
inline QMap<QString, QByteArray> listTree(const QString &root)
{
    QMap<QString, QByteArray> out;
    // Links to folders are listed but not entered, because FollowSymlinks is not set; a link to a
    // parent therefore cannot cause endless recursion.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        // Links are tested first because isDir() follows them. symLinkTarget() gives an absolute
        // path, so a relative link's value includes the folder it lies in.
        if (info.isSymLink())
            out.insert(relative + QStringLiteral(" ->"), info.symLinkTarget().toUtf8());
        else if (info.isDir())
            out.insert(relative + QLatin1Char('/'), {});
        else
            out.insert(relative, readAll(info.filePath()));
    }
    return out;
}

} // namespace quorvane::test_support
