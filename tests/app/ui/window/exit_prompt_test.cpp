/*
 * Checks the prompts that stand between unsaved edits and a closing tab, a closing window or the
 * end of a merge-mode run. A test builds the window over the fixture's state, adds tabs and edited
 * documents by path, closes by key, button or close(), and answers the overlay dialog that
 * openDialog() finds. Outcomes are read from the state and from recorded saves, notices and exit
 * codes, or from the bytes on disk once m_realSaves is set. The loops over real files destroy the
 * window and then dispose of the state and the tab manager before they build again.
 */
#include "window_fixture.h"

#include "app/core/text_document_save.h"
#include "app/core/write_guard.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/save_questions.h"
#include "app/ui/tab_strip.h"
#include "tests/support/ordinary_user.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace quorvane::testing {
namespace {

// Neither file is ever created. Unless m_realSaves is set, saves only show up in m_savedPaths, and
// a path in m_failingSaves makes its save fail.
const QString kA = QStringLiteral("/work/a.txt");
const QString kB = QStringLiteral("/work/b.txt");

// A file that cannot be opened reads as empty, just like an empty file, so callers compare with
// content that is not empty.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window is built in SetUp because these tests need no launch options; ExitPrompt has to wait
// for its parameter first.
class CloseTabPrompt : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        build();
    }
    void closeCurrentWithKey() { QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier); }
};

TEST_F(CloseTabPrompt, TabsWithoutUnsavedSidesCloseAtOnce)
{
    // Each tab here lacks an unsaved local file: unedited files, an edited remote address, edited
    // clipboard text, a repository, and folders. An edit alone is therefore not enough to cause a
    // question.
    m_state->addTab(ComparisonType::file, kA, kB);
    m_state->addTab(ComparisonType::file, QStringLiteral("https://example.org/a.txt"), kB);
    m_state->setDocumentLines(QStringLiteral("https://example.org/a.txt"), {"edited"});
    m_state->addTab(ComparisonType::file, QStringLiteral("__clipboard__"), QString());
    m_state->setDocumentLines(QStringLiteral("__clipboard__"), {"x"});
    m_state->openGitRepository(QStringLiteral("/work/repo"));
    m_state->openComparison(QStringLiteral("/work"), QStringLiteral("/other"));
    m_state->setDocumentLines(QStringLiteral("/work"), {"folders never prompt"});
    // The loop ends only when every tab has closed, and the dialog check after each key press
    // shows that none of them asked.
    while (!tabs().isEmpty()) {
        closeCurrentWithKey();
        EXPECT_EQ(openDialog(), nullptr) << tabs().size();
    }
    // The remote side's edits stay in memory.
    EXPECT_TRUE(m_state->hasDocument(QStringLiteral("https://example.org/a.txt")));
}

