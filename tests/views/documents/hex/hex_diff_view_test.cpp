/*
 * Drives the hex comparison widget with simulated clicks and keys and reads back its texts, caret,
 * edits and painted pixels. Rows arrive some time after the bytes are set, so ShownView shows a
 * view and waits until it has stopped computing before a test looks at it; after a resize the test
 * has to call settle() again. Tests without a ShownView check measurements, superseded input or
 * the row functions directly. For those functions, the rows built from two complete byte arrays
 * are the reference that single-row lookup, summaries and file-backed sides must match.
 */
#include "views/documents/hex/hex_diff_view.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "tests/views/documents/hex/byte_runs.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// The file is flushed and closed when `file` leaves scope, so a caller may open the path as soon
// as this returns. A failed open ends just this helper: ASSERT_TRUE returns from the function it
// stands in, and the calling test goes on with the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What the view keeps of the rows, from all of them.
HexRowSummary summaryOf(const QList<HexDiffRow> &rows)
{
    // The plain reference for summarizeHexRows, worked out by walking the whole list. Ranges are
    // half-open and neighbouring differing rows share one: differing rows 1, 2 and 5 give {1, 3}
    // and {5, 6}, with differingRows at 3.
    HexRowSummary summary;
    summary.rowCount = rows.size();
    for (int k = 0; k < rows.size(); ++k) {
        if (rows[k].status == DiffStatus::same)
            continue;
        ++summary.differingRows;
        // `end` is the row after the range's last one, so end == k means that row k follows
        // directly and widens the range. The isEmpty() test must come first because last() needs
        // an element.
        if (!summary.changeRanges.isEmpty() && summary.changeRanges.last().end == k)
            ++summary.changeRanges.last().end;
        else
            summary.changeRanges.append({k, k + 1});
    }
    return summary;
}

// A view at a width of 8 bytes per row, its rows built.
struct ShownView
{
    // The default width of 700 stays below the limit for 16 bytes per row. Size and callback are
    // in place before the bytes arrive, and the constructor returns once the first rows are there,
    // so a test can read them at once. The callback captures `this`, so the object has to stay
    // where it was built.
    explicit ShownView(const QByteArray &left, const QByteArray &right, int width = 700,
                       bool editable = true)
    {
        view.resize(width, 400);
        // Leaving the callback unset is what makes the view read-only.
        if (editable)
            view.setOnBytesChanged([this](bool onLeft, const QByteArray &bytes) {
                edits.append({onLeft, bytes});
                // The owner hands the edited list back, as the binary screen does.
                if (onLeft)
                    view.setBytes(bytes, view.rightBytes());
                else
                    view.setBytes(view.leftBytes(), bytes);
            });
        view.setBytes(left, right);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
    }
    void settle()
    {
        // The event loop must run for the rows to arrive, so this polls instead of blocking. The
        // wait ends as soon as the condition holds; the 30 seconds are spent only on failure.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view.computing(); }, 30000));
        QTest::qWait(200); // scroll animations end
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.rowList(), Qt::Key(key), modifiers);
    }
    void type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClicks(view.rowList(), QString(c));
    }
    // cellRect answers in the viewport's coordinates, so the row has to be in sight for the click
    // to hit it. The column counts from 0 within the row, and inHex picks between a byte's hex
    // cell and its character cell.
    void clickCell(qint64 row, bool onLeft, int column, bool inHex = true)
    {
        const QPointF centre = view.cellRect(row, onLeft, column, inHex).center();
        QTest::mouseClick(view.rowList()->viewport(), Qt::LeftButton, {}, centre.toPoint());
    }

    HexDiffView view;
    // One entry per reported edit: true for the left side, then that side's complete bytes after
    // the change.
    QList<QPair<bool, QByteArray>> edits;
};

} // namespace

