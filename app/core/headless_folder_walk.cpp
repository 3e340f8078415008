/*
 * Compares two folder trees and turns them into one flat list of entries with a status each, which
 * is then printed and reduced to an outcome. Each level is listed on both sides, paired by raw
 * name, sorted and walked depth first, so a folder's entry comes before its content and its status
 * is settled once that content is known. A guard per side remembers the folders met, which ends
 * the walk at cycles. Paths on disk are built from raw bytes, while the reported paths use the
 * printed form of the names.
 */
#include "app/core/headless_folder_walk.h"

#include "app/core/file_bytes.h"
#include "app/core/headless_error.h"
#include "app/core/headless_output.h"
#include "app/core/listed_links.h"
#include "engine/text_decoding.h"
#include "platform/directory_listing.h"

#include <QFile>
#include <QHash>
#include <algorithm>

namespace quorvane {

ListedFolderEntry describeFolderEntry(const QByteArray &folder, const QByteArray &name)
{
    ListedFolderEntry entry;
    entry.name = name;
    entry.displayName = displayNameOf(name);
    entry.lowerName = entry.displayName.toLower();
    const QByteArray path = folder + '/' + name;
    // The first look does not follow links, since only that shows that the entry is one; the
    // second look measures what it leads to.
    FileStatus status = fileStatus(path, false);
    if (status.kind == FileKind::symlink) {
        entry.link = linkTarget(path);
        const FileStatus target = fileStatus(path, true);
        if (target.kind != FileKind::missing)
            status = target; // else a link that leads nowhere stays a link
    }
    // For a link that leads somewhere these are the target's values: a link to a folder has kind
    // folder, its link text set, and the device and inode of the real folder, which is what the
    // guard recognises a cycle by.
    entry.kind = status.kind;
    entry.size = status.size;
    entry.modifiedMsecs = status.modifiedMsecs;
    entry.device = status.device;
    entry.inode = status.inode;
    entry.representedDevice = status.representedDevice;
    return entry;
}

QList<ListedFolderEntry> listFolderEntries(const QByteArray &folder)
{
    QList<ListedFolderEntry> entries;
    if (folder.isEmpty())
        return entries;
    // A failed listing looks like an empty folder from here on. The walk tells the two apart by
    // calling listingError before it descends into a subfolder.
    const std::optional<std::vector<QByteArray>> names = listFolderNames(folder);
    if (!names)
        return entries;
    entries.reserve(int(names->size()));
    for (const QByteArray &name : *names)
        entries.append(describeFolderEntry(folder, name));
    entries += listedLinksOf(folder, entries);
    return entries;
}

int compareEntitiesDirsFirst(const ListedFolderEntry &a, const ListedFolderEntry &b)
{
    const bool aDir = a.kind == FileKind::folder;
    const bool bDir = b.kind == FileKind::folder;
    if (aDir != bDir)
        return aDir ? -1 : 1;
    // "README" and "readme" tie here, and the raw bytes then put "README" first. Zero is left for
    // equal raw names, so the sorted order does not depend on the order of the listing.
    if (const int byLower = a.lowerName.compare(b.lowerName))
        return byLower;
    return a.name < b.name ? -1 : (b.name < a.name ? 1 : 0);
}

bool sameSpecialEntry(const ListedFolderEntry &left, const ListedFolderEntry &right)
{
    // The link is optional, so a device and a link to that same device differ, although both have
    // the device's kind.
    if (left.kind != right.kind || left.link != right.link)
        return false;
    if (left.kind == FileKind::characterDevice || left.kind == FileKind::blockDevice)
        return left.representedDevice == right.representedDevice;
    return true;
}

bool FolderWalkGuard::admitRoot(const QByteArray &path)
{
    const FileStatus status = fileStatus(path, true);
    if (status.kind != FileKind::folder)
        return true; // not listable: counts as empty
    return admitFolder(status.device, status.inode, path);
}

namespace {

// Whether the walk reaches `path` from inside `folder`.
bool isBelow(const QByteArray &path, const QByteArray &folder)
{
    // The size test keeps at() in range and rules out the folder itself. The separator test keeps
    // "/a/bc" from counting as below "/a/b", although it starts with it.
    return path.size() > folder.size() && path.startsWith(folder) &&
           (folder.endsWith('/') || path.at(folder.size()) == '/');
}

} // namespace

bool FolderWalkGuard::admitFolder(quint64 device, quint64 inode, const QByteArray &path)
{
    // The lookup creates an empty list for a folder not met before, so a first arrival is
    // admitted. If the folder was shown at "/a", then "/a/x/up" is refused and not recorded, while
    // "/b" is neither equal nor below and is added as a second path.
    QList<QByteArray> &paths = m_shown[{device, inode}];
    for (const QByteArray &shown : paths) {
        if (shown == path)
            return true; // the same level listed afresh
        if (isBelow(path, shown))
            return false;
    }
    paths.append(path);
    return true;
}

void FolderWalkGuard::admit(ListedFolderEntry &entry, const QByteArray &folder)
{
    // The path is joined just as walk() joins it, because the guard compares paths as plain bytes.
    if (entry.kind != FileKind::folder ||
        admitFolder(entry.device, entry.inode, folder + '/' + entry.name))
        return;
    // A way back into one of its own ancestors: listed as a link, not entered.
    entry.kind = FileKind::symlink;
    // A cycle can also arise without a symbolic link, for example through a mount. The empty
    // target still marks the entry as a link, and two such entries match each other.
    if (!entry.link)
        entry.link = QByteArray();
}

namespace {

// Carries out a single walk: the entries and both guards build up over the recursion, so a second
// walk needs a new object.
class Walker
{
public:
    explicit Walker(int maxEntries)
        : m_maxEntries(maxEntries)
    {
    }

