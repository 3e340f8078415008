#include "app/core/headless_folder_walk.h"

#include "app/core/file_bytes.h"
#include "app/core/headless_error.h"
#include "app/core/headless_output.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace quorvane {

namespace {

struct ListedEntry
{
    QString name;
    bool isDir = false;
    bool isSymLink = false;
    qint64 size = 0;
};

// One side of the walk at one level: its folder path (empty when the side is
// absent) and the canonical paths of the folders above it, for cycle checks.
struct WalkSide
{
    QString path;
    QString canonical;
};

QList<ListedEntry> listFolder(const QString &path)
{
    QList<ListedEntry> entries;
    if (path.isEmpty())
        return entries;
    const QFileInfoList infos = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    entries.reserve(infos.size());
    for (const QFileInfo &info : infos) {
        const QString name = info.fileName();
        if (name.isEmpty())
            continue;
        // Only folders need the link test (for the cycle check); it costs a
        // file-system call per entry.
        const bool isDir = info.isDir();
        entries.append({name, isDir, isDir && info.isSymLink(), isDir ? 0 : info.size()});
    }
    return entries;
}

class Walker
{
public:
    QList<FolderWalkEntry> entries;

    void walk(const WalkSide &left, const WalkSide &right, const QString &prefix, int depth)
    {
        if (depth > maxFolderWalkDepth)
            throw HeadlessError(QStringLiteral("folder tree deeper than %1 levels: %2")
                                    .arg(maxFolderWalkDepth)
                                    .arg(prefix));
        const QList<ListedEntry> leftEntries = listFolder(left.path);
        const QList<ListedEntry> rightEntries = listFolder(right.path);

        struct Pair
        {
            QString name;
            QString lowerName;
            const ListedEntry *left = nullptr;
            const ListedEntry *right = nullptr;
            bool isDirForOrder() const { return left ? left->isDir : right->isDir; }
        };
        QHash<QString, int> index;
        std::vector<Pair> pairs;
        pairs.reserve(size_t(leftEntries.size() + rightEntries.size()));
        for (const ListedEntry &e : leftEntries) {
            index.insert(e.name, int(pairs.size()));
            pairs.push_back({e.name, e.name.toLower(), &e, nullptr});
        }
        for (const ListedEntry &e : rightEntries) {
            auto it = index.constFind(e.name);
            if (it != index.constEnd())
                pairs[size_t(*it)].right = &e;
            else
                pairs.push_back({e.name, e.name.toLower(), nullptr, &e});
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            const bool aDir = a.isDirForOrder();
            const bool bDir = b.isDirForOrder();
            if (aDir != bDir)
                return aDir;
            if (a.lowerName != b.lowerName)
                return a.lowerName < b.lowerName;
            return a.name < b.name; // names that differ only in case: a fixed order
        });

        for (const Pair &pair : pairs) {
            const QString relative =
                prefix.isEmpty() ? pair.name : prefix + QLatin1Char('/') + pair.name;
            const WalkSide leftChild = pair.left ? child(left, *pair.left) : WalkSide{};
            const WalkSide rightChild = pair.right ? child(right, *pair.right) : WalkSide{};
            if (!pair.left) {
                oneSided(pair.right->isDir, rightChild, relative, DiffStatus::added, false, depth);
            } else if (!pair.right) {
                oneSided(pair.left->isDir, leftChild, relative, DiffStatus::removed, true, depth);
            } else if (pair.left->isDir && pair.right->isDir) {
                const int at = int(entries.size());
                entries.append({true, relative, DiffStatus::same});
                enter(leftChild, rightChild, relative, depth);
                bool changed = false;
                for (int i = at + 1; i < entries.size() && !changed; ++i)
                    changed = entries.at(i).status != DiffStatus::same;
                if (changed)
                    entries[at].status = DiffStatus::modified;
            } else if (pair.left->isDir != pair.right->isDir) {
                entries.append({false, relative, DiffStatus::modified});
            } else {
                // The listing measured both files already (links followed).
                const bool same =
                    pair.left->size == pair.right->size &&
                    fileContentsEqual(leftChild.path, rightChild.path, pair.left->size);
                entries.append({false, relative, same ? DiffStatus::same : DiffStatus::modified});
            }
        }
    }

private:
    // Canonical paths of the folders being walked on each side, from the top
    // down to the current level.
    QSet<QString> leftChain;
    QSet<QString> rightChain;

    static WalkSide child(const WalkSide &parent, const ListedEntry &entry)
    {
        WalkSide side;
        side.path = parent.path + QLatin1Char('/') + entry.name;
        if (entry.isDir) {
            // Only links need the file system's answer; a plain folder's real
            // path follows from its parent's.
            side.canonical = entry.isSymLink || parent.canonical.isEmpty()
                                 ? QFileInfo(side.path).canonicalFilePath()
                                 : parent.canonical + QLatin1Char('/') + entry.name;
        }
        return side;
    }

    void oneSided(bool isDir, const WalkSide &side, const QString &relative, DiffStatus status,
                  bool onLeft, int depth)
    {
        entries.append({isDir, relative, status});
        if (!isDir)
            return;
        const int at = int(entries.size());
        enter(onLeft ? side : WalkSide{}, onLeft ? WalkSide{} : side, relative, depth);
        for (int i = at; i < entries.size(); ++i)
            entries[i].status = status;
    }

    // Walks one level down; a side whose folder is already on its chain is
    // walked as if it were empty.
    void enter(const WalkSide &left, const WalkSide &right, const QString &relative, int depth)
    {
        const bool leftLoops = !left.path.isEmpty() && leftChain.contains(left.canonical);
        const bool rightLoops = !right.path.isEmpty() && rightChain.contains(right.canonical);
        WalkSide l = left;
        WalkSide r = right;
        if (leftLoops)
            l.path.clear();
        if (rightLoops)
            r.path.clear();
        if (l.path.isEmpty() && r.path.isEmpty())
            return;
        if (!l.path.isEmpty())
            leftChain.insert(l.canonical);
        if (!r.path.isEmpty())
            rightChain.insert(r.canonical);
        walk(l, r, relative, depth + 1);
        if (!l.path.isEmpty())
            leftChain.remove(l.canonical);
        if (!r.path.isEmpty())
            rightChain.remove(r.canonical);
    }

public:
    void walkTop(const QString &leftFolder, const QString &rightFolder, const QString &prefix)
    {
        WalkSide left{leftFolder,
                      leftFolder.isEmpty() ? QString() : QFileInfo(leftFolder).canonicalFilePath()};
        WalkSide right{rightFolder, rightFolder.isEmpty()
                                        ? QString()
                                        : QFileInfo(rightFolder).canonicalFilePath()};
        if (!left.path.isEmpty())
            leftChain.insert(left.canonical);
        if (!right.path.isEmpty())
            rightChain.insert(right.canonical);
        walk(left, right, prefix, 0);
    }
};

} // namespace

QList<FolderWalkEntry> walkDirectories(const QString &leftFolder, const QString &rightFolder,
                                       const QString &prefix)
{
    Walker walker;
    walker.walkTop(leftFolder, rightFolder, prefix);
    return std::move(walker.entries);
}

bool compareDirectoriesForCli(const QString &leftFolder, const QString &rightFolder,
                              HeadlessFormat format, QIODevice &out)
{
    const QList<FolderWalkEntry> entries = walkDirectories(leftFolder, rightFolder);
    writeDirectoryDiffOutput(entries, leftFolder, rightFolder, format, out);
    return std::all_of(entries.begin(), entries.end(),
                       [](const FolderWalkEntry &e) { return e.status == DiffStatus::same; });
}

} // namespace quorvane
