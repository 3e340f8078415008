/*
 * Drives the whole text screen over real files in a temporary folder. A test writes both sides,
 * opens a tab on them, acts through clicks, keys and menus, and then reads the rows, the stored
 * documents and the bytes on disk. Edits are held as document lines in the app state until a save
 * writes them or a new encoding discards them. Comparisons and saves finish through the event
 * loop, so results are read after waitIdle or a signal, except where a test shows that something
 * happens at once or not at all.
 */
#include "tests/views/text/test_support.h"

#include "tests/support/keyboard_paths.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "views/text/diff_search_bar.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"
#include "views/text/diff_view_toolbar.h"
#include "views/text/encoding_bar.h"
#include "views/text/ignore_options_bar.h"
#include "views/text/text_compare_view.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed assertion leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing file and an empty one look
    // the same to the checks.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray utf16le(const QString &text, bool bom)
{
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        // Low byte first: U+00E9 is written as E9 00. Working on code units means a character
        // outside the basic plane comes out as its two surrogates.
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

class TextCompareViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        tabs = std::make_unique<TabManager>(store.get());
        // Set before the first tab is added, which keeps the autosave inside the temporary folder.
        tabs->setAutosavePath(dir.filePath("autosave.quorvane"));
        settings = std::make_unique<AppSettings>(store.get());
        state = std::make_unique<AppState>(tabs.get(), store.get(), AppLaunch{});
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    void open(const QByteArray &left, const QByteArray &right, const char *leftName = "left.txt",
              const char *rightName = "right.txt")
    {
        leftPath = path(leftName);
        rightPath = path(rightName);
        writeBytes(leftPath, left);
        writeBytes(rightPath, right);
        openPaths(leftPath, rightPath);
    }

    void openPaths(const QString &l, const QString &r)
    {
        tabs->addFileComparisonTab(l, r);
        // If a view is still open, the new one is built before the assignment destroys the old.
        // Tests that must not have two at once reset the view first.
        view = std::make_unique<TextCompareView>(*state, *settings, *tabs->currentTab());
        view->resize(900, 500);
        view->show();
        waitIdle();
    }

    // Waits until no run or save is in flight.
    void waitIdle()
    {
        // The short wait runs the event loop once, so that work queued by the last action can
        // start before it is asked about. After that come at most 500 polls of 10 ms, about five
        // seconds. Running out is not reported here; the checks that follow then see the
        // unfinished state.
        QTest::qWait(1);
        for (int i = 0; i < 500 && (view->busy() || view->loading()); ++i)
            QTest::qWait(10);
    }

    std::vector<DiffStatus> statuses() const
    {
        std::vector<DiffStatus> out;
        for (const DiffRow &row : *view->rows())
            out.push_back(row.status);
        return out;
    }

    // An empty list of rows also counts as all the same.
    bool allSame() const
    {
        const std::vector<DiffStatus> s = statuses();
        return std::all_of(s.begin(), s.end(), [](DiffStatus x) { return x == DiffStatus::same; });
    }

    // Types text at the end of a 0-based line of one side through the view.
    void typeAtEnd(bool left, int line, const QString &text)
    {
        DiffView *diff = view->diffView();
        int row = -1;
        // Rows count lines from 1, hence line + 1. A row with no line on this side does not match,
        // so rows added on the other side cannot be picked by mistake.
        for (int r = 0; r < diff->model().rowCount(); ++r)
            if ((left ? diff->model().row(r).leftLine : diff->model().row(r).rightLine) == line + 1)
                row = r;
        ASSERT_GE(row, 0);
        // Column 10000 lies far beyond these short lines and relies on the caret being held at the
        // end of the line. With an empty text the call just places the caret.
        diff->setCaret(row, left ? Side::left : Side::right, 10000);
        QTest::keyClicks(diff, text);
    }

    // Destruction runs from the bottom up: the view goes before the state and settings it refers
    // to, then the tabs and the store, and the folder with the files last.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppState> state;
    std::unique_ptr<TextCompareView> view;
    QString leftPath;
    QString rightPath;
};

} // namespace

TEST_F(TextCompareViewTest, ComparesBothFilesAndShowsStatistics)
{
    open("a\nb\nc\n", "a\nB\nc\nd\n");
    EXPECT_FALSE(view->error());
    // The fifth row is the empty line after the final line feed, which both sides have.
    EXPECT_EQ(statuses(),
              (std::vector<DiffStatus>{DiffStatus::same, DiffStatus::modified, DiffStatus::same,
                                       DiffStatus::added, DiffStatus::same}));
    EXPECT_EQ(view->diffView()->toolbar()->changedLabel()->text(), QStringLiteral("~1 changed"));
    EXPECT_FALSE(tabs->currentTab()->identical);
    EXPECT_EQ(view->encodingLabel(true), QStringLiteral("UTF-8"));
    EXPECT_EQ(view->lineEndingLabel(false), QStringLiteral("LF"));
}

