/*
 * Drives a side-by-side diff widget with synthetic key, mouse and wheel input and checks its
 * caret, selection, scrolling, folds, toolbar, edit reports and painted pixels. The base fixture
 * shows a fresh view over a list of rows with a recorder plugged into its callbacks, and the
 * derived fixtures add wheel, drag and theme helpers. Input goes to the view or to its body's
 * viewport, and results are read from accessors, the recorder or a grabbed image. The recorder
 * hands no rows back, so a test that needs the round trip after an edit calls setParams or setRows
 * itself. Many tests loop over a table of cases, some with a new view for each case and others on
 * one shared view, where the order of the cases can matter.
 */
#include "app/ui/app_palette.h"
#include "tests/support/diff_rows.h"
#include "tests/views/text/test_support.h"
#include "views/text/block_header_chip.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"
#include "views/text/diff_view_toolbar.h"
#include "views/text/moved_block_link_painter.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

namespace {

// Puts line n on both sides; rows whose numbers differ between the sides go through sameRow
// directly, as in the test of the selected text.
DiffRow same(int n, const QString &text)
{
    return sameRow(n, n, text);
}

// Records every callback the view makes.
struct Recorder
{
    // Log in call order, with entries such as "before:L", "changed:L" and "edited:L:2". show()
    // does not clear it, so a test that compares the whole list either shows one view only or
    // empties the log first.
    QStringList calls;
    // One entry per edit report, holding the lines of the edited side as the edit left them, so
    // last()[2] is the third line after the latest edit.
    QList<QStringList> changedLines;
    int recomputes = 0;

