/*
 * Drives the binary comparison view from files in a temporary folder through loading, display,
 * editing and saving. Screen writes two files, opens a tab and a view on them, and waits until
 * loading and row comparison are over. The tests then send keys and clicks and compare the cells,
 * the edited bytes held in the shared state, and the files on disk. Edits stay in that state,
 * keyed by path, until a save succeeds, so a test may also plant them there directly. Steps that
 * start background work need settle() before their results are read.
 */
#include "views/documents/hex/binary_compare_view.h"

#include "app/core/file_bytes.h"
#include "app/ui/file_tab.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/snack_bar.h"
#include "engine/text_decoding.h"
#include "l10n/app_localizations.h"
#include "tests/app/ui/elements/elements_test_support.h"
#include "tests/views/documents/hex/byte_runs.h"
#include "views/documents/hex/binary_viewer_registration.h"
#include "views/documents/hex/hex_diff_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves just this function: the failure is recorded, but the caller goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The screen on two files of a throw-away folder, loaded.
struct Screen
{
    // Writes the files without opening a view, so a test can plant edits or choose other paths
    // before open(); until then `view` is null.
    Screen(const QByteArray &left, const QByteArray &right)
    {
        leftPath = t.path(QStringLiteral("left.bin"));
        rightPath = t.path(QStringLiteral("right.bin"));
        writeAll(leftPath, left);
        writeAll(rightPath, right);
    }
    void open() { open(leftPath, rightPath); }
    void open(const QString &left, const QString &right)
    {
        t.tabs->addTab(left, right, QStringLiteral("t"), ComparisonType::file);
        view = std::make_unique<BinaryCompareView>(*t.state, tab());
        view->resize(700, 400);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    // A copy of the last tab in the list, so a flag such as `identical` has to be asked for again
    // after a change.
    ComparisonTab tab() const { return t.tabs->tabs().last(); }
    void settle()
    {
        // Reading the sides and comparing their rows are separate stages, so both must be over. A
        // timeout is reported, but the test continues.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !view->loading() && !view->hexView()->computing(); }, 30000));
        // qWait keeps processing events, which lets work queued behind those two stages run as
        // well.
        QTest::qWait(50);
    }
    HexDiffView &hex() const { return *view->hexView(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the widget with the focus, as a user's would; the view is the fallback when
        // nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(),
                        Qt::Key(key), modifiers);
    }
    void clickCell(qint64 row, bool onLeft, int column)
    {
        // The centre is used as a viewport position, so the row must be scrolled into view for the
        // click to land.
        const QPointF centre = hex().cellRect(row, onLeft, column, true).center();
        QTest::mouseClick(hex().rowList()->viewport(), Qt::LeftButton, {}, centre.toPoint());
    }
    QString notice() const
    {
        // No bar gives an empty string, so an empty notice() means that nothing is being shown.
        SnackBar *bar = currentSnackBar(view.get());
        return bar ? bar->text() : QString();
    }

    // Declared before `view`, and so destroyed after it: the view is built on *t.state and must
    // not outlive it.
    TestState t;
    QString leftPath;
    QString rightPath;
    std::unique_ptr<BinaryCompareView> view;
};

} // namespace

TEST(BinaryCompareViewTest, IdenticalFilesSetTheFlagAndShowTheNoticeOnEveryLoad)
{
    Screen s(byteRun(1, 20), byteRun(1, 20));
    s.open();
    EXPECT_EQ(s.hex().summaryLabel()->text(), QStringLiteral("20 bytes  \u00b7  0 differing rows"));
    EXPECT_TRUE(s.tab().identical);
    const QString identical = AppLocalizations::current().filesIdenticalNotice();
    EXPECT_EQ(s.notice(), identical);
    // With the first bar gone, the notice found after F5 can only come from the reload.
    delete currentSnackBar(s.view.get());
    s.press(Qt::Key_F5);
    // No events have been processed since the key press, so the load is still under way and its
    // progress panel can be checked.
    EXPECT_TRUE(s.view->loading());
    EXPECT_EQ(s.view->progressPanel()->labelText(), QStringLiteral("Reading files…"));
    EXPECT_TRUE(s.view->progressPanel()->isVisible());
    s.settle();
    EXPECT_EQ(s.notice(), identical);
}

