/*
 * Checks the diff view's toolbar and the buttons in its connector column by reading geometry,
 * state and painted pixels. Small parts are built on a bare host widget that is never shown, so
 * the tests size them by hand before painting them. Tests that need clicks, hover or layout show a
 * whole DiffView, wait until it is exposed and then send mouse events. The tests of painted
 * colours run once with a light and once with a dark palette. Animated levels are polled until
 * they reach their end value, not checked after a fixed delay.
 */
#include "tests/support/diff_rows.h"
#include "tests/views/text/paint_support.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"
#include "views/text/diff_view_toolbar.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

namespace {

// Row 1 is modified and rows 2 to 29 are unchanged, which gives the view a long equal run to fold.
// The button has to be visible first, as the positions compared later would mean nothing for a
// hidden one.
TEST(FoldAllButtonTest, SwitchingItsLabelMovesNoStatistic)
{
    QList<DiffRow> rows{diffRow(DiffStatus::modified, 1, 1, "a", "b")};
    for (int i = 2; i < 30; ++i)
        rows.push_back(sameRow(i, i, QStringLiteral("line %1").arg(i)));
    DiffViewParams p;
    p.rows = makeRowList(rows);
    DiffView view(p);
    view.resize(1200, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    FoldAllButton *foldAll = view.toolbar()->foldAllButton();
    ASSERT_TRUE(foldAll->isVisible());
    EXPECT_EQ(foldAll->text(), QStringLiteral("Collapse all"));
    // Position and width are recorded before the click, because the comparison is between the same
    // widgets before and after the label changes.
    const int changedX = view.toolbar()->changedLabel()->x();
    const int width = foldAll->width();
    QTest::mouseClick(foldAll, Qt::LeftButton);
    // One turn of the event loop lets a pending relayout happen, so a shift of the statistics
    // would show up in the checks below.
    QTest::qWait(1);
    EXPECT_EQ(foldAll->text(), QStringLiteral("Expand all"));
    EXPECT_EQ(foldAll->width(), width);
    EXPECT_EQ(view.toolbar()->changedLabel()->x(), changedX);
    // In the accent colour, not the muted one.
    EXPECT_EQ(foldAll->palette().color(QPalette::ButtonText).rgb(), view.colours().accent.rgb());
}

} // namespace

namespace {

using quorvane::testing::blend;
using quorvane::testing::close;
using quorvane::testing::holds;
using quorvane::testing::themeColours;

// Renders the widget into an image whose pixels can be read. This works for a widget that was
// never shown, but covers just its current size, so callers resize first.
QImage grabbed(QWidget &widget)
{
    return widget.grab().toImage();
}

// The host owns the label, separator and button through Qt's parent link, so they go with it at
// the end of each round and the next palette starts with fresh widgets.
TEST(ToolbarElementsTest, LabelsSeparatorAndFoldToggleAsSpecified)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        const DiffLineColours c = themeColours(dark);
        QWidget host;
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, dark ? QColor(20, 20, 20) : QColor(250, 250, 250));
        palette.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
        host.setPalette(palette);

        auto *label = new MonospaceLabel(&host);
        label->setText(QStringLiteral("~3 changed"));
        label->setColour(c.modifiedText);
        // No layout manages the host, so without this the label would keep a default size
        // unrelated to its text.
        label->resize(label->sizeHint());
        EXPECT_EQ(label->font().pixelSize(), 12);
        // The hint must equal the bare text advance in the 12 pixel font, so any padding added to
        // the label fails here.
        EXPECT_EQ(label->sizeHint().width(),
                  QFontMetrics(monoFont(12)).horizontalAdvance(QStringLiteral("~3 changed")));
        EXPECT_TRUE(holds(grabbed(*label), c.modifiedText, 40));

        auto *separator = new ToolbarSeparator(&host);
        // At 6 pixels wide and 20 high, columns run from 0 to 5 and row 10 lies in the middle,
        // away from both ends of the line.
        separator->resize(separator->sizeHint().width(), 20);
        EXPECT_EQ(separator->width(), 6);
        const QImage line = grabbed(*separator);
        // Column 1 is background, column 3 carries the line and column 5 is background again. The
        // border colour may be translucent, so the expected value is that colour mixed by its own
        // alpha over the sampled background.
        const QColor under = line.pixelColor(1, 10);
        EXPECT_TRUE(close(line.pixelColor(3, 10), blend(c.border, c.border.alphaF(), under)));
        EXPECT_EQ(line.pixelColor(5, 10), under);
        EXPECT_NE(line.pixelColor(3, 10), under);