TEST_F(TextCompareViewTest, IdenticalAndUnreadableSides)
{
    open("same\n", "same\n");
    EXPECT_TRUE(allSame());
    EXPECT_TRUE(tabs->currentTab()->identical);

    // The first file is still in the folder, so the second half has one readable and one missing
    // side.
    view.reset();
    openPaths(path("left.txt"), path("missing.txt"));
    EXPECT_EQ(view->error(), QStringLiteral("Failed to read one or both files."));
    EXPECT_EQ(view->errorLabel()->text(), *view->error());
}

TEST_F(TextCompareViewTest, EachIgnoreChipRerunsTheComparison)
{
    struct Case
    {
        const char *chip;
        QByteArray left, right;
        // A pointer to the option's member lets one loop read a different flag for each chip.
        bool DiffOptions::*flag;
    };
    const Case cases[] = {
        {"ignoreCaseChip", "Hello\n", "hello\n", &DiffOptions::ignoreCase},
        {"ignoreLineEndingsChip", "a\r\nb\r\n", "a\nb\n", &DiffOptions::ignoreLineEndings},
        {"ignoreTrailingWhitespaceChip", "a  \nb\n", "a\nb\n",
         &DiffOptions::ignoreTrailingWhitespace},
        {"ignoreAllWhitespaceChip", "a \t b\n", " a b\n", &DiffOptions::ignoreAllWhitespace},
        {"movesChip", "x\n1\n2\n3\ny\n", "y\n1\n2\n3\nx\n", &DiffOptions::detectMoves},
    };
    for (const Case &c : cases) {
        view.reset();
        open(c.left, c.right);
        // Read from the options and not assumed, because the chips need not start off. What is
        // tested is that a click flips the value.
        const bool before = view->options().*(c.flag);
        EXPECT_FALSE(allSame()) << c.chip;
        OptionToggleChip *chip = view->optionsBar()->chip(QLatin1String(c.chip));
        ASSERT_TRUE(chip) << c.chip;
        EXPECT_EQ(chip->isActive(), before);
        QTest::mouseClick(chip, Qt::LeftButton);
        // No event loop has run since the click handler returned, so loading must be set by the
        // click itself.
        EXPECT_TRUE(view->loading()) << c.chip;
        waitIdle();
        EXPECT_EQ(view->options().*(c.flag), !before) << c.chip;
        EXPECT_EQ(chip->isActive(), !before) << c.chip;
        if (c.flag != &DiffOptions::detectMoves)
            EXPECT_TRUE(allSame()) << c.chip;
        else {
            // Switching moves off does not make the texts equal: x and y are still swapped. The
            // rows keep their differences, and the check is that none of them is marked as moved
            // any longer.
            const std::vector<DiffStatus> now = statuses();
            EXPECT_EQ(std::count(now.begin(), now.end(), DiffStatus::moved), 0);
        }
    }
}

// The loading line over the top edge never pushes the options bar down.
TEST_F(TextCompareViewTest, TheOptionsBarStaysPutWhileTheProgressShows)
{
    open("a\nb\n", "a\nc\n");
    const QRect idle = view->optionsBar()->geometry();
    QTest::mouseClick(view->optionsBar()->chip(QStringLiteral("ignoreCaseChip")), Qt::LeftButton);
    ASSERT_TRUE(view->loading());
    // Carries out a pending layout change now. Without it the geometry could be compared before
    // the layout had a chance to move the bar.
    view->layout()->activate();
    EXPECT_EQ(view->optionsBar()->geometry(), idle);
    // QRect::bottom() is top + height - 1, hence the added 1. A bar at 0 with height 40 has its
    // bottom at 39, and the panel starts at 40.
    EXPECT_EQ(view->progressPanel()->mapTo(view.get(), QPoint()).y(), idle.bottom() + 1);
    waitIdle();
    EXPECT_EQ(view->optionsBar()->geometry(), idle);
}

