/*
 * Drives a live merge widget through simulated clicks, key presses and pointer moves, then checks
 * what it paints, what its output holds and what reaches the disk. The tests share a fixture that
 * writes the input files, opens them as a three-way tab and waits for the load to end, so the
 * input files must exist before the tab is opened. Actions go in through the table above or the
 * output list below. Results come back through the conflict count, the state's document lines,
 * grabbed pixels or the saved bytes.
 */
#include "views/text/merge_view.h"

#include "app/ui/app_palette.h"
#include "app/ui/ellipsis_text.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/source_header_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "tests/views/text/merge_test_support.h"
#include "views/text/merge_view_state.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::writeFile;

namespace {

// Lays a translucent fill over an opaque colour, as a painter does by default, and returns an
// opaque result. A fill with alpha 0.25 and red 1.0 over red 0.0 gives red 0.25.
QColor blend(const QColor &fill, const QColor &under)
{
    const double a = fill.alphaF();
    return QColor::fromRgbF(fill.redF() * a + under.redF() * (1 - a),
                            fill.greenF() * a + under.greenF() * (1 - a),
                            fill.blueF() * a + under.blueF() * (1 - a));
}

// A pointer move delivered to the widget itself: the test's cursor may already stand there.
void hover(QWidget *widget, const QPoint &at)
{
    // No button is held, so the move counts as hovering and not as a drag. Sending it directly
    // handles it before the call returns, so callers can ask for hover-dependent rectangles
    // straight away.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A file that cannot be opened reads the same as an empty one. A test that has to tell the two
// apart must also ask whether the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Allows a difference of 2 per 8-bit channel, since blending in floating point and painting can
// round differently. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

class MergeViewTest : public quorvane::testing::MergeFixture
{
protected:
    // Holds on to the fixture's state and tab. As a member of the derived class it is destroyed
    // before the members of the base fixture.
    std::unique_ptr<MergeView> view;

    // Three conflicts, at lines 2, 5 and 8, and a line only the right side changed.
    void openThreeConflicts()
    {
        // The texts are base, left and right. Unchanged lines between the edited ones keep the
        // three conflicts apart, and "J" differs on the right alone, so it merges without a
        // conflict.
        writeSides("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n", "a\nB1\nc\nd\nE1\nf\ng\nH1\ni\nj\n",
                   "a\nB2\nc\nd\nE2\nf\ng\nH2\ni\nJ\n");
        open();
    }

    // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return. The
    // output file need not exist beforehand, but the sides must be written first.
    void open()
    {
        parts.tabs->addThreeWayTab(path("base.txt"), path("left.txt"), path("out.txt"),
                                   path("right.txt"));
        view =
            std::make_unique<MergeView>(*parts.state, nullptr, remote, *parts.tabs->currentTab());
        // The fixed size gives the geometry and pixel checks a known space to work in.
        view->resize(900, 700);
        view->show();
        // Lets the events queued by showing the view run before the loading flag is polled. The
        // second zero wait does the same for whatever the finished load has queued, so that the
        // tests see a settled layout.
        QTest::qWait(0);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !view->state().loading(); }, 30000));
        QTest::qWait(0);
    }

    MergeTable *table() const { return view->body()->table(); }
    MergeOutputPanel *output() const { return view->body()->outputPanel(); }
    MergeOutputList *list() const { return output()->list(); }

    // Gives an index into the state's rows, or -1 when no row carries a header. Resolving a
    // conflict drops its header, so a later call can give a different row; tests keep the first
    // answer in a variable.
    int firstConflictRow() const
    {
        const QList<MergeRow> &rows = view->state().rows();
        for (int i = 0; i < rows.size(); ++i)
            if (table()->hasConflictHeader(i))
                return i;
        return -1;
    }

    // Renders the viewport afresh on each call, so it shows the current state. The point is in
    // viewport coordinates and is used directly as an image pixel.
    QColor tablePixel(const QPoint &at) const
    {
        return table()->viewport()->grab().toImage().pixelColor(at);
    }
};

} // namespace