// One byte takes a hex cell and a character cell on both sides, 2 × (19.8 + 6.6) = 52.8 wide.
// Going from 16 to 32 bytes thus costs 16 × 52.8 = 844.8, the distance between the two limits
// below. The view is not shown, as these measures need no rows.
TEST(HexDiffViewTest, CellsMeasureTheSubstitutedFace)
{
    HexDiffView view;
    EXPECT_NEAR(view.hexCellWidth(), 19.8, 0.01);
    EXPECT_NEAR(view.asciiCellWidth(), 6.6, 0.01);
    // The limits between 8, 16 and 32 bytes per row: 1032.8 and 1877.6.
    EXPECT_EQ(view.bytesPerRowFor(1032), 8);
    EXPECT_EQ(view.bytesPerRowFor(1033), 16);
    EXPECT_EQ(view.bytesPerRowFor(1877), 16);
    EXPECT_EQ(view.bytesPerRowFor(1878), 32);
}

// Twenty bytes at 8 per row make rows of 8, 8 and 4. Equal rows are still listed; the navigation
// buttons are hidden because there is no change to go to.
TEST(HexDiffViewTest, IdenticalInputsShowNoNavigation)
{
    const QByteArray bytes = byteRun(1, 20);
    ShownView shown(bytes, bytes);
    EXPECT_EQ(shown.view.titleText(), QStringLiteral("BINARY / HEX"));
    EXPECT_EQ(shown.view.summaryLabel()->text(),
              QStringLiteral("20 bytes  \u00b7  0 differing rows"));
    EXPECT_FALSE(shown.view.previousButton()->isVisible());
    EXPECT_FALSE(shown.view.nextButton()->isVisible());
    EXPECT_EQ(shown.view.rowCount(), 3);
}

// The left side has 10 bytes and the right 12, so row 1 holds IJ against IJKL. The summary counts
// the longer side, and the row differs by length alone, since the bytes that both sides have are
// equal.
TEST(HexDiffViewTest, ShorterSideShowsItsRowsAndTheLongerOnesExtraCells)
{
    ShownView shown(byteRun(0x41, 0x4A), byteRun(0x41, 0x4C));
    HexDiffView &view = shown.view;
    EXPECT_EQ(view.bytesPerRow(), 8);
    EXPECT_EQ(view.rowCount(), 2);
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("12 bytes  \u00b7  1 differing rows"));
    EXPECT_TRUE(view.nextButton()->isVisible());
    EXPECT_EQ(view.offsetText(1, true), QStringLiteral("00000008"));
    EXPECT_EQ(view.offsetText(1, false), QStringLiteral("00000008"));
    EXPECT_EQ(view.asciiText(0, true), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(view.asciiText(1, true), QStringLiteral("IJ"));
    EXPECT_EQ(view.asciiText(1, false), QStringLiteral("IJKL"));
    // A missing byte reads as two spaces, which keeps the cell two characters wide and apart from
    // a real 00.
    EXPECT_EQ(view.cellText(1, true, 2), QStringLiteral("  "));
    EXPECT_EQ(view.cellText(1, false, 2), QStringLiteral("4B"));
    EXPECT_EQ(view.cellText(1, false, 3), QStringLiteral("4C"));

    // 4B and 4C carry the differing tint; 4A (equal) does not.
    const QImage image = view.rowList()->viewport()->grab().toImage();
    const QColor tint = AppPalette::of(view.palette()).modifiedFill;
    // Samples one pixel inside the cell's top left corner, to hit the fill and not a digit.
    auto colourAt = [&](int column) {
        const QRectF cell = view.cellRect(1, false, column, true);
        return image.pixelColor(int(cell.left()) + 1, int(cell.top()) + 1);
    };
    EXPECT_EQ(colourAt(2), tint);
    EXPECT_EQ(colourAt(3), tint);
    EXPECT_NE(colourAt(1), tint);
}