TEST_F(TextCompareViewTest, AlgorithmMenuChoosesAndOffersSemanticOnlyForSourceFiles)
{
    open("a\nb\n", "a\nc\n");
    QMenu *menu = view->optionsBar()->openAlgorithmMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->width(), 320);
    QAction *semantic = menu->findChild<QAction *>(QStringLiteral("semantic"));
    ASSERT_TRUE(semantic);
    EXPECT_FALSE(semantic->isEnabled());
    menu->findChild<QAction *>(QStringLiteral("myers"))->trigger();
    // Triggering an action from code does not close the menu as a user's click would.
    menu->close();
    EXPECT_TRUE(view->loading());
    waitIdle();
    EXPECT_EQ(view->options().algorithm, DiffAlgorithm::myers);
    EXPECT_EQ(view->optionsBar()->chip(QStringLiteral("algorithmChooser"))->text(),
              QStringLiteral("Myers"));

    // Semantic chosen in options on text files falls back to histogram at once.
    view->setOptions(view->options().copyWith({.algorithm = DiffAlgorithm::semantic}));
    waitIdle();
    EXPECT_EQ(view->options().algorithm, DiffAlgorithm::histogram);

    view.reset();
    // The language comes from the file name and not from the text: both sides hold Rust, yet b.py
    // has to count as Python. It also shows that the two sides may differ in language.
    open("fn a() {}\n", "fn b() {}\n", "a.rs", "b.py");
    menu = view->optionsBar()->openAlgorithmMenu();
    semantic = menu->findChild<QAction *>(QStringLiteral("semantic"));
    ASSERT_TRUE(semantic->isEnabled());
    semantic->trigger();
    menu->close();
    waitIdle();
    EXPECT_EQ(view->options().algorithm, DiffAlgorithm::semantic);
    EXPECT_EQ(view->options().semanticLanguage, QStringLiteral("rust"));
    EXPECT_EQ(view->options().rightSemanticLanguage, QStringLiteral("python"));
    // The semantic algorithm takes the moves choice away, so its chip must be disabled.
    EXPECT_FALSE(view->optionsBar()->chip(QStringLiteral("movesChip"))->isEnabled());
}

TEST_F(TextCompareViewTest, TheDiffViewGetsTheKeysBackAfterTheOptionsBar)
{
    open("a\nb\nc\n", "a\nB\nc\n");
    const struct
    {
        const char *name;
        std::function<void()> act;
    } cases[] = {
        {"chip",
         [&] {
             QTest::mouseClick(view->optionsBar()->chip(QStringLiteral("ignoreCaseChip")),
                               Qt::LeftButton);
         }},
        {"algorithm menu",
         [&] {
             QMenu *menu = view->optionsBar()->openAlgorithmMenu();
             menu->findChild<QAction *>(QStringLiteral("myers"))->trigger();
             menu->close();
         }},
        {"view options dialog",
         [&] {
             ViewOptionsDialog *dialog = view->optionsBar()->openViewOptions();
             dialog->whitespaceCheckbox()->click();
             QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
         }},
        {"clear anchors",
         [&] {
             // The clear button needs an anchor to clear. The wait lets the comparison for the new
             // anchor finish, so that the click is judged on its own.
             view->setOptions(
                 view->options().copyWith({.anchors = QList<AnchorPair>{AnchorPair{1, 1}}}));
             waitIdle();
             auto *clear = view->optionsBar()->findChild<QAbstractButton *>(
                 QStringLiteral("clearAnchorsButton"));
             // Takes the focus away from the diff view for certain, whether or not a click alone
             // would.
             clear->setFocus();
             QTest::mouseClick(clear, Qt::LeftButton);
         }},
    };
    for (const auto &c : cases) {
        // Each case starts from the same focus, so one that fails to give it back cannot affect
        // the next.
        view->diffView()->setFocus();
        c.act();
        waitIdle();
        // The view's own focusWidget is asked, since it names the right child even when the window
        // is not the active one.
        EXPECT_EQ(view->focusWidget(), view->diffView()) << c.name;
    }
}

