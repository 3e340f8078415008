/*
 * Tests the narrow cell between the two sides of the diff, along with the fold label and the row
 * error strip. Layout is checked as data: layoutConnectorCell turns an input into a list of
 * controls, and connectorItemAt maps a point to one of them. Painting is checked by drawing on a
 * small image of a known colour and reading pixels back, mostly in both themes. Each painter sits
 * in its own block so that it has finished before the image is read.
 */
#include "tests/views/text/paint_support.h"
#include "views/text/diff_connector_cell.h"
#include "views/text/row_error_strip.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;
using Control = ConnectorControl;

namespace {

// One control the layout should give. The list order counts, because item i is compared with entry
// i.
struct Expected
{
    Control control;
    const char *tooltip;
    bool enabled;
};

// A row of a changed run with the copy actions on. Both sides are editable unless a case switches
// one off, so the first row gets both run buttons.
ConnectorCellInput runRow(bool first = true)
{
    ConnectorCellInput in;
    in.run = 4;
    in.firstOfRun = first;
    in.actionsEnabled = true;
    return in;
}

TEST(ConnectorCellTest, TheInputsGiveExactlyTheSpecifiedControls)
{
    const struct
    {
        const char *name;
        ConnectorCellInput input;
        std::vector<Expected> expected;
    } cases[] = {
        {"an unchanged row", {}, {}},
        {"an anchored unchanged row",
         [] {
             ConnectorCellInput in;
             in.anchored = true;
             return in;
         }(),
         {{Control::anchorMark, "", false}}},
        {"the collapse control",
         [] {
             ConnectorCellInput in;
             in.collapseAction = true;
             return in;
         }(),
         {{Control::collapse, "", true}}},
        {"first row, both sides editable",
         runRow(),
         {{Control::copyRunToLeft, "Copy right \u279c left", true},
          {Control::copyRunToRight, "Copy left \u279c right", true}}},
        {"only the left side editable",
         [] {
             ConnectorCellInput in = runRow();
             // Each run button depends on the side it writes to. With the right side locked, only
             // the copy into the left one remains.
             in.rightEditable = false;
             return in;
         }(),
         {{Control::copyRunToLeft, "Copy right \u279c left", true}}},
        {"only the right side editable",
         [] {
             ConnectorCellInput in = runRow();
             in.leftEditable = false;
             return in;
         }(),
         {{Control::copyRunToRight, "Copy left \u279c right", true}}},
        {"neither side editable",
         [] {
             ConnectorCellInput in = runRow();
             in.leftEditable = in.rightEditable = false;
             return in;
         }(),
         {}},
        {"copy actions off, a moved row",
         [] {
             // The move marker appears on a moved row that has no run buttons: here because the
             // actions are off, in the next case because the row is not the first of its run.
             ConnectorCellInput in = runRow();
             in.actionsEnabled = false;
             in.moveId = 2;
             return in;
         }(),
         {{Control::moveMarker, "", false}}},
        {"a later row of a moved run",
         [] {
             ConnectorCellInput in = runRow(false);
             in.moveId = 2;
             return in;
         }(),
         {{Control::moveMarker, "", false}}},
        {"copy-line between the run buttons",
         [] {
             ConnectorCellInput in = runRow();
             // The copy-line button comes last in the list although it lies between the two run
             // buttons, so index 2 is the middle one.
             in.copyLineShown = true;
             in.copyLineAction = true;
             return in;
         }(),
         {{Control::copyRunToLeft, "Copy right \u279c left", true},
          {Control::copyRunToRight, "Copy left \u279c right", true},
          {Control::copyLine, "Copy line left \u279c right", true}}},
        {"copy-line without its action, from the right",
         [] {
             // Shown and usable are separate: without copyLineAction the button is still laid out,
             // but disabled. A source on the right also turns the direction in the tooltip round.
             ConnectorCellInput in = runRow(false);
             in.copyLineShown = true;
             in.copyLineSource = Side::right;
             return in;
         }(),
         {{Control::copyLine, "Copy line right \u279c left", false}}},
        {"copy-selection wins over everything",
         [] {
             // This input would also qualify for both run buttons and the anchor mark, yet
             // copy-selection is the only item left.
             ConnectorCellInput in = runRow();
             in.copySelectionShown = true;
             in.copySelectionSource = Side::right;
             in.copySelectionAction = true;
             in.anchored = true;
             return in;
         }(),
         {{Control::copySelection, "Copy selection right \u279c left", true}}},
        {"an anchored changed row, pending too",
         [] {
             // The anchor mark takes the place of the move marker. A pending anchor yields the
             // same control as a set one; the difference shows only in painting.
             ConnectorCellInput in = runRow(false);
             in.anchored = in.pendingAnchor = true;
             in.moveId = 1;
             return in;
         }(),
         {{Control::anchorMark, "", false}}},
    };
    for (const auto &c : cases) {
        const ConnectorCellLayout cell = layoutConnectorCell(c.input, QRectF(0, 0, 60, 20));
        // Stops the test on a wrong count, because the loop below indexes the items and would run
        // past the end of a shorter list.
        ASSERT_EQ(cell.items.size(), int(c.expected.size())) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const ConnectorItem &item = cell.items[int(i)];
            EXPECT_EQ(item.control, c.expected[i].control) << c.name;
            EXPECT_EQ(item.tooltip, QString::fromUtf8(c.expected[i].tooltip)) << c.name;
            EXPECT_EQ(item.enabled, c.expected[i].enabled) << c.name;
            EXPECT_TRUE(QRectF(0, 0, 60, 20).contains(item.rect)) << c.name;
        }
    }
}