TEST_F(MergeViewTest, ShowsTheTableAboveTheOutputWithItsColours)
{
    openThreeConflicts();
    EXPECT_EQ(view->currentBody(), view->body());
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("3 conflicts"));
    const AppPalette &palette = AppPalette::of(view->palette());
    EXPECT_EQ(output()->countColour(), palette.removedStrong);
    EXPECT_TRUE(output()->previousButton()->isVisible());
    EXPECT_EQ(output()->nextButton()->toolTip(), QStringLiteral("Next conflict"));
    EXPECT_EQ(output()->saveButton()->text().contains(QStringLiteral("Save output")), true);
    EXPECT_EQ(list()->conflictBlocks().size(), 3);

    const int row = firstConflictRow();
    // Row 0 is the common line "a", so the conflict over "b" starts at index 1.
    ASSERT_EQ(row, 1);
    EXPECT_FALSE(table()->chipRect(row, AcceptMode::left).isEmpty());
    // Cell backgrounds: violet, amber and emerald on a conflict; none on an unchanged row;
    // only the right cell on a row only the right side changed.
    const auto centre = [this](int r, MergeCell cell) {
        // Takes a point four pixels inside the cell's right edge at half height, away from the
        // one- or two-character text, so that background is sampled and not a glyph.
        const QRect rect = table()->cellRect(r, cell);
        return QPoint(rect.right() - 4, rect.center().y());
    };
    // The fills are translucent, so each expected colour is the fill blended over the page
    // background. A cell without a fill must show this colour itself.
    const QColor under = palette.background;
    EXPECT_TRUE(
        near(tablePixel(centre(row, MergeCell::left)), blend(palette.mergeLeftFill, under)));
    EXPECT_TRUE(near(tablePixel(centre(row, MergeCell::base)), blend(palette.modifiedFill, under)));
    EXPECT_TRUE(
        near(tablePixel(centre(row, MergeCell::right)), blend(palette.mergeRightFill, under)));
    EXPECT_TRUE(near(tablePixel(centre(0, MergeCell::left)), under));
    // Each edit replaces one line by one line, so ten letters and the empty line after the final
    // newline make 11 rows, and 11 - 2 = 9 is the index of "j". The status check below confirms it
    // before any pixel is read.
    const int last = int(view->state().rows().size()) - 2; // "j" / "J", before the empty line
    ASSERT_EQ(view->state().rows()[last].state, ThreeWayStatus::rightChanged);
    EXPECT_TRUE(near(tablePixel(centre(last, MergeCell::left)), under));
    EXPECT_TRUE(
        near(tablePixel(centre(last, MergeCell::right)), blend(palette.mergeRightFill, under)));
}