TEST_F(CloseTabPrompt, AnswersOfTheTabPrompt)
{
    m_state->addTab(ComparisonType::file, kA, kB);
    // The right side is edited as text lines and the left as raw bytes. Both kinds count as
    // unsaved, and the right one is edited first so that the save order checked at the end cannot
    // come from the order of editing.
    m_state->setDocumentLines(kB, {"edited"});
    m_state->setEditedBytes(kA, QByteArray("\x01\x02", 2));

    closeCurrentWithKey();
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(openDialog()->objectName(), QStringLiteral("tabUnsavedPrompt"));
    // A click beside the card does not answer.
    QTest::mouseClick(openDialog(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_NE(openDialog(), nullptr);
    answerDialog(QStringLiteral("Cancel"));
    EXPECT_EQ(tabs().size(), 1);
    EXPECT_TRUE(m_state->hasDocument(kB));

    // Only the right side fails. The tab and the right side's edits must survive that, so the user
    // can try again.
    m_failingSaves = QStringList{kB};
    closeCurrentWithKey();
    answerDialog(QStringLiteral("Save"));
    EXPECT_EQ(tabs().size(), 1) << "a failed save keeps the tab";
    EXPECT_TRUE(m_state->hasDocument(kB));
    EXPECT_TRUE(m_notices.last().startsWith(QStringLiteral("Save failed: ")));

    m_failingSaves.clear();
    // The chip's close button is a second way to the same prompt, used here for the retry. Over
    // the failed try and the retry together, each path is recorded as saved just once.
    QTest::mouseClick(m_window->tabStrip()->chip(0)->closeButton(), Qt::LeftButton);
    answerDialog(QStringLiteral("Save"));
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_EQ(m_savedPaths, (QStringList{kA, kB})) << "left, then right";
}

TEST_F(CloseTabPrompt, DiscardDropsTheEditsAndCloses)
{
    m_state->addTab(ComparisonType::file, kA, kB);
    m_state->setDocumentLines(kA, {"edited"});
    // The three-way tab is added last and so is the current one: the first Ctrl+W takes it, and
    // the second takes the file tab. Its third path is the output, the one side whose edits are
    // dropped here.
    m_state->openThreeWay(QStringLiteral("/m/base"), QStringLiteral("/m/l"),
                          QStringLiteral("/m/out"), QStringLiteral("/m/r"));
    m_state->setDocumentLines(QStringLiteral("/m/out"), {"merged"});
    closeCurrentWithKey();
    answerDialog(QStringLiteral("Discard"));
    EXPECT_EQ(tabs().size(), 1);
    EXPECT_FALSE(m_state->hasDocument(QStringLiteral("/m/out")));
    closeCurrentWithKey();
    answerDialog(QStringLiteral("Discard"));
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_FALSE(m_state->hasDocument(kA));
    EXPECT_TRUE(m_savedPaths.isEmpty());
}

TEST_F(CloseTabPrompt, MergeTabSavesOnlyItsOutput)
{
    m_state->openThreeWay(QStringLiteral("/m/base"), QStringLiteral("/m/l"),
                          QStringLiteral("/m/out"), QStringLiteral("/m/r"));
    // Edits of the inputs are not this tab's to save.
    m_state->setDocumentLines(QStringLiteral("/m/l"), {"left edit"});
    m_state->setDocumentLines(QStringLiteral("/m/out"), {"merged"});
    closeCurrentWithKey();
    answerDialog(QStringLiteral("Save"));
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_EQ(m_savedPaths, (QStringList{"/m/out"}));
    // The left input's edits are neither saved nor dropped: they stay in the state after the tab
    // has gone.
    EXPECT_TRUE(m_state->hasDocument(QStringLiteral("/m/l")));
}

// One answer to the exit prompt and its outcome. The answer is the label of the button to press,
// and failSave makes the save of b.txt fail.
struct ExitCase
{
    const char *name;
    bool mergeMode;
    const char *answer;
    bool failSave;
    bool expectClosed;
    // No value means that no exit code may be reported at all, which differs from reporting 0.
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
    // The two tabs have three different paths, of which a.txt and b.txt are edited. Counting per
    // side would give three unsaved files, since b.txt is in both tabs; counting per path gives
    // two.
    m_state->addTab(ComparisonType::file, kA, kB);
    m_state->addTab(ComparisonType::file, kB, QStringLiteral("/work/c.txt"));
    m_state->setDocumentLines(kB, {"edited in both tabs"});
    m_state->setDocumentLines(kA, {"edited"});
    if (c.failSave)
        m_failingSaves = QStringList{kB};

    // The close is refused while edits are unsaved: the window must stay visible and the prompt
    // appears over it.
    m_window->close();
    ASSERT_TRUE(m_window->isVisible());
    OverlayDialog *prompt = openDialog();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->objectName(), QStringLiteral("exitUnsavedPrompt"));
    auto *body = prompt->findChild<QLabel *>(QStringLiteral("dialogBody"));
    ASSERT_NE(body, nullptr);
    // b.txt is open in two tabs and counts once.
    EXPECT_TRUE(body->property("plainText").toString().startsWith(QStringLiteral("2 files")))
        << body->property("plainText").toString().toStdString();

    answerDialog(QString::fromUtf8(c.answer));
    // A run can end in two ways, by hiding the window or by reporting an exit code, so either one
    // counts as closed.
    EXPECT_EQ(!m_window->isVisible() || !m_exitCodes.isEmpty(), c.expectClosed) << c.name;
    if (c.expectedExitCode) {
        EXPECT_EQ(m_exitCodes, (QList<int>{*c.expectedExitCode})) << c.name;
    } else {
        EXPECT_TRUE(m_exitCodes.isEmpty()) << c.name;
    }
    // The text of b.txt was edited first, yet a.txt is saved first: the order follows the tabs and
    // their sides, and b.txt is saved once although two tabs show it.
    if (QString::fromUtf8(c.answer) == QStringLiteral("Save all") && !c.failSave) {
        EXPECT_EQ(m_savedPaths, (QStringList{kA, kB}));
    }
}

// Outside merge mode no exit code is reported. In merge mode, saving everything gives 0 and
// discarding gives 1, while Cancel and a failed save give none because the program goes on
// running.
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
    m_state->addTab(ComparisonType::file, kA, kB);
    // Clipboard text has no file to be saved to, so it does not hold up the exit even though it
    // was changed.
    m_state->setDocumentLines(QStringLiteral("__clipboard__"), {"clip"});
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(WindowFixture, OneUnsavedFileUsesTheSingularText)
{
    build();
    m_state->addTab(ComparisonType::file, kA, kB);
    m_state->setDocumentLines(kA, {"edited"});
    // The return value is false because the window waits for an answer; only one side is edited,
    // so the text must say "1 file has" and not use the plural.
    EXPECT_FALSE(m_window->close());
    auto *body = openDialog()->findChild<QLabel *>(QStringLiteral("dialogBody"));
    EXPECT_EQ(body->property("plainText").toString(),
              QStringLiteral("1 file has unsaved changes across open tabs.\nDo you want to save "
                             "before closing?"));
}

TEST_F(WindowFixture, EditedBytesOfALocalSideCountAtExit)
{
    build();
    m_state->addTab(ComparisonType::file, kA, kB);
    // The explicit length matters: the first byte is zero, and without a length the array would
    // end there and be empty. The edited bytes of the remote address are not counted, so the
    // prompt says one file and only b.txt is saved.
    m_state->setEditedBytes(kB, QByteArray("\x00\xff", 2));
    m_state->setEditedBytes(QStringLiteral("https://example.org/b.bin"), QByteArray("x"));
    EXPECT_FALSE(m_window->close());
    auto *body = openDialog()->findChild<QLabel *>(QStringLiteral("dialogBody"));
    EXPECT_TRUE(body->property("plainText").toString().startsWith(QStringLiteral("1 file ")));
    answerDialog(QStringLiteral("Save all"));
    EXPECT_EQ(m_savedPaths, (QStringList{kB}));
    EXPECT_FALSE(m_window->isVisible());
}

// The close and exit prompts' saves ask what the screens' own saves ask, before
// anything is written: a read-only file, and a file whose encoding cannot hold
// the text. A refusal keeps the tab or window with its edits.
TEST_F(WindowFixture, PromptSavesAskFirstForAReadOnlyFileOrAnEncodingThatCannotHoldTheText)
{
    // Each case writes a file with the given bytes and mode, edits it, and expects a second
    // question after the first prompt is answered. The prompt field is that question's object
    // name, and answer is the button pressed in it.
    struct Case
    {
        const char *name;
        QByteArray before;
        QStringList lines;
        QFileDevice::Permissions mode;
        bool atExit; // "Save all" of the exit prompt, else "Save" of the tab's
        const char *prompt;
        const char *answer;
        QByteArray after; // empty: nothing written
    };
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions readWrite = readOnly | QFileDevice::WriteOwner;
    // The bytes E9 and FC are é and ü in Latin-1 and do not form valid UTF-8 here, so the file
    // cannot be taken for UTF-8.
    const QByteArray latin1 = "caf\xE9\nend\xFC\n";
    // The added letter U+0142 has no place in Latin-1, which forces the encoding question; in
    // UTF-8 it becomes C5 82. The empty last entry stands for the final line break: "oneX" and ""
    // are written as "oneX\n".
    const QStringList typed{QStringLiteral("caf\u00E9\u0142"), QStringLiteral("end\u00FC"), {}};
    const Case cases[] = {
        {"read-only, tab, cancel",
         "one\n",
         {"oneX", ""},
         readOnly,
         false,
         "readOnlyPrompt",
         "Cancel",
         {}},
        {"read-only, exit, overwrite",
         "one\n",
         {"oneX", ""},
         readOnly,
         true,
         "readOnlyPrompt",
         "Overwrite",
         "oneX\n"},
        {"latin-1, tab, as UTF-8", latin1, typed, readWrite, false, "encodingPrompt",
         "Save as UTF-8", "caf\xC3\xA9\xC5\x82\nend\xC3\xBC\n"},
        {"latin-1, exit, keep editing",
         latin1,
         typed,
         readWrite,
         true,
         "encodingPrompt",
         "Keep editing",
         {}},
    };
    // Root may write a read-only file: the saves run as an ordinary user, in a
    // folder of that user's own.
    const QString folder = tempPath(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder must change hands while the process is still root. Under any other account it
    // already belongs to the user who runs the test.
    if (::getuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid),
                  0);
    }
    m_realSaves = true;
    // A failed ASSERT inside the lambda returns from the lambda only, which ends the loop over the
    // cases.
    asOrdinaryUser(m_dir.path(), [&] {
        for (const Case &c : cases) {
            const QString path = QDir(folder).filePath(QStringLiteral("side.txt"));
            // A read-only file left by the previous case could not be opened for writing. Removing
            // it needs write permission on the folder, not on the file.
            QFile::remove(path);
            {
                // The inner block closes the file, so its bytes are on disk before the mode is
                // changed and the window is built.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name;
                file.write(c.before);
            }
            // The mode is set after the write, as a read-only file would refuse the open above.
            ASSERT_TRUE(QFile::setPermissions(path, c.mode)) << c.name;
            build();
            m_state->addTab(ComparisonType::file, path, kB);
            m_state->setDocumentLines(path, c.lines);
            if (c.atExit) {
                m_window->close();
                answerDialog(QStringLiteral("Save all"));
            } else {
                QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier);
                answerDialog(QStringLiteral("Save"));
            }
            // Answering the first prompt must lead to another question and not to a write, so the
            // file is compared with its old bytes before that question is answered.
            ASSERT_NE(openDialog(), nullptr) << c.name;
            EXPECT_EQ(openDialog()->objectName(), QLatin1String(c.prompt)) << c.name;
            EXPECT_EQ(readBytes(path), c.before) << c.name << ": written before the answer";
            answerDialog(QString::fromUtf8(c.answer));
            const bool written = !c.after.isEmpty();
            EXPECT_EQ(readBytes(path), written ? c.after : c.before) << c.name;
            // A successful save removes the edited document from the state, while a refusal keeps
            // it. The window or tab follows the same rule: it goes if the file was written and
            // stays if not.
            EXPECT_EQ(m_state->hasDocument(path), !written) << c.name;
            if (c.atExit) {
                EXPECT_EQ(m_window->isVisible(), !written) << c.name;
            } else {
                EXPECT_EQ(tabs().isEmpty(), written) << c.name;
            }
            // Qt also reports what the current user may do, through the User flags. They are
            // masked out because the cases give only owner, group and other flags. An overwritten
            // read-only file must still be read-only afterwards.
            const QFileDevice::Permissions forUser =
                QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
            EXPECT_EQ(QFile::permissions(path) & ~forUser, c.mode) << c.name;
            // The next case builds its own window over the store.
            m_window.reset();
            m_state->dispose();
            m_tabManager->dispose();
        }
    });
}