    // The callbacks capture this, so the recorder has to stay at its address and outlive the view.
    // Assigning a fresh Recorder over it is fine: that empties the logs while the callbacks go on
    // writing to the same object.
    void attach(DiffViewParams &p)
    {
        p.leftPath = QStringLiteral("/l.txt");
        p.rightPath = QStringLiteral("/r.txt");
        // The one edit report, spelled as the steps it stands for.
        p.onEdit = [this](const SideEdit &edit, std::function<void()> done) {
            const char *side = edit.side == Side::left ? "L" : "R";
            // The step entry comes before the change it opens. Typing "abc" without a pause
            // therefore logs one "before:L" followed by three pairs of "changed:L" and
            // "edited:L:2".
            if (edit.startsStep)
                calls << QStringLiteral("before:%1").arg(side);
            calls << QStringLiteral("changed:%1").arg(side);
            changedLines << edit.lines;
            // An edit inside one line carries its zero-based line index and ends here: no
            // recompute is counted and done is not called. Edits without that index, such as Enter
            // or copying a block, go on to the recompute below.
            if (edit.editedLine) {
                calls << QStringLiteral("edited:%1:%2").arg(side).arg(*edit.editedLine);
                return;
            }
            ++recomputes;
            calls << QStringLiteral("recompute");
            // done runs at once, inside the report, so the view sees the recompute as finished
            // before its own call returns. The copy test relies on this when it expects copyBusy()
            // to be false right after the click. Calling an empty std::function would throw, hence
            // the check.
            if (done)
                done();
        };
        p.onUndo = [this] { calls << QStringLiteral("undo"); };
        p.onRedo = [this] { calls << QStringLiteral("redo"); };
    }
};

// Holds the one view a test works on, together with the recorder its callbacks write to. The
// helpers turn row numbers into viewport points and send input there, so show() has to run before
// any of them.
class DiffViewTest : public ::testing::Test
{
protected:
    // Replaces the view, so pointers and references taken from the previous one, such as scroll
    // bars or the geometry, must be fetched again. Caret, folds, current change and scroll offsets
    // start afresh with the new view, while the recorder keeps its entries.
    void show(QList<DiffRow> rows, bool dark = false)
    {
        DiffViewParams p;
        p.rows = makeRowList(std::move(rows));
        recorder.attach(p);
        view = std::make_unique<DiffView>(std::move(p));
        // The theme is chosen through the widget's own palette: a near-black window colour with
        // light text makes the view paint in the dark colours, which the pixel tests compare with
        // AppPalette::dark().
        if (dark) {
            QPalette palette = view->palette();
            palette.setColor(QPalette::Window, QColor(20, 20, 20));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
            view->setPalette(palette);
        }
        // Pixel positions in the tests count on this size. For example, x 300 has to fall inside
        // the left pane and beyond the end of the short sample lines.
        view->resize(900, 400);
        view->show();
        // Grabs and pointer input need a window that is really on screen. ASSERT_TRUE may only
        // stand in a function returning void, and on failure it leaves show() alone, not the test
        // that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Mouse and wheel events go to this widget, and points from at() are in its coordinates; key
    // events go to the view itself.
    QWidget *viewport() const { return view->body()->viewport(); }

    // x counts from the left edge of the column, so in either pane 20 falls on the line numbers
    // and 100 in the text area. The row must be on display: for a row hidden in a fold pointOfRow
    // returns nullopt, which must not be dereferenced.
    QPoint at(int r, DiffViewBody::Hit::Column column, int x) const
    {
        return *view->body()->pointOfRow(r, column, x);
    }

    // Press and release land on the same point, which the view treats as a tap; selecting by
    // dragging needs separate events, as drag() in the pointer fixture sends them.
    void clickRow(int r, Side side, int x, Qt::KeyboardModifiers modifiers = {},
                  Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(viewport(), button, modifiers,
                          at(r,
                             side == Side::left ? DiffViewBody::Hit::Column::left
                                                : DiffViewBody::Hit::Column::right,
                             x));
    }

    // Sends one key press and tells whether the view kept it.
    bool press(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
    {
        // The event is built by hand so that its accepted flag can be read afterwards, which
        // QTest::keyClick does not offer. A QEvent starts out accepted, so false means that a
        // handler explicitly ignored the key. Sending it straight to the view also makes the
        // result independent of the keyboard focus.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }

    // Declared before the view and so destroyed after it: the view's callbacks point into this
    // object.
    Recorder recorder;
    std::unique_ptr<DiffView> view;
};

// Fifteen rows that the tests address by number. Row 0 is modified, rows 1 to 10 are unchanged,
// row 11 exists only on the left, row 12 only on the right, row 13 is a moved line on the left,
// and row 14 is unchanged. The changes form two runs, starting at rows 0 and 11. Inserting or
// removing a row here shifts indexes, counts and expected strings in many tests.
QList<DiffRow> sample()
{
    QList<DiffRow> rows;
    int n = 1;
    rows.push_back(diffRow(DiffStatus::modified, 1, 1, "foo bar baz", "foo qux baz"));
    for (int i = 0; i < 10; ++i, ++n)
        rows.push_back(same(n + 1, QStringLiteral("line %1").arg(n + 1)));
    rows.push_back(diffRow(DiffStatus::removed, 12, std::nullopt, "gone", {}));
    rows.push_back(diffRow(DiffStatus::added, std::nullopt, 12, {}, "new"));
    rows.push_back(diffRow(DiffStatus::moved, 13, std::nullopt, "moved", {}));
    rows.push_back(same(14, "end"));
    return rows;
}

// Sixty lines with one changed line at each of the rows in changes.
QList<DiffRow> linesChangedAt(std::initializer_list<int> changes)
{
    QList<DiffRow> rows;
    for (int r = 0; r < 60; ++r) {
        const QString text = QStringLiteral("line %1").arg(r + 1);
        rows.push_back(std::find(changes.begin(), changes.end(), r) != changes.end()
                           ? diffRow(DiffStatus::modified, r + 1, r + 1, text, text + "!")
                           : same(r + 1, text));
    }
    return rows;
}

} // namespace

TEST_F(DiffViewTest, ABlockLabelNeverCoversTheCodeOfItsRow)
{
    // Three one-line declarations as a declaration file has them: a short line, a line
    // that ends under the label's natural box and one that runs past the pane.
    show({});
    // The empty view is shown first just to have a font, colours and pane widths from which the
    // line lengths below can be derived; the real rows follow in a second show() of the same size.
    const double charWidth =
        QFontMetricsF(diffTextFont(view->params().fontSize)).horizontalAdvance(QLatin1Char('x'));
    const double textStart = view->body()->rightPaneLeft() + textLeft;
    // The label is right-aligned 8 px inside the viewport, and the checks below compare its right
    // edge with exactly this value.
    const double right = view->body()->viewport()->width() - 8;
    DiffRow header;
    header.isHeader = true;
    header.entityKind = EntityKind::typeAlias;
    header.entityName = QStringLiteral("AlgorithmIdentifier");
    header.status = DiffStatus::same;
    // The width the label takes when no text limits it. Painted labels are compared with it to
    // tell a full label from a shortened one.
    const double natural =
        blockHeaderChipRect(blockHeaderChip(header, view->colours(), false), right, 0).width();
    // Length of a line that ends 0.4 label widths before the label's right edge, so a full label
    // would overlap it. With a label of 100 px the text stops 40 px short of the edge, and after a
    // gap of 8 px about 32 px remain for a narrower label. Truncating to int shortens the line by
    // less than one character.
    const int underTheLabel = int((right - natural * 0.4 - textStart) / charWidth);
    const struct
    {
        const char *name;
        int length;
        bool painted;
        bool fullWidth;
    } cases[] = {
        {"short line", 12, true, true},
        {"line ending under the label", underTheLabel, true, false},
        {"line past the pane", 400, false, false},
    };
    QList<DiffRow> rows;
    int line = 0;
    for (const auto &c : cases) {
        header.blockId = ++line;
        rows << header;
        // "type " takes five characters, so the padding brings the line to exactly c.length
        // characters.
        DiffRow row = same(line, QStringLiteral("type ") + QString(c.length - 5, QLatin1Char('x')));
        row.blockId = line;
        row.isBlockStart = true;
        rows << row;
    }
    show(rows);
    viewport()->repaint();
    const QList<QPair<int, QRectF>> &painted = view->body()->paintedBlockHeaders();
    for (int i = 0; i < 3; ++i) {
        const auto &c = cases[i];
        // Headers and lines alternate in the list, so the header of case i is row 2 * i: rows 0, 2
        // and 4.
        const auto box = std::find_if(painted.begin(), painted.end(),
                                      [&](const auto &p) { return p.first == 2 * i; });
        // This has to be an assertion that stops the test: without a painted label box is the end
        // iterator and the checks below would dereference it.
        ASSERT_EQ(box != painted.end(), c.painted) << c.name;
        if (!c.painted)
            continue;
        // The label has to start at least 8 px after the last character; the half pixel absorbs
        // rounding in the text widths.
        EXPECT_GE(box->second.left(), textStart + c.length * charWidth + 8 - 0.5) << c.name;
        EXPECT_EQ(box->second.width() == natural, c.fullWidth) << c.name;
        EXPECT_EQ(box->second.right(), right) << c.name;
    }
}

TEST_F(DiffViewTest, F7AndShiftF7WrapAroundTheChanges)
{
    struct Case
    {
        const char *name;
        std::vector<bool> shifted; // one F7 each, with or without Shift
        int expected;
    };
    // The expected numbers count changes, not rows: rows 1, 30 and 58 are changes 0, 1 and 2. From
    // "none" F7 goes to 0 and Shift+F7 to 2. In "last before the first" F7 reaches change 0 and
    // Shift+F7 then wraps round to 2.
    const Case cases[] = {
        {"first from none", {false}, 0},
        {"last from none", {true}, 2},
        {"first after the last", {false, false, false, false}, 0},
        {"last before the first", {false, true}, 2},
        {"back from the middle", {false, false, true}, 0},
    };
    for (const Case &c : cases) {
        // A new view for each case, because the current change has to start as none.
        show(linesChangedAt({1, 30, 58}));
        for (bool shift : c.shifted)
            EXPECT_TRUE(press(Qt::Key_F7, shift ? Qt::ShiftModifier : Qt::NoModifier));
        EXPECT_EQ(view->currentChange(), c.expected) << c.name;
    }

    // Each change lands a quarter of the viewport below the top, clamped to the extent.
    show(linesChangedAt({1, 30, 58}));
    QScrollBar *bar = view->body()->verticalScrollBar();
    // A quarter of the viewport's height is the space kept above the target row, so some context
    // stays visible over the change.
    const int quarter = viewport()->height() / 4;
    auto targetOf = [&](int row) {
        const DisplayGeometry &g = view->model().geometry();
        // The geometry works on display items, so the row is first mapped to its item. For row 1,
        // whose top is at 20 px, subtracting the quarter gives a negative offset, which is clamped
        // to 0; a row near the end is held at the bar's maximum.
        return std::clamp(g.itemTop(g.itemOfRow(row)) - quarter, 0, bar->maximum());
    };
    ASSERT_GT(bar->maximum(), 0);
    // Pairs of changed row and expected offset. The fourth press wraps round to the first change,
    // so the view has to scroll back from the bottom to 0.
    const std::pair<int, int> steps[] = {{1, 0}, {30, targetOf(30)}, {58, bar->maximum()}, {1, 0}};
    for (const auto &[row, target] : steps) {
        press(Qt::Key_F7);
        // The offset is polled rather than read at once, so the check does not depend on how long
        // the scrolling takes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == target; }, 30000))
            << "row " << row << " at " << bar->value() << ", wanted " << target;
    }

    // Without changes the key is still taken and nothing moves.
    show(linesChangedAt({}));
    EXPECT_TRUE(press(Qt::Key_F7));
    EXPECT_TRUE(press(Qt::Key_F7, Qt::ShiftModifier));
    EXPECT_EQ(view->currentChange(), std::nullopt);
    EXPECT_EQ(view->body()->verticalScrollBar()->value(), 0);
}

TEST_F(DiffViewTest, EscapeClearsThePendingAnchorThenTheSelectionThenPassesOn)
{
    show(sample());
    // Accent ink in the connector cell of row 9: the mark of the pending line.
    auto marked = [&] {
        // The grab paints the current state, and the loop counts pixels of exactly the accent
        // colour in a square of 17 by 17 px around x 30 of the connector column. One such pixel is
        // enough, so the shape of the mark is left open.
        const QImage image = viewport()->grab().toImage();
        const QPoint centre = at(9, DiffViewBody::Hit::Column::connector, 30);
        int ink = 0;
        for (int x = centre.x() - 8; x <= centre.x() + 8; ++x)
            for (int y = centre.y() - 8; y <= centre.y() + 8; ++y)
                ink += QColor(image.pixel(x, y)) == view->colours().accent;
        return ink > 0;
    };
    EXPECT_FALSE(marked());
    clickRow(9, Side::left, 100, Qt::ControlModifier); // the left half of an anchor
    ASSERT_EQ(view->pendingAnchorLine(), 10);
    EXPECT_TRUE(marked());
    // Selecting text must not drop the pending anchor, since the first Escape below has to find
    // both of them in place.
    view->setCaret(2, Side::left, 1);
    view->extendSelection(3, Side::left, 2);
    ASSERT_TRUE(view->hasSelection());
    // Each Escape undoes one thing. The first takes the anchor and leaves the selection, the
    // second takes the selection and leaves the caret at row 3, and the third finds nothing to
    // clear and is ignored, so that a parent could use it.
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(view->pendingAnchorLine(), std::nullopt);
    EXPECT_FALSE(marked());
    EXPECT_TRUE(view->hasSelection());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(view->hasSelection());
    EXPECT_EQ(view->caretRow(), 3); // the caret stays
    EXPECT_FALSE(press(Qt::Key_Escape));
}

TEST_F(DiffViewTest, CtrlASelectsEveryLineOfTheCaretSide)
{
    show(sample());
    view->setCaret(5, Side::right, 2);
    EXPECT_TRUE(press(Qt::Key_A, Qt::ControlModifier));
    // The right side holds thirteen lines: rows 11 and 13 have no line there and contribute
    // neither text nor an empty line.
    QStringList right{"foo qux baz"};
    for (int n = 2; n <= 11; ++n)
        right << QStringLiteral("line %1").arg(n);
    right << "new"
          << "end";
    EXPECT_EQ(view->selectedText(), right.join('\n'));
    // The caret ends behind the last selected character, in row 14 at column 3, the length of
    // "end".
    EXPECT_EQ(view->caretRow(), 14);
    EXPECT_EQ(view->caretColumn(), 3);

    // Without a caret there is no side to select.
    show(sample());
    EXPECT_FALSE(press(Qt::Key_A, Qt::ControlModifier));
    EXPECT_FALSE(view->hasSelection());
}

TEST_F(DiffViewTest, CtrlXCutsOnAnEditableSideAndOnlyCopiesOnAReadOnlyOne)
{
    struct Case
    {
        bool editable;
        QStringList calls;
    };
    const Case cases[] = {
        {true, {"before:L", "changed:L", "edited:L:0"}},
        {false, {}},
    };
    for (const Case &c : cases) {
        show(sample());
        // The usual way to change a setting: copy the current params, alter a field and hand them
        // back. The row list in the copy is the same object, so the view does not treat it as new
        // rows.
        DiffViewParams p = view->params();
        p.leftEditable = c.editable;
        view->setParams(p);
        QApplication::clipboard()->clear();
        // Columns 4 to 8 of "foo bar baz" are "bar " with its trailing space, so cutting them
        // leaves "foo baz" with the caret at 4.
        view->setCaret(0, Side::left, 4);
        view->extendSelection(0, Side::left, 8);
        // Drops what earlier cases logged. The object keeps its address, so the callbacks of the
        // view just shown still reach it.
        recorder = {};
        // The key is accepted on a read-only side too: the text reaches the clipboard, but nothing
        // is reported as edited and the selection stays.
        EXPECT_TRUE(press(Qt::Key_X, Qt::ControlModifier));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bar ")) << c.editable;
        EXPECT_EQ(recorder.calls, c.calls) << c.editable;
        EXPECT_EQ(view->hasSelection(), !c.editable);
        // Only the editable case has an edit report; on the read-only side changedLines is empty
        // and last() must not be called.
        if (c.editable) {
            EXPECT_EQ(recorder.changedLines.last()[0], QStringLiteral("foo baz"));
            EXPECT_EQ(view->caretColumn(), 4);
        }
    }
}

TEST_F(DiffViewTest, CtrlBTogglesTheBookmarkOfTheCaretOrHoveredRow)
{
    struct Case
    {
        const char *name;
        std::optional<std::pair<int, Side>> caret;
        std::optional<int> hovered; // a row of the left pane
        QString toggled;
    };
    const Case cases[] = {
        {"caret on the left", std::pair(2, Side::left), 12, "3:L:line 3"},
        {"caret on the right", std::pair(12, Side::right), std::nullopt, "12:R:new"},
        {"caret row without a line there", std::pair(11, Side::right), 2, ""},
        {"hovered row", std::nullopt, 2, "3:L:line 3"},
        {"hovered row without a left line", std::nullopt, 12, ""},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        show(sample());
        QString toggled;
        DiffViewParams p = view->params();
        p.onToggleBookmark = [&](int line, bool isLeft, const QString &text) {
            toggled = QStringLiteral("%1:%2:%3").arg(line).arg(isLeft ? "L" : "R", text);
        };
        view->setParams(p);
        if (c.hovered) {
            // The pointer only moves when it goes somewhere else first.
            QTest::mouseMove(viewport(), QPoint(1, 1));
            QTest::mouseMove(viewport(), at(*c.hovered, DiffViewBody::Hit::Column::left, 100));
        }
        if (c.caret)
            view->setCaret(c.caret->first, c.caret->second, 0);
        // The key counts as handled even when there is nothing to toggle.
        EXPECT_TRUE(press(Qt::Key_B, Qt::ControlModifier)) << c.name;
        EXPECT_EQ(toggled, c.toggled) << c.name;
    }
}

TEST_F(DiffViewTest, OnlyTextWithoutACommandModifierIsTyped)
{
    struct Case
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool taken;
        QString line; // row 2 afterwards
    };
    // AltGr arrives as Control plus Alt, so that pair with a printable character is typed, while
    // Control without Alt is left to other handlers. Ctrl+S brings a control character as its text
    // and Tab a tab, and neither may end up in the line.
    const Case cases[] = {
        {"plain letter", Qt::Key_A, Qt::NoModifier, "a", true, "line 3a"},
        {"AltGr character", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "\u20AC", true,
         "line 3\u20AC"},
        {"Ctrl with a letter", Qt::Key_Q, Qt::ControlModifier, "q", false, "line 3"},
        {"Ctrl+S for the screen", Qt::Key_S, Qt::ControlModifier, "\x13", false, "line 3"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", false, "line 3"},
        {"shortcuts dialog", Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, "?", false,
         "line 3"},
    };
    for (const Case &c : cases) {
        show(sample());
        view->setCaret(2, Side::left, 6);
        EXPECT_EQ(press(c.key, c.modifiers, c.text), c.taken) << c.name;
        // currentText already includes the local edit, although no new rows have come back.
        EXPECT_EQ(view->model().currentText(2, Side::left), c.line) << c.name;
    }
}

TEST_F(DiffViewTest, CtrlArrowsJumpOverWordTokens)
{
    // Tokens: "foo_bar" "," " " "baz" "(" "\U0001F600" ")"
    const QString line = QStringLiteral("foo_bar, baz(\U0001F600)");
    struct Case
    {
        int key;
        int from;
        int to;
    };
    // Token boundaries lie at 0, 7, 8, 9, 12, 13, 15 and 16, the emoji taking two UTF-16 units.
    // From inside a token the caret goes to the token's edge: right from 10 leads to 12, left from
    // 3 to 0. The space between 8 and 9 is a stop of its own, and at either end of the line the
    // caret stays while the key is still accepted.
    const Case cases[] = {
        {Qt::Key_Right, 0, 7},   {Qt::Key_Right, 3, 7},   {Qt::Key_Right, 7, 8},
        {Qt::Key_Right, 8, 9},   {Qt::Key_Right, 10, 12}, {Qt::Key_Right, 13, 15},
        {Qt::Key_Right, 16, 16}, {Qt::Key_Left, 16, 15},  {Qt::Key_Left, 15, 13},
        {Qt::Key_Left, 12, 9},   {Qt::Key_Left, 9, 8},    {Qt::Key_Left, 3, 0},
        {Qt::Key_Left, 0, 0},
    };
    // One view serves all cases, because setCaret puts the starting point anew for each and the
    // arrows change no text.
    show({same(1, line)});
    for (const Case &c : cases) {
        view->setCaret(0, Side::left, c.from);
        EXPECT_TRUE(press(c.key, Qt::ControlModifier));
        EXPECT_EQ(view->caretColumn(), c.to) << c.key << " from " << c.from;
        EXPECT_EQ(view->caretRow(), 0);
    }
}

TEST_F(DiffViewTest, ASurrogatePairIsOneCharacterForTheCaretAndTheEdits)
{
    const QString pair = QStringLiteral("a\U0001F600b"); // a, two units, b
    struct Case
    {
        const char *name;
        int row;
        int column;
        int key;
        int columnAfter;
        QString firstLineAfter;
    };
    // Columns count UTF-16 units: a is at 0, the pair fills 1 and 2, b is at 3. Column 2 is
    // therefore inside the pair. Moving up from column 2 lands on 1 instead, and typing with the
    // caret at 2 inserts at 1 and leaves the caret behind the new letter, at 2 again.
    const Case cases[] = {
        {"right over the pair", 0, 1, Qt::Key_Right, 3, pair},
        {"left over the pair", 0, 3, Qt::Key_Left, 1, pair},
        {"backspace removes both halves", 0, 3, Qt::Key_Backspace, 1, "ab"},
        {"delete removes both halves", 0, 1, Qt::Key_Delete, 1, "ab"},
        {"up lands before the pair, not inside it", 1, 2, Qt::Key_Up, 1, pair},
        {"typing inside the pair goes before it", 0, 2, Qt::Key_X, 2, "ax\U0001F600b"},
    };
    for (const Case &c : cases) {
        show({same(1, pair), same(2, "wxyz")});
        // setCaret accepts a column inside the pair, which is how the last case starts where the
        // arrow keys would not stop.
        view->setCaret(c.row, Side::left, c.column);
        EXPECT_TRUE(press(c.key, {}, c.key == Qt::Key_X ? "x" : "")) << c.name;
        EXPECT_EQ(view->caretColumn(), c.columnAfter) << c.name;
        EXPECT_EQ(view->model().currentText(0, Side::left), c.firstLineAfter) << c.name;
    }
}

// Sixty rows whose lines are `length` characters long, the first one changed.
QList<DiffRow> longLines(int length)
{
    // The first row's right line has one character more than the others, so the widest line is
    // `length` on the left and `length` + 1 on the right. The scroll tests use this to tell the
    // two extents apart.
    QList<DiffRow> rows;
    const QString text(length, QLatin1Char('a'));
    rows.push_back(diffRow(DiffStatus::modified, 1, 1, text, text + "b"));
    for (int r = 1; r < 60; ++r)
        rows.push_back(same(r + 1, text));
    return rows;
}

// Adds access to the horizontal scroll bar of each pane and a wheel helper. The vertical bars are
// reached through the body.
class DiffViewScrollTest : public DiffViewTest
{
protected:
    // The two bars are found by object name; findChild returns null when no child has that name,
    // so renaming a bar breaks the tests here.
    QScrollBar *strip(Side side) const
    {
        return view->findChild<QScrollBar *>(side == Side::left
                                                 ? QStringLiteral("leftHorizontalScroll")
                                                 : QStringLiteral("rightHorizontalScroll"));
    }
    // Width left for text in a pane: the first 66 px hold the line number and the space before the
    // text, and stay the same at the font sizes tested.
    int visible(Side side) const
    {
        return (side == Side::left ? view->body()->leftPaneWidth()
                                   : view->body()->rightPaneWidth()) -
               66;
    }
    // Distance of a column from the start of the text, before scrolling. It fits the lines of
    // longLines(), where the characters before the caret are the letter a, and any text in a font
    // of equal character widths.
    static double caretX(int column, double fontSize = 13)
    {
        return QFontMetricsF(diffTextFont(fontSize)).horizontalAdvance(QString(column, 'a'));
    }
    // Sends an angle delta without a pixel delta, as a mouse wheel does; 120 is one notch, and a
    // negative value scrolls down or to the right. Row 5 must not be hidden in a fold, since the
    // position comes from at().
    void wheel(Side side, QPoint angle, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint pos = at(5,
                              side == Side::left ? DiffViewBody::Hit::Column::left
                                                 : DiffViewBody::Hit::Column::right,
                              100);
        QWheelEvent event(pos, viewport()->mapToGlobal(pos), {}, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    }
};

TEST_F(DiffViewScrollTest, TheCaretStaysEightPixelsInsideTheVisibleWidth)
{
    show(longLines(300));
    enum Edge { right, left, stays };
    const struct
    {
        // The cases build on each other's offset. Column 301 is brought in from the right, 0
        // scrolls back fully, and 150 comes in from the right again. Column 120 is then only 30
        // characters, 234 px at 7.8 px each, to the left of 150 and still visible, so nothing
        // moves. Column 50 lies further left and is brought in from that side.
        int column;
        Edge edge;
    } cases[] = {{301, right}, {0, left}, {150, right}, {120, stays}, {50, left}, {300, right}};
    for (const auto &c : cases) {
        const int before = strip(Side::right)->value();
        view->setCaret(0, Side::right, c.column);
        // The strip is read only after the event loop has run, so that scrolling put off to a
        // later event is included.
        QCoreApplication::processEvents();
        // Position of the caret within the visible text area: 0 is its left edge and visible() its
        // right edge.
        const double inside = caretX(c.column) - strip(Side::right)->value();
        if (c.edge == right)
            EXPECT_NEAR(inside, visible(Side::right) - 8, 1) << c.column;
        else if (c.edge == left)
            EXPECT_NEAR(inside, c.column == 0 ? 0 : 8, 1) << c.column;
        else
            EXPECT_EQ(strip(Side::right)->value(), before) << c.column;
        // The caret is on the right, so the left pane must not follow.
        EXPECT_EQ(strip(Side::left)->value(), 0) << c.column;
    }

    // Typing at the end of the long line: the strip follows once the patched row is in.
    const int before = strip(Side::right)->value();
    for (const QString &typed : {QStringLiteral("x"), QStringLiteral("y")}) {
        ASSERT_TRUE(press(Qt::Key_X, {}, typed));
        // Plays the owner's part: the rows come back with row 0 holding the text the view has just
        // reported for the right side.
        QList<DiffRow> rows = longLines(300);
        rows[0].rightText = recorder.changedLines.last().first();
        view->setRows(makeRowList(rows), 0);
        QCoreApplication::processEvents();
    }
    // The last case left the caret at column 300, 8 px from the right edge. Two typed characters
    // take it to 302, so the strip has to move by two character widths to keep the same margin.
    EXPECT_NEAR(strip(Side::right)->value(), before + 2 * caretX(1), 1);
    EXPECT_NEAR(caretX(302) - strip(Side::right)->value(), visible(Side::right) - 8, 1);
}

TEST_F(DiffViewScrollTest, TheWidthsFollowTheFontSize)
{
    show(longLines(300));
    // The sizes go down as well as up, so the test also catches a range that only ever grows with
    // the font.
    for (double size : {20.0, 10.0, 13.0}) {
        DiffViewParams p = view->params();
        p.fontSize = size;
        view->setParams(std::move(p));
        for (Side side : {Side::left, Side::right}) {
            const int length = side == Side::left ? 300 : 301;
            // The maximum is the content's width minus the pane's width. The content is the
            // longest line at 0.6 of the font size per character, plus the 66 px before the text
            // and 8 px behind it. For the right side at size 20 that is 301 * 12 + 66 + 8 = 3686
            // px, less the pane.
            EXPECT_EQ(strip(side)->maximum(),
                      int(std::ceil(length * size * 0.6 + 66)) + 8 - (visible(side) + 66))
                << size;
        }
    }
    // A patched row after zooming is measured in the new size, and the old lines too.
    DiffViewParams p = view->params();
    p.fontSize = 10;
    view->setParams(std::move(p));
    QList<DiffRow> rows = longLines(300);
    // Row 0 shrinks to 200 characters, which leaves 300 as the longest line on the right. The
    // expected maximum still counts 301: patching a row does not narrow the range, but the earlier
    // width has to be converted to size 10, giving 301 * 6 = 1806 px of text.
    rows[0].rightText = QString(200, 'c');
    view->setRows(makeRowList(rows), 0);
    EXPECT_EQ(strip(Side::right)->maximum(),
              int(std::ceil(301 * 10 * 0.6 + 66)) + 8 - (visible(Side::right) + 66));
}

TEST_F(DiffViewScrollTest, AHorizontalWheelMovesOnlyItsPaneWithinTheContent)
{
    show(longLines(300));
    struct Case
    {
        Side side;
        int angleX;
        int expected; // -1: the maximum
    } cases[] = {
        {Side::left, -120, 120}, {Side::left, -120, 240},    {Side::left, 360, 0},
        {Side::right, 120, 0},   {Side::right, -100000, -1},
    };
    for (const Case &c : cases) {
        const Side other = c.side == Side::left ? Side::right : Side::left;
        const int otherBefore = strip(other)->value();
        wheel(c.side, {c.angleX, 0});
        const int expected = c.expected < 0 ? strip(c.side)->maximum() : c.expected;
        EXPECT_EQ(strip(c.side)->value(), expected) << c.angleX;
        EXPECT_EQ(strip(other)->value(), otherBefore) << c.angleX;
        EXPECT_EQ(view->body()->verticalOffset(Side::left), 0);
    }
}

TEST_F(DiffViewScrollTest, CtrlWheelAsksForOneSizeStepAndScrollsNothing)
{
    show(longLines(300));
    QList<double> asked;
    DiffViewParams p = view->params();
    // The callback only records the wish and leaves the font size at 13. That is why the second
    // case expects 12 and not 13: the view asks for one step from the size it was given and does
    // not change it by itself.
    p.onFontSizeChange = [&asked](double size) { asked << size; };
    view->setParams(std::move(p));
    const struct
    {
        QPoint angle;
        QList<double> asked;
    } cases[] = {
        {{0, 120}, {14}},
        {{0, -120}, {12}},
        {{-120, 0}, {}}, // sideways with Control neither zooms nor scrolls
    };
    for (const auto &c : cases) {
        asked.clear();
        wheel(Side::right, c.angle, Qt::ControlModifier);
        EXPECT_EQ(asked, c.asked) << c.angle.x() << "," << c.angle.y();
        // A wheel turn with Control must not reach the scroll bars in either direction.
        EXPECT_EQ(view->body()->verticalOffset(Side::left), 0);
        EXPECT_EQ(strip(Side::right)->value(), 0);
    }
    // Without Control the same vertical wheel scrolls.
    wheel(Side::right, {0, -120});
    EXPECT_GT(view->body()->verticalOffset(Side::left), 0);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(DiffViewScrollTest, TheLockMovesBothPanesAndUnlockedEachPaneScrollsAlone)
{
    show(linesChangedAt({30}));
    DiffViewBody *body = view->body();
    QScrollBar *leftBar = body->scrollBar(Side::left);
    QScrollBar *rightBar = body->scrollBar(Side::right);
    // A reference into the model, usable throughout because this test shows only one view.
    const DisplayGeometry &g = view->model().geometry();
    // The row under a point of a column, as hit-tested and as painted.
    auto rowAt = [&](DiffViewBody::Hit::Column column, int y) {
        // y is a viewport coordinate and the caller uses 5, so the answer is the row at the top of
        // the column. hitAt has to return a hit there, as its result is dereferenced.
        return body->hitAt(QPoint(body->columnLeft(column) + 30, y))->row;
    };
    auto painted = [&](Side side, int y) {
        // x 300 of a pane lies beyond the short texts of these rows, so the pixel shows the row's
        // background and no glyph.
        const int x = side == Side::left ? 300 : body->rightPaneLeft() + 300;
        return QColor(viewport()->grab().toImage().pixel(x, y));
    };
    const QColor surface = AppPalette::light().surface;
    // Row 30 has to be able to reach the top of the viewport; otherwise setValue below would be
    // cut off at the maximum and the comparisons would fail for the wrong reason. No region is
    // collapsed, so item 30 is row 30.
    ASSERT_GT(rightBar->maximum(), g.itemTop(30));

    // Locked: the wheel over either pane and the right bar move both.
    wheel(Side::left, {0, -120});
    EXPECT_GT(leftBar->value(), 0);
    EXPECT_EQ(rightBar->value(), leftBar->value());
    wheel(Side::right, {0, -120});
    EXPECT_EQ(leftBar->value(), rightBar->value());
    rightBar->setValue(0);
    EXPECT_EQ(leftBar->value(), 0);
    // While locked the left bar exists and carries the same value but stays hidden, since the
    // right bar serves both panes.
    EXPECT_FALSE(leftBar->isVisible());

    // The lock's icon, or its stand-in where the icon font lacks it, is a glyph of the
    // button's own font in both states (not a fallback font's empty box).
    ScrollLockButton *lock = view->toolbar()->scrollLockButton();
    auto drawable = [lock] {
        return QRawFont::fromFont(lock->font()).supportsCharacter(lock->text().toUcs4().at(0));
    };
    EXPECT_TRUE(drawable());

    // Unlocked: the left pane shows its own bar on its left edge.
    QTest::mouseClick(lock, Qt::LeftButton);
    EXPECT_FALSE(view->syncScroll());
    EXPECT_TRUE(drawable());
    ASSERT_TRUE(leftBar->isVisible());
    EXPECT_EQ(leftBar->geometry().left(), 0);
    // The left bar takes its room from the viewport, which moves right by the bar's width. Points
    // in viewport coordinates stay usable, while positions relative to the body shift.
    EXPECT_EQ(viewport()->x(), leftBar->width());

    // The right pane alone: the changed row 30 at its top, the left pane and the connector
    // column still at row 0.
    rightBar->setValue(g.itemTop(30));
    EXPECT_EQ(leftBar->value(), 0);
    EXPECT_EQ(rowAt(DiffViewBody::Hit::Column::right, 5), 30);
    EXPECT_EQ(rowAt(DiffViewBody::Hit::Column::left, 5), 0);
    EXPECT_EQ(rowAt(DiffViewBody::Hit::Column::connector, 5), 0);
    // Row 30 is the one modified row, so its background differs from the plain surface, while the
    // left pane still shows the unchanged row 0.
    EXPECT_NE(painted(Side::right, 5), surface);
    EXPECT_EQ(painted(Side::left, 5), surface);

    // The left pane by the wheel: the connector column goes with it, the right pane stays.
    wheel(Side::left, {0, -120});
    const int left = leftBar->value();
    EXPECT_GT(left, 0);
    EXPECT_EQ(rightBar->value(), g.itemTop(30));
    EXPECT_EQ(rowAt(DiffViewBody::Hit::Column::connector, 5),
              rowAt(DiffViewBody::Hit::Column::left, 5));
    EXPECT_NE(rowAt(DiffViewBody::Hit::Column::left, 5), 30);
    wheel(Side::right, {0, -120});
    // The wheel over the right pane leaves the left offset alone, which was stored just before as
    // the reference.
    EXPECT_EQ(leftBar->value(), left);
    EXPECT_GT(rightBar->value(), g.itemTop(30));

    // Change navigation moves the left pane; the right pane stays where the user put it.
    const int right = rightBar->value();
    view->scrollToChange(30);
    // First wait until the left pane has begun to move, then give it another 300 ms, so that a
    // late movement of the right pane would also be noticed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return leftBar->value() != left; }, 30000));
    QTest::qWait(300);
    EXPECT_EQ(rightBar->value(), right);

    // Locking again lines the right pane up with the left one and hides the left bar.
    QTest::mouseClick(view->toolbar()->scrollLockButton(), Qt::LeftButton);
    EXPECT_TRUE(view->syncScroll());
    EXPECT_EQ(rightBar->value(), leftBar->value());
    EXPECT_FALSE(leftBar->isVisible());
    EXPECT_EQ(viewport()->x(), 0);
    // With equal offsets both panes show the same row at the top, so their backgrounds match
    // again.
    EXPECT_EQ(painted(Side::left, 5), painted(Side::right, 5));
}

TEST_F(DiffViewScrollTest, NewRowsResetTheHorizontalOffsetsAndKeepTheVerticalOnes)
{
    show(longLines(300));
    // Unlocked, so that the two vertical offsets can differ and each can be checked on its own.
    view->toggleSyncScroll();
    strip(Side::left)->setValue(100);
    strip(Side::right)->setValue(200);
    view->body()->scrollBar(Side::left)->setValue(40);
    view->body()->scrollBar(Side::right)->setValue(80);
    // The pass with the same list must come first, because it expects the offsets of 100 and 200
    // that the second pass resets. New rows are recognised by the identity of the list and not by
    // its contents: equal lines in another list still reset the strips, while the vertical offsets
    // of 40 and 80 and the lock state survive.
    for (bool sameObject : {true, false}) {
        DiffViewParams p = view->params();
        if (!sameObject)
            p.rows = makeRowList(longLines(300)); // equal contents, another list
        view->setParams(std::move(p));
        EXPECT_EQ(strip(Side::left)->value(), sameObject ? 100 : 0);
        EXPECT_EQ(strip(Side::right)->value(), sameObject ? 200 : 0);
        EXPECT_EQ(view->horizontalOffset(Side::right), sameObject ? 200 : 0);
        EXPECT_EQ(view->body()->verticalOffset(Side::left), 40);
        EXPECT_EQ(view->body()->verticalOffset(Side::right), 80);
        EXPECT_FALSE(view->syncScroll());
    }
}

// Adds raw mouse events, with which a press, its moves and the release can be sent one by one, as
// dragging requires.
class DiffViewPointerTest : public DiffViewTest
{
protected:
    static DiffViewBody::Hit::Column column(Side side)
    {
        return side == Side::left ? DiffViewBody::Hit::Column::left
                                  : DiffViewBody::Hit::Column::right;
    }
    void mouse(QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers = {})
    {
        // buttons() tells which buttons are down after the event, so a release reports none, while
        // a press or a move during a drag reports the left one.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, viewport()->mapToGlobal(pos), Qt::LeftButton, buttons,
                          modifiers);
        QApplication::sendEvent(viewport(), &event);
    }
    // Presses on row r of the side at x, moves by the steps, releases at the last point.
    void drag(int r, Side side, int x, const std::vector<QPoint> &moves)
    {
        // Only the press is given as row and column; the moves are viewport points, so they may
        // also lie on a fold or below the last row, where at() has nothing to offer.
        const QPoint from = at(r,
                               side == Side::left ? DiffViewBody::Hit::Column::left
                                                  : DiffViewBody::Hit::Column::right,
                               x);
        mouse(QEvent::MouseButtonPress, from);
        QPoint last = from;
        // Each point is remembered while it is sent, so the release happens where the last move
        // ended, or at the press when there were no moves.
        for (const QPoint &to : moves)
            mouse(QEvent::MouseMove, last = to);
        mouse(QEvent::MouseButtonRelease, last);
    }
    // The top of row r's item in the viewport.
    int topOf(int r, Side side) const
    {
        // Counts from the top of the viewport, using the scroll offset of the given side, because
        // unlocked panes can differ; the value is negative for a row scrolled out above.
        const DisplayGeometry &g = view->model().geometry();
        return g.itemTop(g.itemOfRow(r)) - view->body()->verticalOffset(side);
    }
};

TEST_F(DiffViewPointerTest, DraggingSelectsToTheRowUnderThePointer)
{
    struct Case
    {
        const char *name;
        double fontSize;
        bool collapse;
        int row;
        Side side;
        int dy; // from the top of the pressed row's line; 10000: below the last row
        int caretRow;
    };
    // Rows are 20 px high at size 13, so 25 px below the top of row 2 is row 3. At size 16, 44 px
    // is still row 3 and 46 px is row 4, which puts the row height between 22 and 23 px. When
    // collapsed, rows 4 to 7 are replaced by a fold of 24 px: 30 px below the top of row 3 is on
    // the fold and keeps the caret in row 3, while 20 + 24 + 5 reaches row 8.
    const Case cases[] = {
        {"next row", 13, false, 2, Side::left, 25, 3},
        {"44 px at size 16 is the next row", 16, false, 2, Side::right, 44, 3},
        {"46 px at size 16 is the one after", 16, false, 2, Side::right, 46, 4},
        {"upwards", 13, false, 5, Side::left, -30, 3},
        {"below the last row", 13, false, 2, Side::left, 10000, 14},
        {"below the last row on the right", 13, false, 2, Side::right, 10000, 14},
        {"over a fold the start row", 13, true, 3, Side::left, 30, 3},
        {"past the fold", 13, true, 3, Side::left, 20 + 24 + 5, 8},
    };
    for (const Case &c : cases) {
        show(sample());
        DiffViewParams p = view->params();
        p.fontSize = c.fontSize;
        view->setParams(std::move(p));
        if (c.collapse)
            view->toggleAllFolds();
        const int top = topOf(c.row, c.side);
        // 400 px into the pane is right of the sample texts, so the caret goes to the end of its
        // line. The selection is therefore not empty even when the drag ends in the row where it
        // began.
        const int x = view->body()->columnLeft(column(c.side)) + 400;
        // The marker 10000 is replaced by a point just above the viewport's bottom edge, where the
        // fifteen rows leave empty space.
        const int y = c.dy == 10000 ? viewport()->height() - 2 : top + c.dy;
        drag(c.row, c.side, 70, {QPoint(x, top + 5), QPoint(x, y)});
        EXPECT_EQ(view->caretRow(), c.caretRow) << c.name;
        EXPECT_EQ(view->caretSide(), c.side) << c.name;
        EXPECT_EQ(view->hasSelection(), true) << c.name;
        EXPECT_EQ(view->selectedRow(), std::nullopt) << c.name; // a drag is no tap
    }
    // The whole of rows 2 to 4 on the left, from the press's column.
    show(sample());
    // x 66 is where the text begins, so the selection starts at column 0 of row 2 and takes whole
    // lines.
    drag(2, Side::left, 66, {at(4, DiffViewBody::Hit::Column::left, 400)});
    EXPECT_EQ(view->selectedText(), QStringLiteral("line 3\nline 4\nline 5"));
}

TEST_F(DiffViewPointerTest, ShiftClickExtendsInTheSamePaneAndMovesToTheOther)
{
    struct Case
    {
        Side side;
        bool selects;
        QString text;
    };
    const Case cases[] = {
        {Side::left, true, "ne 3\nline 4\nline 5"},
        {Side::right, false, ""},
    };
    for (const Case &c : cases) {
        show(sample());
        view->setCaret(2, Side::left, 2);
        clickRow(4, c.side, 400, Qt::ShiftModifier);
        EXPECT_EQ(view->hasSelection(), c.selects);
        EXPECT_EQ(view->caretRow(), 4);
        EXPECT_EQ(view->caretSide(), c.side);
        EXPECT_EQ(view->caretColumn(), 6);
        EXPECT_EQ(view->selectedText(), c.text);
    }
}

TEST_F(DiffViewPointerTest, CtrlClickOnALeftThenARightLineAddsOneAnchor)
{
    // Rows of sample(): row 9 holds line 10 on both sides, row 1 line 2, row 12 only the
    // right line 12, row 11 only the left line 12.
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, Side>> clicks; // each with Ctrl
        QList<AnchorPair> added;
        std::optional<int> pending;
    };
    const Case cases[] = {
        {"left then right", {{9, Side::left}, {12, Side::right}}, {{10, 12}}, std::nullopt},
        {"right alone", {{12, Side::right}}, {}, std::nullopt},
        {"the last left line counts",
         {{9, Side::left}, {1, Side::left}, {12, Side::right}},
         {{2, 12}},
         std::nullopt},
        {"a left placeholder is no line", {{12, Side::left}}, {}, std::nullopt},
        {"a right placeholder keeps waiting", {{9, Side::left}, {11, Side::right}}, {}, 10},
        {"twice",
         {{9, Side::left}, {12, Side::right}, {1, Side::left}, {9, Side::right}},
         {{10, 12}, {2, 10}},
         std::nullopt},
    };
    for (const Case &c : cases) {
        show(sample());
        QList<AnchorPair> added;
        DiffViewParams p = view->params();
        p.onAddAnchor = [&added](const AnchorPair &pair) { added << pair; };
        view->setParams(std::move(p));
        for (const auto &[row, side] : c.clicks)
            clickRow(row, side, 100, Qt::ControlModifier);
        EXPECT_EQ(added, c.added) << c.name;
        EXPECT_EQ(view->pendingAnchorLine(), c.pending) << c.name;
        // Clicks with Control serve the anchors only and must not select the row as a plain tap
        // does.
        EXPECT_EQ(view->selectedRow(), std::nullopt) << c.name;
    }
    // The pending line survives new rows.
    clickRow(9, Side::left, 100, Qt::ControlModifier);
    view->setParams([&] {
        DiffViewParams p = view->params();
        p.rows = makeRowList(sample());
        return p;
    }());
    // The line is kept as a number, so it remains meaningful after the row list has been replaced.
    EXPECT_EQ(view->pendingAnchorLine(), 10);
}

TEST_F(DiffViewPointerTest, TapsToggleTheRowSelectionAndTheBookmarks)
{
    struct Click
    {
        int row;
        Side side;
        int x;
    };
    struct Case
    {
        const char *name;
        std::vector<Click> clicks;
        std::optional<std::pair<int, Side>> selected;
        QStringList toggled;
    };
    // x 20 is in the line numbers and x 100 or more in the text. A tap on the text selects the row
    // on that side, and a second tap there clears it. A tap on a line number toggles the bookmark
    // and leaves the selection alone. A side without a line has nothing to select or mark, so
    // tapping it clears the selection in either area.
    const Case cases[] = {
        {"text click selects the row", {{2, Side::left, 100}}, std::pair(2, Side::left), {}},
        {"the same row twice clears it", {{2, Side::left, 100}, {2, Side::left, 120}}, {}, {}},
        {"the other pane takes it",
         {{2, Side::left, 100}, {2, Side::right, 100}},
         std::pair(2, Side::right),
         {}},
        {"line numbers toggle a bookmark", {{2, Side::right, 20}}, {}, {"3:R:line 3"}},
        {"line numbers keep the row selection",
         {{2, Side::left, 100}, {3, Side::left, 20}},
         std::pair(2, Side::left),
         {"4:L:line 4"}},
        {"line numbers of a placeholder clear it",
         {{2, Side::left, 100}, {12, Side::left, 20}},
         {},
         {}},
        {"a placeholder's text clears it", {{2, Side::left, 100}, {11, Side::right, 200}}, {}, {}},
    };
    for (const Case &c : cases) {
        show(sample());
        QStringList toggled;
        DiffViewParams p = view->params();
        p.onToggleBookmark = [&toggled](int line, bool isLeft, const QString &text) {
            toggled << QStringLiteral("%1:%2:%3").arg(line).arg(isLeft ? "L" : "R", text);
        };
        view->setParams(std::move(p));
        for (const Click &click : c.clicks)
            clickRow(click.row, click.side, click.x);
        // Row and side are combined into one optional for the comparison; the side is read only
        // when a row is selected.
        const std::optional<std::pair<int, Side>> selected =
            view->selectedRow()
                ? std::optional(std::pair(*view->selectedRow(), *view->selectedRowSide()))
                : std::nullopt;
        EXPECT_EQ(selected, c.selected) << c.name;
        EXPECT_EQ(toggled, c.toggled) << c.name;
    }
    // The caret stays where the second click of the same row put it.
    show(sample());
    clickRow(2, Side::left, 400);
    // x 67 is 1 px into the text, hence column 0. The second tap clears the row selection but
    // still places the caret.
    clickRow(2, Side::left, 67);
    EXPECT_EQ(view->selectedRow(), std::nullopt);
    EXPECT_EQ(view->caretRow(), 2);
    EXPECT_EQ(view->caretColumn(), 0);
}

TEST_F(DiffViewTest, ToolbarShowsStatisticsAndNavigation)
{
    show(sample());
    DiffViewToolbar *bar = view->toolbar();
    // The counts follow from the sample: row 0 is the one modified row, rows 1 to 10 and 14 are
    // the eleven unchanged ones, and the total includes the rows present on one side only.
    EXPECT_EQ(bar->changedLabel()->text(), QStringLiteral("~1 changed"));
    EXPECT_TRUE(bar->movedLabel()->isVisible());
    EXPECT_EQ(bar->movedLabel()->text(), QStringLiteral("\u21D51 moved"));
    EXPECT_EQ(bar->unchangedLabel()->text(), QStringLiteral("11 unchanged"));
    EXPECT_EQ(bar->totalLabel()->text(), QStringLiteral("15 total"));
    EXPECT_TRUE(bar->nextButton()->isVisible());
    EXPECT_FALSE(bar->exportButton()->isVisible());

    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    // Button and keys share one current change. Rows 11 to 13 count as a single change, so the
    // next step after change 0 is 1 and covers all three.
    EXPECT_EQ(view->currentChange(), 0);
    QTest::keyClick(view.get(), Qt::Key_F7);
    EXPECT_EQ(view->currentChange(), 1);
    QTest::keyClick(view.get(), Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(view->currentChange(), 0);

    view->setParams([&] {
        DiffViewParams p = view->params();
        // Two unchanged rows leave nothing to navigate, fold or count as moved, so those parts
        // disappear. The new list also clears the current change.
        p.rows = makeRowList({same(1, "a"), same(2, "a")});
        return p;
    }());
    EXPECT_FALSE(bar->movedLabel()->isVisible());
    EXPECT_FALSE(bar->nextButton()->isVisible());
    EXPECT_FALSE(bar->foldAllButton()->isVisible());
    EXPECT_EQ(bar->totalLabel()->text(), QStringLiteral("2 total"));
    EXPECT_EQ(view->currentChange(), std::nullopt);
}

// A narrow window drops the toolbar's statistics, the total first, the caption only after
// every count but the changes, and the change count last; never the controls, and what stays
// is shown whole.
TEST_F(DiffViewTest, ANarrowToolbarDropsPartsInOrderAndClipsNoText)
{
    show(sample());
    DiffViewToolbar *bar = view->toolbar();
    // Listed in the order in which the parts have to go. The loop below uses a part's index in
    // this list, so the order is the expectation itself.
    const QList<QWidget *> order = {bar->totalLabel(), bar->unchangedLabel(), bar->movedLabel(),
                                    bar->findChild<QLabel *>(QStringLiteral("statsCaption")),
                                    bar->changedLabel()};
    const QList<QWidget *> controls = {bar->foldAllButton(), bar->previousButton(),
                                       bar->nextButton()};
    for (const int width : {1400, 800, 600}) {
        SCOPED_TRACE(width);
        view->resize(width, 400);
        // The layout is brought up to date before widths and visibility are read.
        QCoreApplication::processEvents();
        // The dropped parts are the first ones.
        int dropped = 0;
        for (QWidget *part : order) {
            if (part->isVisible())
                continue;
            // A hidden part's index must equal the number of hidden parts before it, which holds
            // only if the hidden ones are an unbroken run from the start. If just the moved count
            // were hidden, 0 would be compared with its index 2.
            EXPECT_EQ(dropped, order.indexOf(part)) << qPrintable(part->objectName());
            ++dropped;
        }
        EXPECT_EQ(dropped > 0, width < 1400);
        for (QWidget *w : order + controls) {
            if (!w->isVisible())
                continue;
            SCOPED_TRACE(qPrintable(w->objectName()));
            // A visible part may not be squeezed below its size hint, which is the width its text
            // needs.
            EXPECT_GE(w->width(), w->sizeHint().width());
            const QRect inBar(w->mapTo(bar, QPoint()), w->size());
            EXPECT_TRUE(QRect(bar->rect()).contains(inBar));
            // The parts are kept over the right pane: none may start left of the point where the
            // left pane and the connector column end.
            EXPECT_GE(inBar.left(), view->body()->leftPaneWidth() + DiffViewBody::connectorWidth);
        }
        for (QWidget *w : controls)
            EXPECT_TRUE(w->isVisible());
    }
    // The statistics come back when there is room again.
    view->resize(1400, 400);
    QCoreApplication::processEvents();
    for (QWidget *part : order)
        EXPECT_TRUE(part->isVisible()) << qPrintable(part->objectName());
}

TEST_F(DiffViewTest, FoldsCollapseExpandAndFollowTheSevenRowRule)
{
    show(sample());
    FoldAllButton *foldAll = view->toolbar()->foldAllButton();
    ASSERT_TRUE(foldAll->isVisible()); // ten unchanged rows fold, the single "end" does not
    EXPECT_EQ(foldAll->text(), QStringLiteral("Collapse all"));
    ASSERT_EQ(view->model().foldRegions().size(), 1u);

    QTest::mouseClick(foldAll, Qt::LeftButton);
    EXPECT_EQ(foldAll->text(), QStringLiteral("Expand all"));
    // The ten unchanged rows keep three rows of context at each end. The four in between, rows 4
    // to 7, give way to one fold item, so 15 becomes 12.
    EXPECT_EQ(view->model().displayItems().size(), 15u - 4u + 1u);
    // Row 6 is inside the fold and has no place on screen.
    EXPECT_EQ(view->body()->pointOfRow(6, DiffViewBody::Hit::Column::left), std::nullopt);

    // A click on the fold label expands its region.
    const int foldTop = view->model().geometry().itemTop(4);
    // Item 4 is the fold, behind rows 0 to 3. It is 24 px high, so 12 px below its top is the
    // middle.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(100, foldTop + 12));
    EXPECT_EQ(view->model().displayItems().size(), 15u);
    EXPECT_EQ(foldAll->text(), QStringLiteral("Collapse all"));

    // Hovering a foldable row offers the collapse control in the region's middle row.
    QTest::mouseMove(viewport(), at(5, DiffViewBody::Hit::Column::left, 100));
    EXPECT_EQ(view->hoveredFoldRegion(), 0);
    const FoldRegion region = view->model().foldRegions()[0];
    // end is taken as one past the last row. With an even number of rows the division picks the
    // upper of the two middle ones.
    const int middle = (region.start + region.end - 1) / 2;
    // The pointer moves to the control before the click, because the control is offered only while
    // its region is hovered.
    QTest::mouseMove(viewport(), at(middle, DiffViewBody::Hit::Column::connector, 30));
    QTest::mouseClick(viewport(), Qt::LeftButton, {},
                      at(middle, DiffViewBody::Hit::Column::connector, 30));
    EXPECT_TRUE(view->model().foldRegions()[0].collapsed);
    // The hover is forgotten with the collapse, since the row under the pointer may no longer be
    // the one that was hovered.
    EXPECT_EQ(view->hoveredFoldRegion(), std::nullopt);
}

TEST_F(DiffViewTest, TypingGroupsOneUndoSnapshotAndReportsEachLine)
{
    show(sample());
    clickRow(2, Side::left, 400); // right of the text: caret at the end
    EXPECT_EQ(view->caretRow(), 2);
    EXPECT_EQ(view->caretColumn(), 6);
    QTest::keyClicks(view.get(), QStringLiteral("abc"));
    // One step for the whole word, but a separate report for each character. The 2 is the
    // zero-based line index and also the index into changedLines below.
    EXPECT_EQ(recorder.calls, QStringList({"before:L", "changed:L", "edited:L:2", "changed:L",
                                           "edited:L:2", "changed:L", "edited:L:2"}));
    EXPECT_EQ(recorder.changedLines.last()[2], QStringLiteral("line 3abc"));

    // Enter changes the line count: a recompute instead of a one-line notice.
    recorder.calls.clear();
    QTest::keyClick(view.get(), Qt::Key_Return);
    // Enter opens an undo step of its own even directly after typing.
    EXPECT_EQ(recorder.calls, QStringList({"before:L", "changed:L", "recompute"}));
    EXPECT_EQ(recorder.changedLines.last().mid(2, 2), QStringList({"line 3abc", ""}));

    recorder.calls.clear();
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
    // Both Ctrl+Shift+Z and Ctrl+Y ask for a redo. The view only passes the wish on; restoring
    // text is up to the callbacks.
    EXPECT_EQ(recorder.calls, QStringList({"undo", "redo", "redo"}));
}

TEST_F(DiffViewTest, APauseOfMoreThanHalfASecondStartsANewUndoStep)
{
    show(sample());
    clickRow(2, Side::left, 400);
    QTest::keyClicks(view.get(), QStringLiteral("ab"));
    // 600 ms is safely above the half second after which typing no longer joins the previous step,
    // so the letter c opens a second one.
    QTest::qWait(600);
    QTest::keyClick(view.get(), Qt::Key_C, {}, 0);
    // Typing on the other side closes the group too.
    clickRow(3, Side::right, 400);
    QTest::keyClick(view.get(), Qt::Key_D);
    // Three steps for four typed letters: "ab" on the left, "c" after the pause, "d" on the right.
    EXPECT_EQ(recorder.calls.filter(QStringLiteral("before")),
              QStringList({"before:L", "before:L", "before:R"}));
    EXPECT_EQ(recorder.calls.filter(QStringLiteral("edited")).size(), 4);
}

TEST_F(DiffViewTest, SelectedTextSkipsRowsWithoutALineOnTheCaretSide)
{
    QList<DiffRow> rows;
    for (int n = 1; n <= 5; ++n)
        rows.push_back(same(n, QStringList{"r0", "r1", "r2", "alpha beta", "gamma"}[n - 1]));
    rows.push_back(diffRow(DiffStatus::removed, 6, std::nullopt, "gone"));
    rows.push_back(sameRow(7, 6, "delta"));
    rows.push_back(sameRow(8, 7, "epsilon zeta"));
    struct Case
    {
        const char *name;
        std::pair<int, int> anchor; // row, column
        std::pair<int, int> caret;
        QString text;
    };
    // Row 5 has no right line and adds nothing between "gamma" and "delta". A selection starting
    // there begins directly with "delta", but one ending there keeps the line break after "gamma".
    // Dragging backwards gives the same text as forwards, so the ends are put in order before the
    // text is collected.
    const Case cases[] = {
        {"middle to middle", {3, 6}, {7, 7}, "beta\ngamma\ndelta\nepsilon"},
        {"backwards", {7, 7}, {3, 6}, "beta\ngamma\ndelta\nepsilon"},
        {"from a row without a line", {5, 0}, {7, 7}, "delta\nepsilon"},
        {"to a row without a line", {3, 6}, {5, 0}, "beta\ngamma\n"},
        {"within one row", {7, 8}, {7, 12}, "zeta"},
    };
    for (const Case &c : cases) {
        show(rows);
        view->setCaret(c.anchor.first, Side::right, c.anchor.second);
        view->extendSelection(c.caret.first, Side::right, c.caret.second);
        EXPECT_EQ(view->selectedText(), c.text) << c.name;
        QApplication::clipboard()->clear();
        // Ctrl+C has to deliver exactly what selectedText() returns, trailing line break included.
        EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
        EXPECT_EQ(QApplication::clipboard()->text(), c.text) << c.name;
    }
}

TEST_F(DiffViewTest, EditedRowsComeBackWithTheCaretOnTheEditedLine)
{
    show(sample());
    clickRow(3, Side::right, 400);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    // The owner hands back new rows in which line 4 moved down by one row.
    QList<DiffRow> rows = sample();
    rows.insert(rows.begin(), diffRow(DiffStatus::added, std::nullopt, 1, {}, "x"));
    DiffViewParams p = view->params();
    p.rows = makeRowList(rows);
    view->setParams(p);
    EXPECT_EQ(view->caretRow(), 4);
    EXPECT_EQ(view->caretColumn(), 5);
    // Rows the view did not cause reset the caret.
    p.rows = makeRowList(sample());
    view->setParams(p);
    // The edit above accounts for one new list only, so this second list counts as foreign.
    EXPECT_EQ(view->caretRow(), std::nullopt);
}

TEST_F(DiffViewTest, ConnectorArrowCopiesTheBlockToTheOtherSide)
{
    show(sample());
    // The second run starts at row 11, the first run being row 0 alone.
    const int run = view->model().changeRunStarts()[1]; // removed, added, moved
    // The button at the right edge copies to the right, the one at the left edge to the left.
    QTest::mouseClick(viewport(), Qt::LeftButton, {},
                      at(run, DiffViewBody::Hit::Column::connector, 45));
    ASSERT_EQ(recorder.calls, QStringList({"before:R", "changed:R", "recompute"}));
    const QStringList right = recorder.changedLines.last();
    // Copying to the right replaces "new" with the left lines "gone" and "moved". The eleven lines
    // before the block are skipped by mid(11).
    EXPECT_EQ(right.mid(11), QStringList({"gone", "moved", "end"}));
    EXPECT_FALSE(view->copyBusy());

    recorder.calls.clear();
    QTest::mouseClick(viewport(), Qt::LeftButton, {},
                      at(run, DiffViewBody::Hit::Column::connector, 15));
    EXPECT_EQ(recorder.calls.first(), QStringLiteral("before:L"));
    // No new rows came back after the first copy, so the block still reads as in the sample, and
    // "new" takes the place of "gone" and "moved" on the left.
    EXPECT_EQ(recorder.changedLines.last().mid(11), QStringList({"new", "end"}));
}

TEST_F(DiffViewTest, MoveLinkLayerCoversTheConnectorAndFollowsHoverAndScroll)
{
    // Changes every five rows leave nothing to fold.
    QList<DiffRow> rows = linesChangedAt({0, 5, 10, 15, 20, 25, 30, 35, 45, 50, 55});
    rows[2] = diffRow(DiffStatus::moved, 3, std::nullopt, "moved", {});
    rows[2].moveId = 1;
    rows[40] = diffRow(DiffStatus::moved, std::nullopt, 41, {}, "moved");
    rows[40].moveId = 1;
    show(rows);
    const DiffViewBody *body = view->body();
    const MovedBlockLinkPainter *layer = body->movedBlockLinks();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->parentWidget(), viewport());
    // The layer is a child of the viewport and spans only the connector column, at the full
    // visible height.
    EXPECT_EQ(layer->geometry(),
              QRect(body->leftPaneWidth(), 0, DiffViewBody::connectorWidth, viewport()->height()));
    // The pointer reaches the cells below.
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));