// The header's chips start after its label, whatever the language makes of it, and
// none covers another; the card's chips sit on a bar of their own.
TEST_F(MergeViewTest, ConflictChipsLeaveTheLabelsFree)
{
    openThreeConflicts();
    const int row = firstConflictRow();
    // The locale belongs to one shared instance, and other tests compare English texts, so the
    // preference is kept here and put back after the loop.
    const QString before = LocalizationScope::instance().localePreference();
    const QList<AcceptMode> modes = {AcceptMode::left, AcceptMode::right,
                                     AcceptMode::bothLeftFirst};
    for (const char *language : {"en", "de", "fr", "ja"}) {
        SCOPED_TRACE(language);
        LocalizationScope::instance().setLocalePreference(QString::fromLatin1(language));
        // The label is measured again for each language because the translated word sets its
        // width. The size and weight matter too, as the measured width depends on them.
        QFont labelFont = QApplication::font();
        labelFont.setPixelSize(10);
        labelFont.setWeight(QFont::DemiBold);
        const int labelRight =
            30 + QFontMetrics(labelFont).horizontalAdvance(AppLocalizations::current().conflict());
        // A null rectangle intersects nothing, so the first chip passes. Each later chip is
        // compared with the one just before it.
        QRect previous;
        for (const AcceptMode mode : modes) {
            const QRect chip = table()->chipRect(row, mode);
            ASSERT_FALSE(chip.isEmpty());
            EXPECT_GT(chip.left(), labelRight);
            EXPECT_FALSE(chip.intersects(previous));
            EXPECT_TRUE(table()->rowRect(row).contains(chip));
            previous = chip;
        }
    }
    LocalizationScope::instance().setLocalePreference(before);

    // The card's choice bar is raised over the card's label: between its chips
    // shows the bar's surface, not the label.
    const int card = list()->conflictBlocks().first();
    // The hover has to come first, since the choice bar belongs to the card under the pointer.
    hover(list()->viewport(), list()->blockRect(card).center());
    const QRect bar = list()->choiceBarRect(card);
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_TRUE(list()->blockRect(card).contains(bar));
    for (const AcceptMode mode : modes)
        EXPECT_TRUE(bar.contains(list()->choiceRect(card, mode)));
    const QRect first = list()->choiceRect(card, AcceptMode::left);
    const QRect second = list()->choiceRect(card, AcceptMode::right);
    // Grabbed once, after the hover, so that the raised bar is in the picture.
    const QImage shown = list()->viewport()->grab().toImage();
    const QColor surface = AppPalette::of(view->palette()).surface;
    // Leaves out one pixel beside each chip, where an edge may be smoothed. QRect::right() is the
    // last column inside, so with a first chip ending at 100 and a second starting at 106 the loop
    // checks columns 102 to 104.
    for (int x = first.right() + 2; x < second.left() - 1; ++x)
        for (int y = first.top() + 1; y < first.bottom(); ++y)
            ASSERT_TRUE(near(shown.pixelColor(x, y), surface)) << x << "," << y;
}

TEST_F(MergeViewTest, ChipsCardsAndChangeResolveAndReopen)
{
    openThreeConflicts();
    // The header's "Accept left" resolves the first conflict and drops its header.
    const int row = firstConflictRow();
    // Chip rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the table itself.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                      table()->chipRect(row, AcceptMode::left).center());
    EXPECT_FALSE(table()->hasConflictHeader(row));
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("2 conflicts"));

    // Hovering the first card shows its choice bar; "Accept right" takes the right line.
    const int card = list()->conflictBlocks().first();
    hover(list()->viewport(), list()->blockRect(card).center());
    ASSERT_FALSE(list()->choiceRect(card, AcceptMode::right).isEmpty());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      list()->choiceRect(card, AcceptMode::right).center());
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("1 conflict"));
    // The first conflict is already resolved, so the first remaining card is the one over "e" and
    // accepting right yields "E2". The lines come from the state's document; nothing has been
    // saved to disk at this point.
    EXPECT_TRUE(parts.state->documentLines(path("out.txt"))->contains("E2"));

    // The last conflict through "Both (L+R)": all resolved, green, no navigation.
    const int lastCard = list()->conflictBlocks().first();
    // The conflict blocks are fetched again after each resolution, because a resolved block leaves
    // that list and the next one becomes the first.
    hover(list()->viewport(), list()->blockRect(lastCard).center());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      list()->choiceRect(lastCard, AcceptMode::bothLeftFirst).center());
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("All resolved"));
    EXPECT_EQ(output()->countColour(), AppPalette::of(view->palette()).addedStrong);
    EXPECT_FALSE(output()->previousButton()->isVisible());
    EXPECT_FALSE(output()->nextButton()->isVisible());

    // Hovering a resolved right block offers "Change", which brings the card back.
    int rightBlock = -1;
    // The block type alone is not enough, since the line "J" also comes from the right. The type
    // is tested before the text, so the variant is read as a line only for right blocks.
    for (int b = 0; b < list()->blocks().size(); ++b) {
        const MergeOutputBlock &block = list()->blocks()[b];
        if (block.type == BlockType::right &&
            std::get<MergeLineItem>(block.items.first()).text == QStringLiteral("E2"))
            rightBlock = b;
    }
    ASSERT_GE(rightBlock, 0);
    hover(list()->viewport(), list()->blockRect(rightBlock).center());
    // Asked for after the hover, as the chip is offered on the block under the pointer.
    const QRect chip = list()->changeChipRect(rightBlock);
    ASSERT_FALSE(chip.isEmpty());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, chip.center());
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("1 conflict"));
    EXPECT_EQ(list()->conflictBlocks().size(), 1);
}