// A merge output that does not exist yet is written in the base's format by
// the prompts' saves, as the merge screen's own save writes it.
TEST_F(WindowFixture, PromptSavesWriteANewMergeOutputAsTheBaseIs)
{
    // A failed ASSERT leaves only this helper, not the test that calls it.
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    };
    m_realSaves = true;
    for (const bool atExit : {false, true}) {
        SCOPED_TRACE(atExit ? "exit" : "tab");
        const QString base = tempPath(QStringLiteral("base.txt"));
        const QString out = tempPath(QStringLiteral("out.txt"));
        // The base has two traits the output must take over: E9 as a single Latin-1 byte, and CRLF
        // line ends.
        writeFile(base, "base \xE9\r\nend\r\n");
        writeFile(tempPath(QStringLiteral("l.txt")), "left \xE9\r\nend\r\n");
        writeFile(tempPath(QStringLiteral("r.txt")), "right \xE9\r\nend\r\n");
        // The first pass creates the output, so it is removed here; otherwise the second pass
        // would save over an existing file instead of a new one.
        QFile::remove(out);
        build();
        m_state->openThreeWay(base, tempPath(QStringLiteral("l.txt")), out,
                              tempPath(QStringLiteral("r.txt")));
        m_state->setDocumentLines(out, {QStringLiteral("merged \u00E9"), "end", ""});
        if (atExit) {
            m_window->close();
            answerDialog(QStringLiteral("Save all"));
        } else {
            QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier);
            answerDialog(QStringLiteral("Save"));
        }
        // The letter é fits the base's Latin-1, so no encoding question may follow. The three
        // lines then become "merged \xE9\r\nend\r\n"; UTF-8 would have given C3 A9 for the letter.
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_EQ(readBytes(out), QByteArray("merged \xE9\r\nend\r\n"));
        // The window is destroyed before the state and tab manager it was built over are disposed
        // of.
        m_window.reset();
        m_state->dispose();
        m_tabManager->dispose();
    }
}

