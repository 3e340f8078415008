/*
 * Checks the comparison of two folder trees: which entries it lists, in what order and with which
 * status, and how names and errors are shown. The FolderWalk fixture gives a test two empty
 * folders, which the test fills, and walk() turns the result into short lines such as "added z/"
 * that are compared as a list. Entries are made on the real file system, some through POSIX calls
 * because their names are not valid text. For linked folders the result is also held against the
 * diff program, when that runs.
 */
#include "app/core/file_bytes.h"
#include "app/core/headless_error.h"
#include "app/core/headless_folder_walk.h"
#include "app/core/headless_output.h"
#include "cli_test_files.h"
#include "tests/support/ordinary_user.h"

#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>

#include <QBuffer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane;
using cli_test::makeFolder;
using cli_test::writeFile;

namespace {

class FolderWalk : public ::testing::Test
{
protected:
    // dir must be declared before left and right, which are made from its path; members are
    // initialised in the order of declaration.
    QTemporaryDir dir;
    QString left = makeFolder(dir.path(), QStringLiteral("left"));
    QString right = makeFolder(dir.path(), QStringLiteral("right"));

    QStringList walk() const
    {
        QStringList lines;
        for (const FolderWalkEntry &e : walkDirectories(left, right)) {
            lines << diffStatusName(e.status) + QLatin1Char(' ') + e.path +
                         (e.isDir ? QStringLiteral("/") : QString());
        }
        return lines;
    }
};

TEST_F(FolderWalk, TwoEmptyFoldersHaveNoEntries)
{
    EXPECT_TRUE(walkDirectories(left, right).isEmpty());
}

TEST_F(FolderWalk, FoldersFirstThenNamesWithoutCase)
{
    writeFile(left, QStringLiteral("b"), "1");
    writeFile(right, QStringLiteral("A"), "1");
    // The folder z comes first although its name sorts last. A right-only entry is added, a
    // left-only one removed.
    makeFolder(right, QStringLiteral("z"));
    EXPECT_EQ(walk(), (QStringList{"added z/", "added A", "removed b"}));
}

TEST_F(FolderWalk, StatusesOfFilesAndFolders)
{
    // x is a file on the left and a folder on the right. It is expected once, as modified and
    // without a slash, and inner.txt does not appear.
    writeFile(left, QStringLiteral("x"), "file");
    writeFile(right, QStringLiteral("x/inner.txt"), "not listed");
    writeFile(right, QStringLiteral("new/one.txt"), "1");
    writeFile(right, QStringLiteral("new/two.txt"), "2");
    writeFile(left, QStringLiteral("same/a.txt"), "a");
    writeFile(right, QStringLiteral("same/a.txt"), "a");
    writeFile(left, QStringLiteral("gone/deep/f"), "f");
    writeFile(left, QStringLiteral("len.bin"), "abcd");
    writeFile(right, QStringLiteral("len.bin"), "abce");
    writeFile(left, QStringLiteral("empty"), "");
    writeFile(right, QStringLiteral("empty"), "");
    // A one-sided folder is still walked and its contents take its status, as gone/, gone/deep/
    // and gone/deep/f do. Folders precede files, hence len.bin and x at the end.
    EXPECT_EQ(walk(),
              (QStringList{"removed gone/", "removed gone/deep/", "removed gone/deep/f",
                           "added new/", "added new/one.txt", "added new/two.txt", "same same/",
                           "same same/a.txt", "same empty", "modified len.bin", "modified x"}));
}

TEST_F(FolderWalk, ChangeInsideMarksEveryFolderAbove)
{
    writeFile(left, QStringLiteral("a/b/c.txt"), "1");
    writeFile(right, QStringLiteral("a/b/c.txt"), "2");
    EXPECT_EQ(walk(), (QStringList{"modified a/", "modified a/b/", "modified a/b/c.txt"}));
}

TEST_F(FolderWalk, LinkBackToAnAncestorIsNotWalkedAgain)
{
    writeFile(left, QStringLiteral("sub/f.txt"), "1");
    writeFile(right, QStringLiteral("sub/f.txt"), "1");
    // Seen from sub, the target is the side's own root, so following the link would lead to
    // sub/loop/sub/loop and on without end.
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), left + QStringLiteral("/sub/loop")));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), right + QStringLiteral("/sub/loop")));
    // The link arrives at a folder already shown: it is listed as a link and
    // compared by its target.
    EXPECT_EQ(walk(), (QStringList{"same sub/", "same sub/loop", "same sub/f.txt"}));
}