    EXPECT_EQ(body->movedBlockLinkInput().focusedRow, std::nullopt);
    QTest::mouseMove(viewport(), at(2, DiffViewBody::Hit::Column::connector, 30));
    // Hovering a connector cell sets the focused row; once the pointer leaves the column, the
    // selected row takes its place.
    EXPECT_EQ(body->movedBlockLinkInput().focusedRow, 2);
    // Off the connector the selected row holds the focus.
    QTest::mouseMove(viewport(), at(5, DiffViewBody::Hit::Column::left, 100));
    clickRow(5, Side::left, 100);
    EXPECT_EQ(body->movedBlockLinkInput().focusedRow, 5);

    // Without enough room to scroll, the value 40 would be cut off and the last check would prove
    // nothing.
    ASSERT_GT(body->scrollBar(Side::left)->maximum(), 40);
    body->scrollBar(Side::left)->setValue(40);
    EXPECT_EQ(body->movedBlockLinkInput().scrollOffset, 40);
}

TEST_F(DiffViewTest, ContextMenuIsNotOfferedTowardsAReadOnlySide)
{
    show(sample());
    DiffViewParams p = view->params();
    p.rightEditable = false;
    view->setParams(p);
    bool menuOpened = false;
    // Armed before the click, because a menu opened with exec() would keep the click from
    // returning; the timer fires inside the menu's own event loop and closes it. The wait after
    // the click lets the timer run when no menu appears, and before the captured flag goes out of
    // scope.
    QTimer::singleShot(50, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            menuOpened = true;
            popup->close();
        }
    });
    clickRow(1, Side::left, 300, {}, Qt::RightButton);
    QTest::qWait(100);
    EXPECT_FALSE(menuOpened);
}