// Closing the window while a save question is open, from the exit prompt, a
// tab's prompt or a screen's own save, opens no second prompt over it; the
// open question still decides, and the next close asks again.
TEST_F(WindowFixture, ACloseWhileASaveQuestionIsOpenStacksNoPrompt)
{
    enum class Route { exitPrompt, tabPrompt, screenSave };
    const QString path = tempPath(QStringLiteral("latin.txt"));
    const QStringList lines = {QStringLiteral("caf\u00E9\u0142"), {}};
    m_realSaves = true;
    // Three ways to reach the encoding question times two answers make six runs, each with its own
    // window.
    for (const Route route : {Route::exitPrompt, Route::tabPrompt, Route::screenSave}) {
        for (const char *answer : {"Keep editing", "Save as UTF-8"}) {
            SCOPED_TRACE(::testing::Message() << int(route) << " " << answer);
            {
                // The file is written anew for each run because "Save as UTF-8" leaves it in
                // another encoding, and the question would then not come up.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("caf\xE9\n");
            }
            build();
            m_state->addTab(ComparisonType::file, path, kB);
            m_state->setDocumentLines(path, lines);
            switch (route) {
            case Route::exitPrompt:
                m_window->close();
                answerDialog(QStringLiteral("Save all"));
                break;
            case Route::tabPrompt:
                QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier);
                answerDialog(QStringLiteral("Save"));
                break;
            case Route::screenSave:
                // This route calls the question directly, without a close prompt before it. The
                // inner function does the write and runs only once the question is answered with a
                // save, so what it refers to must still exist then.
                askBeforeSaving(m_window.get(), {{path, lines, std::nullopt, std::nullopt}}, [&] {
                    WriteGuard::run({path}, [&] { saveDocument(*m_state, path); });
                });
                break;
            }
            // An answered prompt is gone, as the event loop would have it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_NE(openDialog(), nullptr);
            ASSERT_EQ(openDialog()->objectName(), QStringLiteral("encodingPrompt"));
            // The close is refused without a new prompt. Visible dialogs are counted because
            // openDialog() returns just one and would not reveal a second underneath.
            EXPECT_FALSE(m_window->close());
            int open = 0;
            for (OverlayDialog *dialog : m_window->findChildren<OverlayDialog *>())
                open += dialog->isVisible();
            EXPECT_EQ(open, 1);
            ASSERT_EQ(openDialog()->objectName(), QStringLiteral("encodingPrompt"));
            answerDialog(QString::fromUtf8(answer));
            const bool saved = QString::fromUtf8(answer) == QStringLiteral("Save as UTF-8");
            EXPECT_EQ(readBytes(path),
                      saved ? QByteArray("caf\xC3\xA9\xC5\x82\n") : QByteArray("caf\xE9\n"));
            EXPECT_EQ(m_state->hasDocument(path), !saved);
            // Only the exit prompt's save ends the window; a refused close did not.
            EXPECT_EQ(m_window->isVisible(), !(saved && route == Route::exitPrompt));
            // Only the tab prompt's save closes the tab. After the exit prompt's save the window
            // is gone but its tab remains, and a screen's own save closes neither.
            EXPECT_EQ(tabs().isEmpty(), saved && route == Route::tabPrompt);
            // Keeping the edits leaves the file unsaved, so a new close must bring up the exit
            // prompt again. Cancel clears it away before the window is destroyed.
            if (!saved) {
                EXPECT_FALSE(m_window->close());
                ASSERT_NE(openDialog(), nullptr);
                EXPECT_EQ(openDialog()->objectName(), QStringLiteral("exitUnsavedPrompt"));
                answerDialog(QStringLiteral("Cancel"));
            }
            m_window.reset();
            m_state->dispose();
            m_tabManager->dispose();
        }
    }
}

} // namespace
TEST_F(WindowFixture, MergeModeEndsUnfinishedWithoutACleanSave)
{
    AppLaunch launch;
    launch.mergeMode = true;
    // A plain close, and a "Save all" that writes an output with conflicts left.
    build(launch);
    // Nothing was merged or saved here, so even a close without any question reports 1.
    m_window->close();
    EXPECT_EQ(m_exitCodes, (QList<int>{1}));

    build(launch);
    m_state->openMerge(QStringLiteral("/m/base"), QStringLiteral("/m/l"), QStringLiteral("/m/out"),
                       QStringLiteral("/m/r"));
    // Whether conflicts are left is stored per tab, so the id of the tab just opened is needed to
    // set it.
    const QString tabId = m_state->tabManager().tabs().last().id;
    m_state->setDocumentLines(QStringLiteral("/m/out"),
                              {"<<<<<<< LEFT", "=======", ">>>>>>> RIGHT"});
    m_state->setMergeConflictsLeft(tabId, true);
    // The first half has already recorded a 1; without clearing, the list would hold two codes and
    // the comparison would fail.
    m_exitCodes.clear();
    m_window->close();
    answerDialog(QStringLiteral("Save all"));
    // The output is saved, yet the code is 1 because the tab still has conflicts. The same answer
    // with no conflicts flagged gives 0 in the ExitPrompt cases.
    EXPECT_EQ(m_exitCodes, (QList<int>{1}));
}

} // namespace quorvane::testing