    // While a folder is being walked, everything behind its own entry is its content; the status
    // of a folder is worked out from that.
    QList<FolderWalkEntry> entries;

    void walkTop(const QString &leftFolder, const QString &rightFolder, const QString &prefix)
    {
        // Empty must stay empty here, as walk() takes an empty path to mean that the side does not
        // exist.
        const QByteArray left = leftFolder.isEmpty() ? QByteArray() : nativePathOf(leftFolder);
        const QByteArray right = rightFolder.isEmpty() ? QByteArray() : nativePathOf(rightFolder);
        walk(firstArrival(left, m_leftShown), firstArrival(right, m_rightShown), prefix, 0);
    }

private:
    int m_maxEntries;
    // The sides need separate guards: with a shared one, a right root that is a link inside the
    // left root and leads back to it would be taken for a cycle.
    FolderWalkGuard m_leftShown;
    FolderWalkGuard m_rightShown;

    // The folder's path when it has not been walked on this side yet (and
    // marks it walked), else the empty path.
    static QByteArray firstArrival(const QByteArray &path, FolderWalkGuard &shown)
    {
        if (path.isEmpty() || shown.admitRoot(path))
            return path;
        return QByteArray();
    }

    void add(bool isDir, const QString &path, DiffStatus status, const QString &error = {})
    {
        // Tested before appending, so exactly m_maxEntries entries fit and the next one throws.
        // Folders count as entries too.
        if (entries.size() >= m_maxEntries)
            throw HeadlessError(
                QStringLiteral("the folders hold more than %1 entries").arg(m_maxEntries));
        entries.append({isDir, path, status, error});
    }

    // Why one side's folder, or the other's, cannot be listed; empty when both can.
    static QString listingError(const QByteArray &left, const QByteArray &right)
    {
        // The left side is asked first, and when both fail only its error is reported.
        for (const QByteArray &folder : {left, right}) {
            if (folder.isEmpty())
                continue;
            if (const QString error = folderListingError(folder); !error.isEmpty())
                return QFile::decodeName(folder) + QStringLiteral(": ") + error;
        }
        return QString();
    }