TEST_F(MergeViewTest, MenusOfCellsAndBlocks)
{
    openThreeConflicts();
    QList<MergeChoice> offered;
    std::optional<MergeChoice> pick;
    // Stands in for the popup menu: it records the entries offered and answers with whatever
    // "pick" holds at that moment. It refers to local variables, so it has to be removed again
    // before the test ends.
    setMergeMenuChooser([&](QWidget *, const QPoint &, const QList<MergeChoice> &entries) {
        offered = entries;
        return pick;
    });
    const int row = firstConflictRow();
    using C = MergeChoice;
    pick = C::bothRL;
    QTest::mouseClick(table()->viewport(), Qt::RightButton, {},
                      table()->cellRect(row, MergeCell::base).center());
    // The base cell offers both sides and both orders. There is no clear entry yet, because the
    // conflict is still open.
    EXPECT_EQ(offered, (QList<MergeChoice>{C::left, C::right, C::bothLR, C::bothRL}));
    const QStringList out = *parts.state->documentLines(path("out.txt"));
    // The right side goes first in this order, so the lines at index 1 and 2, where "b" stood,
    // become "B2" and then "B1".
    EXPECT_EQ(out.mid(1, 2), (QStringList{"B2", "B1"}));

    pick = C::clear;
    QTest::mouseClick(table()->viewport(), Qt::RightButton, {},
                      table()->cellRect(row, MergeCell::left).center());
    // A left cell offers the choices that start with left. Clear has joined them because the
    // conflict is now resolved, and picking it brings the count back to three.
    EXPECT_EQ(offered, (QList<MergeChoice>{C::left, C::bothLR, C::clear}));
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("3 conflicts"));

    pick = std::nullopt; // dismissed
    QTest::mouseClick(table()->viewport(), Qt::RightButton, {},
                      table()->cellRect(row, MergeCell::right).center());
    // The conflict was reopened by the clear above, so that entry is gone again and the choices
    // that start with right remain.
    EXPECT_EQ(offered, (QList<MergeChoice>{C::right, C::bothRL}));
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("3 conflicts"));

    // Unchanged rows offer nothing.
    offered.clear();
    // The list was emptied just before, so entries left from the previous click cannot be mistaken
    // for an offer on this row.
    QTest::mouseClick(table()->viewport(), Qt::RightButton, {},
                      table()->cellRect(0, MergeCell::base).center());
    EXPECT_TRUE(offered.isEmpty());

    // A resolved output block: left, right, both (L+R), revert.
    pick = C::left;
    // All three conflicts are open again at this point, so the right block found here comes from
    // the line "J", which was merged without a choice.
    int rightBlock = -1;
    for (int b = 0; b < list()->blocks().size(); ++b)
        if (list()->blocks()[b].type == BlockType::right)
            rightBlock = b;
    ASSERT_GE(rightBlock, 0);
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {},
                      list()->blockRect(rightBlock).center());
    EXPECT_EQ(offered, (QList<MergeChoice>{C::left, C::right, C::bothLR, C::clear}));
    setMergeMenuChooser({});
}