// A hex edit takes two digits. The first is held as pending and shown with an underscore; the
// second completes the byte, reports the edit and moves the caret on, so `a` and `F` turn byte 0
// from 01 into AF.
TEST(HexDiffViewTest, HexNibblesAndCharactersEditOneByte)
{
    ShownView shown(byteRun(1, 20), byteRun(1, 20));
    HexDiffView &view = shown.view;
    shown.clickCell(0, true, 0);
    ASSERT_TRUE(view.caret().has_value());
    EXPECT_EQ(*view.caret(), (HexCaret{0, true, true}));
    shown.type(QStringLiteral("a"));
    EXPECT_EQ(view.cellText(0, true, 0), QStringLiteral("A_"));
    shown.type(QStringLiteral("F"));
    EXPECT_EQ(view.cellText(0, true, 0), QStringLiteral("AF"));
    ASSERT_TRUE(view.caret().has_value());
    EXPECT_EQ(view.caret()->index, 1);
    ASSERT_EQ(shown.edits.size(), 1);
    EXPECT_EQ(shown.edits[0].second.size(), 20);
    EXPECT_EQ(quint8(shown.edits[0].second[0]), 0xAF);

    // In the ASCII column a hex digit is a character, not a nibble.
    shown.key(Qt::Key_Tab);
    EXPECT_FALSE(view.caret()->inHex);
    // A single key is enough here: byte 1, where the caret stood, becomes the character code 0x37.
    shown.type(QStringLiteral("7"));
    EXPECT_EQ(quint8(view.leftBytes()[1]), quint8('7'));
    EXPECT_EQ(view.caret()->index, 2);
    // A non-printable character is not an edit and passes on.
    QKeyEvent control(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    QApplication::sendEvent(view.rowList(), &control);
    EXPECT_FALSE(control.isAccepted());
    EXPECT_EQ(shown.edits.size(), 2);

    // The last byte takes the edit and keeps the caret; no edit grows the list.
    shown.clickCell(2, true, 3);
    // Row 2, column 3 is 2 × 8 + 3 = 19, the last index of the 20 bytes.
    EXPECT_EQ(view.caret()->index, 19);
    shown.type(QStringLiteral("00"));
    EXPECT_EQ(view.caret()->index, 19);
    EXPECT_EQ(view.leftBytes().size(), 20);
    EXPECT_EQ(view.leftBytes()[19], '\0');
}

// Two hex digits still count as one typed byte and move the caret from 0 to 1, while byte 0 on the
// right keeps its 01.
TEST(HexDiffViewTest, ReadOnlyViewAdvancesTheCaretWithoutEditing)
{
    ShownView shown(byteRun(1, 9), byteRun(1, 9), 700, false);
    shown.clickCell(0, false, 0);
    shown.type(QStringLiteral("ff"));
    EXPECT_EQ(shown.view.rightBytes()[0], '\x01');
    EXPECT_EQ(shown.view.caret()->index, 1);
}

// The left side has 20 bytes in rows starting at 0, 8 and 16. Events are built by hand where the
// test must know whether the key was taken, because isAccepted() can then be read once sendEvent
// returns.
TEST(HexDiffViewTest, KeyTable)
{
    ShownView shown(byteRun(1, 20), byteRun(1, 12));
    HexDiffView &view = shown.view;
    // Without a caret only Ctrl+G and F7 are taken.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(view.rowList(), &left);
    EXPECT_FALSE(left.isAccepted());

    shown.clickCell(0, true, 0);
    struct Step
    {
        int key;
        qint64 index;
    };
    // Left at the first byte and Up on the first row keep the caret; Down and
    // Right move it; Down past the side's end does nothing.
    const Step steps[] = {{Qt::Key_Left, 0},   {Qt::Key_Up, 0},     {Qt::Key_Down, 8},
                          {Qt::Key_Down, 16},  {Qt::Key_Down, 16},  {Qt::Key_Right, 17},
                          {Qt::Key_Right, 18}, {Qt::Key_Right, 19}, {Qt::Key_Right, 19}};
    // The steps share one caret, each starting where the last one ended, so their order matters.
    // Down from 16 would reach 24, past the last index 19, and is refused; a refused move still
    // accepts the key.
    for (const Step &step : steps) {
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
        QApplication::sendEvent(view.rowList(), &press);
        EXPECT_TRUE(press.isAccepted()) << step.key;
        EXPECT_EQ(view.caret()->index, step.index) << step.key;
    }
    // Key-up and auto-repeat events pass on untouched.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(view.rowList(), &release);
    EXPECT_FALSE(release.isAccepted());
    // The last argument marks the press as an auto-repeat. A first press of Left would move the
    // caret to 18.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(view.rowList(), &repeat);
    EXPECT_FALSE(repeat.isAccepted());
    EXPECT_EQ(view.caret()->index, 19);
    // A pending digit stays through a refused move and goes with a real one.
    shown.type(QStringLiteral("3"));
    // Right is refused at 19, so the digit is kept. Left goes to 18, and a digit typed for byte 19
    // must not end up in byte 18.
    shown.key(Qt::Key_Right);
    EXPECT_EQ(view.pendingNibble(), QChar('3'));
    shown.key(Qt::Key_Left);
    EXPECT_FALSE(view.pendingNibble().has_value());
    EXPECT_EQ(view.caret()->index, 18);
    // A letter past f is not handled in the hex cells.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
    QApplication::sendEvent(view.rowList(), &letter);
    EXPECT_FALSE(letter.isAccepted());
    shown.key(Qt::Key_Tab);
    EXPECT_FALSE(view.caret()->inHex);
    shown.key(Qt::Key_Tab);
    EXPECT_TRUE(view.caret()->inHex);
    shown.key(Qt::Key_Escape);
    EXPECT_FALSE(view.caret().has_value());
    // The one digit typed was dropped before it made a whole byte, so no edit was reported.
    EXPECT_TRUE(shown.edits.isEmpty());
}

// Bytes 13 and 14 fall in row 1 and byte 40 in row 5, which gives the ranges {1, 2} and {5, 6}.
// Navigation goes by range and lands on the first differing byte of each, so 14 is passed over.
TEST(HexDiffViewTest, ChangeNavigation)
{
    QByteArray left = byteRun(0, 63);
    QByteArray right = left;
    right[13] = 'x';
    right[14] = 'y';
    right[40] = 'z';
    ShownView shown(left, right, 700);
    HexDiffView &view = shown.view;
    EXPECT_EQ(view.changeRanges(), (QVector<HexChangeRange>{{1, 2}, {5, 6}}));
    // With no caret to start from, F7 goes to the first range.
    shown.key(Qt::Key_F7);
    ASSERT_TRUE(view.caret().has_value());
    EXPECT_EQ(*view.caret(), (HexCaret{13, true, true}));
    EXPECT_EQ(view.caret()->index / view.bytesPerRow(), 1);
    EXPECT_EQ(view.caret()->index % view.bytesPerRow(), 5);
    shown.key(Qt::Key_F7);
    EXPECT_EQ(view.caret()->index, 40);
    // From the last range, next wraps to the first.
    shown.key(Qt::Key_F7);
    EXPECT_EQ(view.caret()->index, 13);
    shown.key(Qt::Key_Escape);
    // Escape has removed the caret, so going backwards starts from the end and reaches the last
    // range.
    shown.key(Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(view.caret()->index, 40);
}

TEST(HexDiffViewTest, NavigationNeverLandsPastASidesEnd)
{
    // Row 1 is modified with the left side ending at its column 2, the first
    // differing one: the caret goes to the right side.
    ShownView shown(byteRun(0x41, 0x4A), byteRun(0x41, 0x4C));
    // The left side holds bytes 0 to 9. Bytes 10 and 11 exist on the right alone, hence onLeft is
    // false for both jumps.
    shown.key(Qt::Key_F7);
    ASSERT_TRUE(shown.view.caret().has_value());
    EXPECT_EQ(*shown.view.caret(), (HexCaret{10, true, false}));
    shown.view.goToOffset(QStringLiteral("11"));
    EXPECT_EQ(*shown.view.caret(), (HexCaret{11, true, false}));
}

TEST(HexDiffViewTest, GoToDialog)
{
    ShownView shown(QByteArray(200, 'a'), QByteArray(100, 'a'));
    HexDiffView &view = shown.view;
    shown.key(Qt::Key_G, Qt::ControlModifier);
    QDialog *dialog = view.goToDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Go to byte offset"));
    auto *field = dialog->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("0x0000 or decimal"));
    QStringList labels;
    for (auto *button : dialog->findChildren<PlainTextButton *>())
        labels << button->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Go")}));
    // Blanks around the text and an upper-case prefix are accepted, so this is 0x1f, or 31. Return
    // in the field submits the dialog.
    QTest::keyClicks(field, QStringLiteral(" 0X1f "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.goToDialog() == nullptr; }, 30000));
    ASSERT_TRUE(view.caret().has_value());
    EXPECT_EQ(*view.caret(), (HexCaret{31, true, true}));

    // An index of -1 marks text that must leave the caret alone. Digits by themselves are read as
    // decimal, so 10 is 10, while a hex letter makes the text hexadecimal without a prefix, so 1f
    // is 31.
    struct Case
    {
        const char *text;
        std::optional<qint64> index;
    };
    const Case cases[] = {{"1f", 31},   {"10", 10}, {"ff", -1} /* 255: past the end */,
                          {"", -1},     {"0x", -1}, {"200", -1},
                          {"199", 199}, {"-3", -1}, {"150", 150}};
    for (const Case &c : cases) {
        // Puts the caret back at 0 before each case, so that refused text shows as a caret still
        // at 0 and not as the position of the case before. 200 is refused because 199 is the last
        // index of the longer side.
        view.goToOffset(QStringLiteral("0"));
        view.goToOffset(QString::fromLatin1(c.text));
        const qint64 expected = c.index && *c.index >= 0 ? *c.index : 0;
        EXPECT_EQ(view.caret()->index, expected) << c.text;
    }
    // Past the right side's end the caret is on the left side.
    view.goToOffset(QStringLiteral("150"));
    EXPECT_TRUE(view.caret()->onLeft);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.firstVisibleRow() > 0; }, 30000));
}

