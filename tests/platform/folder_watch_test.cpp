// The folder watch on real temporary folders, with the file system's own events.
#include "platform/folder_watch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class FolderWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        watch = FolderWatch::start(dir.path());
        ASSERT_TRUE(watch);
        QObject::connect(watch.get(), &FolderWatch::changed,
                         [this](const QList<FolderEvent> &batch) { events += batch; });
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // The events of one action: what arrives until the folder is quiet.
    QList<FolderEvent> after(const std::function<void()> &action)
    {
        events.clear();
        action();
        for (int i = 0; i < 100 && events.isEmpty(); ++i)
            QTest::qWait(5);
        QTest::qWait(30);
        return events;
    }

    static QList<FolderEventKind> kindsOf(const QList<FolderEvent> &list, const QString &path)
    {
        QList<FolderEventKind> kinds;
        for (const FolderEvent &e : list)
            if (e.path == path && (kinds.isEmpty() || kinds.last() != e.kind))
                kinds << e.kind;
        return kinds;
    }

    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    std::unique_ptr<FolderWatch> watch;
    QList<FolderEvent> events;
};

TEST_F(FolderWatchTest, ReportsEachKindWithItsPath)
{
    const QString a = path("a.txt");
    EXPECT_EQ(kindsOf(after([&] { write(a, "1"); }), a),
              (QList<FolderEventKind>{FolderEventKind::created, FolderEventKind::modified}));
    EXPECT_EQ(kindsOf(after([&] { write(a, "22"); }), a),
              QList<FolderEventKind>{FolderEventKind::modified});
    EXPECT_EQ(after([&] { QFile::rename(a, path("b.txt")); }),
              (QList<FolderEvent>{{FolderEventKind::moved, a, path("b.txt")}}));
    EXPECT_EQ(after([&] { QFile::remove(path("b.txt")); }),
              (QList<FolderEvent>{{FolderEventKind::deleted, path("b.txt"), {}}}));
}

TEST_F(FolderWatchTest, MovesAcrossTheFolderEdgeAreCreationsAndDeletions)
{
    const QString outside = elsewhere.filePath("x.txt");
    write(outside, "x");
    EXPECT_EQ(after([&] { QFile::rename(outside, path("in.txt")); }),
              (QList<FolderEvent>{{FolderEventKind::created, path("in.txt"), {}}}));
    EXPECT_EQ(after([&] { QFile::rename(path("in.txt"), outside); }),
              (QList<FolderEvent>{{FolderEventKind::deleted, path("in.txt"), {}}}));
}

TEST_F(FolderWatchTest, SubfoldersAreNotWatched)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QTest::qWait(30);
    EXPECT_TRUE(after([&] { write(path("sub/deep.txt"), "d"); }).isEmpty());
}

TEST(FolderWatchStart, AFolderThatCannotBeWatchedHasNoWatch)
{
    QTemporaryDir dir;
    EXPECT_FALSE(FolderWatch::start(dir.filePath("missing")));
    EXPECT_FALSE(FolderWatch::start(QStringLiteral("sftp://host/folder")));
}

// Linux tells paths apart by every byte; Windows unifies separators and case.
TEST(NormaliseWatchPath, FollowsThePlatformsRule)
{
    EXPECT_EQ(normaliseWatchPath(QStringLiteral("/tmp/a/./b/../c.txt")),
              normaliseWatchPath(QStringLiteral("/tmp/a/c.txt")));
#ifdef Q_OS_WIN
    EXPECT_EQ(normaliseWatchPath(QStringLiteral("C:\\Data\\File.TXT")),
              normaliseWatchPath(QStringLiteral("c:/data/file.txt")));
#else
    EXPECT_NE(normaliseWatchPath(QStringLiteral("/tmp/File.txt")),
              normaliseWatchPath(QStringLiteral("/tmp/file.txt")));
#endif
}

} // namespace
