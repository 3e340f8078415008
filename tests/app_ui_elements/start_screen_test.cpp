#include "app/ui/accent_button.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/start_screen.h"
#include "elements_test_support.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(RelativeTimeLabelTest, Ages)
{
    const QDateTime now(QDate(2024, 3, 15), QTime(12, 0, 0));
    struct Case
    {
        qint64 secondsAgo;
        const char *expected;
    };
    const Case cases[] = {
        {0, "Just now"},           {59, "Just now"},          {60, "1m ago"},
        {59 * 60 + 59, "59m ago"}, {61 * 60, "1h ago"},       {23 * 3600 + 3599, "23h ago"},
        {30 * 3600, "Yesterday"},  {3 * 86400, "3 days ago"}, {6 * 86400 + 86399, "6 days ago"},
        {8 * 86400, "2024-03-07"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(relativeTimeLabel(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.expected))
            << c.secondsAgo;
    EXPECT_EQ(relativeTimeLabel(QDateTime(QDate(987, 1, 2), QTime(1, 0)), now),
              QStringLiteral("987-01-02"));
}

class StartScreenTest : public ::testing::Test
{
protected:
    TestState t;
};

TEST_F(StartScreenTest, CompareNeedsOneFilledField)
{
    StartScreen screen(t.state.get());
    StartPathPanel *panel = screen.pathPanel();
    QLineEdit *left = panel->leftRow()->field();
    QLineEdit *right = panel->rightRow()->field();
    struct Case
    {
        const char *left;
        const char *right;
        bool enabled;
    };
    const Case cases[] = {
        {"", "", false},
        {"   ", " \t", false},
        {"/a.txt", "", true},
        {"", " /b ", true},
    };
    for (const Case &c : cases) {
        left->setText(QString::fromUtf8(c.left));
        right->setText(QString::fromUtf8(c.right));
        EXPECT_EQ(panel->compareButton()->isEnabled(), c.enabled) << c.left << "|" << c.right;
    }

    left->setText(QStringLiteral("  "));
    right->setText(QString());
    QTest::keyClick(left, Qt::Key_Return);
    EXPECT_TRUE(t.tabs->tabs().isEmpty()) << "Enter on empty fields does nothing";

    right->setText(QStringLiteral("  /b.txt "));
    panel->compareButton()->click();
    ASSERT_EQ(t.tabs->tabs().size(), 1);
    EXPECT_EQ(t.tabs->tabs()[0].leftPath, QString());
    EXPECT_EQ(t.tabs->tabs()[0].rightPath, QStringLiteral("/b.txt"));
    EXPECT_EQ(right->text(), QStringLiteral("  /b.txt ")) << "the fields keep their texts";
}

TEST_F(StartScreenTest, BrowsingFillsTheFieldAndEnablesCompare)
{
    SourceHeaderBar::setFilePicker(
        [](QWidget *, const QString &) { return QStringLiteral("/picked/one.txt"); });
    SourceHeaderBar::setFolderPicker([](QWidget *, const QString &) { return QString(); });
    StartScreen screen(t.state.get());
    StartPathPanel *panel = screen.pathPanel();
    EXPECT_FALSE(panel->compareButton()->isEnabled());
    panel->rightRow()->browseFolder();
    EXPECT_TRUE(panel->rightRow()->field()->text().isEmpty()) << "cancelled";
    panel->leftRow()->browseFile();
    EXPECT_EQ(panel->leftRow()->field()->text(), QDir::toNativeSeparators("/picked/one.txt"));
    EXPECT_TRUE(panel->compareButton()->isEnabled());
}

TEST_F(StartScreenTest, DroppedItemsOpenTheirTabs)
{
    QDir(t.dir.path()).mkdir(QStringLiteral("one"));
    QDir(t.dir.path()).mkdir(QStringLiteral("two"));
    StartScreen screen(t.state.get());

    screen.openDroppedItem(t.path(QStringLiteral("bundle.zip")), false);
    ASSERT_EQ(t.tabs->tabs().size(), 1);
    EXPECT_TRUE(t.tabs->tabs()[0].isArchiveTab());
    EXPECT_EQ(t.tabs->tabs()[0].leftArchivePath, t.path(QStringLiteral("bundle.zip")));
    EXPECT_TRUE(t.tabs->tabs()[0].rightArchivePath.isEmpty());

    screen.openDroppedItem(t.path(QStringLiteral("one")), true);
    EXPECT_EQ(t.tabs->tabs()[1].type, ComparisonType::directory);
    EXPECT_EQ(t.tabs->tabs()[1].leftPath, t.path(QStringLiteral("one")));
    EXPECT_TRUE(t.tabs->tabs()[1].rightPath.isEmpty());

    screen.openDroppedItem(t.path(QStringLiteral("plain.txt")), false);
    EXPECT_EQ(t.tabs->tabs()[2].type, ComparisonType::file);

    screen.openDroppedPair(t.path(QStringLiteral("one")), t.path(QStringLiteral("two")));
    EXPECT_EQ(t.tabs->tabs()[3].type, ComparisonType::directory);
    EXPECT_EQ(t.tabs->tabs()[3].rightPath, t.path(QStringLiteral("two")));
}

TEST_F(StartScreenTest, RecentListTogglesCapsItsHeightAndOpens)
{
    StartScreen screen(t.state.get());
    EXPECT_FALSE(screen.recentShown());
    EXPECT_EQ(screen.recentList(), nullptr);
    screen.setRecentShown(true);
    ASSERT_NE(screen.recentList(), nullptr);
    EXPECT_TRUE(screen.recentList()->rows().isEmpty());
    EXPECT_NE(screen.recentList()->findChild<QWidget *>(QStringLiteral("noRecentComparisons")),
              nullptr);
    screen.setRecentShown(false);

    for (int i = 0; i < 10; ++i)
        t.tabs->addRecentComparison(QStringLiteral("/l%1").arg(i), QStringLiteral("/r%1").arg(i),
                                    ComparisonType::file);
    ASSERT_EQ(t.tabs->recentComparisons().size(), 10);
    screen.setRecentShown(true);
    RecentComparisonList *list = screen.recentList();
    ASSERT_EQ(list->rows().size(), 10);
    ASSERT_NE(list->scrollArea(), nullptr);
    EXPECT_LE(list->scrollArea()->parentWidget()->maximumHeight(), 280);
    EXPECT_GT(list->scrollArea()->widget()->sizeHint().height(), 280) << "the rest scrolls";

    static_cast<QAbstractButton *>(list->rows().at(2))->click();
    EXPECT_FALSE(screen.recentShown()) << "opening a recent comparison hides the list";
    ASSERT_EQ(t.tabs->tabs().size(), 1);
    EXPECT_EQ(t.tabs->tabs()[0].leftPath, QStringLiteral("/l7"));
}

} // namespace
} // namespace quorvane