// One more pixel takes the width over the first limit and the rows are built anew: 100 bytes make
// 7 rows of 16 or 4 rows of 32, the last one partly filled.
TEST(HexDiffViewTest, WidthDecidesBytesPerRowAndClearsTheCaret)
{
    ShownView shown(byteRun(0, 99), byteRun(0, 99), 1032);
    HexDiffView &view = shown.view;
    EXPECT_EQ(view.bytesPerRow(), 8);
    shown.clickCell(0, true, 1);
    ASSERT_TRUE(view.caret().has_value());
    view.resize(1033, 400);
    shown.settle();
    EXPECT_EQ(view.bytesPerRow(), 16);
    EXPECT_FALSE(view.caret().has_value());
    EXPECT_EQ(view.rowCount(), 7);
    view.resize(1878, 400);
    shown.settle();
    EXPECT_EQ(view.bytesPerRow(), 32);
    EXPECT_EQ(view.rowCount(), 4);
    // Row 3 starts at byte 3 × 32 = 96, which is 60 in hexadecimal.
    EXPECT_EQ(view.offsetText(3, true), QStringLiteral("00000060"));
}

// The fixed seed gives the same bytes on each run. The lengths take in empty sides, equal lengths,
// either side longer and a last row of one byte, as 257 bytes at 8 per row leave one over.
TEST(HexDiffViewTest, SummaryMatchesTheRowsOfTheWholeComparison)
{
    QRandomGenerator random(44);
    const int lengths[][2] = {{0, 0},     {0, 20},   {17, 9},  {64, 64},
                              {100, 100}, {333, 40}, {1, 300}, {257, 256}};
    for (int perRow : {8, 16, 32}) {
        for (const auto &length : lengths) {
            QByteArray left(length[0], '\0');
            for (char &c : left)
                c = char(random.bounded(4)); // few values: many equal rows
            // The right side starts as a copy of the left. left() stops at the end of a shorter
            // array, so resize() brings the copy to its length and the loop fills just the added
            // tail.
            QByteArray right = left.left(length[1]);
            right.resize(length[1]);
            for (int i = left.size(); i < right.size(); ++i)
                right[i] = char(random.bounded(4));
            // About one byte in ten is drawn again, and a quarter of those draws repeat the old
            // value, so some 7.5 percent differ. At 8 bytes per row about half of the rows with
            // bytes on both sides stay equal, which gives a mix of both kinds.
            for (int i = 0; i < right.size(); ++i)
                if (random.bounded(10) == 0)
                    right[i] = char(random.bounded(4));

            const QList<HexDiffRow> rows = buildHexDiffRows(left, right, perRow);
            for (int k = 0; k < rows.size(); ++k)
                EXPECT_EQ(hexDiffRowAt(left, right, perRow, k), rows[k]);
            EXPECT_EQ(summarizeHexRows(left, right, perRow), summaryOf(rows))
                << perRow << " " << length[0] << " " << length[1];
        }
    }
}

