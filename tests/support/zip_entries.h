#pragma once

// Named text entries of a zip on the machine (sources a Debian package ships zipped,
// such as the JDK's src.zip), read with libarchive. Link LibArchive::LibArchive.

#include <QHash>
#include <QString>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace quorvane::test_support {

// Calls visit(name, text) for each entry of the zip that wanted(name) accepts, in zip
// order, until visit returns false; false when the zip cannot be read.
template <typename Wanted, typename Visit>
bool forEachZipEntry(const char *path, Wanted wanted, Visit visit)
{
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), path, 1 << 16) != ARCHIVE_OK)
        return false;
    archive_entry *entry = nullptr;
    while (archive_read_next_header(a.get(), &entry) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(archive_entry_pathname(entry));
        if (!wanted(name))
            continue;
        QByteArray bytes;
        char buffer[1 << 16];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a.get(), buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<qsizetype>(n));
        if (!visit(name, QString::fromUtf8(bytes)))
            break;
    }
    return true;
}

// The entries of the zip whose names are given, as UTF-8 text; missing ones (or all,
// when the zip cannot be read) are left out.
inline QHash<QString, QString> readZipEntries(const char *path, const QStringList &names)
{
    QHash<QString, QString> out;
    forEachZipEntry(
        path, [&](const QString &name) { return names.contains(name); },
        [&](const QString &name, const QString &text) {
            out.insert(name, text);
            return out.size() < names.size();
        });
    return out;
}

} // namespace quorvane::test_support
