/*
 * Keeps one process-wide table from folder to link entries, guarded by a mutex, with an atomic
 * folder count beside it. Adding and dropping change the table and refresh the count under the
 * lock. A lookup reads the count first, copies the folder's entries under the lock and filters
 * them after releasing it.
 */
#include "app/core/listed_links.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <atomic>

namespace quorvane {

namespace {

QMutex &linksMutex()
{
    static QMutex mutex;
    return mutex;
}

// The caller must hold linksMutex() for as long as it uses the returned reference.
QHash<QByteArray, QList<ListedFolderEntry>> &linksByFolder()
{
    static QHash<QByteArray, QList<ListedFolderEntry>> links;
    return links;
}

// Most listings never meet an archive's links: they skip the lock.
std::atomic<int> folderCount = 0;

} // namespace

void addListedLink(const QByteArray &folder, const ListedFolderEntry &link)
{
    QMutexLocker lock(&linksMutex());
    linksByFolder()[folder].append(link);
    folderCount = int(linksByFolder().size());
}

void dropListedLinksBelow(const QByteArray &root)
{
    QMutexLocker lock(&linksMutex());
    auto &links = linksByFolder();
    for (auto it = links.begin(); it != links.end();) {
        // The added slash spares siblings: root "/t/a" drops "/t/a/b" but keeps "/t/ab".
        if (it.key() == root || it.key().startsWith(root + '/'))
            it = links.erase(it);
        else
            ++it;
    }
    folderCount = int(links.size());
}

QList<ListedFolderEntry> listedLinksOf(const QByteArray &folder,
                                       const QList<ListedFolderEntry> &listed)
{
    if (folderCount == 0)
        return {};
    QList<ListedFolderEntry> links;
    {
        QMutexLocker lock(&linksMutex());
        // value() gives an empty list for an unknown folder and, unlike operator[], inserts
        // nothing.
        links = linksByFolder().value(folder);
    }
    if (links.isEmpty())
        return {};
    QSet<QByteArray> names;
    for (const ListedFolderEntry &entry : listed)
        names.insert(entry.name);
    QList<ListedFolderEntry> out;
    for (const ListedFolderEntry &link : links) {
        if (!names.contains(link.name)) {
            // Recording the name also drops later links of the same name, so the first one added
            // wins.
            names.insert(link.name);
            out.append(link);
        }
    }
    return out;
}

} // namespace quorvane