TEST_F(FolderWalk, FileSideListsNothing)
{
    writeFile(left, QStringLiteral("a.txt"), "1");
    // A plain file given as the right side counts as a side without entries: a.txt is left-only,
    // and plain.txt is not listed.
    const QString file = writeFile(dir.path(), QStringLiteral("plain.txt"), "x");
    const QList<FolderWalkEntry> entries = walkDirectories(left, file);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().status, DiffStatus::removed);
}

// Files and links by raw name: names need not be valid text.
void writeRaw(const QString &folder, const QByteArray &name, const QByteArray &bytes)
{
    // Only the folder is encoded; the name's bytes are appended untouched, so a name such as
    // caf\xE9.txt reaches the disk as it is.
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// The target is stored as given and need not exist. A relative one is resolved from the folder
// that holds the link.
void linkRaw(const QByteArray &target, const QString &folder, const QByteArray &name)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    ASSERT_EQ(::symlink(target.constData(), path.constData()), 0) << path.constData();
}

TEST(DisplayName, ValidNamesAsTheyAreOthersQuotedWithoutLoss)
{
    // Valid UTF-8 is mostly shown unchanged, even with quotes inside. One bad byte puts the whole
    // name in quotes, where bad bytes become \xHH and a backslash is doubled: a\b followed by the
    // byte FE becomes "a\\b\xFE".
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"plain.txt", QStringLiteral("plain.txt")},
        {"caf\xC3\xA9 \"x\"", QString::fromUtf8("caf\xC3\xA9 \"x\"")},
        {"caf\xE9.txt", QStringLiteral("\"caf\\xE9.txt\"")},
        {"\xC3\xA9\xFF\x80", QString::fromUtf8("\"\xC3\xA9\\xFF\\x80\"")},
        {"a\\b\xFE", QStringLiteral("\"a\\\\b\\xFE\"")},
        // Names that would look like another name's display form are quoted too.
        {"\"caf\\xE9.txt\"", QStringLiteral("\"\\\"caf\\\\xE9.txt\\\"\"")},
        {"\xEF\xBB\xBFx", QString(QLatin1Char('"')) + QChar(0xFEFF) + QStringLiteral("x\"")},
        {"\xED\xA0\x80", QStringLiteral("\"\\xED\\xA0\\x80\"")}, // an encoded surrogate
    };
    for (const auto &[name, shown] : cases)
        EXPECT_EQ(displayNameOf(name), shown) << name.toHex().constData();
}

TEST_F(FolderWalk, NamesThatAreNotTextAreComparedByTheirBytes)
{
    writeRaw(left, "caf\xE9.txt", "1");
    writeRaw(right, "caf\xE9.txt", "2");
    // This name is shown as "only\xFF" with quotes, which is the very file name made next on the
    // right. Matched by shown text, the two empty files would merge into one same entry.
    writeRaw(left, "only\xFF", "");
    // Two names with the same display text up to the quoting stay apart.
    writeRaw(right, "\"only\\xFF\"", "");
    writeRaw(left, "caf\xC3\xA9", "same");
    writeRaw(right, "caf\xC3\xA9", "same");
    ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(right + QStringLiteral("/sub")));
    writeRaw(left + QStringLiteral("/sub"), "\x81", "x");
    writeRaw(right + QStringLiteral("/sub"), "\x81", "x");
    // The order follows the shown names: the opening quote puts only\xFF before café, though o
    // comes after c.
    EXPECT_EQ(walk(),
              (QStringList{"same sub/", "same sub/\"\\x81\"", "added \"\\\"only\\\\xFF\\\"\"",
                           "modified \"caf\\xE9.txt\"", "removed \"only\\xFF\"",
                           QString::fromUtf8("same caf\xC3\xA9")}));
}

