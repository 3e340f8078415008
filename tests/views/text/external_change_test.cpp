// The text screen's watch of its files, on real temporary folders with the file
// system's own events.
#include "tests/views/text/test_support.h"

#include "app/core/file_change_watch.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "views/text/comparison_export.h"
#include "views/text/diff_view.h"
#include "views/text/text_compare_view.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

using quorvane::testing::writeFile;

// Answers a request for a save path with a fixed one and shows no window, so an export can run
// unattended. The parent and both texts are ignored, and the result is never empty, so cancelling
// cannot be tested with it.
class AnswerWith : public SaveFileDialog
{
public:
    explicit AnswerWith(QString path)
        : m_path(std::move(path))
    {
    }
    std::optional<QString> choose(QWidget *, const QString &, const QString &) override
    {
        return m_path;
    }

private:
    QString m_path;
};

// Each test gets its own folder with two files that share their first line and differ in the
// second. Tests change the files on disk, let the watch react and then look for the prompt among
// the view's children.
class ExternalChangeTest : public ::testing::Test
{
protected:
    // The files are written before the screen opens, so both exist when it loads them and their
    // creation comes before the comparison starts.
    void SetUp() override
    {
        leftPath = parts.dir.filePath("left.txt");
        rightPath = parts.dir.filePath("right.txt");
        writeFile(leftPath, "one\ntwo\n");
        writeFile(rightPath, "one\nthree\n");
        parts.open(leftPath, rightPath);
    }

    void waitIdle() { parts.waitIdle(); }

    // Every prompt that came up, answered or not.
    int prompts() const
    {
        // Counts the named dialogs that exist as children of the view at this moment. One that has
        // been deleted is no longer found, so tests that expect a count of 1 read it before
        // answering.
        return int(
            view->findChildren<OverlayDialog *>(QStringLiteral("externalChangePrompt")).size());
    }

    OverlayDialog *openPrompt() const
    {
        // The open overlay could be a different dialog, so the object name is compared and
        // anything else counts as no prompt.
        OverlayDialog *dialog = OverlayDialog::openDialogOf(view.get());
        return dialog && dialog->objectName() == QLatin1String("externalChangePrompt") ? dialog
                                                                                       : nullptr;
    }

    // Long enough for the debounce and the check behind it.
    static void settle() { QTest::qWait(FileChangeWatch::debounceMs + 400); }

    void waitForPrompt()
    {
        // Gives up silently after 200 steps of 5 ms, about one second, so a caller that needs the
        // prompt must check for it afterwards.
        for (int i = 0; i < 200 && !openPrompt(); ++i)
            QTest::qWait(5);
    }

    void answer(const QString &label)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with the prompt unanswered.
        OverlayDialog *dialog = openPrompt();
        ASSERT_TRUE(dialog);
        PlainTextButton *button = dialog->button(label);
        ASSERT_TRUE(button);
        button->click();
        QTest::qWait(1); // the answered prompt goes
        waitIdle();
    }

    // Changes the left text in the session only and leaves the file on disk alone. The lines are
    // given as splitting at line breaks would give them, so "one\nedited\n" is "one", "edited" and
    // an empty string.
    void editLeft(const QStringList &lines)
    {
        view->session().applyEdit({Side::left, lines, std::nullopt, true});
        waitIdle();
    }

    QString rowText(int row, Side side) const
    {
        // Rows count from 0. A side without text in this row comes back as an empty string, so it
        // looks the same as an empty line.
        const DiffRow &r = view->rows()->at(row);
        return (side == Side::left ? r.leftText : r.rightText).value_or(QString());
    }

    quorvane::testing::TextScreenParts parts;
    // A reference to the pointer inside parts, so it sees the view that SetUp opens later, and
    // resetting it destroys the real view. It must stay declared after parts, because members are
    // initialised in that order.
    std::unique_ptr<TextCompareView> &view = parts.view;
    QString leftPath;
    QString rightPath;
};

