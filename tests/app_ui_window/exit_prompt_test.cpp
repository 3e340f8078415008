#include "window_fixture.h"

#include "app/ui/home_window_dialog.h"
#include "app/ui/tab_strip.h"

#include <QLabel>
#include <QTest>

namespace quorvane::testing {
namespace {

const QString kA = QStringLiteral("/work/a.txt");
const QString kB = QStringLiteral("/work/b.txt");

class CloseTabPrompt : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        build();
    }
    void closeCurrentWithKey() { QTest::keyClick(window_.get(), Qt::Key_W, Qt::ControlModifier); }
};

TEST_F(CloseTabPrompt, TabsWithoutUnsavedSidesCloseAtOnce)
{
    state_->addTab(ComparisonType::file, kA, kB);
    state_->addTab(ComparisonType::file, QStringLiteral("https://example.org/a.txt"), kB);
    state_->setDocumentLines(QStringLiteral("https://example.org/a.txt"), {"edited"});
    state_->addTab(ComparisonType::file, QStringLiteral("__clipboard__"), QString());
    state_->setDocumentLines(QStringLiteral("__clipboard__"), {"x"});
    state_->openGitRepository(QStringLiteral("/work/repo"));
    state_->openComparison(QStringLiteral("/work"), QStringLiteral("/other"));
    state_->setDocumentLines(QStringLiteral("/work"), {"folders never prompt"});
    while (!tabs().isEmpty()) {
        closeCurrentWithKey();
        EXPECT_EQ(openDialog(), nullptr) << tabs().size();
    }
    // The remote side's edits stay in memory.
    EXPECT_TRUE(state_->hasDocument(QStringLiteral("https://example.org/a.txt")));
}