        // Both labels in the accent, in one width, at least 24 pixels high.
        auto *fold = new FoldAllButton(&host);
        fold->setColours(c);
        // Taken while the button still reads "Collapse all" and compared after the switch. Equal
        // hints let a layout keep the button's width when the label changes.
        const QSize collapse = fold->sizeHint();
        EXPECT_EQ(fold->text(), QStringLiteral("Collapse all"));
        fold->setAllCollapsed(true);
        EXPECT_EQ(fold->text(), QStringLiteral("Expand all"));
        EXPECT_EQ(fold->sizeHint(), collapse);
        EXPECT_GE(collapse.height(), 24);
        EXPECT_EQ(fold->textColour(), c.accent);
        fold->resize(collapse);
        EXPECT_TRUE(holds(grabbed(*fold), c.accent, 60));
        // Too little room cuts the label instead of pushing the statistics.
        fold->setTextRoom(30);
        // U+2026 is the ellipsis. Only the shown text is cut, and the size hint has to shrink with
        // it, otherwise a layout would still reserve the full width.
        EXPECT_TRUE(fold->shownText().endsWith(QChar(0x2026)));
        EXPECT_LT(fold->sizeHint().width(), collapse.width());
    }
}

TEST(ToolbarElementsTest, ScrollLockShowsItsStateAndHighlightsUnderThePointer)
{
    QList<DiffRow> rows;
    for (int i = 1; i < 5; ++i)
        rows.push_back(sameRow(i, i, QStringLiteral("line %1").arg(i)));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        DiffViewParams p;
        p.rows = makeRowList(rows);
        DiffView view(p);
        // The palette is set before the view is shown and before its colours are read, so the
        // expected values belong to the scheme of this round.
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, dark ? QColor(20, 20, 20) : QColor(250, 250, 250));
        palette.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
        view.setPalette(palette);
        view.resize(900, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const DiffLineColours &c = view.colours();
        ScrollLockButton *lock = view.toolbar()->scrollLockButton();
        // A new view starts locked with a faint icon, and unlocking turns the icon to the accent.
        // The tooltip names what the next click does, not the current state, so it reads "Unlock"
        // while locked.
        EXPECT_TRUE(lock->locked());
        EXPECT_EQ(lock->iconColour(), c.faintText);
        EXPECT_EQ(lock->toolTipText(), QStringLiteral("Unlock synchronized scrolling"));
        EXPECT_EQ(lock->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(holds(grabbed(*lock), c.faintText, 60));

        QTest::mouseClick(lock, Qt::LeftButton);
        // The click has to reach the view's own scroll setting as well as the button's state, so
        // both are checked.
        EXPECT_FALSE(view.syncScroll());
        EXPECT_FALSE(lock->locked());
        EXPECT_EQ(lock->iconColour(), c.accent);
        EXPECT_EQ(lock->toolTipText(), QStringLiteral("Lock synchronized scrolling"));
        EXPECT_TRUE(holds(grabbed(*lock), c.accent, 60));

        // Sampled before hovering, as the highlight is checked as the accent at 0.12 over exactly
        // this pixel.
        const QColor idle = grabbed(*lock).pixelColor(1, 10);
        lock->setHovered(true);
        // Polling returns as soon as the level is 1.0, so the 30 second limit costs time only on
        // failure. Grabbing earlier would catch a half-faded background.
        EXPECT_TRUE(QTest::qWaitFor([lock] { return lock->hoverLevel() == 1.0; }, 30000));
        EXPECT_TRUE(close(grabbed(*lock).pixelColor(1, 10), blend(c.accent, 0.12, idle)));
    }
}

// The connector's buttons fade their hover look in over 80 ms and out again.
TEST(ToolbarElementsTest, ConnectorButtonsFadeUnderThePointer)
{
    QList<DiffRow> rows{diffRow(DiffStatus::modified, 1, 1, "a", "b")};
    for (int i = 2; i < 5; ++i)
        rows.push_back(sameRow(i, i, QStringLiteral("line %1").arg(i)));
    DiffViewParams p;
    p.rows = makeRowList(rows);
    p.leftPath = QStringLiteral("/l.txt");
    p.rightPath = QStringLiteral("/r.txt");
    DiffView view(p);
    view.resize(900, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    DiffViewBody *body = view.body();
    const ConnectorCellLayout cell = body->connectorLayout(0);
    // Both assertions stop the test before the first item is used: the list must not be empty, and
    // the item must be a button for a hover look to be expected.
    ASSERT_FALSE(cell.items.isEmpty());
    ASSERT_TRUE(cell.items.first().isButton());
    // The y coordinate comes from the row's connector point. The item's x is relative to the
    // connector column, so the left pane's width is added to get a viewport coordinate.
    const QPoint centre = *body->pointOfRow(0, DiffViewBody::Hit::Column::connector);
    const QPoint button(body->leftPaneWidth() + int(cell.items.first().rect.center().x()),
                        centre.y());
    QTest::mouseMove(body->viewport(), button);
    ASSERT_EQ(body->hoveredConnectorItem(), 0);
    // Read right after the move, so a level already at 1.0 would mean the look jumped in without a
    // fade.
    EXPECT_LT(body->connectorHoverLevel(0, 0), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->connectorHoverLevel(0, 0) == 1.0; }, 30000));
    // The same x but 60 pixels lower takes the pointer off the button. The level is asked for by
    // row and item, so it can still be followed while it falls from above 0.0 to 0.0.
    QTest::mouseMove(body->viewport(), QPoint(button.x(), centre.y() + 60));
    EXPECT_GT(body->connectorHoverLevel(0, 0), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->connectorHoverLevel(0, 0) == 0.0; }, 30000));
}

} // namespace