TEST_F(ExternalChangeTest, WritesCloseTogetherBringOnePromptAfterTheLast)
{
    // Both watches must exist before the first write, or its event could be missed.
    ASSERT_TRUE(view->watchOf(true) && view->watchOf(false));
    writeFile(leftPath, "one\nfirst\n");
    QTest::qWait(200);
    writeFile(leftPath, "one\nsecond\n");
    // Started after the second write has returned, so the watch may have begun counting slightly
    // earlier. The 10 ms taken off the lower bound below allows for that.
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    waitForPrompt();
    ASSERT_TRUE(openPrompt());
    EXPECT_GE(sinceSecond.elapsed(), FileChangeWatch::debounceMs - 10);
    // Its texts, and a click beside the card does not answer it.
    OverlayDialog *prompt = openPrompt();
    const QStringList labels = {QStringLiteral("Reload"), QStringLiteral("Keep my changes"),
                                QStringLiteral("Discard my changes")};
    QStringList shown;
    for (PlainTextButton *button : prompt->buttons())
        shown << button->text();
    EXPECT_EQ(shown, labels);
    EXPECT_EQ(prompt->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("File modified externally"));
    // The point (3, 3) is in the overlay's corner, outside the card.
    QTest::mouseClick(prompt, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(prompt->isVisible());

    // Changes while it is open bring no second one.
    writeFile(leftPath, "one\nthird\n");
    // The other side is changed too, so one open prompt has to hold back a second for either file.
    writeFile(rightPath, "one\nfourth\n");
    settle();
    EXPECT_EQ(prompts(), 1);
}

TEST_F(ExternalChangeTest, WhichEventsCount)
{
    const QString other = parts.dir.filePath("other.txt");
    const QString replacement = parts.dir.filePath("left.txt.new");
    struct Case
    {
        const char *name;
        std::function<void()> action;
        bool prompts;
    };
    // The cases share one folder and run in this order. Deleting left.txt leaves it missing for
    // the next case to create again, and the last one moves it away, so reordering them changes
    // what each action does.
    const std::vector<Case> cases = {
        {"another file of the folder", [&] { writeFile(other, "x"); }, false},
        {"the file deleted", [&] { QFile::remove(leftPath); }, false},
        {"the file created again", [&] { writeFile(leftPath, "back\n"); }, true},
        {"a file renamed onto the path",
         [&] {
             writeFile(replacement, "renamed\n");
             QTest::qWait(FileChangeWatch::debounceMs + 300); // its own creation is no change
             // QFile::rename does not overwrite an existing file, so the old one has to go first.
             QFile::remove(leftPath);
             QFile::rename(replacement, leftPath);
         },
         true},
        {"the file renamed away", [&] { QFile::rename(leftPath, other + ".moved"); }, true},
    };
    for (const Case &c : cases) {
        c.action();
        settle();
        EXPECT_EQ(bool(openPrompt()), c.prompts) << c.name;
        // Answering closes the prompt before the next case. Left open, it would make a case that
        // expects none fail and one that expects a prompt pass without its own event.
        if (openPrompt())
            answer(QStringLiteral("Keep my changes"));
    }
}

TEST_F(ExternalChangeTest, OwnSavesAndExportsBringNoPrompt)
{
    editLeft({QStringLiteral("one"), QStringLiteral("edited"), QString()});
    // The spy is attached before saving so that it records the signal. Its wait only notices a
    // signal that arrives while waiting, so the test relies on the save finishing through the
    // event loop.
    QSignalSpy saved(view.get(), &TextCompareView::saveFinished);
    view->saveSides();
    ASSERT_TRUE(saved.wait(5000));
    ASSERT_TRUE(saved.first().first().toBool());
    // A missing prompt proves something only once the debounce and the following check have had
    // time to run.
    settle();
    EXPECT_EQ(prompts(), 0);

    // The export is aimed at the right file of the comparison, so the program itself overwrites a
    // file it is watching.
    view->saveFileDialog = std::make_shared<AnswerWith>(rightPath);
    view->exportReport(QStringLiteral("patch"));
    for (int i = 0; i < 200 && view->diffView()->noticeText().isEmpty(); ++i)
        QTest::qWait(5);
    ASSERT_EQ(view->diffView()->noticeText(), QStringLiteral("Exported successfully"));
    settle();
    EXPECT_EQ(prompts(), 0);

    // Another program writing the same file afterwards still counts.
    writeFile(rightPath, "changed by someone else\n");
    settle();
    EXPECT_EQ(prompts(), 1);
}

TEST_F(ExternalChangeTest, EachAnswerLeavesItsState)
{
    struct Case
    {
        const char *answer;
        bool keepsDocument;
        const char *shownLeft; // the left text of row 1 afterwards
    };
    const Case cases[] = {
        {"Keep my changes", true, "edited"},
        {"Reload", false, "on disk"},
        {"Discard my changes", false, "on disk"},
    };
    // Each round first restores the file on disk. After "Keep my changes" the edited document is
    // still held, so a prompt raised by this write is answered with "Reload" to drop it before the
    // next edit.
    for (const Case &c : cases) {
        writeFile(leftPath, "one\ntwo\n");
        settle();
        if (openPrompt())
            answer(QStringLiteral("Reload"));
        editLeft({QStringLiteral("one"), QStringLiteral("edited"), QString()});
        // Confirms that the edit created a held document. Without it, finding none after "Reload"
        // or "Discard my changes" would prove nothing.
        ASSERT_TRUE(parts.state->hasDocument(leftPath));
        writeFile(leftPath, "one\non disk\n");
        waitForPrompt();
        answer(QLatin1String(c.answer));
        EXPECT_EQ(parts.state->hasDocument(leftPath), c.keepsDocument) << c.answer;
        // With "one\non disk\n" on disk, row 1 reads "on disk" once the file is loaded again,
        // while keeping the changes leaves "edited" there.
        EXPECT_EQ(rowText(1, Side::left), QLatin1String(c.shownLeft)) << c.answer;
        EXPECT_FALSE(view->promptOpen()) << c.answer;
    }
}

TEST_F(ExternalChangeTest, WatchesFollowThePathsAndEndWithTheScreen)
{
    const QString newLeft = parts.dir.filePath("new_left.txt");
    writeFile(newLeft, "one\nnew\n");
    // Works on a copy of the tab with only the left path replaced, so the right side keeps its
    // file.
    ComparisonTab tab = view->tab();
    tab.leftPath = newLeft;
    view->setTab(tab);
    waitIdle();
    ASSERT_TRUE(view->watchOf(true));
    EXPECT_EQ(view->watchOf(true)->path(), newLeft);

    // The old file still exists and changes, but nothing should be listening to it any more. The
    // write to the new path then shows that the left watch has moved and not just stopped.
    writeFile(leftPath, "old path changed\n");
    settle();
    EXPECT_EQ(prompts(), 0);
    writeFile(newLeft, "new path changed\n");
    settle();
    EXPECT_EQ(prompts(), 1);

    // A QPointer turns null when its object is destroyed, so the check after the reset shows that
    // the right watch ended with the view.
    QPointer<FileChangeWatch> watch = view->watchOf(false);
    view.reset();
    EXPECT_FALSE(watch);
    // Nothing is compared after this write. Running the event loop gives any leftover notification
    // the chance to fire while the view is already gone.
    writeFile(rightPath, "after the end\n");
    settle();
}

} // namespace
