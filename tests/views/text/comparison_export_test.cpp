// The export flow of the text screen: the toolbar's dialog, the scripted save
// dialog, the write inside a save flow and the notices.
#include "tests/views/text/test_support.h"

#include "app/core/headless_command.h"
#include "app/core/remote_fetch_cli.h"
#include "app/core/write_guard.h"
#include "app/ui/home_window_dialog.h"
#include "views/text/comparison_export.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_toolbar.h"
#include "views/text/text_compare_view.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Answers the save dialog with a path given in advance (none: cancel) and
// remembers what it was asked.
class ScriptedSaveDialog : public SaveFileDialog
{
public:
    std::optional<QString> answer;
    // Runs inside choose, before the answer is returned, so a test can change things while the
    // dialog counts as open.
    std::function<void()> whileOpen;
    int asked = 0;
    QString suggestedName;
    QString extension;

    std::optional<QString> choose(QWidget *, const QString &name, const QString &ext) override
    {
        ++asked;
        suggestedName = name;
        extension = ext;
        if (whileOpen)
            whileOpen();
        return answer;
    }
};

// Stands in for the fetcher that the headless command requires. The tests compare local files, so
// any fetch is a mistake and throws.
class NoRemote : public RemoteFetcher
{
public:
    RemoteFetchedFile fetch(const RemoteSource &, const RemoteCredential &) override
    {
        throw std::logic_error("no remote here");
    }
};

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array, so tests that care
    // about existence ask QFile::exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ComparisonExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        leftPath = parts.dir.filePath("left.txt");
        rightPath = parts.dir.filePath("right.txt");
        // Line two differs and holds an ampersand and angle brackets, which the HTML export has to
        // escape. The right file also has an extra last line without a newline at its end.
        quorvane::testing::writeFile(leftPath, "one\ntwo & <three>\nfour\nfive\n");
        quorvane::testing::writeFile(rightPath, "one\ntwo & <3>\nfour\nfive\nsix");
        parts.open(leftPath, rightPath,
                   [this](TextCompareView &screen) { screen.saveFileDialog = dialog; });
    }

    static void waitUntil(const std::function<bool()> &done)
    {
        // Waits at most 500 times 10 ms, about five seconds, and then returns without failing.
        // Callers have to check the condition themselves afterwards.
        for (int i = 0; i < 500 && !done(); ++i)
            QTest::qWait(10);
    }

    // Empty when no notice is shown and also when the view is gone, so it can be called after the
    // tab was closed.
    QString noticeText() const { return view ? view->diffView()->noticeText() : QString(); }

    // How long the notice stays: the view's running timer of a notice's length.
    int noticeDuration() const
    {
        // Only the two known lengths count. A single-shot timer with another interval is skipped,
        // and 0 means that no notice timer is running.
        for (QTimer *timer : view->diffView()->findChildren<QTimer *>())
            if (timer->isActive() && timer->isSingleShot() &&
                (timer->interval() == 2000 || timer->interval() == 3000))
                return timer->interval();
        return 0;
    }

    // The export as a user runs it: the toolbar's button, then a row of its dialog.
    void exportThroughToolbar(const char *rowName)
    {
        view->diffView()->toolbar()->exportButton()->click();
        // The dialog is found through the window, as the click returns no handle to it. The ASSERT
        // checks leave only this helper, not the test that called it.
        OverlayDialog *exportDialog = OverlayDialog::openDialogOf(view->window());
        ASSERT_TRUE(exportDialog);
        ASSERT_EQ(exportDialog->objectName(), QStringLiteral("exportDialog"));
        auto *row = exportDialog->findChild<QAbstractButton *>(QLatin1String(rowName));
        ASSERT_TRUE(row);
        row->click();
        EXPECT_FALSE(exportDialog->isVisible());
    }

    void waitForNotice()
    {
        waitUntil([this] { return !noticeText().isEmpty(); });
    }

    // Runs the command line comparison inside the test process on the same two files. Only
    // standard output is returned; the error buffer is just a required argument.
    QByteArray headlessPatch() const
    {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        NoRemote remote;
        runHeadlessCommand(
            {QStringLiteral("--headless"), QStringLiteral("compare"), leftPath, rightPath}, out,
            err, remote);
        return out.data();
    }

    quorvane::testing::TextScreenParts parts;
    // A second name for the pointer held by parts, not an owner of its own. Resetting it destroys
    // the screen, and parts has to be declared first for the reference to bind to a finished
    // member.
    std::unique_ptr<TextCompareView> &view = parts.view;
    // Shared with the screen, so a test can change the answer after SetUp and still read the
    // dialog's fields once the screen has been destroyed.
    std::shared_ptr<ScriptedSaveDialog> dialog = std::make_shared<ScriptedSaveDialog>();
    QString leftPath;
    QString rightPath;
};