TEST_F(TextCompareViewTest, TabReachesTheBarsButtonsAndEnterOrSpacePressesThem)
{
    open("a\nb\nc\n", "a\nB\nc\n");
    view->activateWindow();
    // Keyboard focus and Tab work in the active window only, so nothing below means much without
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    OptionToggleChip *chip = view->optionsBar()->chip(QStringLiteral("ignoreCaseChip"));
    // Updated after each press, so that every call of the check looks for one flip since the call
    // before. Comparing with the first value would fail on the second press.
    bool ignoreCase = view->options().ignoreCase;
    quorvane::keyboard::expectKeyboardButton(chip, "ignore case chip", [&] {
        waitIdle();
        EXPECT_NE(view->options().ignoreCase, ignoreCase);
        ignoreCase = view->options().ignoreCase;
    });

    // The encoding picker opens its menu under itself, the current entry active.
    EncodingPicker *picker = view->encodingBar()->picker(true);
    quorvane::keyboard::expectKeyboardButton(picker, "encoding picker", [&] {
        QMenu *menu = nullptr;
        // A menu closed earlier may still be a child of the picker, so the visible one is taken.
        for (QMenu *m : picker->findChildren<QMenu *>(QStringLiteral("encodingMenu")))
            if (m->isVisible())
                menu = m;
        ASSERT_TRUE(menu);
        // An entry must be active as soon as the menu opens, otherwise the keyboard would have no
        // starting point in it.
        ASSERT_TRUE(menu->activeAction());
        EXPECT_EQ(menu->activeAction()->objectName(), QStringLiteral("Auto"));
        menu->close();
        // Lets the events of the closing menu run before the next press opens another.
        QCoreApplication::processEvents();
    });

    QTest::keyClick(view->diffView(), Qt::Key_F, Qt::ControlModifier);
    DiffSearchBar *search = view->diffView()->searchBar(Side::left);
    ASSERT_TRUE(search->isVisible());
    // With hits, so that the step buttons are on.
    QTest::keyClicks(search->field(), QStringLiteral("a"));
    ASSERT_TRUE(search->nextButton()->isEnabled());
    QSignalSpy steps(search, &DiffSearchBar::stepRequested);
    quorvane::keyboard::expectKeyboardButton(search->nextButton(), "search next");
    // The helper's presses have to add up to four steps. A press that fired twice, or not at all,
    // would change the count.
    EXPECT_EQ(steps.count(), 4);
}

TEST_F(TextCompareViewTest, ViewOptionsDialogValidatesPatterns)
{
    open("# one\nx\n", "# two\nx\n");
    ViewOptionsDialog *dialog = view->optionsBar()->openViewOptions();
    ASSERT_TRUE(dialog);
    // The first line is a valid pattern with blanks around it and the second is an unclosed group.
    // The message must name just the second.
    dialog->patternsField()->setPlainText(QStringLiteral("  ^#.*$  \n("));
    EXPECT_TRUE(dialog->validationLabel()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->validationLabel()->text(), QStringLiteral("Invalid pattern: ("));
    EXPECT_FALSE(dialog->applyButton()->isEnabled());

    dialog->patternsField()->setPlainText(QStringLiteral("  ^#.*$  "));
    EXPECT_FALSE(dialog->validationLabel()->isVisibleTo(dialog));
    ASSERT_TRUE(dialog->applyButton()->isEnabled());
    dialog->whitespaceCheckbox()->click();
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    waitIdle();
    // The option keeps the text as it was typed, blanks included.
    EXPECT_EQ(view->options().ignorePatterns, QStringLiteral("  ^#.*$  "));
    EXPECT_TRUE(view->viewFlags().showWhitespace);
    EXPECT_TRUE(view->diffView()->params().showWhitespace);
    // The lines "# one" and "# two" count as the same only if the pattern matches them. With a
    // blank before the ^ it could not, so the blanks must be dropped where the pattern is used.
    EXPECT_TRUE(allSame());
    EXPECT_TRUE(view->optionsBar()->chip(QStringLiteral("viewOptionsChip"))->isActive());

    // Cancel changes nothing and starts no run.
    dialog = view->optionsBar()->openViewOptions();
    dialog->patternsField()->setPlainText(QStringLiteral("other"));
    // A text and a checkbox are both changed, so that Cancel is seen to drop either kind.
    dialog->wrapCheckbox()->click();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Checked without a wait, as a run begun by the button would show as loading here.
    EXPECT_FALSE(view->loading());
    EXPECT_EQ(view->options().ignorePatterns, QStringLiteral("  ^#.*$  "));
    EXPECT_FALSE(view->viewFlags().wrapLongLines);
}