TEST_F(FolderWalk, EntriesThatAreNoFilesAreComparedByKindAndNeverOpened)
{
    // Opening a pipe for reading waits for a writer, so a walk that opened one would hang the
    // test.
    auto fifo = [](const QString &folder, const char *name) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), 0644),
                  0);
    };
    fifo(left, "pipe");
    fifo(right, "pipe");
    fifo(left, "pipe-or-file");
    writeFile(right, QStringLiteral("pipe-or-file"), "");
    // The server makes the socket file and must stay in scope, as closing it removes the file.
    QLocalServer socket;
    ASSERT_TRUE(socket.listen(right + QStringLiteral("/pipe-or-socket")));
    fifo(left, "pipe-or-socket");
    // These links lead to devices. One device on both sides is same; null against zero is
    // modified, and reading zero would never end.
    linkRaw("/dev/null", left, "device");
    linkRaw("/dev/null", right, "device");
    linkRaw("/dev/null", left, "other-device");
    linkRaw("/dev/zero", right, "other-device");
    // These targets do not exist, so the link texts are compared: nowhere with nowhere is same,
    // nowhere with elsewhere is modified.
    linkRaw("nowhere", left, "dangling");
    linkRaw("nowhere", right, "dangling");
    linkRaw("nowhere", left, "dangling-elsewhere");
    linkRaw("elsewhere", right, "dangling-elsewhere");
    EXPECT_EQ(walk(), (QStringList{"same dangling", "modified dangling-elsewhere", "same device",
                                   "modified other-device", "same pipe", "modified pipe-or-file",
                                   "modified pipe-or-socket"}));
}