TEST_F(MergeViewTest, NavigationStopsAtTheLastConflict)
{
    QByteArray base, left, right;
    // Conflicts far apart, so that each one needs scrolling.
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 60; ++i)
            base += "same\n", left += "same\n", right += "same\n";
        base += "x\n", left += "L\n", right += "R\n";
    }
    writeFile(path("base.txt"), base);
    writeFile(path("left.txt"), left);
    writeFile(path("right.txt"), right);
    open();
    ASSERT_EQ(list()->conflictBlocks().size(), 3);
    EXPECT_EQ(list()->currentConflict(), 0);
    // Starting from conflict 0, two presses reach 2 and the third stays there instead of wrapping
    // round to 0.
    for (int expected : {1, 2, 2}) {
        QTest::mouseClick(output()->nextButton(), Qt::LeftButton);
        // Scrolling is animated, so the position is read only once the animation has ended.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !list()->animating(); }, 30000));
        EXPECT_EQ(list()->currentConflict(), expected);
        const int top = list()->blockTop(list()->conflictBlocks()[expected]);
        // The conflict's top is brought to the top of the list unless the content ends too soon.
        // With a top of 3000 and a scroll maximum of 2800, the list rests at 2800.
        EXPECT_EQ(list()->scrollPosition(), std::min(top, list()->verticalScrollBar()->maximum()));
    }
    QTest::mouseClick(output()->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list()->animating(); }, 30000));
    EXPECT_EQ(list()->currentConflict(), 1);
}

TEST_F(MergeViewTest, SplitHandleIsClamped)
{
    openThreeConflicts();
    MergeSplitBody *body = view->body();
    EXPECT_DOUBLE_EQ(body->splitFraction(), 0.55);
    const QPoint handle = body->handleRect().center();
    QTest::mousePress(body, Qt::LeftButton, {}, handle);
    EXPECT_TRUE(body->dragging());
    // As in a real drag, no button changes with the move, but the left one is reported as held.
    // The target lies far above the body, so the fraction has to stop at its lower limit.
    QMouseEvent up(QEvent::MouseMove, QPointF(handle.x(), -500), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(body, &up);
    EXPECT_DOUBLE_EQ(body->splitFraction(), 0.2);
    QMouseEvent down(QEvent::MouseMove, QPointF(handle.x(), 5000), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(body, &down);
    EXPECT_DOUBLE_EQ(body->splitFraction(), 0.8);
    // The release happens back at the handle's first position, yet the split stays at 0.8: moves
    // set the fraction, and the release just ends the drag.
    QTest::mouseRelease(body, Qt::LeftButton, {}, handle);
    EXPECT_FALSE(body->dragging());
    // The fraction is applied to the whole body's height and rounded to the nearest pixel, so a
    // body 601 high gives 480.8 and a table 481 high.
    EXPECT_EQ(table()->height(), int(std::lround(0.8 * body->height())));
}

TEST_F(MergeViewTest, KeysTakenAndPassedOn)
{
    openThreeConflicts();
    // Each entry says whether the view claims the key. Modifiers have to match exactly: Ctrl+S is
    // claimed, while Ctrl+Shift+S is left for others.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, true},
        {Qt::Key_F5, Qt::ShiftModifier, true},
        {Qt::Key_Z, Qt::ControlModifier, true},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Y, Qt::ControlModifier, true},
        {Qt::Key_S, Qt::ControlModifier, true},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_Z, Qt::NoModifier, false},
    };
    for (const auto &c : cases) {
        // Qt sends this event before a shortcut fires, and accepting it makes the key arrive as an
        // ordinary press instead. The accepted flag is therefore the view's answer.
        QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers);
        QApplication::sendEvent(view.get(), &override);
        EXPECT_EQ(override.isAccepted(), c.taken) << c.key << " " << int(c.modifiers);
    }

    // Ctrl+Z after an accept brings back the markers, Ctrl+Y the accept, F5 reruns.
    view->state().applyResolution(*view->state().rows()[1].chunk, AcceptMode::left);
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("2 conflicts"));
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("3 conflicts"));
    QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(output()->countTag()->text(), QStringLiteral("2 conflicts"));
    // Saving is possible with two conflicts still open. Only the three sides were written before,
    // so the file's existence proves that this key press created it.
    QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(path("out.txt")));
    EXPECT_EQ(view->noticeLabel()->text(), QStringLiteral("Output saved"));
    // Runs are counted from the load onwards, so the test compares with the number just before the
    // key press rather than with a fixed one.
    const quint64 runs = view->state().runNumber();
    QTest::keyClick(view.get(), Qt::Key_F5);
    EXPECT_EQ(view->state().runNumber(), runs + 1);
}

