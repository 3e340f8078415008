/*
 * Drives text comparison tabs through a real window: the tests write files to a temporary folder,
 * open them through the app state, act on them with key events and view calls, and check both what
 * the screen holds and what ends up on disk. Loading and comparing finish after the call that
 * starts them, so each test waits for a view that is no longer busy before it reads rows. The save
 * tests repeat the whole cycle of build, open, edit and save for each route, because a save helper
 * tears the window down to read the file back.
 */
#include "window_fixture.h"

#include "app/ui/file_tab.h"
#include "app/ui/source_header_bar.h"
#include "l10n/app_localizations.h"
#include "views/text/diff_view.h"
#include "views/text/text_compare_view.h"
#include "views/text/text_viewer_registration.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace quorvane::testing {
namespace {

class TextTabTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        registerTextViewer();
    }
    void TearDown() override
    {
        // The registration outlives the fixture, so an empty one is put back; otherwise later
        // tests in the same program would still get this viewer.
        registerFileViewer(FileViewType::text, {});
        WindowFixture::TearDown();
    }

    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = tempPath(QLatin1String(name));
        // The file is closed, and so flushed, when this local goes out of scope, which lets a
        // caller open the returned path at once.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The visible text screen once its comparison is in.
    TextCompareView *shownTextView()
    {
        TextCompareView *shown = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Tabs in the background fail the visibility check, so with several tabs open this
                // finds the selected one. A view with fewer than two rows counts as not loaded, so
                // the files compared must give at least two. On a timeout the result is null,
                // which callers have to check.
                for (TextCompareView *view : m_window->findChildren<TextCompareView *>())
                    if (view->isVisible() && !view->busy() && view->rows()->size() > 1)
                        shown = view;
                return shown != nullptr;
            },
            20000));
        return shown;
    }
};

TEST_F(TextTabTest, ATypedCharacterReachesTheSessionOnceAndRebuildsNothingElse)
{
    QByteArray left, right;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + "\n";
        left += line;
        right += i % 100 == 50 ? "changed " + line : line;
    }
    build();
    const QString small = write("small.txt", "a\nb\n");
    // This tab stays open in the background, so that the check on broadcasts has another tab to
    // speak for.
    m_state->openFileComparison(small, small);
    m_state->openFileComparison(write("left.txt", left), write("right.txt", right));
    TextCompareView *view = shownTextView();
    ASSERT_NE(view, nullptr);
    DiffView *diff = view->diffView();
    int row = -1;
    for (int r = 0; r < diff->model().rowCount() && row < 0; ++r)
        if (diff->model().row(r).rightLine == 50001)
            row = r;
    ASSERT_GE(row, 0);
    // Column 100 is past the end of the ten-character line; the typed text is expected at its end.
    diff->setCaret(row, Side::right, 100);

    // The spies start only now, so signals from opening the files are not counted.
    QSignalSpy broadcasts(m_state.get(), &AppState::changed);
    QSignalSpy sideTexts(&view->session(), &TextComparisonSession::sideTextChanged);
    QSignalSpy rows(&view->session(), &TextComparisonSession::rowsChanged);
    const quint64 generation = view->session().generation();
    for (const char *key : {"x", "y"}) {
        // These two are counted per key, while the broadcasts spy is never cleared and so covers
        // both keys.
        sideTexts.clear();
        rows.clear();
        QTest::keyClicks(diff, QLatin1String(key));
        QCoreApplication::processEvents();
        EXPECT_EQ(sideTexts.size(), 1) << key;
        // A fatal check, because the next line reads the first entry and the list must not be
        // empty.
        ASSERT_EQ(rows.size(), 1) << key;
        EXPECT_EQ(rows.first().first().toInt(), row) << key << ": the one row was patched";
    }
    EXPECT_EQ(broadcasts.size(), 0) << "no other tab and not the window were rebuilt";
    EXPECT_EQ(view->session().generation(), generation) << "no comparison ran";
    EXPECT_EQ(diff->model().row(row).rightText, QStringLiteral("line 50000xy"));
    EXPECT_EQ(diff->model().row(row).status, DiffStatus::modified);
    // An unsaved edit is held as a document under the file's path. The save tests wait for that
    // entry to go.
    EXPECT_TRUE(m_state->hasDocument(tempPath(QStringLiteral("right.txt"))));
    FileTabView *tab = nullptr;
    // Two file tabs exist here, so the right one is picked by the viewer it holds.
    for (FileTabView *candidate : m_window->findChildren<FileTabView *>())
        if (candidate->viewer() == view)
            tab = candidate;
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->rightBar()->badge()->isVisible()) << "the edited side is marked";
    EXPECT_EQ(tab->rightBar()->badge()->text(), AppLocalizations::current().modifiedLabel());
    EXPECT_FALSE(tab->leftBar()->badge()->isVisible());
}

TEST_F(TextTabTest, SwappingTheSidesKeepsTheScreenAndTheChosenEncodingFollowsItsSide)
{
    build();
    const QString latin = write("latin.txt", "caf\xE9\n");
    const QString plain = write("plain.txt", "cafe\n");
    m_state->openFileComparison(latin, plain);
    TextCompareView *view = shownTextView();
    ASSERT_NE(view, nullptr);
    // True stands for the left side. After the swap the same choice has to be found under false.
    view->chooseEncoding(true, QStringLiteral("UTF-16 LE"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->busy(); }, 30000));

    auto *tab = m_window->findChild<FileTabView *>();
    ASSERT_NE(tab, nullptr);
    tab->swapSides();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->busy() && !view->loading(); }, 30000));
    EXPECT_EQ(tab->viewer(), view) << "the screen stays";
    EXPECT_EQ(view->chosenEncoding(false), QStringLiteral("UTF-16 LE"));
    // No value means that no encoding was chosen, as was the case for the plain file before it
    // changed sides.
    EXPECT_EQ(view->chosenEncoding(true), std::nullopt);
    EXPECT_EQ(view->encodingLabel(false), QStringLiteral("UTF-16 LE"));
    EXPECT_EQ(view->tab().leftPath, plain);
}