TEST(BinaryCompareViewTest, UnreadableSideShowsTheError)
{
    Screen s(byteRun(1, 20), byteRun(1, 20));
    const QString folder = s.t.path(QStringLiteral("folder"));
    QDir().mkpath(folder);
    // A missing file and a folder fail in different ways but must give the same message; open()
    // makes a new tab and view for both.
    for (const QString &right : {s.t.path(QStringLiteral("missing.bin")), folder}) {
        s.open(s.leftPath, right);
        EXPECT_EQ(s.view->error(), QStringLiteral("Failed to read one or both files."));
        EXPECT_EQ(s.view->errorLabel()->text(),
                  QStringLiteral("Failed to read one or both files."));
        EXPECT_TRUE(s.view->errorLabel()->isVisible());
        EXPECT_FALSE(s.hex().isVisible());
    }
}

TEST(BinaryCompareViewTest, EditsStayThroughReloadUntilSaved)
{
    Screen s(byteRun(1, 20), byteRun(1, 20));
    s.open();
    {
        // A day old: a write within the same second would still show.
        QFile file(s.leftPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                         QFileDevice::FileModificationTime);
    }
    const QDateTime before = QFileInfo(s.leftPath).lastModified();

    // Ctrl+S without edits writes nothing.
    s.press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(QFileInfo(s.leftPath).lastModified(), before);

    s.clickCell(0, true, 0);
    // The first digit is held as the upper half, shown as "A_". The second completes the byte 0xAF
    // and moves the caret from index 0 to 1, where the next two digits go.
    QTest::keyClicks(s.hex().rowList(), QStringLiteral("a"));
    EXPECT_EQ(s.hex().cellText(0, true, 0), QStringLiteral("A_"));
    QTest::keyClicks(s.hex().rowList(), QStringLiteral("f"));
    EXPECT_EQ(s.hex().cellText(0, true, 0), QStringLiteral("AF"));
    ASSERT_TRUE(s.hex().caret().has_value());
    EXPECT_EQ(s.hex().caret()->index, 1);
    // The next byte edits the list that already holds the first edit.
    QTest::keyClicks(s.hex().rowList(), QStringLiteral("0b"));
    s.settle();
    EXPECT_TRUE(s.t.state->hasEditedBytes(s.leftPath));
    EXPECT_FALSE(s.tab().identical);
    // The edit is in the shared state by now, while the file keeps its first contents until the
    // save.
    EXPECT_EQ(readAll(s.leftPath), byteRun(1, 20));

    s.press(Qt::Key_F5);
    s.settle();
    // The reload prefers the edited bytes to the file, which still begins 01 02.
    EXPECT_EQ(s.hex().cellText(0, true, 0), QStringLiteral("AF"));
    EXPECT_EQ(s.hex().cellText(0, true, 1), QStringLiteral("0B"));

    s.press(Qt::Key_S, Qt::ControlModifier);
    const QByteArray saved = readAll(s.leftPath);
    EXPECT_EQ(saved.size(), 20);
    EXPECT_EQ(quint8(saved[0]), 0xAF);
    EXPECT_EQ(quint8(saved[1]), 0x0B);
    // Bytes 0 and 1 were edited, so the other 18, with the values 3 to 20, must be as they were.
    EXPECT_EQ(saved.mid(2), byteRun(3, 20));
    EXPECT_FALSE(s.t.state->hasEditedBytes(s.leftPath));
    EXPECT_EQ(s.hex().cellText(0, true, 0), QStringLiteral("AF"));
}

TEST(BinaryCompareViewTest, EditMakingBothSidesEqualSetsTheFlagWithoutTheNotice)
{
    QByteArray right = byteRun(1, 20);
    right[0] = '\x55';
    Screen s(byteRun(1, 20), right);
    s.open();
    EXPECT_FALSE(s.tab().identical);
    EXPECT_TRUE(s.notice().isEmpty());
    s.clickCell(0, false, 0);
    // Typing 01 over the 0x55 makes the right side equal to the left.
    QTest::keyClicks(s.hex().rowList(), QStringLiteral("01"));
    s.settle();
    // The flag may be set after the comparison has ended, so it gets a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.tab().identical; }, 30000));
    // The notice belongs to loading; sides that become equal through an edit set the flag without
    // it.
    EXPECT_TRUE(s.notice().isEmpty());
    EXPECT_EQ(s.hex().differingRowCount(), 0);
}

