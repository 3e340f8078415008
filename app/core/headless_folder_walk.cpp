#include "app/core/headless_folder_walk.h"

#include "app/core/file_bytes.h"
#include "app/core/headless_error.h"
#include "app/core/headless_output.h"
#include "engine/text_decoding.h"
#include "platform/directory_listing.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace quorvane {

namespace {

// What a name stands for on one side, with what it is compared by.
struct ListedEntry
{
    QByteArray name;
    QString displayName;
    FileKind kind = FileKind::missing; // links followed where they lead somewhere
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 representedDevice = 0;
    std::optional<QByteArray> link; // the target when the entry is a link
};

using FolderId = std::pair<quint64, quint64>;

ListedEntry describe(const QByteArray &folder, const QByteArray &name)
{
    ListedEntry entry;
    entry.name = name;
    entry.displayName = displayNameOf(name);
    const QByteArray path = folder + '/' + name;
    FileStatus status = fileStatus(path, false);
    if (status.kind == FileKind::symlink) {
        entry.link = linkTarget(path);
        const FileStatus target = fileStatus(path, true);
        if (target.kind != FileKind::missing)
            status = target; // else a link that leads nowhere stays a link
    }
    entry.kind = status.kind;
    entry.size = status.size;
    entry.device = status.device;
    entry.inode = status.inode;
    entry.representedDevice = status.representedDevice;
    return entry;
}

QList<ListedEntry> listFolder(const QByteArray &path)
{
    QList<ListedEntry> entries;
    if (path.isEmpty())
        return entries;
    const std::optional<std::vector<QByteArray>> names = listFolderNames(path);
    if (!names)
        return entries;
    entries.reserve(int(names->size()));
    for (const QByteArray &name : *names)
        entries.append(describe(path, name));
    return entries;
}

// Entries that are neither files nor folders match when they are the same
// kind of thing: the same link text, the same device.
bool sameSpecialEntry(const ListedEntry &left, const ListedEntry &right)
{
    if (left.kind != right.kind || left.link != right.link)
        return false;
    if (left.kind == FileKind::characterDevice || left.kind == FileKind::blockDevice)
        return left.representedDevice == right.representedDevice;
    return true;
}

class Walker
{
public:
    explicit Walker(int maxEntries)
        : m_maxEntries(maxEntries)
    {
    }

    QList<FolderWalkEntry> entries;

    void walkTop(const QString &leftFolder, const QString &rightFolder, const QString &prefix)
    {
        const QByteArray left = leftFolder.isEmpty() ? QByteArray() : nativePathOf(leftFolder);
        const QByteArray right = rightFolder.isEmpty() ? QByteArray() : nativePathOf(rightFolder);
        walk(firstArrival(left, m_leftShown), firstArrival(right, m_rightShown), prefix, 0);
    }

private:
    int m_maxEntries;
    // Real folders already walked on each side (device and inode).
    QSet<FolderId> m_leftShown;
    QSet<FolderId> m_rightShown;

    // The folder's path when it has not been walked on this side yet (and
    // marks it walked), else the empty path.
    static QByteArray firstArrival(const QByteArray &path, QSet<FolderId> &shown)
    {
        if (path.isEmpty())
            return path;
        const FileStatus status = fileStatus(path, true);
        if (status.kind != FileKind::folder)
            return path; // not listable: counts as empty
        const FolderId id{status.device, status.inode};
        if (shown.contains(id))
            return QByteArray();
        shown.insert(id);
        return path;
    }

    static void markShownIfFolder(ListedEntry &entry, QSet<FolderId> &shown)
    {
        if (entry.kind != FileKind::folder)
            return;
        const FolderId id{entry.device, entry.inode};
        if (!shown.contains(id)) {
            shown.insert(id);
            return;
        }
        // A second arrival: the link to it (or the folder mounted twice) is
        // listed as a link, not walked again.
        entry.kind = FileKind::symlink;
        if (!entry.link)
            entry.link = QByteArray();
    }

    void add(bool isDir, const QString &path, DiffStatus status)
    {
        if (entries.size() >= m_maxEntries)
            throw HeadlessError(
                QStringLiteral("the folders hold more than %1 entries").arg(m_maxEntries));
        entries.append({isDir, path, status});
    }