// Saving a file read in a chosen encoding, and what the saves wrote.
class ChosenEncodingSaveTest : public TextTabTest
{
protected:
    // The first two save in the same way; they differ in which tab's view the caller hands to
    // saveBy.
    enum class Route { screen, otherScreen, tabPrompt, exitPrompt };

    // The path beside another file, read again as Latin-1.
    TextCompareView *openAsLatin1(const QString &path, const char *other)
    {
        m_state->openFileComparison(path, write(other, "cafe\nend\n"));
        TextCompareView *view = shownTextView();
        if (!view)
            return nullptr;
        view->chooseEncoding(true, QStringLiteral("Latin-1"));
        // The new encoding makes the view read the file again, so the rows have to be waited for a
        // second time.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !view->busy() && !view->loading() && view->rows()->size() > 1; }, 30000));
        EXPECT_EQ(view->encodingLabel(true), QStringLiteral("Latin-1"));
        return view;
    }

    // Column 5 is the end of the first line read as Latin-1, where its five bytes are five
    // characters. On the shorter "end" it lies past the end, and the text is appended. The line
    // must exist on the left side, or the search stops one past the last row.
    static void typeAt(TextCompareView *view, int line, const QString &text)
    {
        DiffView *diff = view->diffView();
        int row = 0;
        while (row < diff->model().rowCount() && diff->model().row(row).leftLine != line)
            ++row;
        diff->setCaret(row, Side::left, 5);
        QTest::keyClicks(diff, text);
    }

    // Saves by the route (the screen's own save from the view) and gives the
    // bytes written; the window is gone afterwards.
    QByteArray saveBy(Route route, TextCompareView *view, const QString &path)
    {
        switch (route) {
        case Route::screen:
        case Route::otherScreen:
            view->saveSides();
            break;
        case Route::tabPrompt:
            QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier);
            answerDialog(QStringLiteral("Save"));
            break;
        case Route::exitPrompt:
            m_window->close();
            answerDialog(QStringLiteral("Save all"));
            break;
        }
        // The document entry disappears once the save is through, so this is the signal that the
        // file can be read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_state->hasDocument(path); }, 30000));
        EXPECT_EQ(openDialog(), nullptr);
        // The window goes before the state it shows, and all of it goes before the next pass of a
        // caller's loop builds anew.
        m_window.reset();
        m_state->dispose();
        m_tabManager->dispose();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A file read again in an encoding the user chose and then edited is written
// in that encoding by every save: the screen's own, the tab's close prompt and
// the exit prompt alike.
TEST_F(ChosenEncodingSaveTest, EverySaveWritesTheEncodingTheUserChose)
{
    m_realSaves = true;
    for (const Route route : {Route::screen, Route::tabPrompt, Route::exitPrompt}) {
        SCOPED_TRACE(int(route));
        // UTF-8 bytes that the user reads as Latin-1: "cafÃ©".
        const QString path = write("chosen.txt", "caf\xC3\xA9\nend\n");
        build();
        TextCompareView *view = openAsLatin1(path, "other.txt");
        ASSERT_NE(view, nullptr);
        typeAt(view, 1, QStringLiteral("X"));
        ASSERT_EQ(m_state->documentLines(path).value_or(QStringList()).value(0),
                  QStringLiteral("caf\u00C3\u00A9X"));
        // In Latin-1 the two characters go back to the single bytes C3 and A9. Written as UTF-8
        // they would become C3 83 C2 A9.
        EXPECT_EQ(saveBy(route, view, path), QByteArray("caf\xC3\xA9X\nend\n"));
    }
}

// One file open in two tabs is one document: its lines were read in the
// encoding chosen where it was first edited, and every save writes them in
// that encoding, whichever tab edits it next or saves it.
TEST_F(ChosenEncodingSaveTest, OneFileInTwoTabsIsWrittenInTheEncodingItsLinesWereReadIn)
{
    m_realSaves = true;
    // The exit prompt saves without using the view passed in. For the screen route, the view that
    // saves belongs to the tab in the background.
    for (const Route route : {Route::otherScreen, Route::screen, Route::exitPrompt}) {
        SCOPED_TRACE(int(route));
        const QString path = write("shared.txt", "caf\xC3\xA9\nend\n");
        build();
        TextCompareView *first = openAsLatin1(path, "one.txt");
        ASSERT_NE(first, nullptr);
        typeAt(first, 1, QStringLiteral("X"));
        // The second tab reads the file automatically, as UTF-8.
        m_state->openFileComparison(path, write("two.txt", "cafe\nend\n"));
        TextCompareView *other = shownTextView();
        ASSERT_NE(other, nullptr);
        ASSERT_NE(other, first);
        typeAt(other, 2, QStringLiteral("Y"));
        // The trailing newline leaves an empty third entry. Both edits being in one list shows
        // that the tabs share the document.
        ASSERT_EQ(m_state->documentLines(path).value_or(QStringList()),
                  (QStringList{QStringLiteral("caf\u00C3\u00A9X"), "endY", ""}));
        EXPECT_EQ(saveBy(route, route == Route::otherScreen ? other : first, path),
                  QByteArray("caf\xC3\xA9X\nendY\n"));
    }
}

} // namespace
} // namespace quorvane::testing