TEST_F(FolderWalk, LinkDagsAreWalkedAtEveryPathUpToTheEntryCap)
{
    // Each level links twice to the next one: every path is walked, so 4 levels give
    // 2 + 6 + 14 + 30 entries below the levels' own five.
    constexpr int levels = 4;
    for (const QString &side : {left, right}) {
        for (int i = 0; i <= levels; ++i) {
            const QString level =
                makeFolder(side, QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')));
            if (i < levels) {
                // Level 0 gets x and y, both to ../d01, which from inside d00 is the folder beside
                // it. The last level, d04, has no links and ends the paths.
                const QByteArray next = "../d" + QByteArray::number(i + 1).rightJustified(2, '0');
                linkRaw(next, level, "x");
                linkRaw(next, level, "y");
            }
        }
    }
    const QStringList entries = walk();
    // Below d00 there are 2 + 4 + 8 + 16 = 30 paths, below d01 14, below d02 6, below d03 2 and
    // below d04 none. That is 52, and the five folders make 57, more than the cap of 50 used
    // below.
    EXPECT_EQ(entries.size(), 57);
    EXPECT_EQ(entries.mid(0, 5), (QStringList{"same d00/", "same d00/x/", "same d00/x/x/",
                                              "same d00/x/x/x/", "same d00/x/x/x/x/"}));
    for (const char *entry : {"same d00/y/", "same d01/", "same d03/y/"})
        EXPECT_TRUE(entries.contains(entry)) << entry;
    // Links that multiply the paths end at the cap, as an error.
    EXPECT_THROW(walkDirectories(left, right, QString(), 50), HeadlessError);
}

namespace {

// The paths `diff -rq` reports (files that differ, entries on one side only), none when
// it cannot run.
std::optional<QStringList> diffRq(const QString &left, const QString &right)
{
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-rq"), left, right});
    // diff exits with 0 for equal trees and 1 for differing ones; above that it met trouble, and
    // its output is not used.
    if (!diff.waitForFinished(60000) || diff.exitStatus() != QProcess::NormalExit ||
        diff.exitCode() > 1)
        return std::nullopt;
    QStringList paths;
    const QRegularExpression differ(QStringLiteral("^Files (.*) and (.*) differ$"));
    const QRegularExpression only(QStringLiteral("^Only in (.*): (.*)$"));
    // Cuts the side's root off: left/d gives d, and the root itself an empty string. The added
    // slash keeps a folder whose name merely begins like the root from matching.
    const auto relative = [&](const QString &path) {
        for (const QString &root : {left, right}) {
            if (path == root)
                return QString();
            if (path.startsWith(root + QLatin1Char('/')))
                return path.mid(root.size() + 1);
        }
        return path;
    };
    for (const QString &line : QString::fromUtf8(diff.readAllStandardOutput())
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (const auto m = differ.match(line); m.hasMatch()) {
            paths << relative(m.captured(1));
        } else if (const auto o = only.match(line); o.hasMatch()) {
            const QString folder = relative(o.captured(1));
            paths << (folder.isEmpty() ? o.captured(2) : folder + QLatin1Char('/') + o.captured(2));
        }
    }
    paths.sort();
    return paths;
}

// The walk's differences as `diff -rq` reports them: changed files, and one-sided
// entries whose folder is on both sides.
QStringList walkDifferences(const QList<FolderWalkEntry> &entries)
{
    QStringList paths;
    QStringList oneSidedFolders;
    for (const FolderWalkEntry &e : entries) {
        const bool oneSided = e.status == DiffStatus::added || e.status == DiffStatus::removed;
        // Works because the walk lists a folder before its contents. With gone/ remembered,
        // gone/deep/f is skipped, as diff names gone alone; the slash keeps gone2 from being taken
        // for its content.
        const bool inside = std::any_of(oneSidedFolders.begin(), oneSidedFolders.end(),
                                        [&](const QString &f) { return e.path.startsWith(f); });
        if (inside)
            continue;
        if (oneSided) {
            paths << e.path;
            if (e.isDir)
                oneSidedFolders << e.path + QLatin1Char('/');
        } else if (!e.isDir && e.status != DiffStatus::same) {
            // A modified folder is passed over: diff reports the files that changed in it.
            paths << e.path;
        }
    }
    paths.sort();
    return paths;
}

} // namespace

// Links to folders, followed as `diff -rq` follows them: each path is what it is there.
TEST_F(FolderWalk, LinkedFoldersAreComparedAtEveryPathLikeDiff)
{
    const struct
    {
        const char *name;
        std::function<void()> make;
        QStringList differences;
    } cases[] = {
        {"links that swap the folders they lead to",
         [&] {
             // a leads to x on the left and to y on the right, and f reads one through both;
             // through b it reads two on both sides. So a and b are same, and x/f and y/f alone
             // differ.
             writeFile(left, "x/f", "one\n");
             writeFile(left, "y/f", "two\n");
             writeFile(right, "x/f", "two\n");
             writeFile(right, "y/f", "one\n");
             linkRaw("x", left, "a");
             linkRaw("y", left, "b");
             linkRaw("y", right, "a");
             linkRaw("x", right, "b");
         },
         {"x/f", "y/f"}},
        {"a link met before the folder it leads to",
         [&] {
             // alink sorts before zdir, and its f is compared there as well: 1 against 2 is
             // reported at both paths.
             writeFile(left, "zdir/f", "1\n");
             writeFile(right, "zdir/f", "2\n");
             linkRaw("zdir", left, "alink");
             linkRaw("zdir", right, "alink");
         },
         {"alink/f", "zdir/f"}},
        {"two links to one folder",
         [&] {
             // The folder d is reached as d, p and sub/q. Each path shows the changed f and the
             // left-only file, 3 * 2 = 6 differences.
             writeFile(left, "d/f", "1\n");
             writeFile(right, "d/f", "2\n");
             writeFile(left, "d/only", "x\n");
             for (const QString &side : {left, right}) {
                 linkRaw("d", side, "p");
                 linkRaw("../d", makeFolder(side, "sub"), "q");
             }
         },
         {"d/f", "d/only", "p/f", "p/only", "sub/q/f", "sub/q/only"}},
        {"a link to a folder against the folder itself",
         [&] {
             // On the left other is a link to real, on the right a true folder; with equal
             // contents the kind of entry makes no difference.
             writeFile(left, "real/f", "1\n");
             writeFile(right, "real/f", "1\n");
             writeFile(right, "other/f", "1\n");
             linkRaw("real", left, "other");
         },
         {}},
    };
    for (const auto &c : cases) {
        // The cases share one temporary folder, so what the previous one made must go first.
        QDir(left).removeRecursively();
        QDir(right).removeRecursively();
        makeFolder(dir.path(), "left");
        makeFolder(dir.path(), "right");
        c.make();
        EXPECT_EQ(walkDifferences(walkDirectories(left, right)), c.differences) << c.name;
        // Checks the expected list itself against diff; without a usable diff the walk's own check
        // still counts.
        if (const std::optional<QStringList> byDiff = diffRq(left, right)) {
            EXPECT_EQ(*byDiff, c.differences) << c.name;
        }
    }
}

TEST_F(FolderWalk, TooManyEntriesIsAnError)
{
    for (const char *name : {"a", "b", "c", "d"})
        writeFile(left, QString::fromLatin1(name), "1");
    // The cap is the number of entries allowed: four entries pass with 4, and 3 is one too few.
    EXPECT_EQ(walkDirectories(left, right, QString(), 4).size(), 4);
    try {
        walkDirectories(left, right, QString(), 3);
        FAIL() << "no error";
    } catch (const HeadlessError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("the folders hold more than 3 entries"));
    }
}

