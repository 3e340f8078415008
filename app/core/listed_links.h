#pragma once

#include "app/core/headless_folder_walk.h"

#include <QByteArray>
#include <QList>

namespace quorvane {

// Link entries that folder listings show although they are not on the disk: an
// extracted archive's symbolic links, which are never created, are listed where
// they stand and compared by their target text. Thread-safe.

// Adds a link entry to what listFolderEntries gives for `folder` (the system's
// own form); an entry of the same name on the disk wins.
void addListedLink(const QByteArray &folder, const ListedFolderEntry &link);
// Forgets the link entries of `root` and of every folder below it.
void dropListedLinksBelow(const QByteArray &root);
// The link entries added for `folder` whose names the listing does not hold.
QList<ListedFolderEntry> listedLinksOf(const QByteArray &folder,
                                       const QList<ListedFolderEntry> &listed);

} // namespace quorvane
