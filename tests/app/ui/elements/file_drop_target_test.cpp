/*
 * Sends made-up drags and drops to FileDropTarget and checks which callback fires, with which
 * paths and flag, and what the overlay, prompt and error pill show meanwhile. The fixture makes
 * real files and folders in a temporary directory, and makeTarget() lets both callbacks append to
 * one shared list, so a test drops first and then reads the list in order. The decision behind a
 * drop, decideDrop(), is tested on its own without a widget. The life of an error is tested
 * through the target's own timer instead of by waiting.
 */
#include "app/ui/drop_overlay.h"
#include "app/ui/file_drop_target.h"
#include "tests/support/file_drags.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// One callback call. For "one", second stays empty and flag means the left half on a two-sided
// target or a folder on a whole-area one; for "two", flag means that both paths are folders.
struct DropRecord
{
    QString kind;
    QString first;
    QString second;
    bool flag = false;
};

class DropFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here stops SetUp() before files are made in a directory that doesn't
        // exist, and gtest then skips the test body.
        ASSERT_TRUE(dir.isValid());
        fileA = makeFile("a.txt");
        fileB = makeFile("b.txt");
        fileC = makeFile("c.txt");
        folderA = makeFolder("left");
        folderB = makeFolder("right");
    }

    QString makeFile(const char *name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\n");
        // Native separators, because the tests compare these strings directly with the paths the
        // callbacks report.
        return QDir::toNativeSeparators(path);
    }

    QString makeFolder(const char *name)
    {
        EXPECT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(name)));
        return QDir::toNativeSeparators(dir.filePath(QString::fromLatin1(name)));
    }

    // The callbacks keep a pointer to the fixture, so a target must not outlive it; the tests hold
    // theirs in a local unique_ptr. The width of 400 puts the middle at x = 200, which the drop
    // positions in the tests rely on.
    std::unique_ptr<FileDropTarget> makeTarget(FileDropTarget::Kind kind)
    {
        auto target = std::make_unique<FileDropTarget>(kind);
        target->resize(400, 300);
        target->onDropOne = [this](const QString &p, bool flag) {
            records.push_back({QStringLiteral("one"), p, QString(), flag});
        };
        target->onDropTwo = [this](const QString &a, const QString &b, bool flag) {
            records.push_back({QStringLiteral("two"), a, b, flag});
        };
        return target;
    }

    QTemporaryDir dir;
    QString fileA, fileB, fileC, folderA, folderB;
    std::vector<DropRecord> records;
};

TEST_F(DropFixture, DecisionByNumberAndKinds)
{
    // Answers by comparing names, so decideDrop() is tested without a look at the disk; a path
    // other than the two folders counts as a file.
    const auto isFolder = [this](const QString &p) { return p == folderA || p == folderB; };
    struct Case
    {
        QStringList paths;
        DropDecision::Kind kind;
        bool bothFolders;
        QString error;
    };
    // The mixed pair appears in both orders, since the result must not depend on which item comes
    // first. A rejection is the only outcome here that carries an error text.
    const Case cases[] = {
        {{}, DropDecision::Kind::nothing, false, {}},
        {{fileA}, DropDecision::Kind::one, false, {}},
        {{fileA, fileB}, DropDecision::Kind::two, false, {}},
        {{folderA, folderB}, DropDecision::Kind::two, true, {}},
        {{fileA, folderA},
         DropDecision::Kind::rejected,
         false,
         QStringLiteral("Drop two files or two folders - not mixed")},
        {{folderA, fileA},
         DropDecision::Kind::rejected,
         false,
         QStringLiteral("Drop two files or two folders - not mixed")},
        {{fileA, fileB, fileC},
         DropDecision::Kind::rejected,
         false,
         QStringLiteral("Drop 1 or 2 items at a time")},
    };
    for (const Case &c : cases) {
        const DropDecision d = decideDrop(c.paths, isFolder);
        EXPECT_EQ(d.kind, c.kind) << c.paths.join(',').toStdString();
        EXPECT_EQ(d.bothFolders, c.bothFolders);
        EXPECT_EQ(d.error, c.error);
    }
    // A path that doesn't exist is no folder, rather than an error.
    EXPECT_FALSE(isFolderOnDisk(dir.filePath(QStringLiteral("gone"))));
    EXPECT_TRUE(isFolderOnDisk(folderA));
}