TEST(ConnectorCellTest, TheCopyLineButtonTakesTheWidthBetweenTheRunButtons)
{
    ConnectorCellInput in = runRow();
    // No action is set, so the button is disabled, yet it must still fill the gap exactly from the
    // right edge of item 0 to the left edge of item 1.
    in.copyLineShown = true;
    const ConnectorCellLayout cell = layoutConnectorCell(in, QRectF(0, 0, 60, 20));
    ASSERT_EQ(cell.items.size(), 3);
    EXPECT_EQ(cell.items[2].rect.left(), cell.items[0].rect.right());
    EXPECT_EQ(cell.items[2].rect.right(), cell.items[1].rect.left());
    // Only the buttons answer the pointer.
    EXPECT_EQ(connectorItemAt(cell, cell.items[1].rect.center()), 1);
    in = runRow(false);
    // The anchor mark is an item of the layout but not a button, so a point in the middle of the
    // cell finds nothing.
    in.anchored = true;
    EXPECT_EQ(connectorItemAt(layoutConnectorCell(in, QRectF(0, 0, 60, 20)), QPointF(30, 10)),
              std::nullopt);
}

// A cell-sized image in one solid colour. Any pixel that differs later was put there by the
// painter under test.
QImage canvas(const QColor &background)
{
    QImage image(60, 20, QImage::Format_ARGB32);
    image.fill(background);
    return image;
}

TEST(ConnectorCellTest, HoverDisabledAndAnchorColoursInBothThemes)
{
    for (const bool dark : {false, true}) {
        const DiffLineColours c = themeColours(dark);
        const QColor accent = QColor::fromRgba(0xfff85000);
        const QRectF box(0, 0, 60, 20);

        QImage hovered = canvas(c.gutter);
        {
            QPainter p(&hovered);
            paintHoverIconButton(p, box, 0xe5cc, 18, std::nullopt, true, true, c);
        }
        // The box: 18 % of the accent over the cell, the icon in the accent.
        EXPECT_TRUE(close(hovered.pixelColor(5, 10), blend(accent, 0.18, c.gutter))) << dark;
        // The fill is read near the left edge, away from the icon; this check then looks for the
        // icon's colour anywhere in the image.
        EXPECT_TRUE(holds(hovered, accent, 60)) << dark;

        QImage idle = canvas(c.gutter);
        {
            QPainter p(&idle);
            paintHoverIconButton(p, box, 0xe5cc, 18, std::nullopt, true, false, c);
        }
        // Without hover the box leaves no trace, so the same spot still has the gutter colour and
        // the icon is muted instead of accented.
        EXPECT_TRUE(close(idle.pixelColor(5, 10), c.gutter)) << dark;
        EXPECT_TRUE(holds(idle, c.mutedText, 40)) << dark;
        EXPECT_FALSE(holds(idle, accent, 60)) << dark;

        QImage disabled = canvas(c.gutter);
        {
            QPainter p(&disabled);
            paintHoverIconButton(p, box, 0xe5cc, 18, std::nullopt, false, false, c);
        }
        EXPECT_TRUE(holds(disabled, c.faintText, 40)) << dark;
        // The disabled icon must use the faint colour and not the muted one of an idle button, or
        // the two states would look alike.
        EXPECT_FALSE(holds(disabled, c.mutedText, 10)) << dark;

        for (const bool pending : {true, false}) {
            QImage mark = canvas(c.gutter);
            {
                QPainter p(&mark);
                paintAnchorMark(p, box, pending, true, c);
            }
            // A pending anchor is drawn in the accent, a set one in the strong moved colour.
            EXPECT_TRUE(holds(mark, pending ? accent : c.movedStrong, 40)) << dark << pending;
        }
        QImage none = canvas(c.gutter);
        {
            QPainter p(&none);
            paintAnchorMark(p, box, false, false, c);
        }
        // With both flags off the painter must not touch a single pixel, so the whole image is
        // compared with a fresh canvas.
        EXPECT_EQ(none, canvas(c.gutter)) << dark;
    }
}

} // namespace