TEST(FilesIdentical, ComparesEveryChunk)
{
    QTemporaryDir dir;
    // At 716800 bytes, a comparison that stopped early would miss the one byte changed below.
    QByteArray big(700 * 1024, 'a');
    const QString a = writeFile(dir.path(), QStringLiteral("a"), big);
    const QString b = writeFile(dir.path(), QStringLiteral("b"), big);
    big[big.size() - 1] = 'b';
    const QString c = writeFile(dir.path(), QStringLiteral("c"), big);
    const QString d = writeFile(dir.path(), QStringLiteral("d"), big.left(100));
    EXPECT_TRUE(filesIdentical(a, b));
    EXPECT_FALSE(filesIdentical(a, c)); // differs in the last byte of the last chunk
    EXPECT_FALSE(filesIdentical(a, d));
    EXPECT_FALSE(filesIdentical(a, QString()));
    EXPECT_FALSE(filesIdentical(a, dir.path() + QStringLiteral("/missing")));
    EXPECT_FALSE(filesIdentical(dir.path(), dir.path()));
}

TEST(ReadFileBytesOrNull, WholeFileOrNone)
{
    QTemporaryDir dir;
    // The length is given because the zero byte would end the text after a; the CR and LF must
    // come back unchanged too.
    const QByteArray bytes("a\0b\r\n", 5);
    const QString path = writeFile(dir.path(), QStringLiteral("f"), bytes);
    EXPECT_EQ(readFileBytesOrNull(path), std::optional<QByteArray>(bytes));
    EXPECT_EQ(readFileBytesOrNull(dir.path()), std::nullopt);
    EXPECT_EQ(readFileBytesOrNull(dir.path() + QStringLiteral("/missing")), std::nullopt);
}

} // namespace

using quorvane::testing::asOrdinaryUser;