    void walk(const QByteArray &left, const QByteArray &right, const QString &prefix, int depth)
    {
        // The roots are depth 0, so depth 512 is still walked and 513 throws. The exception ends
        // the whole walk, and no partial list is returned.
        if (depth > maxFolderWalkDepth)
            throw HeadlessError(QStringLiteral("folder tree deeper than %1 levels: %2")
                                    .arg(maxFolderWalkDepth)
                                    .arg(prefix));
        QList<ListedFolderEntry> leftEntries = listFolderEntries(left);
        QList<ListedFolderEntry> rightEntries = listFolderEntries(right);

        // Points into leftEntries and rightEntries, which must therefore not grow while pairs are
        // in use. The pointers are not const because the guard may change an entry's kind. At
        // least one of the two is set, which any() relies on.
        struct Pair
        {
            ListedFolderEntry *left = nullptr;
            ListedFolderEntry *right = nullptr;
            const ListedFolderEntry &any() const { return left ? *left : *right; }
        };
        // Maps each left name to its position in pairs. Left a, b and right b, c give the pairs
        // (a, none), (b, b), (none, c). Names that differ only in case do not match.
        QHash<QByteArray, int> index;
        std::vector<Pair> pairs;
        pairs.reserve(size_t(leftEntries.size() + rightEntries.size()));
        for (ListedFolderEntry &e : leftEntries) {
            index.insert(e.name, int(pairs.size()));
            pairs.push_back({&e, nullptr});
        }
        for (ListedFolderEntry &e : rightEntries) {
            auto it = index.constFind(e.name);
            if (it != index.constEnd())
                pairs[size_t(*it)].right = &e;
            else
                pairs.push_back({nullptr, &e});
        }
        // A pair is placed by its left entry when it has one, so a folder facing a file sorts by
        // the left kind. The guard has not run yet, so a link back to an ancestor still sorts
        // among the folders.
        std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            return compareEntitiesDirsFirst(a.any(), b.any()) < 0;
        });

        for (const Pair &pair : pairs) {
            const QString name = printedNameOf(pair.any().name);
            const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
            const QByteArray leftPath = pair.left ? left + '/' + pair.left->name : QByteArray();
            const QByteArray rightPath = pair.right ? right + '/' + pair.right->name : QByteArray();
            // A link back to an ancestor ends there; any other folder is walked.
            if (pair.left)
                m_leftShown.admit(*pair.left, left);
            if (pair.right)
                m_rightShown.admit(*pair.right, right);
            // Read only after admit(), which may have turned the folder into a link; with the
            // earlier kind the walk would enter the cycle.
            const bool leftDir = pair.left && pair.left->kind == FileKind::folder;
            const bool rightDir = pair.right && pair.right->kind == FileKind::folder;

            if (!pair.left) {
                oneSided(rightDir, rightPath, relative, DiffStatus::added, false, depth);
            } else if (!pair.right) {
                oneSided(leftDir, leftPath, relative, DiffStatus::removed, true, depth);
            } else if (leftDir && rightDir) {
                if (const QString error = listingError(leftPath, rightPath); !error.isEmpty()) {
                    add(true, relative, DiffStatus::modified, error);
                    continue;
                }
                // An index rather than a reference, since the recursion appends to entries and may
                // move its storage.
                const int at = int(entries.size());
                add(true, relative, DiffStatus::same);
                walk(leftPath, rightPath, relative, depth + 1);
                // Subfolders below have settled their own status by now, so a change travels
                // upwards: with "src" at 4, "src/a" same at 5 and "src/b" modified at 6, entry 4
                // becomes modified. Two empty folders stay same.
                bool changed = false;
                for (int i = at + 1; i < entries.size() && !changed; ++i)
                    changed = entries.at(i).status != DiffStatus::same;
                if (changed)
                    entries[at].status = DiffStatus::modified;
            } else {
                // A folder facing anything else also lands here: it gives one modified entry, and
                // the folder's content is not listed.
                add(false, relative,
                    sameEntry(*pair.left, *pair.right, leftPath, rightPath) ? DiffStatus::same
                                                                            : DiffStatus::modified);
            }
        }
    }

    static bool sameEntry(const ListedFolderEntry &left, const ListedFolderEntry &right,
                          const QByteArray &leftPath, const QByteArray &rightPath)
    {
        if (left.kind == FileKind::folder || right.kind == FileKind::folder)
            return false; // a folder against anything else
        // A link to a file has kind file and is compared by content, whatever its link text says.
        if (left.kind != FileKind::file || right.kind != FileKind::file)
            return sameSpecialEntry(left, right);
        // The listing measured both files already (links followed).
        return left.size == right.size && nativeFileContentsEqual(leftPath, rightPath, left.size);
    }