TEST_F(CloseTabPrompt, AnswersOfTheTabPrompt)
{
    state_->addTab(ComparisonType::file, kA, kB);
    state_->setDocumentLines(kB, {"edited"});
    state_->setEditedBytes(kA, QByteArray("\x01\x02", 2));

    closeCurrentWithKey();
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(openDialog()->objectName(), QStringLiteral("tabUnsavedPrompt"));
    // A click beside the card does not answer.
    QTest::mouseClick(openDialog(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_NE(openDialog(), nullptr);
    answerDialog(QStringLiteral("Cancel"));
    EXPECT_EQ(tabs().size(), 1);
    EXPECT_TRUE(state_->hasDocument(kB));

    failingSaves_ = QStringList{kB};
    closeCurrentWithKey();
    answerDialog(QStringLiteral("Save"));
    EXPECT_EQ(tabs().size(), 1) << "a failed save keeps the tab";
    EXPECT_TRUE(state_->hasDocument(kB));
    EXPECT_TRUE(notices_.last().startsWith(QStringLiteral("Save failed: ")));

    failingSaves_.clear();
    QTest::mouseClick(window_->tabStrip()->chip(0)->closeButton(), Qt::LeftButton);
    answerDialog(QStringLiteral("Save"));
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_EQ(savedPaths_, (QStringList{kA, kB})) << "left, then right";
}

TEST_F(CloseTabPrompt, DiscardDropsTheEditsAndCloses)
{
    state_->addTab(ComparisonType::file, kA, kB);
    state_->setDocumentLines(kA, {"edited"});
    state_->openThreeWay(QStringLiteral("/m/base"), QStringLiteral("/m/l"),
                         QStringLiteral("/m/out"), QStringLiteral("/m/r"));
    state_->setDocumentLines(QStringLiteral("/m/out"), {"merged"});
    closeCurrentWithKey();
    answerDialog(QStringLiteral("Discard"));
    EXPECT_EQ(tabs().size(), 1);
    EXPECT_FALSE(state_->hasDocument(QStringLiteral("/m/out")));
    closeCurrentWithKey();
    answerDialog(QStringLiteral("Discard"));
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_FALSE(state_->hasDocument(kA));
    EXPECT_TRUE(savedPaths_.isEmpty());
}

TEST_F(CloseTabPrompt, MergeTabSavesOnlyItsOutput)
{
    state_->openThreeWay(QStringLiteral("/m/base"), QStringLiteral("/m/l"),
                         QStringLiteral("/m/out"), QStringLiteral("/m/r"));
    // Edits of the inputs are not this tab's to save.
    state_->setDocumentLines(QStringLiteral("/m/l"), {"left edit"});
    state_->setDocumentLines(QStringLiteral("/m/out"), {"merged"});
    closeCurrentWithKey();
    answerDialog(QStringLiteral("Save"));
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_EQ(savedPaths_, (QStringList{"/m/out"}));
    EXPECT_TRUE(state_->hasDocument(QStringLiteral("/m/l")));
}

struct ExitCase
{
    const char *name;
    bool mergeMode;
    const char *answer;
    bool failSave;
    bool expectClosed;
    std::optional<int> expectedExitCode;
};

class ExitPrompt : public WindowFixture, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ExitPrompt, Answers)
{
    const ExitCase c = GetParam();
    AppLaunch launch;
    launch.mergeMode = c.mergeMode;
    build(launch);
    state_->addTab(ComparisonType::file, kA, kB);
    state_->addTab(ComparisonType::file, kB, QStringLiteral("/work/c.txt"));
    state_->setDocumentLines(kB, {"edited in both tabs"});
    state_->setDocumentLines(kA, {"edited"});
    if (c.failSave)
        failingSaves_ = QStringList{kB};

    window_->close();
    ASSERT_TRUE(window_->isVisible());
    OverlayDialog *prompt = openDialog();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->objectName(), QStringLiteral("exitUnsavedPrompt"));
    auto *body = prompt->findChild<QLabel *>(QStringLiteral("dialogBody"));
    ASSERT_NE(body, nullptr);
    // b.txt is open in two tabs and counts once.
    EXPECT_TRUE(body->property("plainText").toString().startsWith(QStringLiteral("2 files")))
        << body->property("plainText").toString().toStdString();

    answerDialog(QString::fromUtf8(c.answer));
    EXPECT_EQ(!window_->isVisible() || !exitCodes_.isEmpty(), c.expectClosed) << c.name;
    if (c.expectedExitCode) {
        EXPECT_EQ(exitCodes_, (QList<int>{*c.expectedExitCode})) << c.name;
    } else {
        EXPECT_TRUE(exitCodes_.isEmpty()) << c.name;
    }
    if (QString::fromUtf8(c.answer) == QStringLiteral("Save all") && !c.failSave) {
        EXPECT_EQ(savedPaths_, (QStringList{kA, kB}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitPrompt,
    ::testing::Values(ExitCase{"cancel", false, "Cancel", false, false, std::nullopt},
                      ExitCase{"save all", false, "Save all", false, true, std::nullopt},
                      ExitCase{"discard all", false, "Discard all", false, true, std::nullopt},
                      ExitCase{"failed save", false, "Save all", true, false, std::nullopt},
                      ExitCase{"merge save all", true, "Save all", false, true, 0},
                      ExitCase{"merge discard all", true, "Discard all", false, true, 1},
                      ExitCase{"merge cancel", true, "Cancel", false, false, std::nullopt},
                      ExitCase{"merge failed save", true, "Save all", true, false, std::nullopt}));

TEST_F(WindowFixture, ExitWithoutEditsAsksNothing)
{
    build();
    state_->addTab(ComparisonType::file, kA, kB);
    state_->setDocumentLines(QStringLiteral("__clipboard__"), {"clip"});
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(WindowFixture, OneUnsavedFileUsesTheSingularText)
{
    build();
    state_->addTab(ComparisonType::file, kA, kB);
    state_->setDocumentLines(kA, {"edited"});
    EXPECT_FALSE(window_->close());
    auto *body = openDialog()->findChild<QLabel *>(QStringLiteral("dialogBody"));
    EXPECT_EQ(body->property("plainText").toString(),
              QStringLiteral("1 file has unsaved changes across open tabs.\nDo you want to save "
                             "before closing?"));
}

TEST_F(WindowFixture, EditedBytesOfALocalSideCountAtExit)
{
    build();
    state_->addTab(ComparisonType::file, kA, kB);
    state_->setEditedBytes(kB, QByteArray("\x00\xff", 2));
    state_->setEditedBytes(QStringLiteral("https://example.org/b.bin"), QByteArray("x"));
    EXPECT_FALSE(window_->close());
    auto *body = openDialog()->findChild<QLabel *>(QStringLiteral("dialogBody"));
    EXPECT_TRUE(body->property("plainText").toString().startsWith(QStringLiteral("1 file ")));
    answerDialog(QStringLiteral("Save all"));
    EXPECT_EQ(savedPaths_, (QStringList{kB}));
    EXPECT_FALSE(window_->isVisible());
}

} // namespace
} // namespace quorvane::testing