    void walk(const QByteArray &left, const QByteArray &right, const QString &prefix, int depth)
    {
        if (depth > maxFolderWalkDepth)
            throw HeadlessError(QStringLiteral("folder tree deeper than %1 levels: %2")
                                    .arg(maxFolderWalkDepth)
                                    .arg(prefix));
        QList<ListedEntry> leftEntries = listFolder(left);
        QList<ListedEntry> rightEntries = listFolder(right);

        struct Pair
        {
            QString lowerName;
            ListedEntry *left = nullptr;
            ListedEntry *right = nullptr;
            const ListedEntry &any() const { return left ? *left : *right; }
        };
        QHash<QByteArray, int> index;
        std::vector<Pair> pairs;
        pairs.reserve(size_t(leftEntries.size() + rightEntries.size()));
        for (ListedEntry &e : leftEntries) {
            index.insert(e.name, int(pairs.size()));
            pairs.push_back({e.displayName.toLower(), &e, nullptr});
        }
        for (ListedEntry &e : rightEntries) {
            auto it = index.constFind(e.name);
            if (it != index.constEnd())
                pairs[size_t(*it)].right = &e;
            else
                pairs.push_back({e.displayName.toLower(), nullptr, &e});
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            const bool aDir = a.any().kind == FileKind::folder;
            const bool bDir = b.any().kind == FileKind::folder;
            if (aDir != bDir)
                return aDir;
            if (a.lowerName != b.lowerName)
                return a.lowerName < b.lowerName;
            return a.any().name < b.any().name; // names that differ only in case
        });

        for (const Pair &pair : pairs) {
            const QString &name = pair.any().displayName;
            const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
            const QByteArray leftPath = pair.left ? left + '/' + pair.left->name : QByteArray();
            const QByteArray rightPath = pair.right ? right + '/' + pair.right->name : QByteArray();
            // Each real folder is walked once per side, in walk order.
            if (pair.left)
                markShownIfFolder(*pair.left, m_leftShown);
            if (pair.right)
                markShownIfFolder(*pair.right, m_rightShown);
            const bool leftDir = pair.left && pair.left->kind == FileKind::folder;
            const bool rightDir = pair.right && pair.right->kind == FileKind::folder;

            if (!pair.left) {
                oneSided(rightDir, rightPath, relative, DiffStatus::added, false, depth);
            } else if (!pair.right) {
                oneSided(leftDir, leftPath, relative, DiffStatus::removed, true, depth);
            } else if (leftDir && rightDir) {
                const int at = int(entries.size());
                add(true, relative, DiffStatus::same);
                walk(leftPath, rightPath, relative, depth + 1);
                bool changed = false;
                for (int i = at + 1; i < entries.size() && !changed; ++i)
                    changed = entries.at(i).status != DiffStatus::same;
                if (changed)
                    entries[at].status = DiffStatus::modified;
            } else {
                add(false, relative,
                    sameEntry(*pair.left, *pair.right, leftPath, rightPath) ? DiffStatus::same
                                                                            : DiffStatus::modified);
            }
        }
    }

    static bool sameEntry(const ListedEntry &left, const ListedEntry &right,
                          const QByteArray &leftPath, const QByteArray &rightPath)
    {
        if (left.kind == FileKind::folder || right.kind == FileKind::folder)
            return false; // a folder against anything else
        if (left.kind != FileKind::file || right.kind != FileKind::file)
            return sameSpecialEntry(left, right);
        // The listing measured both files already (links followed).
        return left.size == right.size && nativeFileContentsEqual(leftPath, rightPath, left.size);
    }

    void oneSided(bool isDir, const QByteArray &path, const QString &relative, DiffStatus status,
                  bool onLeft, int depth)
    {
        add(isDir, relative, status);
        if (!isDir)
            return;
        const int at = int(entries.size());
        walk(onLeft ? path : QByteArray(), onLeft ? QByteArray() : path, relative, depth + 1);
        for (int i = at; i < entries.size(); ++i)
            entries[i].status = status;
    }
};

// The length of the well-formed UTF-8 character at bytes[at], 0 when none
// starts there.
int utf8CharacterLength(const QByteArray &bytes, int at)
{
    if (static_cast<unsigned char>(bytes.at(at)) < 0x80)
        return 1;
    for (int length = 2; length <= 4 && at + length <= bytes.size(); ++length) {
        if (decodeUtf8Strict(bytes.mid(at, length)))
            return length;
    }
    return 0;
}

} // namespace

QString displayNameOf(const QByteArray &nativeName)
{
    const QByteArray byteOrderMark("\xEF\xBB\xBF");
    // The strict decoder would drop a leading byte-order mark: such a name
    // goes the long way, so that it does not look like the name without it.
    if (!nativeName.startsWith('"') && !nativeName.startsWith(byteOrderMark)) {
        if (const std::optional<QString> text = decodeUtf8Strict(nativeName))
            return *text;
    }
    QString quoted(QLatin1Char('"'));
    for (int i = 0; i < nativeName.size();) {
        const int length = utf8CharacterLength(nativeName, i);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(nativeName.at(i));
            quoted += QStringLiteral("\\x") +
                      QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
            continue;
        }
        const QByteArray character = nativeName.mid(i, length);
        if (character == "\"" || character == "\\")
            quoted += QLatin1Char('\\');
        quoted +=
            character == byteOrderMark ? QString(QChar(0xFEFF)) : *decodeUtf8Strict(character);
        i += length;
    }
    return quoted + QLatin1Char('"');
}

QList<FolderWalkEntry> walkDirectories(const QString &leftFolder, const QString &rightFolder,
                                       const QString &prefix, int maxEntries)
{
    Walker walker(maxEntries);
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