TEST_F(MergeViewTest, SavingOverAReadOnlyOrLatin1OutputAsksFirst)
{
    // Each case gives the files to start from, the prompt expected on saving, the button that goes
    // ahead, and the exact bytes that must then be on disk.
    struct Case
    {
        const char *name;
        QByteArray base;
        std::optional<QByteArray> output; // none: a new output file
        QFileDevice::Permissions mode;
        const char *prompt;
        const char *goOnLabel;
        QByteArray written;
    };
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner;
    const QFileDevice::Permissions readWrite = readOnly | QFileDevice::WriteOwner;
    const Case cases[] = {
        {"read-only", "a\n", "old\n", readOnly, "readOnlyPrompt", "Overwrite", "a\nb\xC5\x82\n"},
        // The merged line holds a character Latin-1 lacks.
        {"latin-1", "a\n", "caf\xE9\n", readWrite, "encodingPrompt", "Save as UTF-8",
         "a\nb\xC5\x82\n"},
        // A new output is written as the base is: here in Latin-1, which lacks it too.
        {"new output as a latin-1 base", "\xE9\n", std::nullopt, readWrite, "encodingPrompt",
         "Save as UTF-8", "\xC3\xA9\nb\xC5\x82\n"},
    };
    for (const Case &c : cases) {
        // The previous case's view is dropped before the files it was opened on are rewritten.
        view.reset();
        // The base is decoded as Latin-1 and encoded again as UTF-8, so its byte E9 becomes C3 A9
        // on the left while the base keeps one byte. The added line holds U+0142, which is C5 82
        // in UTF-8.
        const QByteArray left = QString::fromLatin1(c.base).toUtf8() + "b\u0142\n";
        // The right side equals the base, so the left's new line merges without a conflict and the
        // prompt is about the file alone.
        writeSides(c.base, left, c.base);
        // Clears away what the previous case saved; the case without an output depends on the file
        // being absent.
        QFile::remove(path("out.txt"));
        if (c.output) {
            writeFile(path("out.txt"), *c.output);
            // Permissions are set after the content, since the read-only case takes away the right
            // to write it.
            ASSERT_TRUE(QFile::setPermissions(path("out.txt"), c.mode));
        }
        open();
        // Presses Ctrl+S, checks that the right prompt opened and that the file is still untouched
        // while it waits, then clicks the given button.
        const auto askAndAnswer = [&](const char *label) {
            QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
            OverlayDialog *prompt = OverlayDialog::openDialogOf(view.get());
            ASSERT_TRUE(prompt) << c.name;
            EXPECT_EQ(prompt->objectName(), QLatin1String(c.prompt)) << c.name;
            EXPECT_EQ(readFile(path("out.txt")), c.output.value_or(QByteArray())) << c.name;
            ASSERT_TRUE(prompt->button(QLatin1String(label))) << c.name;
            prompt->button(QLatin1String(label))->click();
        };
        // Declines first. The second save must then ask again, which shows that a refusal neither
        // writes anything nor is remembered as an answer.
        askAndAnswer(c.prompt == QByteArray("readOnlyPrompt") ? "Cancel" : "Keep editing");
        EXPECT_EQ(readFile(path("out.txt")), c.output.value_or(QByteArray())) << c.name;
        // Needed beside the comparison of bytes, because a missing file and an empty one both read
        // as empty.
        EXPECT_EQ(QFile::exists(path("out.txt")), c.output.has_value()) << c.name;
        askAndAnswer(c.goOnLabel);
        EXPECT_EQ(readFile(path("out.txt")), c.written) << c.name;
        // Qt can report the current user's rights in addition to the owner's. Those bits are
        // masked out, so a read-only file reported as ReadOwner and ReadUser compares as
        // ReadOwner.
        const QFileDevice::Permissions forUser =
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        if (c.output) {
            // Overwriting must leave the mode as it was, so even the read-only file is read-only
            // again after the save.
            EXPECT_EQ(QFile::permissions(path("out.txt")) & ~forUser, c.mode) << c.name;
        }
    }
}