TEST_F(TextCompareViewTest, EncodingBarShowsLabelsAndRereadsWithTheChosenEncoding)
{
    // The left side holds UTF-8 with LF, the right UTF-16 with a byte order mark and CRLF, so each
    // label has its own value and a mix-up of sides would show.
    open("caf\xC3\xA9\n", utf16le(QStringLiteral("caf\u00E9\r\n"), true));
    EncodingBar *bar = view->encodingBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->picker(true)->labelText(), QStringLiteral("UTF-8 \u25BE  \u00B7  LF"));
    EXPECT_EQ(bar->picker(false)->labelText(), QStringLiteral("UTF-16 LE \u25BE  \u00B7  CRLF"));

    QMenu *menu = bar->picker(true)->openMenu(QPoint(0, 0));
    QAction *latin = menu->findChild<QAction *>(QStringLiteral("Latin-1"));
    ASSERT_TRUE(latin);
    EXPECT_TRUE(menu->findChild<QAction *>(QStringLiteral("Auto"))->isChecked());
    latin->trigger();
    menu->close();
    waitIdle();
    EXPECT_EQ(view->chosenEncoding(true), QStringLiteral("Latin-1"));
    EXPECT_EQ(view->encodingLabel(true), QStringLiteral("Latin-1"));
    EXPECT_EQ(view->lineEndingLabel(true), QStringLiteral("LF"));
    // In UTF-8 the accented letter is the two bytes C3 A9. Latin-1 reads each byte as a character,
    // so one letter turns into U+00C3 and U+00A9. Seeing both proves that the file was read again
    // and not just relabelled.
    EXPECT_EQ(view->diffView()->model().row(0).leftText, QStringLiteral("caf\u00C3\u00A9"));

    // With unsaved edits the choice asks first; declining keeps the edits.
    typeAtEnd(false, 0, QStringLiteral("!"));
    ASSERT_TRUE(state->hasDocument(rightPath));
    QStringList asked;
    view->confirmDiscard = [&](const QString &p) {
        asked << p;
        return false;
    };
    view->chooseEncoding(false, QStringLiteral("UTF-8"));
    EXPECT_EQ(asked, QStringList{rightPath});
    EXPECT_TRUE(state->hasDocument(rightPath));
    // A declined choice must leave the picker's state alone as well, or the label would name an
    // encoding that was not used.
    EXPECT_EQ(view->chosenEncoding(false), std::nullopt);
    EXPECT_FALSE(view->loading());

    // Going on drops the edits and reads the file again in the chosen encoding.
    view->confirmDiscard = [&](const QString &p) {
        asked << p;
        return true;
    };
    // The file is little-endian, so this reading swaps each pair of bytes: the line feed 0A 00
    // becomes the single character U+0A00.
    view->chooseEncoding(false, QStringLiteral("UTF-16 BE"));
    waitIdle();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(state->hasDocument(rightPath));
    EXPECT_EQ(view->chosenEncoding(false), QStringLiteral("UTF-16 BE"));
    EXPECT_EQ(view->encodingLabel(false), QStringLiteral("UTF-16 BE"));
    EXPECT_EQ(view->lineEndingLabel(false), QStringLiteral("CRLF"));
    // The edit is gone (the first row has no right side: the bytes read backwards
    // hold no line break).
    for (const DiffRow &row : view->diffView()->model().rows())
        EXPECT_FALSE(row.rightText.value_or(QString()).contains(QLatin1Char('!')));
    EXPECT_EQ(bar->picker(false)->labelText(), QStringLiteral("UTF-16 BE \u25BE  \u00B7  CRLF"));

    // Without edits nothing is asked.
    view->chooseEncoding(false, std::nullopt);
    // Choosing nullopt goes back to detection, which finds the little-endian text again.
    waitIdle();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(view->encodingLabel(false), QStringLiteral("UTF-16 LE"));
}

TEST_F(TextCompareViewTest, ClipboardSideIsDecodedAgainNotDropped)
{
    // This side has no file behind it, so its document lines are the sole source of the text.
    // Discarding them on a change of encoding, as happens with edits to a file, would lose it.
    state->setDocumentLines(QStringLiteral("__clipboard__"), {QStringLiteral("caf\u00E9")});
    leftPath = path("left.txt");
    // Written without a final line feed, since that would give the file a second, empty line that
    // the clipboard text lacks.
    writeBytes(leftPath, "caf\xC3\xA9");
    openPaths(leftPath, QStringLiteral("__clipboard__"));
    EXPECT_TRUE(allSame());
    view->chooseEncoding(false, QStringLiteral("Latin-1"));
    waitIdle();
    // Text that came without bytes is decoded from its UTF-8 form.
    EXPECT_EQ(view->session().side(Side::right).lines,
              QStringList{QStringLiteral("caf\u00C3\u00A9")});
    view->chooseEncoding(false, std::nullopt);
    waitIdle();
    // Going back to detection restores the original letter, so the Latin-1 reading did not
    // overwrite the source text.
    EXPECT_TRUE(allSame());
}

