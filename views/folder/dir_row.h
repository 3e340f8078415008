#pragma once

#include "views/folder/dir_entry.h"

#include <QHash>

namespace quorvane {

// One visible row of the two-sided tree: the entries of one name at one
// level. It refers to entries of the screen's trees and owns none of them.
struct DirRow
{
    DirEntry *left = nullptr;
    DirEntry *right = nullptr;
    int depth = 0;
    // The child lists the row was built from; null for a side whose parent is
    // absent (a folder present on the other side only).
    DirEntryList *leftSiblings = nullptr;
    DirEntryList *rightSiblings = nullptr;
    DirEntry *leftParent = nullptr;
    DirEntry *rightParent = nullptr;

    DiffStatus status() const;
    // The left kind wins when the two sides differ in kind.
    bool isDirectory() const;
    bool isExpanded() const;
    void collapse();

    // Rows keep their identity across rebuilds: the same paths at the same depth.
    friend bool operator==(const DirRow &a, const DirRow &b);
};

// uint under Qt 5, size_t under Qt 6.
using DirRowHash = decltype(qHash(0));
DirRowHash qHash(const DirRow &row, DirRowHash seed = 0);
// Status filters are sets of statuses.
inline DirRowHash qHash(DiffStatus status, DirRowHash seed = 0)
{
    return ::qHash(int(status), seed);
}

} // namespace quorvane