TEST_F(MergeViewTest, SaveWithoutOutputAsksWithItsTitle)
{
    writeFile(path("base.txt"), "a\n");
    writeFile(path("left.txt"), "b\n");
    writeFile(path("right.txt"), "c\n");
    // The output path is null here, which is why the shared open helper is not used: it names an
    // output file.
    parts.tabs->addThreeWayTab(path("base.txt"), path("left.txt"), QString(), path("right.txt"));
    view = std::make_unique<MergeView>(*parts.state, nullptr, remote, *parts.tabs->currentTab());
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->state().loading(); }, 30000));
    QString title, name;
    // Replaces the file dialog, records the title and suggested name, and answers with no path, as
    // if the user had cancelled. It refers to local variables and is removed at the end of the
    // test.
    MergeView::setSavePathPicker([&](QWidget *, const QString &t, const QString &n) {
        title = t;
        name = n;
        return std::optional<QString>();
    });
    QTest::mouseClick(output()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Save output as\u2026"));
    EXPECT_EQ(name, QStringLiteral("merged.txt"));
    // Base, left and right make three files; a fourth would mean that the cancelled save had
    // written something.
    EXPECT_EQ(QDir(parts.dir.path()).entryList({"*.txt"}).size(), 3);
    MergeView::setSavePathPicker({});
}

TEST_F(MergeViewTest, AnEmptyTabsBarsShowEachPathAsSoonAsItIsSet)
{
    writeFile(path("left.txt"), "b\n");
    parts.tabs->addThreeWayTab(QString(), QString(), QString(), QString());
    view = std::make_unique<MergeView>(*parts.state, nullptr, remote, *parts.tabs->currentTab());
    view->resize(900, 700);
    view->show();
    // A widget has keyboard focus only in the active window, so without this the focus check below
    // could fail.
    QApplication::setActiveWindow(view.get());
    SourceHeaderBar *leftBar = view->pathBar(MergeViewState::left);
    leftBar->startEditing();
    QCoreApplication::processEvents();
    ASSERT_TRUE(leftBar->pathField()->hasFocus());
    QTest::keyClicks(leftBar->pathField(), path("left.txt"));
    QTest::keyClick(leftBar->pathField(), Qt::Key_Return);
    // Committing the path may finish after the key press returns, so the bar is given up to five
    // seconds to leave editing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !leftBar->isEditing(); }, 5000));
    EXPECT_EQ(leftBar->path(), path("left.txt"));
    EXPECT_EQ(leftBar->pathText()->text(), path("left.txt"));
    EXPECT_TRUE(leftBar->pathText()->isVisible());
    // The other bars stay empty and unmarked.
    for (MergeViewState::Side side : {MergeViewState::base, MergeViewState::right}) {
        EXPECT_TRUE(view->pathBar(side)->path().isEmpty());
        EXPECT_FALSE(view->pathBar(side)->badge()->isVisible());
    }
}

TEST_F(MergeViewTest, ErrorPanelAndEmptyTable)
{
    // Both sides are readable though empty, so the missing base alone causes the error.
    writeFile(path("left.txt"), "");
    writeFile(path("right.txt"), "");
    open(); // no base file
    // The wait for loading also ends when a load fails; the view then shows the error panel in
    // place of the split body.
    EXPECT_EQ(view->currentBody(), view->errorPanel());
    EXPECT_EQ(view->errorPanel()->text(), QStringLiteral("Failed to read one or both files."));
}