TEST_F(TextCompareViewTest, TypingPatchesTheRowThenUndoAndRedoRestoreTheText)
{
    open("one\ntwo\n", "one\ntwo\n");
    typeAtEnd(true, 1, QStringLiteral("X"));
    // The one-row patch: no run, the row is modified at once.
    EXPECT_FALSE(view->busy());
    EXPECT_EQ(statuses()[1], DiffStatus::modified);
    // The empty third entry stands for the line feed at the end of the file, and an edit has to
    // keep it.
    EXPECT_EQ(state->documentLines(leftPath), QStringList({"one", "twoX", ""}));

    QTest::keyClick(view->diffView(), Qt::Key_Z, Qt::ControlModifier);
    waitIdle();
    EXPECT_EQ(state->documentLines(leftPath), QStringList({"one", "two", ""}));
    EXPECT_TRUE(allSame());

    QTest::keyClick(view->diffView(), Qt::Key_Y, Qt::ControlModifier);
    waitIdle();
    EXPECT_EQ(state->documentLines(leftPath), QStringList({"one", "twoX", ""}));
    EXPECT_EQ(statuses()[1], DiffStatus::modified);
}

TEST_F(TextCompareViewTest, AnOlderRunNeverReplacesTheRowsOfANewerOne)
{
    open("a\n", "b\n");
    const ComparisonTab small = *tabs->currentTab();
    // A large pair is still being compared when the small pair, asked for
    // after it, comes back from the cache.
    QByteArray big, bigOther;
    for (int i = 0; i < 60000; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + "\n";
        big += line;
        bigOther += i % 7 ? line : "changed " + line;
    }
    writeBytes(path("big_left.txt"), big);
    writeBytes(path("big_right.txt"), bigOther);
    ComparisonTab large = small;
    large.leftPath = path("big_left.txt");
    large.rightPath = path("big_right.txt");
    view->setTab(large);
    view->setTab(small);
    // A loop of its own, because the large pair may need longer than waitIdle allows. This one
    // gives it up to 30 seconds.
    for (int i = 0; i < 3000 && view->busy(); ++i)
        QTest::qWait(10);
    ASSERT_FALSE(view->busy());
    // The small pair has two rows: the changed line and the empty one after the line feed. The
    // large pair would give tens of thousands.
    EXPECT_EQ(view->rows()->size(), 2u);
    EXPECT_EQ(view->diffView()->model().row(0).leftText, QStringLiteral("a"));
}

TEST_F(TextCompareViewTest, AResultFromBeforeAnEditNeverLosesTypedText)
{
    open("one\ntwo\n", "one\ntwo\n");
    view->loadAndCompare(true); // reads the files as they are now
    // Nothing waits between the load and the typing, so the result on its way was made from "one"
    // without the typed letters. Showing it as it is would take them off the screen.
    typeAtEnd(true, 0, QStringLiteral("abc"));
    waitIdle();
    EXPECT_EQ(state->documentLines(leftPath), QStringList({"oneabc", "two", ""}));
    EXPECT_EQ(view->diffView()->model().row(0).leftText, QStringLiteral("oneabc"));
    EXPECT_EQ(statuses()[0], DiffStatus::modified);
}

TEST_F(TextCompareViewTest, CopyingABlockStoresTheTargetAndRecompares)
{
    open("a\nb\nc\n", "a\nx\ny\nc\n");
    DiffView *diff = view->diffView();
    // One line on the left stands against two on the right. They form a single run, so the copy
    // has to replace a line and also remove one.
    ASSERT_EQ(diff->model().changeRunStarts().size(), 1u);
    // Side::left is the source here, and the changed document is that of the right side.
    diff->copyBlockToOtherSide(diff->model().changeRunStarts()[0], Side::left);
    waitIdle();
    EXPECT_EQ(state->documentLines(rightPath), QStringList({"a", "b", "c", ""}));
    EXPECT_TRUE(allSame());
    EXPECT_FALSE(diff->copyBusy());
}