namespace {

TEST(FoldLabelTest, CountsTheHiddenRowsAndRaisesWhileHovered)
{
    EXPECT_EQ(foldLabelText(94),
              QStringLiteral("\u00b7\u00b7\u00b7 94 lines unchanged \u00b7\u00b7\u00b7"));
    for (const bool dark : {false, true}) {
        const DiffLineColours c = themeColours(dark);
        for (const bool hovered : {false, true}) {
            // Magenta is not a colour the label is expected to use, so a corner pixel in the
            // gutter or raised colour shows that the label filled its background itself.
            QImage image = canvas(Qt::magenta);
            {
                QPainter p(&image);
                paintFoldLabel(p, QRectF(0, 0, 60, 20), 7, hovered, c);
            }
            EXPECT_TRUE(close(image.pixelColor(1, 1), hovered ? c.raisedSurface : c.gutter))
                << dark << hovered;
        }
    }
}

} // namespace

namespace {

TEST(HoverIconButtonTest, TheHoverLookFadesInBetweenItsEnds)
{
    const DiffLineColours c = themeColours(false);
    const QColor accent = QColor::fromRgba(0xfff85000);
    QImage half = canvas(c.gutter);
    {
        QPainter p(&half);
        // The hover argument is an amount from 0 to 1; the true and false passed in the earlier
        // test are its two ends. At 0.5 the box has half of the full 18 % tint, which gives the
        // 0.09 checked below.
        paintHoverIconButton(p, QRectF(0, 0, 60, 20), 0xe5cc, 18, std::nullopt, true, 0.5, c);
    }
    EXPECT_TRUE(close(half.pixelColor(5, 10), blend(accent, 0.09, c.gutter)));
    // A given colour keeps the look whatever the pointer does.
    const QColor cyan = QColor::fromRgba(0xff22d3ee);
    QImage coloured = canvas(c.gutter);
    {
        QPainter p(&coloured);
        paintHoverIconButton(p, QRectF(0, 0, 60, 20), 0xe5cc, 15, cyan, true, 0, c);
    }
    // Hover is 0 here, yet the box has the full 18 % tint, taken from the given cyan instead of
    // the accent.
    EXPECT_TRUE(close(coloured.pixelColor(5, 10), blend(cyan, 0.18, c.gutter)));
}

TEST(RowErrorStripTest, ShowsTheErrorInTheRemovedColoursCutToItsWidth)
{
    const QString error = QStringLiteral("line too long to lay out");
    EXPECT_EQ(rowErrorStripText({error}, 600), error);
    // At 600 the message fits and comes back unchanged, while 90 forces a cut. Without its final
    // ellipsis the result must still be a true beginning of the message.
    const QString cut = rowErrorStripText({error}, 90);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << qPrintable(cut);
    EXPECT_TRUE(error.startsWith(cut.chopped(1)));
    // The strip has a single line, so a line break in the message becomes a space.
    EXPECT_EQ(rowErrorStripText({QStringLiteral("one\ntwo")}, 600), QStringLiteral("one two"));
    for (const bool dark : {false, true}) {
        const DiffLineColours c = themeColours(dark);
        QImage image(300, RowErrorStrip::height, QImage::Format_ARGB32);
        image.fill(c.surface);
        {
            QPainter p(&image);
            paintRowErrorStrip(p, QRectF(image.rect()), {error}, c);
        }
        // The background colour can be translucent. The expected fill is therefore that colour
        // mixed over the surface by its own alpha, not the raw colour.
        const QColor fill = blend(c.removedBackground, c.removedBackground.alphaF(), c.surface);
        EXPECT_TRUE(close(image.pixelColor(2, 2), fill)) << dark;
        // Column 299 is the last of the 300, so the fill has to reach the right edge.
        EXPECT_TRUE(close(image.pixelColor(299, 10), fill)) << dark;
        EXPECT_TRUE(holds(image, c.removedText, 40)) << dark;
        // The text starts after the padding.
        for (int x = 0; x < RowErrorStrip::padding; ++x)
            EXPECT_TRUE(close(image.pixelColor(x, 10), fill)) << dark << x;
    }
}

} // namespace