namespace {

QColor over(const QColor &top, const QColor &bottom)
{
    // Blends top over an opaque bottom colour channel by channel: with an alpha of 0.3, three
    // tenths come from top and seven tenths from bottom. The result is opaque, like the pixels it
    // is compared with.
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// Compares each channel separately, allowing for rounding in the blending. The wider tolerance of
// 8 is used in the gutter, where the line number is told apart from its background.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Works on a copy, so the palette's own colour keeps its alpha.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

} // namespace

// The parameter selects the theme: true runs the test with the dark palette, false with the light
// one.
class DiffViewPixels : public DiffViewTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DiffViewPixels, ModifiedRowPaintsBackgroundStripGutterAndChangedWord)
{
    const bool dark = GetParam();
    show(sample(), dark);
    const AppPalette &pal = dark ? AppPalette::dark() : AppPalette::light();
    const QImage image = viewport()->grab().toImage();
    const int rowTop = 0;
    // The fill is translucent, so the expected colour is its blend with the surface below. The
    // strip and the word highlight are laid over this result in turn.
    const QColor rowBackground = over(pal.modifiedFill, pal.surface);
    auto pixel = [&](int x, int y) { return QColor(image.pixel(x, y)); };

    // Background beyond the text, the change strip, the gutter.
    EXPECT_TRUE(near(pixel(300, rowTop + 10), rowBackground))
        << pixel(300, 10).name().toStdString();
    EXPECT_TRUE(near(pixel(1, rowTop + 10), over(alpha(pal.modifiedStrong, 0.6), rowBackground)));
    EXPECT_TRUE(near(pixel(20, rowTop + 1), pal.deepBackground));
    // An unchanged row has the plain surface.
    EXPECT_TRUE(near(pixel(300, 20 * 2 + 10), pal.surface));

