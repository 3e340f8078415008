#include "tests/support/diff_rows.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_toolbar.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

namespace {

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
    QToolButton *foldAll = view.toolbar()->foldAllButton();
    ASSERT_TRUE(foldAll->isVisible());
    EXPECT_EQ(foldAll->text(), QStringLiteral("Collapse all"));
    const int changedX = view.toolbar()->changedLabel()->x();
    const int width = foldAll->width();
    QTest::mouseClick(foldAll, Qt::LeftButton);
    QTest::qWait(1);
    EXPECT_EQ(foldAll->text(), QStringLiteral("Expand all"));
    EXPECT_EQ(foldAll->width(), width);
    EXPECT_EQ(view.toolbar()->changedLabel()->x(), changedX);
    // In the accent colour, not the muted one.
    EXPECT_EQ(foldAll->palette().color(QPalette::ButtonText).rgb(), view.colours().accent.rgb());
}

} // namespace