TEST_F(DropFixture, TwoSidedReportsTheHalfAndRejectsBadDrops)
{
    auto target = makeTarget(FileDropTarget::Kind::twoSided);
    // x = 300 lies right of the middle at 200 and gives false; x = 50 lies left of it and gives
    // true.
    sendFileDrop(target.get(), QPoint(300, 100), {fileA});
    sendFileDrop(target.get(), QPoint(50, 100), {fileB});
    sendFileDrop(target.get(), QPoint(50, 100), {folderA, folderB});
    sendFileDrop(target.get(), QPoint(50, 100), {fileA, fileB});
    // Fatal, because the lines below index the list up to 3.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].first, fileA);
    EXPECT_FALSE(records[0].flag) << "right half";
    EXPECT_EQ(records[1].first, fileB);
    EXPECT_TRUE(records[1].flag) << "left half";
    EXPECT_EQ(records[2].kind, QStringLiteral("two"));
    EXPECT_EQ(records[2].first, folderA);
    EXPECT_EQ(records[2].second, folderB);
    EXPECT_TRUE(records[2].flag);
    // Two files dropped at x = 50 still give false: with two paths the flag tells folders from
    // files, not the half.
    EXPECT_FALSE(records[3].flag);
    EXPECT_FALSE(target->errorMessage());

    sendFileDrop(target.get(), QPoint(50, 100), {fileA, folderA});
    EXPECT_EQ(target->errorMessage(), FileDropTarget::mixedKindsMessage());
    EXPECT_FALSE(target->errorPill()->isHidden());
    EXPECT_EQ(target->errorPill()->message(), FileDropTarget::mixedKindsMessage());
    // Sent with no wait after the mixed drop, so the earlier message has to be replaced, not
    // merely set.
    sendFileDrop(target.get(), QPoint(50, 100), {fileA, fileB, fileC});
    EXPECT_EQ(target->errorMessage(), FileDropTarget::tooManyMessage());
    EXPECT_EQ(records.size(), 4u) << "rejected drops reach no callback";
    EXPECT_FALSE(target->isDragging());
    EXPECT_TRUE(target->overlay()->isHidden());
}

TEST_F(DropFixture, OverlayFollowsThePointerAndLeavesWithTheDrag)
{
    auto target = makeTarget(FileDropTarget::Kind::twoSided);
    target->show();
    // Drag events carry just a pointer to the mime data, so this object has to live until the last
    // event that uses it has been sent.
    auto data = fileDragData({fileA});
    sendDragEnter(target.get(), QPoint(350, 50), data.get());
    EXPECT_TRUE(target->isDragging());
    EXPECT_FALSE(target->overlay()->isHidden());
    EXPECT_FALSE(target->overLeftHalf());
    EXPECT_TRUE(target->overlay()->rightRegion()->isActive());
    EXPECT_FALSE(target->overlay()->leftRegion()->isActive());
    EXPECT_EQ(target->overlay()->rightRegion()->pill()->label(), QStringLiteral("DROP RIGHT"));

    // The same drag goes from x = 350 to x = 20, across the middle, so the active region and the
    // visible pill must change sides without a new enter event.
    QDragMoveEvent move(QPoint(20, 50), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.get(), &move);
    EXPECT_TRUE(target->overLeftHalf());
    EXPECT_TRUE(target->overlay()->leftRegion()->isActive());
    EXPECT_FALSE(target->overlay()->leftRegion()->pill()->isHidden());
    EXPECT_TRUE(target->overlay()->rightRegion()->pill()->isHidden());

    // Leaving ends the drag without a drop, which is why the list is still empty below.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target.get(), &leave);
    EXPECT_FALSE(target->isDragging());
    EXPECT_TRUE(target->overlay()->isHidden());
    EXPECT_TRUE(records.empty());
}