// 150'001 bytes leave a last row of one byte at 8 and 16 per row and of 17 bytes at 32. 140'000 is
// a multiple of all three widths, so the right side ends exactly between two rows.
TEST(HexDiffViewTest, FileSidesGiveTheRowsOfTheWholeComparison)
{
    // Longer than a read window, so that rows come from several windows.
    QRandomGenerator random(45);
    QTemporaryDir dir;
    const QString leftPath = dir.filePath(QStringLiteral("left.bin"));
    const QString rightPath = dir.filePath(QStringLiteral("right.bin"));
    QByteArray left(150'001, '\0');
    for (char &c : left)
        c = char(random.bounded(3));
    QByteArray right = left.left(140'000);
    // The step is drawn anew each time, from 1 to 400 bytes, so equal and differing rows alternate
    // irregularly over the full length.
    for (int i = 0; i < right.size(); i += 1 + random.bounded(400))
        right[i] = char(random.bounded(3));
    writeFile(leftPath, left);
    writeFile(rightPath, right);
    const HexSide leftFile = HexSide::ofFile(leftPath, left.size());
    const HexSide rightFile = HexSide::ofFile(rightPath, right.size());

    for (int perRow : {8, 16, 32}) {
        const QList<HexDiffRow> rows = buildHexDiffRows(left, right, perRow);
        EXPECT_EQ(summarizeHexRows(leftFile, rightFile, perRow), summaryOf(rows)) << perRow;
        // Each side as a file against the other as a list, too.
        EXPECT_EQ(summarizeHexRows(leftFile, right, perRow), summaryOf(rows)) << perRow;
        // Stops at the first wrong row, since at 8 bytes per row there are 18'751 that could each
        // report a failure.
        for (int k = 0; k < rows.size(); ++k)
            ASSERT_EQ(hexDiffRowAt(left, rightFile, perRow, k), rows[k]) << perRow << " " << k;
    }
    EXPECT_FALSE(hexSidesEqual(leftFile, rightFile));
    EXPECT_TRUE(hexSidesEqual(leftFile, left));
    EXPECT_EQ(leftFile.readAll(), left);
}

// ofFile is told the length that was measured earlier, while the file really holds 100'000 bytes.
// summarizeHexRows reports the mismatch in `error` and gives no rows, whereas readAll() throws.
TEST(HexDiffViewTest, FileOfAnotherLengthThanMeasuredIsAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("side.bin"));
    const QByteArray bytes(100'000, 'x');
    writeFile(path, bytes);
    const QString changed = path + QStringLiteral(" changed on disk while it was shown");
    // Measured longer (the file was cut) and shorter (it grew).
    for (qint64 measured : {qint64(120'000), qint64(90'000)}) {
        const HexSide side = HexSide::ofFile(path, measured);
        const HexRowSummary summary = summarizeHexRows(side, bytes, 16);
        EXPECT_EQ(summary.error, changed) << measured;
        EXPECT_EQ(summary.rowCount, 0);
        EXPECT_THROW(side.readAll(), std::runtime_error);
    }
    const HexSide cut = HexSide::ofFile(path, 120'000);
    // The first 16 bytes exist, so this read succeeds in spite of the wrong length. Offset 110'000
    // lies within the measured 120'000 but past the real end, so the next one throws.
    EXPECT_EQ(cut.read(0, 16), bytes.left(16));
    EXPECT_THROW(cut.read(110'000, 16), std::runtime_error);
}

// The first pair would make 4'194'304 / 8 = 524'288 differing rows and is replaced at once. The
// extra 300 ms give a late answer for it time to arrive; it must not overwrite the two equal rows
// of the second pair.
TEST(HexDiffViewTest, OnlyTheLatestInputsRowsApply)
{
    HexDiffView view;
    view.resize(700, 400);
    view.setBytes(QByteArray(4 << 20, 'a'), QByteArray(4 << 20, 'b'));
    view.setBytes(byteRun(1, 9), byteRun(1, 9));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.computing(); }, 30000));
    QTest::qWait(300);
    EXPECT_EQ(view.rowCount(), 2);
    EXPECT_EQ(view.differingRowCount(), 0);
}

// Rows are 22 pixels high and the samples at k * 22 + 3 lie just below the top of row k, so row 4
// is read at 91. Rows 0, 2 and 3 are equal, and the differing byte 9 is row 1, column 1.
TEST(HexDiffViewTest, PaintsStatusCaretHoverAndGutterInBothThemes)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QByteArray left = byteRun(0x30, 0x4F); // 32 bytes, 4 rows
        QByteArray right = left;
        right[9] = 'x';                   // row 1 modified
        left.append(byteRun(0x50, 0x53)); // row 4 removed (left only)
        ShownView shown(left, right);
        HexDiffView &view = shown.view;
        QPalette theme = view.palette();
        theme.setColor(QPalette::Window, dark ? QColor(20, 20, 20) : QColor(240, 240, 240));
        theme.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
        view.setPalette(theme);
        const AppPalette &colors = AppPalette::of(view.palette());
        // Compares addresses: of() has to return the shared palette object that fits the window
        // colour, not a copy.
        ASSERT_EQ(&colors, dark ? &AppPalette::dark() : &AppPalette::light());

        shown.clickCell(0, true, 2);
        // Sent directly: the pointer may already stand there from an earlier view.
        QMouseEvent move(QEvent::MouseMove, view.cellRect(0, false, 5, true).center(), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.rowList()->viewport(), &move);
        QTest::qWait(50);
        const QImage image = view.rowList()->viewport()->grab().toImage();
        auto at = [&](qreal x, qreal y) { return image.pixelColor(int(x), int(y)); };
        // Mixes `over` into an opaque `under` by its alpha: at 0.45, a channel of 200 over 100
        // becomes 90 + 55 = 145.
        auto blend = [&](const QColor &over, const QColor &under) {
            const qreal a = over.alphaF();
            return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a),
                                    over.greenF() * a + under.greenF() * (1 - a),
                                    over.blueF() * a + under.blueF() * (1 - a));
        };
        // Allows 2 per channel, as the painter and blend() may round differently.
        auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2;
        };
        // The width of one side, once 22 pixels are set apart for the middle. An x just under
        // `pane` is on the left side, pane + 5 in the gutter and pane + 50 on the right side.
        const qreal pane = (view.rowList()->viewport()->width() - 22) / 2.0;
        auto cellCorner = [&](qint64 row, bool onLeft, int column, bool inHex) {
            const QRectF cell = view.cellRect(row, onLeft, column, inHex);
            return at(cell.left() + 1, cell.top() + 1);
        };
        // Caret (hex), hover (both columns of the right side), differing byte.
        EXPECT_TRUE(near(cellCorner(0, true, 2, true),
                         blend(withAlpha(colors.cyan, 0.45), colors.surface)));
        EXPECT_TRUE(near(cellCorner(0, false, 5, true),
                         blend(withAlpha(colors.accent, 0.22), colors.surface)));
        EXPECT_TRUE(near(cellCorner(0, false, 5, false),
                         blend(withAlpha(colors.accent, 0.22), colors.surface)));
        const QColor tinted = blend(colors.modifiedFill, colors.surface);
        EXPECT_TRUE(near(cellCorner(1, false, 1, true), tinted));
        // Row backgrounds: same rows are surface, removed rows the modified
        // tint, a side without bytes the header background.
        EXPECT_EQ(at(pane - 3, 2 * 22 + 3), colors.surface);
        EXPECT_TRUE(near(at(pane - 3, 4 * 22 + 3), tinted));
        EXPECT_EQ(at(pane + 10 + 40, 4 * 22 + 3), colors.deepBackground);
        // The strip of changed rows and the gutter by status.
        EXPECT_TRUE(near(at(0, 4 * 22 + 3), blend(withAlpha(colors.modifiedStrong, 0.6), tinted)));
        EXPECT_EQ(at(pane + 5, 0 * 22 + 3), colors.deepBackground);
        EXPECT_TRUE(near(at(pane + 5, 1 * 22 + 3),
                         blend(withAlpha(colors.modifiedStrong, 0.15), colors.surface)));
    }
}