TEST_F(TextCompareViewTest, SavingKeepsTheFilesFormat)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        int line;
        QByteArray after;
        bool deleteFirst;
        bool normaliseLineEndings = false;
    };
    const Case cases[] = {
        {"crlf", "one\r\ntwo\r\n", 0, "oneX\r\ntwo\r\n", false},
        {"utf-16 with bom", utf16le(QStringLiteral("\u00E9t\u00E9\r\nb\r\n"), true), 1,
         utf16le(QStringLiteral("\u00E9t\u00E9\r\nbX\r\n"), true), false},
        {"no final line break", "one\ntwo", 1, "one\ntwoX", false},
        {"latin-1", "caf\xE9\n", 0, "caf\xE9X\n", false},
        {"deleted before saving", "one\ntwo\n", 0, "oneX\ntwo\n", true},
        {"crlf read normalised", "one\r\ntwo\r\n", 1, "one\r\ntwoX\r\n", false, true},
        {"utf-8 with bom", "\xEF\xBB\xBFone\n", 0, "\xEF\xBB\xBFoneX\n", false},
    };
    for (const Case &c : cases) {
        view.reset();
        open(c.before, "other\n");
        if (c.normaliseLineEndings) {
            // With line endings ignored, the text is read in a normalised form. The save must
            // still write the CRLF that the file had.
            view->setOptions(view->options().copyWith({.ignoreLineEndings = true}));
            waitIdle();
        }
        typeAtEnd(true, c.line, QStringLiteral("X"));
        ASSERT_TRUE(state->hasDocument(leftPath)) << c.name;
        // The save has to create the file again from the document and the format read earlier, as
        // there is nothing left on disk to look at.
        if (c.deleteFirst)
            QFile::remove(leftPath);
        // Made before the key press, so that the signal cannot be missed.
        QSignalSpy saved(view.get(), &TextCompareView::saveFinished);
        QTest::keyClick(view->diffView(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(saved.wait(5000)) << c.name;
        EXPECT_TRUE(saved.first().first().toBool()) << c.name;
        EXPECT_EQ(readBytes(leftPath), c.after) << c.name;
        // Once written, the document is dropped and the file is the source of the text again.
        EXPECT_FALSE(state->hasDocument(leftPath)) << c.name;
        // The side without edits must keep its exact bytes.
        EXPECT_EQ(readBytes(rightPath), QByteArray("other\n")) << c.name;
        // Saved edits leave nothing to undo.
        QTest::keyClick(view->diffView(), Qt::Key_Z, Qt::ControlModifier);
        waitIdle();
        EXPECT_FALSE(state->hasDocument(leftPath)) << c.name;
    }
}

TEST_F(TextCompareViewTest, ASaveAsksFirstForAReadOnlyFileOrAnEncodingThatCannotHoldTheText)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        QString typed;
        QFileDevice::Permissions mode;
        const char *prompt;
        const char *stopLabel;
        const char *goOnLabel;
        QByteArray after;
    };
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions readWrite = readOnly | QFileDevice::WriteOwner;
    const Case cases[] = {
        {"read-only", "one\n", QStringLiteral("X"), readOnly, "readOnlyPrompt", "Cancel",
         "Overwrite", "oneX\n"},
        {"latin-1 with a character it lacks", "caf\xE9\nend\xFC\n", QStringLiteral("\u0142"),
         readWrite, "encodingPrompt", "Keep editing", "Save as UTF-8",
         "caf\xC3\xA9\xC5\x82\nend\xC3\xBC\n"},
    };
    for (const Case &c : cases) {
        view.reset();
        open(c.before, "other\n");
        // Changed after the file was opened, so the save has to look at the permissions as they
        // are at that moment.
        ASSERT_TRUE(QFile::setPermissions(leftPath, c.mode)) << c.name;
        typeAtEnd(true, 0, QString());
        // A key of its own: the test's key table knows no letter past Latin-1.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c.typed);
        QApplication::sendEvent(view->diffView(), &key);
        ASSERT_TRUE(state->hasDocument(leftPath)) << c.name;
        QSignalSpy saved(view.get(), &TextCompareView::saveFinished);
        // Used twice for each case, so a second save after a refusal must ask the same question
        // again. An assertion that fails in here leaves just the lambda.
        const auto askAndAnswer = [&](const char *label) {
            QTest::keyClick(view->diffView(), Qt::Key_S, Qt::ControlModifier);
            OverlayDialog *prompt = OverlayDialog::openDialogOf(view.get());
            ASSERT_TRUE(prompt) << c.name;
            EXPECT_EQ(prompt->objectName(), QLatin1String(c.prompt)) << c.name;
            // Nothing is written while the question is open.
            QTest::qWait(50);
            // The pause before this check gives a write that started too early time to show.
            EXPECT_EQ(saved.count(), 0) << c.name;
            EXPECT_EQ(readBytes(leftPath), c.before) << c.name;
            ASSERT_TRUE(prompt->button(QLatin1String(label))) << c.name << label;
            prompt->button(QLatin1String(label))->click();
        };
        askAndAnswer(c.stopLabel);
        waitIdle();
        EXPECT_EQ(saved.count(), 0) << c.name;
        EXPECT_EQ(readBytes(leftPath), c.before) << c.name;
        // Stopping keeps the edit, which is what the second round then saves.
        EXPECT_TRUE(state->hasDocument(leftPath)) << c.name;

        askAndAnswer(c.goOnLabel);
        ASSERT_TRUE(saved.wait(5000)) << c.name;
        EXPECT_TRUE(saved.first().first().toBool()) << c.name;
        // Going on in the Latin-1 case converts the whole file and not just the new letter: E9
        // becomes C3 A9 and FC becomes C3 BC, while U+0142 is written as C5 82.
        EXPECT_EQ(readBytes(leftPath), c.after) << c.name;
        const QFileDevice::Permissions forUser =
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        // Qt reports the current user's rights in bits of their own, beside those for owner, group
        // and others. They were not part of the mode that was set, so they are masked out. What
        // remains must match: an overwritten read-only file is read-only again.
        EXPECT_EQ(QFile::permissions(leftPath) & ~forUser, c.mode) << c.name;
        EXPECT_FALSE(state->hasDocument(leftPath)) << c.name;
    }
}