    void oneSided(bool isDir, const QByteArray &path, const QString &relative, DiffStatus status,
                  bool onLeft, int depth)
    {
        const QString error = isDir ? listingError(path, QByteArray()) : QString();
        add(isDir, relative, status, error);
        if (!isDir || !error.isEmpty())
            return;
        const int at = int(entries.size());
        // The missing side is passed as an empty path and lists nothing, so everything below comes
        // out one-sided as well.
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
    // Tries the shortest length first: for the bytes E2 82 AC, two bytes do not decode and three
    // do. The bound makes a sequence cut off by the end of the name yield 0.
    for (int length = 2; length <= 4 && at + length <= bytes.size(); ++length) {
        if (decodeUtf8Strict(bytes.mid(at, length)))
            return length;
    }
    return 0;
}

} // namespace

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

bool isControlByte(char byte)
{
    // Without the cast, a signed char would make bytes from 0x80 up negative, and every non-ASCII
    // character would count as a control.
    return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F;
}

QString quotedNameOf(const QByteArray &nativeName)
{
    QString quoted(QLatin1Char('"'));
    for (int i = 0; i < nativeName.size();) {
        const int length = utf8CharacterLength(nativeName, i);
        // Only one byte is consumed here, so decoding resumes at the very next one. The bytes 61
        // FF 0A become "a\xFF\x0A", with the padding supplying the zero of 0A.
        if (length == 0 || isControlByte(nativeName.at(i))) {
            const auto byte = static_cast<unsigned char>(nativeName.at(i));
            quoted += QStringLiteral("\\x") +
                      QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
            continue;
        }
        const QByteArray character = nativeName.mid(i, length);
        if (character == "\"" || character == "\\")
            quoted += QLatin1Char('\\');
        // Decoding the mark by itself would yield an empty string, and it would vanish from the
        // quoted name.
        quoted +=
            character == byteOrderMark ? QString(QChar(0xFEFF)) : *decodeUtf8Strict(character);
        i += length;
    }
    return quoted + QLatin1Char('"');
}

} // namespace

QString displayNameOf(const QByteArray &nativeName)
{
    // The strict decoder would drop a leading byte-order mark: such a name
    // goes the long way, so that it does not look like the name without it.
    if (!nativeName.startsWith('"') && !nativeName.startsWith(byteOrderMark)) {
        if (const std::optional<QString> text = decodeUtf8Strict(nativeName))
            return *text;
    }
    return quotedNameOf(nativeName);
}

QString printedNameOf(const QByteArray &nativeName)
{
    if (std::any_of(nativeName.begin(), nativeName.end(), isControlByte))
        return quotedNameOf(nativeName);
    return displayNameOf(nativeName);
}

QList<FolderWalkEntry> walkDirectories(const QString &leftFolder, const QString &rightFolder,
                                       const QString &prefix, int maxEntries)
{
    Walker walker(maxEntries);
    walker.walkTop(leftFolder, rightFolder, prefix);
    return std::move(walker.entries);
}

FolderCliOutcome compareDirectoriesForCli(const QString &leftFolder, const QString &rightFolder,
                                          HeadlessFormat format, QIODevice &out, QIODevice &err)
{
    // The walk finishes before anything is written, so when it throws, out has received nothing.
    const QList<FolderWalkEntry> entries = walkDirectories(leftFolder, rightFolder);
    writeDirectoryDiffOutput(entries, leftFolder, rightFolder, format, out);
    bool complete = true;
    for (const FolderWalkEntry &entry : entries) {
        if (entry.error.isEmpty())
            continue;
        // An unlistable folder outweighs any difference found: the outcome is incomplete, although
        // the full result has been printed.
        complete = false;
        err.write(
            (QStringLiteral("Error: cannot list ") + entry.error + QLatin1Char('\n')).toUtf8());
    }
    if (!complete)
        return FolderCliOutcome::incomplete;
    // True for an empty list too, so two folders without entries are the same.
    return std::all_of(entries.begin(), entries.end(),
                       [](const FolderWalkEntry &e) { return e.status == DiffStatus::same; })
               ? FolderCliOutcome::same
               : FolderCliOutcome::different;
}

} // namespace quorvane
