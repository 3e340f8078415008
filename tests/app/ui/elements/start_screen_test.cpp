/*
 * Checks the start screen, where a comparison begins from typed or browsed paths, dropped items or
 * the recent list, and the short age labels for past times. Whatever the way in, a successful
 * action ends as a new entry in the test state's tabs, so most tests act on a screen and then read
 * the last or first tab. Input that is blank, cancelled or refused must leave the tabs as they
 * were. The remaining tests cover layout: how the recent list shares the height of the window, and
 * how the path fields look under the application's style sheet.
 */
#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/drop_overlay.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/start_screen.h"
#include "elements_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(RelativeTimeLabelTest, Ages)
{
    // A fixed present makes the ages and the expected date independent of the clock.
    const QDateTime now(QDate(2024, 3, 15), QTime(12, 0, 0));
    struct Case
    {
        qint64 secondsAgo;
        const char *expected;
    };
    // The values sit close to the limits: 59 seconds is still "Just now" and 60 is a minute, 86399
    // seconds is still "23h ago", and 604799 seconds, one short of a week, is "6 days ago".
    // Elapsed time counts, not the calendar: 23 hours and 3599 seconds before noon already falls
    // on the day before. Eight days back from 15 March gives the date 7 March.
    const Case cases[] = {
        {0, "Just now"},           {59, "Just now"},          {60, "1m ago"},
        {59 * 60 + 59, "59m ago"}, {61 * 60, "1h ago"},       {23 * 3600 + 3599, "23h ago"},
        {30 * 3600, "Yesterday"},  {3 * 86400, "3 days ago"}, {6 * 86400 + 86399, "6 days ago"},
        {8 * 86400, "2024-03-07"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(relativeTimeLabel(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.expected))
            << c.secondsAgo;
    // The year is written without padding, so 987 stays three digits, while month and day are
    // filled to two.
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
    // Spaces and tabs alone count as empty, and one filled side is enough to compare.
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
    // Enter reaches the panel through the field, not through the disabled button, so that path
    // needs its own check for blank input.
    QTest::keyClick(left, Qt::Key_Return);
    EXPECT_TRUE(t.tabs->tabs().isEmpty()) << "Enter on empty fields does nothing";

    right->setText(QStringLiteral("  /b.txt "));
    panel->compareButton()->click();
    ASSERT_EQ(t.tabs->tabs().size(), 1);
    // The side left blank becomes an empty path in the tab. Trimming applies to the path handed
    // on, not to the text in the field.
    EXPECT_EQ(t.tabs->tabs()[0].leftPath, QString());
    EXPECT_EQ(t.tabs->tabs()[0].rightPath, QStringLiteral("/b.txt"));
    EXPECT_EQ(right->text(), QStringLiteral("  /b.txt ")) << "the fields keep their texts";
}

TEST_F(StartScreenTest, BrowsingFillsTheFieldAndEnablesCompare)
{
    // The static pickers stand in for the system dialogs. The folder picker returns an empty text,
    // which counts as cancelling and must leave the field untouched.
    SourceHeaderBar::setFilePicker(
        [](QWidget *, const QString &) { return QStringLiteral("/picked/one.txt"); });
    SourceHeaderBar::setFolderPicker([](QWidget *, const QString &) { return QString(); });
    StartScreen screen(t.state.get());
    StartPathPanel *panel = screen.pathPanel();
    EXPECT_FALSE(panel->compareButton()->isEnabled());
    panel->rightRow()->browseFolder();
    EXPECT_TRUE(panel->rightRow()->field()->text().isEmpty()) << "cancelled";
    panel->leftRow()->browseFile();
    // The field shows the path with the platform's own separators, so the expected text is
    // converted too; on Windows the slashes become backslashes.
    EXPECT_EQ(panel->leftRow()->field()->text(), QDir::toNativeSeparators("/picked/one.txt"));
    EXPECT_TRUE(panel->compareButton()->isEnabled());
}

TEST_F(StartScreenTest, DroppedItemsOpenTheirTabs)
{
    QDir(t.dir.path()).mkdir(QStringLiteral("one"));
    QDir(t.dir.path()).mkdir(QStringLiteral("two"));
    StartScreen screen(t.state.get());

    // The zip is never created on disk, so the archive tab has to come from the name together with
    // the false folder flag. Archives keep their path in leftArchivePath, apart from leftPath.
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

    // The pair call carries no folder flag; the two directories made at the start exist on disk,
    // and the tab must still come out as a directory comparison.
    screen.openDroppedPair(t.path(QStringLiteral("one")), t.path(QStringLiteral("two")));
    EXPECT_EQ(t.tabs->tabs()[3].type, ComparisonType::directory);
    EXPECT_EQ(t.tabs->tabs()[3].rightPath, t.path(QStringLiteral("two")));
}

TEST_F(StartScreenTest, RecentListTogglesCapsItsHeightAndOpens)
{
    StartScreen screen(t.state.get());
    EXPECT_FALSE(screen.recentShown());
    // The list widget exists only while it is shown, so a pointer to it must be fetched again
    // after each toggle.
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
    // Ten rows of 52 pixels need 520, well above the cap of 280 on the frame around the scroll
    // area.
    EXPECT_GT(list->scrollArea()->widget()->sizeHint().height(), 280) << "the rest scrolls";

    // Recent comparisons run from newest to oldest, so index 2 after adding 0 to 9 is number 7.
    // The cast relies on the rows being buttons.
    static_cast<QAbstractButton *>(list->rows().at(2))->click();
    EXPECT_FALSE(screen.recentShown()) << "opening a recent comparison hides the list";
    ASSERT_EQ(t.tabs->tabs().size(), 1);
    EXPECT_EQ(t.tabs->tabs()[0].leftPath, QStringLiteral("/l7"));
}

TEST_F(StartScreenTest, DropsAnywhereOnTheScreenFollowTheRules)
{
    QDir root(t.dir.path());
    root.mkdir(QStringLiteral("one"));
    root.mkdir(QStringLiteral("two"));
    // The files are created empty, the zip included, so the drop has no archive content to go by.
    for (const char *name : {"a.txt", "b.txt", "c.txt", "bundle.zip"}) {
        QFile f(t.path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString a = t.path(QStringLiteral("a.txt"));
    const QString b = t.path(QStringLiteral("b.txt"));
    const QString c = t.path(QStringLiteral("c.txt"));
    const QString zip = t.path(QStringLiteral("bundle.zip"));
    const QString one = t.path(QStringLiteral("one"));
    const QString two = t.path(QStringLiteral("two"));
    const QString mixed = QStringLiteral("Drop two files or two folders - not mixed");
    const QString tooMany = QStringLiteral("Drop 1 or 2 items at a time");

    struct Case
    {
        const char *name;
        QStringList paths;
        QString error; // empty: accepted
        ComparisonType type;
        QString left;
        QString right;
        bool archive;
    };
    // Rejected cases leave type and paths at their defaults, since the loop moves on before
    // reading them. The two folders are dropped as "two", "one" to show that the drop order
    // decides left and right, with no sorting.
    const Case cases[] = {
        {"one file", {a}, {}, ComparisonType::file, a, {}, false},
        {"one folder", {one}, {}, ComparisonType::directory, one, {}, false},
        {"one zip", {zip}, {}, ComparisonType::archive, zip, {}, true},
        {"two files", {a, b}, {}, ComparisonType::file, a, b, false},
        {"two folders", {two, one}, {}, ComparisonType::directory, two, one, false},
        {"file and folder", {a, one}, mixed, {}, {}, {}, false},
        {"three files", {a, b, c}, tooMany, {}, {}, {}, false},
    };
    for (const Case &k : cases) {
        // A new screen for each case starts without an old error message. The tabs are shared and
        // keep growing, hence the count taken before the drop.
        StartScreen screen(t.state.get());
        screen.resize(1000, 800);
        screen.show();
        const int before = t.tabs->tabs().size();
        // Over the path field too: the whole screen is one drop area.
        QLineEdit *field = screen.pathPanel()->leftRow()->field();
        sendFileDrop(field, QPoint(3, 3), k.paths);
        // A line edit normally accepts dropped text itself, so an empty field shows that the
        // screen took the drop instead.
        EXPECT_TRUE(field->text().isEmpty()) << k.name;
        if (!k.error.isEmpty()) {
            EXPECT_EQ(t.tabs->tabs().size(), before) << k.name;
            EXPECT_EQ(screen.dropTarget()->errorMessage(), k.error) << k.name;
            EXPECT_FALSE(screen.dropTarget()->errorPill()->isHidden()) << k.name;
            continue;
        }
        ASSERT_EQ(t.tabs->tabs().size(), before + 1) << k.name;
        const ComparisonTab &tab = t.tabs->tabs().back();
        EXPECT_FALSE(screen.dropTarget()->errorMessage()) << k.name;
        EXPECT_EQ(tab.isArchiveTab(), k.archive) << k.name;
        // An archive tab is judged by its archive paths alone; the type and the plain paths are
        // not compared for it.
        if (k.archive) {
            EXPECT_EQ(tab.leftArchivePath, k.left);
            EXPECT_TRUE(tab.rightArchivePath.isEmpty());
            continue;
        }
        EXPECT_EQ(tab.type, k.type) << k.name;
        EXPECT_EQ(tab.leftPath, k.left) << k.name;
        EXPECT_EQ(tab.rightPath, k.right) << k.name;
    }
}

TEST_F(StartScreenTest, DragShowsThePromptUntilItLeaves)
{
    StartScreen screen(t.state.get());
    screen.resize(1000, 800);
    screen.show();
    EXPECT_TRUE(screen.dropTarget()->prompt()->isHidden());
    // Drag events hold a bare pointer to the mime data, so it has to live until the drag has
    // ended.
    const auto data = fileDragData({t.path(QStringLiteral("a.txt"))});
    sendDragEnter(screen.dropTarget(), QPoint(500, 400), data.get());
    EXPECT_TRUE(screen.dropTarget()->prompt()->isVisible());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(screen.dropTarget(), &leave);
    EXPECT_TRUE(screen.dropTarget()->prompt()->isHidden());
    EXPECT_TRUE(t.tabs->tabs().isEmpty());
}

TEST_F(StartScreenTest, TypingAndEnterOrClickOpenTheComparison)
{
    StartScreen screen(t.state.get());
    screen.resize(1000, 800);
    screen.show();
    StartPathPanel *panel = screen.pathPanel();
    QLineEdit *left = panel->leftRow()->field();
    QLineEdit *right = panel->rightRow()->field();

    // A single blank must not enable the button. It stays in the field, so the later text starts
    // with a space and is trimmed on submit.
    QTest::keyClicks(left, QStringLiteral(" "));
    EXPECT_FALSE(panel->compareButton()->isEnabled());
    QTest::mouseClick(panel->compareButton(), Qt::LeftButton);
    EXPECT_TRUE(t.tabs->tabs().isEmpty()) << "a disabled Compare does nothing";

    QTest::keyClicks(left, QStringLiteral("/x/left.txt "));
    EXPECT_TRUE(panel->compareButton()->isEnabled()) << "enabled at once while typing";
    QTest::keyClicks(right, QStringLiteral("/x/right.txt"));
    QTest::keyClick(right, Qt::Key_Return);
    ASSERT_EQ(t.tabs->tabs().size(), 1);
    EXPECT_EQ(t.tabs->tabs()[0].leftPath, QStringLiteral("/x/left.txt"));
    EXPECT_EQ(t.tabs->tabs()[0].rightPath, QStringLiteral("/x/right.txt"));

    QTest::mouseClick(panel->compareButton(), Qt::LeftButton);
    // The paths are the same as before, so a repeated comparison opens another tab rather than
    // returning to the existing one.
    EXPECT_EQ(t.tabs->tabs().size(), 2) << "pressing Compare submits too";

    left->clear();
    right->clear();
    EXPECT_FALSE(panel->compareButton()->isEnabled());
}

// A short window keeps the path rows whole and lets the recent list scroll inside the screen.
TEST_F(StartScreenTest, ShortScreensKeepRowHeightsAndScrollTheRecentList)
{
    for (int i = 0; i < 10; ++i)
        t.tabs->addRecentComparison(QStringLiteral("/l%1").arg(i), QStringLiteral("/r%1").arg(i),
                                    ComparisonType::file);
    for (int height : {800, 600, 540}) {
        StartScreen screen(t.state.get());
        screen.resize(800, height);
        screen.show();
        screen.setRecentShown(true);
        QCoreApplication::processEvents();
        for (StartPathRow *row : {screen.pathPanel()->leftRow(), screen.pathPanel()->rightRow()})
            EXPECT_GE(row->height(), row->sizeHint().height()) << height;
        RecentComparisonList *list = screen.recentList();
        ASSERT_NE(list, nullptr);
        // The frame around the scroll area is nested deeper, so its corner is mapped into screen
        // coordinates before it is compared with the screen's height.
        const QRect box(list->scrollArea()->parentWidget()->mapTo(&screen, QPoint()),
                        list->scrollArea()->parentWidget()->size());
        EXPECT_LE(box.bottom(), screen.height()) << height << " the list stays on the screen";
        EXPECT_GE(list->scrollArea()->viewport()->height(), 52) << height << " a row shows";
        // At this height the frame reaches its full cap of 280. Ten rows need 520, so the list
        // still scrolls, as the next check demands for every height.
        if (height == 800) {
            EXPECT_EQ(box.height(), 280) << "a tall screen shows the list whole";
        }
        EXPECT_GT(list->scrollArea()->verticalScrollBar()->maximum(), 0) << height;
        for (QWidget *row : list->rows())
            EXPECT_EQ(row->height(), 52) << height;
    }
}

TEST_F(StartScreenTest, ToggleClickShowsAndHidesTheList)
{
    StartScreen screen(t.state.get());
    screen.resize(1000, 800);
    screen.show();
    QTest::mouseClick(screen.recentToggle(), Qt::LeftButton);
    EXPECT_TRUE(screen.recentShown());
    ASSERT_NE(screen.recentList(), nullptr);
    QTest::mouseClick(screen.recentToggle(), Qt::LeftButton);
    EXPECT_FALSE(screen.recentShown());
    EXPECT_EQ(screen.recentList(), nullptr);
}

// The theme's style sheet frames and pads every text field; the panel's fields are bare.
TEST_F(StartScreenTest, PathFieldsStayBareUnderTheThemeStyleSheet)
{
    const AppPalette &pal = AppPalette::light();
    // The sheet applies to the whole application. The inner block destroys the screen before the
    // sheet is reset at the end, and later tests start without it.
    qApp->setStyleSheet(themeStyleSheet(pal));
    {
        StartScreen screen(t.state.get());
        screen.resize(1000, 800);
        screen.show();
        QCoreApplication::processEvents();
        QLineEdit *field = screen.pathPanel()->leftRow()->field();
        EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), pal.dimText);
        // QFontInfo gives the size of the font actually in use, whereas a font's own pixelSize()
        // is -1 when it was set in points.
        EXPECT_EQ(QFontInfo(field->font()).pixelSize(), 12);
        // No frame or fill of its own: where a frame would be, right of the hint, the row's
        // surface shows.
        StartPathRow *row = screen.pathPanel()->leftRow();
        const QImage image = row->grab().toImage();
        // The field's geometry is relative to its parent, so the point fits the grabbed image as
        // long as the field is a direct child of the row.
        const QPoint edge = field->geometry().topRight() + QPoint(0, field->height() / 2);
        EXPECT_EQ(QColor(image.pixel(edge)), pal.surface);
        EXPECT_EQ(field->contentsMargins(), QMargins());
    }
    qApp->setStyleSheet(QString());
}

} // namespace
} // namespace quorvane