    // The line number "1" is drawn in the gutter text colour, right-aligned before x 46.
    bool numberInk = false;
    for (int x = 30; x < 46; ++x)
        for (int y = rowTop + 3; y < rowTop + 17; ++y)
            numberInk = numberInk || !near(pixel(x, y), pal.deepBackground, 8);
    EXPECT_TRUE(numberInk);
    for (int y = rowTop + 3; y < rowTop + 17; ++y)
        EXPECT_TRUE(near(pixel(48, y), pal.deepBackground, 8));

    // "bar" (columns 4 to 7) is highlighted, "foo" is not. The pixel row sits above the glyphs.
    const double charWidth = QFontMetricsF(diffTextFont(13)).horizontalAdvance(QLatin1Char('x'));
    const int y = rowTop + 1;
    const QColor word = over(alpha(pal.modifiedStrong, 0.30), rowBackground);
    // Half columns hit the middle of a character: 5.5 is the a of "bar", at about 66 + 5.5 * 7.8 =
    // 108 px, and 1.5 lies in "foo". In the right pane 9.5 lies in "baz", behind the highlighted
    // word.
    EXPECT_TRUE(near(pixel(int(66 + 5.5 * charWidth), y), word))
        << pixel(int(66 + 5.5 * charWidth), y).name().toStdString();
    EXPECT_TRUE(near(pixel(int(66 + 1.5 * charWidth), y), rowBackground));
    // The same in the right pane for "qux".
    const int right = view->body()->rightPaneLeft();
    EXPECT_TRUE(near(pixel(right + int(66 + 5.5 * charWidth), y), word));
    EXPECT_TRUE(near(pixel(right + int(66 + 9.5 * charWidth), y), rowBackground));
}

INSTANTIATE_TEST_SUITE_P(Themes, DiffViewPixels, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             // GoogleTest appends this to the test's name, so the theme can be
                             // read from the result and used in a filter.
                             return p.param ? "dark" : "light";
                         });