TEST(BinaryCompareViewTest, SaveWritesLeftThenRightAndStopsAtAFailure)
{
    struct Case
    {
        const char *name;
        bool failLeft;
        bool failRight;
    };
    const Case cases[] = {
        {"both", false, false}, {"right fails", false, true}, {"left fails", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(byteRun(1, 20), byteRun(1, 20));
        s.open();
        // The save takes its bytes from the shared state, so planting them here stands for typing
        // them.
        s.t.state->setEditedBytes(s.leftPath, QByteArray(20, 'L'));
        s.t.state->setEditedBytes(s.rightPath, QByteArray(20, 'R'));
        // A folder in a file's place: a write no permission lets through,
        // not even root's.
        for (const auto &[fail, path] :
             {std::pair{c.failLeft, s.leftPath}, std::pair{c.failRight, s.rightPath}}) {
            if (fail) {
                QFile::remove(path);
                QDir().mkpath(path);
            }
        }
        s.press(Qt::Key_S, Qt::MetaModifier);
        const bool leftWritten = !c.failLeft;
        // The right side depends on both flags because the left is written first. With "left
        // fails", the right file could be written, but it keeps bytes 1 to 20 and its edit stays
        // pending.
        const bool rightWritten = !c.failLeft && !c.failRight;
        EXPECT_EQ(s.t.state->hasEditedBytes(s.leftPath), !leftWritten);
        EXPECT_EQ(s.t.state->hasEditedBytes(s.rightPath), !rightWritten);
        if (leftWritten) {
            EXPECT_EQ(readAll(s.leftPath), QByteArray(20, 'L'));
        }
        // When the right side fails, a folder stands at its path and there are no contents to
        // compare.
        if (!c.failRight) {
            EXPECT_EQ(readAll(s.rightPath), rightWritten ? QByteArray(20, 'R') : byteRun(1, 20));
        }
        if (c.failLeft || c.failRight) {
            EXPECT_TRUE(s.notice().startsWith(QStringLiteral("Save failed: ")))
                << s.notice().toStdString();
        }
    }
}

TEST(BinaryCompareViewTest, ReadOnlyFileAsksBeforeItIsWrittenAndKeepsItsMode)
{
    Screen s(byteRun(1, 20), byteRun(1, 20));
    s.open();
    s.t.state->setEditedBytes(s.leftPath, QByteArray(20, 'L'));
    QFile::setPermissions(s.leftPath, QFileDevice::ReadOwner);
    // The prompt must be open as soon as the key press returns, with the file still untouched. The
    // lambda presses the button with the given label, so Cancel and Overwrite go through the same
    // steps.
    const auto askAndAnswer = [&](const QString &label) {
        s.press(Qt::Key_S, Qt::ControlModifier);
        OverlayDialog *prompt = OverlayDialog::openDialogOf(s.view.get());
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->objectName(), QStringLiteral("readOnlyPrompt"));
        EXPECT_EQ(readAll(s.leftPath), byteRun(1, 20));
        ASSERT_TRUE(prompt->button(label));
        prompt->button(label)->click();
    };
    askAndAnswer(QStringLiteral("Cancel"));
    EXPECT_TRUE(s.t.state->hasEditedBytes(s.leftPath));
    EXPECT_EQ(readAll(s.leftPath), byteRun(1, 20));

    askAndAnswer(QStringLiteral("Overwrite"));
    EXPECT_FALSE(s.t.state->hasEditedBytes(s.leftPath));
    EXPECT_EQ(readAll(s.leftPath), QByteArray(20, 'L'));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(s.leftPath).constData(), &st), 0);
    // The mask drops the file type bits; 0400 is the owner-read mode set above, so overwriting
    // must not leave the file writable.
    EXPECT_EQ(st.st_mode & 07777, 0400u);
}

TEST(BinaryCompareViewTest, RemoteSideIsShownButNeverWritten)
{
    Screen s(byteRun(1, 20), byteRun(1, 20));
    const QString remote = QStringLiteral("https://example.invalid/left.bin");
    // The fetched content of a remote side is held as its edited bytes.
    s.t.state->setEditedBytes(remote, byteRun(2, 21));
    s.open(remote, s.rightPath);
    EXPECT_FALSE(s.view->error().has_value());
    // The file left.bin begins with 01, so 02 shows that the planted bytes are on display.
    EXPECT_EQ(s.hex().cellText(0, true, 0), QStringLiteral("02"));

    s.press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(s.notice().startsWith(QStringLiteral("Save failed: ")));
    EXPECT_TRUE(s.t.state->hasEditedBytes(remote));
    EXPECT_FALSE(QFileInfo::exists(remote));
    // If the address were taken for a relative path, a folder named "https:" could appear in the
    // working directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("https:"))));

    // With a local side edited as well, that one is written.
    s.t.state->setEditedBytes(s.rightPath, QByteArray(20, 'R'));
    s.press(Qt::Key_S, Qt::ControlModifier);
    // Unlike a left file that fails to write, a remote left side does not keep the right one from
    // being saved.
    EXPECT_EQ(readAll(s.rightPath), QByteArray(20, 'R'));
    EXPECT_FALSE(s.t.state->hasEditedBytes(s.rightPath));
    EXPECT_TRUE(s.t.state->hasEditedBytes(remote));
}