// A folder that cannot be listed is no empty folder: it is reported with its
// error, the walk goes on, and the run is incomplete.
TEST_F(FolderWalk, FolderThatCannotBeListedIsAnErrorNeverSame)
{
    writeFile(left, QStringLiteral("priv/a.txt"), "1");
    writeFile(right, QStringLiteral("priv/a.txt"), "2");
    writeFile(left, QStringLiteral("gone/b.txt"), "b");
    writeFile(left, QStringLiteral("z.txt"), "z");
    writeFile(right, QStringLiteral("z.txt"), "z");
    // QTemporaryDir makes its folder for the owner alone, so another user needs these modes to
    // reach the sides. The chmod calls at the end give the rights back so the folders can be
    // removed.
    for (const QString &folder : {dir.path(), left, right, left + "/gone", right + "/priv"})
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(left + "/priv").constData(), 0);
    ::chmod(QFile::encodeName(left + "/gone").constData(), 0);
    // Root can list a folder whatever its mode, so the checks go through asOrdinaryUser.
    asOrdinaryUser(dir.path(), [&] {
        const QList<FolderWalkEntry> entries = walkDirectories(left, right);
        // Neither gone/b.txt nor priv/a.txt is listed, although priv can be read on the right.
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0].path, "gone");
        EXPECT_EQ(entries[0].status, DiffStatus::removed);
        EXPECT_EQ(entries[0].error, left + "/gone: Permission denied");
        EXPECT_EQ(entries[1].path, "priv");
        // priv counts as modified, because two folders of which one is unread cannot be called
        // same.
        EXPECT_EQ(entries[1].status, DiffStatus::modified);
        EXPECT_EQ(entries[1].error, left + "/priv: Permission denied");
        EXPECT_EQ(entries[2], (FolderWalkEntry{false, "z.txt", DiffStatus::same}));

        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        EXPECT_EQ(compareDirectoriesForCli(left, right, HeadlessFormat::unified, out, err),
                  FolderCliOutcome::incomplete);
        EXPECT_EQ(err.data(), ("Error: cannot list " + left + "/gone: Permission denied\n" +
                               "Error: cannot list " + left + "/priv: Permission denied\n")
                                  .toUtf8());
        EXPECT_TRUE(out.data().contains("\n[~] priv/\n")) << out.data().constData();
    });
    ::chmod(QFile::encodeName(left + "/priv").constData(), 0755);
    ::chmod(QFile::encodeName(left + "/gone").constData(), 0755);
}

// A name with a line feed cannot forge a line of the listing.
TEST_F(FolderWalk, NamesWithControlCharactersArePrintedQuoted)
{
    // Here valid names are quoted too when they hold control characters: the line feed, byte 0A,
    // becomes \x0A. An escape byte printed raw could change how a terminal shows the listing.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"new\nline", QStringLiteral("\"new\\x0Aline\"")},
        {"tab\there", QStringLiteral("\"tab\\x09here\"")},
        {"esc\x1b[31m", QStringLiteral("\"esc\\x1B[31m\"")},
        {"del\x7f", QStringLiteral("\"del\\x7F\"")},
        {"plain", QStringLiteral("plain")},
        // A name that looks like such a form is quoted as before.
        {"\"new\\x0Aline\"", QStringLiteral("\"\\\"new\\\\x0Aline\\\"\"")},
    };
    for (const auto &[name, printed] : cases)
        EXPECT_EQ(printedNameOf(name), printed) << name.toHex().constData();
    writeRaw(left, "new\nline", "1");
    writeRaw(right, "new\nline", "1");
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    EXPECT_EQ(compareDirectoriesForCli(left, right, HeadlessFormat::unified, out, err),
              FolderCliOutcome::same);
    EXPECT_TRUE(out.data().endsWith("\n[=] \"new\\x0Aline\"\n")) << out.data().constData();
    // A raw line feed in the name would make this 4.
    EXPECT_EQ(out.data().count('\n'), 3);
}
