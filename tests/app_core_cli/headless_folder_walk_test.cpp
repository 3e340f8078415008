/*
 * Checks the folder comparison and the byte helpers on small trees written to temporary folders.
 * The folder tests fill a left and a right side and mostly compare walk()'s text lines, so that
 * one expectation covers status, path, kind and order together. The remaining tests call the file
 * functions directly, including on folders and missing paths.
 */
#include "app/core/file_bytes.h"
#include "app/core/headless_folder_walk.h"
#include "cli_test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;
using cli_test::makeFolder;
using cli_test::writeFile;

namespace {

class FolderWalk : public ::testing::Test
{
protected:
    // Has to stay above left and right: members are initialised in the order of their declaration,
    // and both need this path.
    QTemporaryDir dir;
    QString left = makeFolder(dir.path(), QStringLiteral("left"));
    QString right = makeFolder(dir.path(), QStringLiteral("right"));

    // Gives one line per entry in the order of the walk, such as "added z/", where the slash marks
    // a folder.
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
    makeFolder(right, QStringLiteral("z"));
    // z comes first because it is a folder. The files of both sides are then sorted as one list,
    // so A from the right stands before b from the left.
    EXPECT_EQ(walk(), (QStringList{"added z/", "added A", "removed b"}));
}

TEST_F(FolderWalk, StatusesOfFilesAndFolders)
{
    // x is a file on the left and a folder on the right. That counts as one modified entry, shown
    // without a slash, and inner.txt inside the folder is not listed.
    writeFile(left, QStringLiteral("x"), "file");
    writeFile(right, QStringLiteral("x/inner.txt"), "not listed");
    writeFile(right, QStringLiteral("new/one.txt"), "1");
    writeFile(right, QStringLiteral("new/two.txt"), "2");
    writeFile(left, QStringLiteral("same/a.txt"), "a");
    writeFile(right, QStringLiteral("same/a.txt"), "a");
    // A folder found on one side only is still walked to the bottom, and deep gets a line of its
    // own.
    writeFile(left, QStringLiteral("gone/deep/f"), "f");
    // Both files are 4 bytes long, so the sizes cannot tell them apart and the contents have to be
    // read.
    writeFile(left, QStringLiteral("len.bin"), "abcd");
    writeFile(right, QStringLiteral("len.bin"), "abce");
    writeFile(left, QStringLiteral("empty"), "");
    writeFile(right, QStringLiteral("empty"), "");
    EXPECT_EQ(walk(),
              (QStringList{"removed gone/", "removed gone/deep/", "removed gone/deep/f",
                           "added new/", "added new/one.txt", "added new/two.txt", "same same/",
                           "same same/a.txt", "same empty", "modified len.bin", "modified x"}));
}

TEST_F(FolderWalk, ChangeInsideMarksEveryFolderAbove)
{
    writeFile(left, QStringLiteral("a/b/c.txt"), "1");
    writeFile(right, QStringLiteral("a/b/c.txt"), "2");
    // A folder's status depends on what lies below it, yet its line comes before those of its
    // contents.
    EXPECT_EQ(walk(), (QStringList{"modified a/", "modified a/b/", "modified a/b/c.txt"}));
}

TEST_F(FolderWalk, LinkBackToAnAncestorIsNotWalkedAgain)
{
    writeFile(left, QStringLiteral("sub/f.txt"), "1");
    writeFile(right, QStringLiteral("sub/f.txt"), "1");
    // Each link points to the root of its own side, so following it would lead through
    // sub/loop/sub/loop without end. It is listed once, as a folder, and so stands before f.txt.
    ASSERT_TRUE(QFile::link(left, left + QStringLiteral("/sub/loop")));
    ASSERT_TRUE(QFile::link(right, right + QStringLiteral("/sub/loop")));
    EXPECT_EQ(walk(), (QStringList{"same sub/", "same sub/loop/", "same sub/f.txt"}));
}

TEST_F(FolderWalk, FileSideListsNothing)
{
    writeFile(left, QStringLiteral("a.txt"), "1");
    // A plain file given as a side counts as having no entries, so a.txt appears as removed.
    const QString file = writeFile(dir.path(), QStringLiteral("plain.txt"), "x");
    const QList<FolderWalkEntry> entries = walkDirectories(left, file);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().status, DiffStatus::removed);
}

TEST(FilesIdentical, ComparesEveryChunk)
{
    QTemporaryDir dir;
    QByteArray big(700 * 1024, 'a');
    const QString a = writeFile(dir.path(), QStringLiteral("a"), big);
    const QString b = writeFile(dir.path(), QStringLiteral("b"), big);
    // Changed after a and b were written, so only c ends in 'b'. d gets the first 100 bytes, which
    // are all 'a', and thus differs from a in length alone.
    big[big.size() - 1] = 'b';
    const QString c = writeFile(dir.path(), QStringLiteral("c"), big);
    const QString d = writeFile(dir.path(), QStringLiteral("d"), big.left(100));
    EXPECT_TRUE(filesIdentical(a, b));
    EXPECT_FALSE(filesIdentical(a, c)); // differs in the last byte of the last chunk
    EXPECT_FALSE(filesIdentical(a, d));
    EXPECT_FALSE(filesIdentical(a, QString()));
    EXPECT_FALSE(filesIdentical(a, dir.path() + QStringLiteral("/missing")));
    // Folders cannot be read as files, so even a folder compared with itself is not identical.
    EXPECT_FALSE(filesIdentical(dir.path(), dir.path()));
}

TEST(ReadFileBytesOrNull, WholeFileOrNone)
{
    QTemporaryDir dir;
    // The explicit length keeps the zero byte, where a plain C string would end after the a. The
    // line end must come back as the same two bytes.
    const QByteArray bytes("a\0b\r\n", 5);
    const QString path = writeFile(dir.path(), QStringLiteral("f"), bytes);
    EXPECT_EQ(readFileBytesOrNull(path), std::optional<QByteArray>(bytes));
    EXPECT_EQ(readFileBytesOrNull(dir.path()), std::nullopt);
    EXPECT_EQ(readFileBytesOrNull(dir.path() + QStringLiteral("/missing")), std::nullopt);
}

} // namespace