// Sides longer than a read window, with differences in the later windows.
QByteArray windowedSide(char fill)
{
    QByteArray bytes(200'000, fill);
    // Markers at multiples of 997 depend on the position and not on `fill`: index 997 holds 997 %
    // 251 = 244. Data from a wrong offset would thus show up. Offsets 150,000 and 170,000, which
    // the tests use, are not multiples of 997 and hold `fill`.
    for (int i = 0; i < bytes.size(); i += 997)
        bytes[i] = char(i % 251);
    return bytes;
}

TEST(BinaryCompareViewTest, UneditedSidesAreReadFromTheirFilesAndAnEditCopiesOne)
{
    QByteArray right = windowedSide('a');
    right[150'000] = 'b';
    Screen s(windowedSide('a'), right);
    s.open();
    ASSERT_FALSE(s.view->error().has_value());
    EXPECT_TRUE(s.hex().leftSide().isFile());
    EXPECT_TRUE(s.hex().rightSide().isFile());
    // A side backed by its file holds no byte array, so leftBytes() stays empty until an edit
    // makes a copy.
    EXPECT_TRUE(s.hex().leftBytes().isEmpty());
    EXPECT_EQ(s.hex().differingRowCount(), 1);

    // F7 lands on the one difference, read from a later window.
    s.hex().rowList()->setFocus();
    s.press(Qt::Key_F7);
    ASSERT_TRUE(s.hex().caret().has_value());
    // With 8 bytes to a row, offset 150,000 is column 0 of row 18,750, where 'a' (61) meets 'b'
    // (62).
    EXPECT_EQ(s.hex().caret()->index, 150'000);
    EXPECT_EQ(s.hex().cellText(150'000 / 8, true, 0), QStringLiteral("61"));
    EXPECT_EQ(s.hex().cellText(150'000 / 8, false, 0), QStringLiteral("62"));

    s.hex().goToOffset(QStringLiteral("170000"));
    QTest::keyClicks(s.hex().rowList(), QStringLiteral("7e"));
    s.settle();
    const std::optional<QByteArray> edited = s.t.state->editedBytesOf(s.leftPath);
    ASSERT_TRUE(edited.has_value());
    QByteArray expected = windowedSide('a');
    expected[170'000] = '\x7e';
    EXPECT_EQ(*edited, expected);
    // The edit turns the whole left side into bytes in memory, while the untouched right side is
    // still read from its file.
    EXPECT_EQ(s.hex().leftBytes(), expected);
    EXPECT_TRUE(s.hex().rightSide().isFile());
    // Row 21,250, which holds offset 170,000, now differs in addition to row 18,750.
    EXPECT_EQ(s.hex().differingRowCount(), 2);
    EXPECT_EQ(s.hex().cellText(170'000 / 8, true, 0), QStringLiteral("7E"));

    s.press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readAll(s.leftPath), expected);
}

TEST(BinaryCompareViewTest, FileCutWhileShownShowsAnErrorUntilReloaded)
{
    Screen s(windowedSide('a'), windowedSide('b'));
    s.open();
    ASSERT_TRUE(s.hex().isVisible());
    {
        QFile file(s.leftPath);
        // Cutting the file to 100 bytes leaves the view with a size that no longer holds; it finds
        // out when it next reads beyond the cut.
        ASSERT_TRUE(file.resize(100));
    }
    // The last rows are in a window not read yet.
    s.hex().scrollToRow(s.hex().rowCount() - 1);
    // repaint() paints at once, which asks for the last rows; the error may come later, hence the
    // wait.
    s.hex().rowList()->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.view->error().has_value(); }, 30000));
    EXPECT_EQ(*s.view->error(), QStringLiteral("Error: ") + QDir::toNativeSeparators(s.leftPath) +
                                    QStringLiteral(" changed on disk while it was shown"));
    EXPECT_TRUE(s.view->errorLabel()->isVisible());
    // Nothing read from the cut file edits it.
    EXPECT_EQ(s.hex().cellText(s.hex().rowCount() - 1, true, 0), QStringLiteral("  "));

    s.press(Qt::Key_F5);
    s.settle();
    EXPECT_FALSE(s.view->error().has_value());
    EXPECT_TRUE(s.hex().isVisible());
    EXPECT_EQ(s.hex().leftSide().size(), 100);
    // The left side is now 100 bytes, but the row count follows the longer right side: 200,000 / 8
    // = 25,000.
    EXPECT_EQ(s.hex().rowCount(), 200'000 / 8);
}

TEST(BinaryCompareViewTest, LatestLoadWins)
{
    Screen s(byteRun(1, 20), byteRun(1, 20));
    s.open();
    // 40 MiB makes the first load slow, so the 12-byte load started right after it is likely to
    // finish first.
    s.t.state->setEditedBytes(s.leftPath, QByteArray(40 << 20, 'a'));
    s.view->load(true);
    s.t.state->setEditedBytes(s.leftPath, QByteArray(12, 'b'));
    s.view->load(true);
    s.settle();
    // Time for the slow load to deliver its outdated result, which must not replace the 12 bytes.
    QTest::qWait(300);
    EXPECT_EQ(s.hex().leftBytes(), QByteArray(12, 'b'));
}

TEST(BinaryCompareViewTest, IsTheViewerOfBinaryFileTabs)
{
    registerBinaryViewer();
    // The literals are split because the E of "ELF" would otherwise be read as part of the hex
    // escape. The length 6 is given because the data contains a zero byte.
    Screen s(QByteArray("\x7f"
                        "ELF\0\1",
                        6),
             QByteArray("\x7f"
                        "ELF\0\2",
                        6));
    // Screen::open() is not used here: FileTabView has to recognise the contents as binary and
    // create the viewer itself.
    s.t.tabs->addTab(s.leftPath, s.rightPath, QStringLiteral("t"), ComparisonType::file);
    FileTabView tab(s.tab().id, s.t.state.get(), nullptr, nullptr);
    tab.resize(800, 500);
    tab.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.viewType() == FileViewType::binary; }, 30000));
    auto *view = qobject_cast<BinaryCompareView *>(tab.viewer());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(tab.viewerKey(),
              QStringLiteral("bin_") + s.leftPath + QLatin1Char('_') + s.rightPath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->loading(); }, 30000));
    EXPECT_FALSE(view->error().has_value());
}

// Once loaded, the rows take the keys without a click first.
TEST(BinaryCompareViewFocus, TheRowsTakeTheKeysWhenTheyShow)
{
    Screen s(QByteArray("abcdefgh"), QByteArray("abcXefgh"));
    s.open();
    // Checked before the key press, since press() would fall back to the view if nothing had the
    // focus.
    ASSERT_EQ(QApplication::focusWidget(), s.hex().rowList());
    s.press(Qt::Key_F7);
    ASSERT_TRUE(s.hex().caret().has_value());
    EXPECT_EQ(s.hex().caret()->index, 3);
}

// Pipes as the sides of a file tab: nothing may wait in open() for a writer
// that never comes, or the program could not end when the window closes.
TEST(BinaryCompareViewTest, PipesAsSidesBlockNoWorker)
{
    registerBinaryViewer();
    Screen s(QByteArray("a"), QByteArray("b"));
    const QString left = s.t.path(QStringLiteral("p1"));
    const QString right = s.t.path(QStringLiteral("p2"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(left).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(right).constData(), 0600), 0);
    // Whatever may still wait in open() is let go at the end, pass or fail.
    const auto release = [&] {
        for (const QString &pipe : {left, right}) {
            // Opening the write end lets a reader stuck in open() go on. With O_NONBLOCK the call
            // fails when there is no reader, where it would otherwise wait itself.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    };
    // These run on the test's own thread, so a blocking open() would hang here.
    EXPECT_FALSE(readTextFile(left));
    EXPECT_FALSE(isTextFile(left));
    EXPECT_FALSE(readFileBytesOrNull(left));
    s.t.tabs->addTab(left, right, QStringLiteral("t"), ComparisonType::file);
    {
        // The inner scope destroys the tab before the thread pool is checked, as closing the
        // window would.
        FileTabView tab(s.tab().id, s.t.state.get(), nullptr, nullptr);
        tab.resize(800, 500);
        tab.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return tab.viewType() == FileViewType::binary; }, 5000));
        if (auto *view = qobject_cast<BinaryCompareView *>(tab.viewer())) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !view->loading(); }, 5000));
            EXPECT_TRUE(view->error().has_value());
        }
    }
    // False if a worker is still busy after 10 seconds. This must come before release(), which
    // would free a stuck worker and hide the failure.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    release();
}