TEST_F(TextCompareViewTest, AFailedSaveShowsItsErrorAndKeepsTheEdits)
{
    // The file gets a folder of its own that can be removed while the rest stays. A file deleted
    // by itself could simply be created again, but without its folder the write has to fail.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    open("one\n", "two\n", "sub/left.txt");
    typeAtEnd(true, 0, QStringLiteral("X"));
    QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively();
    QSignalSpy saved(view.get(), &TextCompareView::saveFinished);
    view->saveSides();
    ASSERT_TRUE(saved.wait(5000));
    EXPECT_FALSE(saved.first().first().toBool());
    EXPECT_TRUE(view->diffView()->noticeText().startsWith(QStringLiteral("Error: ")));
    // The typed text has to survive the failure, so that the save can be tried again.
    EXPECT_EQ(state->documentLines(leftPath), QStringList({"oneX", ""}));
}

TEST_F(TextCompareViewTest, ASecondSaveWhileOneRunsWritesNothingAndTheFirstGoesOn)
{
    open("one\n", "two\n");
    typeAtEnd(true, 0, QStringLiteral("X"));
    QSignalSpy saved(view.get(), &TextCompareView::saveFinished);
    view->saveSides();
    view->saveSides();
    // The second call is refused before it returns, so its signal is the first to arrive, ahead of
    // the one from the save that is still running.
    ASSERT_EQ(saved.count(), 1);
    EXPECT_FALSE(saved.first().first().toBool());
    EXPECT_TRUE(view->diffView()->noticeText().contains(QStringLiteral("not reentrant")));
    ASSERT_TRUE(saved.wait(5000));
    // The list now holds two signals, and the last belongs to the first save.
    EXPECT_TRUE(saved.last().first().toBool());
    EXPECT_EQ(readBytes(leftPath), QByteArray("oneX\n"));
    EXPECT_FALSE(state->hasDocument(leftPath));
}

TEST_F(TextCompareViewTest, TextsTooDifferentToAlignArePairedByPositionWithANotice)
{
    // 25,001 lines a side drawn from four texts: past the work budget.
    QRandomGenerator rng(3);
    QByteArray noise[2];
    for (QByteArray &text : noise) {
        // bounded(4) gives 0 to 3, so each line is one of w, x, y and z. The fixed seed makes the
        // same texts on every run.
        for (int i = 0; i < 25000; ++i)
            text += char('w' + rng.bounded(4)) + QByteArray("\n");
    }
    const QString notice =
        QStringLiteral("The files differ too much to align; lines are paired by position.");
    open(noise[0], noise[1]);
    ASSERT_EQ(view->rows()->size(), 25001u);
    EXPECT_EQ((*view->rows())[9].leftLine, 10);
    EXPECT_EQ((*view->rows())[9].rightLine, 10);
    EXPECT_EQ(view->diffView()->noticeText(), notice);
    // Told again by the next screen on the same files.
    openPaths(leftPath, rightPath);
    // The notice belongs to the result and not to the run that made it, so it must appear even if
    // the rows come from the cache.
    EXPECT_EQ(view->diffView()->noticeText(), notice);

    // Files that align show no notice.
    open(noise[0], noise[0] + "x\n", "a.txt", "b.txt");
    // These files are just as long but differ by one added line, so it is the amount of difference
    // and not the size that brings the notice.
    EXPECT_EQ(view->diffView()->noticeText(), QString());
}