TEST_F(ComparisonExportTest, EachFormatSuggestsItsNameAndWritesTheTypedPath)
{
    struct Case
    {
        const char *row;
        const char *suggested;
        const char *extension;
        const char *typed;
    };
    const Case cases[] = {
        {"exportPatch", "comparison.patch", "patch", "my patch"},
        {"exportHtml", "comparison.html", "html", "report"},
    };
    for (const Case &c : cases) {
        const QString target = parts.dir.filePath(QLatin1String(c.typed));
        dialog->answer = target;
        // Needed because waitForNotice returns as soon as any text is there. With the old notice
        // still up, the second case would check the message of the first.
        view->diffView()->showNotice(QString(), false); // the last case's notice off
        exportThroughToolbar(c.row);
        EXPECT_EQ(dialog->suggestedName, QLatin1String(c.suggested));
        EXPECT_EQ(dialog->extension, QLatin1String(c.extension));
        waitForNotice();
        EXPECT_EQ(noticeText(), QStringLiteral("Exported successfully")) << c.row;
        EXPECT_EQ(noticeDuration(), 2000);
        // The name as typed: no extension added.
        EXPECT_TRUE(QFile::exists(target)) << c.typed;
        EXPECT_FALSE(QFile::exists(target + QLatin1Char('.') + QLatin1String(c.extension)));
    }
    // The patch is what the command line prints for the same two files.
    EXPECT_EQ(readBytes(parts.dir.filePath("my patch")), headlessPatch());
    // The right file's "two & <3>" must arrive in its table cell with the ampersand and both
    // brackets escaped.
    const QByteArray page = readBytes(parts.dir.filePath("report"));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\n"));
    EXPECT_TRUE(page.contains("<td class=\"ct\">two &amp; &lt;3&gt;</td>"));
}

// An export over a read-only file asks first, as a save does; the file keeps
// its mode.
TEST_F(ComparisonExportTest, AReadOnlyTargetIsWrittenOnlyAfterTheUserAgreed)
{
    const QString target = parts.dir.filePath("report.html");
    quorvane::testing::writeFile(target, "old");
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(target, readOnly));
    dialog->answer = target;
    // The same export runs twice, refused first and agreed to second. The order matters, since
    // Overwrite replaces the old content that the Cancel pass relies on.
    for (const QString &answer : {QStringLiteral("Cancel"), QStringLiteral("Overwrite")}) {
        exportThroughToolbar("exportHtml");
        OverlayDialog *prompt = OverlayDialog::openDialogOf(view->window());
        ASSERT_TRUE(prompt) << answer.toStdString();
        EXPECT_EQ(prompt->objectName(), QStringLiteral("readOnlyPrompt"));
        // Read while the prompt is open, so nothing may be written before the answer. On the
        // second pass it also shows that Cancel left the file alone.
        EXPECT_EQ(readBytes(target), "old");
        prompt->button(answer)->click();
    }
    waitForNotice();
    EXPECT_EQ(noticeText(), QStringLiteral("Exported successfully"));
    EXPECT_TRUE(readBytes(target).startsWith("<!DOCTYPE html>\n"));
    // Qt reports the current user's own access in separate bits beside owner, group and other.
    // They were not part of the mode set above, so they are masked out before comparing.
    EXPECT_EQ(QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              readOnly);
}

TEST_F(ComparisonExportTest, CancelWritesAndShowsNothing)
{
    // Cancel in the export dialog: no save dialog either.
    view->diffView()->toolbar()->exportButton()->click();
    OverlayDialog *exportDialog = OverlayDialog::openDialogOf(view->window());
    ASSERT_TRUE(exportDialog);
    exportDialog->button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(dialog->asked, 0);

    // Cancel in the save dialog.
    dialog->answer.reset();
    exportThroughToolbar("exportPatch");
    EXPECT_EQ(dialog->asked, 1);
    // The absence of a notice cannot be waited for, so the test gives a late one 50 ms to show up
    // before it checks.
    QTest::qWait(50);
    EXPECT_EQ(noticeText(), QString());
    EXPECT_TRUE(QDir(parts.dir.path()).entryList({QStringLiteral("*.patch")}).isEmpty());
}

TEST_F(ComparisonExportTest, FailuresShowTheErrorLonger)
{
    // A folder that does not exist.
    dialog->answer = parts.dir.filePath("missing/out.patch");
    // Calls the export directly instead of through the toolbar, as only the outcome of the write
    // matters here.
    view->exportReport(QStringLiteral("patch"));
    waitForNotice();
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Export failed: ")))
        << noticeText().toStdString();
    EXPECT_EQ(noticeDuration(), 3000);

    // A save flow already running.
    view->diffView()->showNotice(QString(), false);
    const QString target = parts.dir.filePath("out.patch");
    dialog->answer = target;
    {
        // Holds a save flow for a different file until the end of the block. The export must be
        // refused all the same, so one running flow blocks writes to other paths too.
        WriteGuard::Flow running = WriteGuard::begin({parts.dir.filePath("other")});
        view->exportReport(QStringLiteral("html"));
        // There is no wait before this check: the refusal has to be on screen by the time
        // exportReport returns.
        EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Export failed: ")))
            << noticeText().toStdString();
        EXPECT_TRUE(noticeText().contains(QStringLiteral("already in progress")));
        EXPECT_EQ(noticeDuration(), 3000);
    }
    // The flow has ended with the block above. The pause would reveal an export that had been put
    // off instead of refused.
    QTest::qWait(20);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ComparisonExportTest, ClosingTheTabWhileTheDialogIsOpenWritesNothing)
{
    const QString target = parts.dir.filePath("late.patch");
    dialog->answer = target;
    // Destroys the screen from within choose, so the chosen path comes back to an export whose
    // view no longer exists.
    dialog->whileOpen = [this] { view.reset(); };
    exportThroughToolbar("exportPatch");
    QTest::qWait(50);
    EXPECT_FALSE(view);
    EXPECT_FALSE(QFile::exists(target));
    // A flow left open here would make every later export fail as already in progress.
    EXPECT_FALSE(WriteGuard::isRunning());
}

} // namespace