TEST_F(DropFixture, WholeAreaReportsFoldersAndTakesDropsFromTextFields)
{
    auto target = makeTarget(FileDropTarget::Kind::wholeArea);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // A QLineEdit accepts dropped text by itself, so this one shows whether the target gets hold
    // of the event first.
    auto *field = new QLineEdit;
    layout->addWidget(field);
    target->setChild(content);
    target->show();

    auto data = fileDragData({folderA});
    sendDragEnter(field, QPoint(5, 5), data.get());
    EXPECT_TRUE(target->isDragging()) << "a drag over a text field is the target's";
    EXPECT_FALSE(target->prompt()->isHidden());

    // The folder goes to the field and the file to the target itself, and both must end in the
    // same callback. On a whole-area target the flag tells a folder from a file, whatever the
    // position.
    sendFileDrop(field, QPoint(5, 5), {folderA});
    sendFileDrop(target.get(), QPoint(5, 5), {fileA});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].first, folderA);
    EXPECT_TRUE(records[0].flag) << "a folder";
    EXPECT_FALSE(records[1].flag);
    EXPECT_TRUE(field->text().isEmpty()) << "the field must not take the path as text";
    EXPECT_TRUE(target->prompt()->isHidden());

    sendFileDrop(target.get(), QPoint(5, 5), {fileA, fileB, fileC});
    EXPECT_EQ(target->errorMessage(), FileDropTarget::tooManyMessage());
}

TEST_F(DropFixture, ErrorPillLastsTwoSecondsAndANewErrorRestartsIt)
{
    auto target = makeTarget(FileDropTarget::Kind::twoSided);
    target->show();
    // Looked up by object name, so renaming the timer in the widget breaks this test.
    auto *timer = target->findChild<QTimer *>(QStringLiteral("dropErrorTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());

    sendFileDrop(target.get(), QPoint(50, 100), {fileA, folderA});
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 2000);

    // Pretend most of the 2 s went by; the next error must start them again.
    timer->start(10);
    // start(10) also set the timer's interval to 10, so the 2000 below can only come from a new
    // start. The remaining time is held against 1000, not 2000, to leave a slow machine up to a
    // second.
    sendFileDrop(target.get(), QPoint(50, 100), {fileA, fileB, fileC});
    EXPECT_EQ(target->errorMessage(), FileDropTarget::tooManyMessage());
    EXPECT_EQ(target->errorPill()->message(), FileDropTarget::tooManyMessage());
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_GT(timer->remainingTime(), 1000);

    // A drag while the pill shows lays the overlay under it; the drop clears the overlay.
    auto data = fileDragData({fileA});
    sendDragEnter(target.get(), QPoint(300, 50), data.get());
    EXPECT_FALSE(target->overlay()->isHidden());
    EXPECT_FALSE(target->errorPill()->isHidden());
    // Built by hand, because the enter event of this drag has already been sent above with the
    // same data.
    QDropEvent event(QPoint(300, 50), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.get(), &event);
    EXPECT_TRUE(target->overlay()->isHidden());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].flag) << "dropped on the right half";

    // Emits the timer's signal directly, so the hiding is tested without waiting out the two
    // seconds.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_FALSE(target->errorMessage());
    EXPECT_TRUE(target->errorPill()->isHidden());
}

TEST_F(DropFixture, PillsShowTheirTexts)
{
    auto whole = makeTarget(FileDropTarget::Kind::wholeArea);
    whole->show();
    auto data = fileDragData({fileA, fileB});
    sendDragEnter(whole.get(), QPoint(200, 150), data.get());
    ASSERT_FALSE(whole->prompt()->isHidden());
    // Mouse events must pass through the prompt to what lies under it.
    EXPECT_TRUE(whole->prompt()->testAttribute(Qt::WA_TransparentForMouseEvents));

    auto sided = makeTarget(FileDropTarget::Kind::twoSided);
    sided->show();
    sendDragEnter(sided.get(), QPoint(10, 10), data.get());
    EXPECT_EQ(sided->overlay()->leftRegion()->pill()->label(), QStringLiteral("DROP LEFT"));
    EXPECT_EQ(sided->overlay()->rightRegion()->pill()->label(), QStringLiteral("DROP RIGHT"));
    EXPECT_TRUE(sided->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));

    sendFileDrop(sided.get(), QPoint(10, 10), {fileA, folderA});
    const QRect pill = sided->errorPill()->geometry();
    // The sum of the horizontal and the vertical offset. QRect::center() gives whole pixels, so a
    // centred pill may be off by one in each direction, which makes 2 the most allowed.
    EXPECT_LE((pill.center() - sided->rect().center()).manhattanLength(), 2)
        << "the error pill is centred";
    EXPECT_TRUE(sided->errorPill()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
} // namespace quorvane
