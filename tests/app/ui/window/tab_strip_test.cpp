/*
 * Checks the row of tab chips together with the parts of the window that follow it. Most tests
 * change the tabs through the app state or by clicking chips and buttons, then compare three views
 * of the same tabs: the tab manager's index, the chips in the strip and the page on show in the
 * content stack. Pages are looked up by tab id, not by position, which is how a screen survives
 * when its tab moves. Further tests cover the choice of screen for a kind of tab, sideways
 * scrolling and hover.
 */
#include "window_fixture.h"

#include "app/ui/file_tab.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/tab_content_factory.h"
#include "app/ui/tab_strip.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>

namespace quorvane::testing {
namespace {

// Calls build() for each test, so every test here starts with a window that has no tabs. The
// helpers click by chip index, which is only valid while that many tabs are open.
class TabStripTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        build();
    }
    TabStrip *strip() const { return m_window->tabStrip(); }
    void clickChip(int i)
    {
        // The point lies near the left end of the chip, so that the click selects the tab and does
        // not land on its close button.
        QTest::mouseClick(strip()->chip(i), Qt::LeftButton, {}, QPoint(20, 10));
    }
    void clickClose(int i) { QTest::mouseClick(strip()->chip(i)->closeButton(), Qt::LeftButton); }
};

TEST_F(TabStripTest, NoTabsShowsStartScreenAndTheFirstTabShowsTheStrip)
{
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_EQ(m_window->mainArea()->currentWidget(), m_window->startScreen());

    EXPECT_EQ(m_window->tabStrip()->geometry().height() * strip()->isVisible(), 0);

    m_state->addTab(ComparisonType::file);
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(strip()->height(), TabStrip::kHeight);
    EXPECT_EQ(m_window->mainArea()->currentWidget(), m_window->contentStack());
    ASSERT_EQ(strip()->count(), 1);
    EXPECT_EQ(strip()->chip(0)->entry().title, QStringLiteral("File #1"));
    EXPECT_TRUE(strip()->chip(0)->isActive());
}

TEST_F(TabStripTest, PlusButtonOpensEmptyFileTabLikeCtrlT)
{
    m_state->addTab(ComparisonType::file);
    // The second tab comes from the button and the third from the keyboard. Consecutive titles and
    // empty paths show that both do the same as adding a file tab directly.
    QTest::mouseClick(strip()->newTabButton(), Qt::LeftButton);
    QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(tabs().size(), 3);
    EXPECT_EQ(titles(), (QStringList{"File #1", "File #2", "File #3"}));
    for (const ComparisonTab &tab : tabs()) {
        EXPECT_EQ(tab.type, ComparisonType::file);
        EXPECT_TRUE(tab.leftPath.isEmpty());
        EXPECT_TRUE(tab.rightPath.isEmpty());
    }
    EXPECT_EQ(m_tabManager->currentIndex(), 2);
    EXPECT_TRUE(strip()->chip(2)->isActive());
    EXPECT_FALSE(strip()->chip(0)->isActive());
}

TEST_F(TabStripTest, ClickingAChipSelectsItAndShowsItsScreen)
{
    for (int i = 0; i < 3; ++i)
        m_state->addTab(ComparisonType::file);
    // Taken while the third tab is current, so this page already exists without being on show.
    TabPage *firstPage = m_window->contentStack()->pageFor(tabs()[0].id);
    clickChip(0);
    EXPECT_EQ(m_tabManager->currentIndex(), 0);
    EXPECT_TRUE(strip()->chip(0)->isActive());
    EXPECT_EQ(m_window->contentStack()->currentPage(), firstPage);
    clickChip(1);
    EXPECT_EQ(m_tabManager->currentIndex(), 1);
    EXPECT_EQ(m_window->contentStack()->currentPage()->tabId(), tabs()[1].id);
    // Switching keeps every screen: the first tab's page is the same object.
    EXPECT_EQ(m_window->contentStack()->pageFor(tabs()[0].id), firstPage);
}

// One closing scenario. The active and closed values are chip indexes before the close, and the
// expected index is the one after it, with -1 when no tab remains.
struct CloseCase
{
    int tabCount;
    int active;
    int closed;
    int expectedActiveIndex;
    QString expectedCurrentTitle; // empty: the start screen returns
};

class TabCloseRules : public TabStripTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(TabCloseRules, ActiveIndexAfterClosingFollowsTheRules)
{
    const CloseCase c = GetParam();
    for (int i = 0; i < c.tabCount; ++i)
        m_state->addTab(ComparisonType::file);
    // Adding tabs leaves the last one active, so the starting tab of the case has to be selected
    // explicitly.
    clickChip(c.active);
    // The title is resolved to an id before the close, so that the survivor's page can be recorded
    // first and compared afterwards. Without an expected title the id stays empty and the page is
    // not used.
    const QString survivorId = c.expectedCurrentTitle.isEmpty() ? QString() : [&] {
        for (const ComparisonTab &tab : tabs())
            if (tab.title == c.expectedCurrentTitle)
                return tab.id;
        return QString();
    }();
    TabPage *survivorPage = m_window->contentStack()->pageFor(survivorId);

    clickClose(c.closed);

    EXPECT_EQ(tabs().size(), c.tabCount - 1);
    EXPECT_EQ(m_tabManager->activeIndex(), c.expectedActiveIndex);
    if (c.expectedCurrentTitle.isEmpty()) {
        // Without tabs the two indexes differ: activeIndex() gives -1 while currentIndex() gives
        // 0.
        EXPECT_EQ(m_tabManager->currentIndex(), 0);
        EXPECT_FALSE(strip()->isVisible());
        EXPECT_EQ(m_window->mainArea()->currentWidget(), m_window->startScreen());
        // No tab is left, so there is no current tab or chip for the checks below.
        return;
    }
    EXPECT_EQ(m_tabManager->currentTab()->title, c.expectedCurrentTitle);
    EXPECT_TRUE(strip()->chip(m_tabManager->currentIndex())->isActive());
    // The survivor keeps its screen although its position changed.
    EXPECT_EQ(m_window->contentStack()->currentPage(), survivorPage);
}

// In these cases the active index stays as it was, capped at the last remaining tab. With File #2
// active at index 1, closing File #1 leaves two tabs, and index 1 now holds File #3. Closing File
// #3 while it is active lowers index 2 to 1, which is File #2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabCloseRules,
    ::testing::Values(CloseCase{1, 0, 0, -1, {}},
                      // second active, close first: the third moves into index 1
                      CloseCase{3, 1, 0, 1, QStringLiteral("File #3")},
                      // third active, close first: the index falls back onto the third
                      CloseCase{3, 2, 0, 1, QStringLiteral("File #3")},
                      CloseCase{3, 2, 2, 1, QStringLiteral("File #2")},
                      CloseCase{3, 0, 0, 0, QStringLiteral("File #2")}));

TEST_F(TabStripTest, IdenticalTabShowsTheMarkAndKindIcons)
{
    m_state->addTab(ComparisonType::file, QStringLiteral("a.txt"), QStringLiteral("b.txt"));
    m_state->openGitRepository(tempPath(QStringLiteral("repo")));
    EXPECT_FALSE(strip()->chip(0)->entry().identical);
    m_tabManager->updateTab(tabs()[0].id, TabChanges{.identical = true});
    EXPECT_TRUE(strip()->chip(0)->entry().identical);
    EXPECT_NE(strip()->chip(0)->entry().icon, strip()->chip(1)->entry().icon);

    // The mark widens the chip; titles that overflow are cut at 260 pixels.
    const int markedWidth = strip()->chip(0)->sizeHint().width();
    // The title is the same in both measurements, so the difference in width comes from the mark
    // alone.
    m_tabManager->updateTab(tabs()[0].id, TabChanges{.identical = false});
    EXPECT_GT(markedWidth, strip()->chip(0)->sizeHint().width());
    // A title of 300 characters needs far more room than a chip may take, so the width has to stop
    // at the limit.
    m_tabManager->updateTab(tabs()[0].id, TabChanges{.title = QString(300, QLatin1Char('x'))});
    EXPECT_EQ(strip()->chip(0)->sizeHint().width(), TabStrip::kMaxChipWidth);
}

TEST_F(TabStripTest, UnavailableKindsShowAPlainPanel)
{
    m_state->openGitRepository(tempPath(QStringLiteral("repo")));
    TabPage *page = m_window->contentStack()->currentPage();
    ASSERT_NE(page, nullptr);
    // The panel is expected only while no screen is registered for this kind of tab. The title
    // must be right in either case.
    if (!hasTabScreen(ComparisonType::git)) {
        EXPECT_NE(qobject_cast<UnavailableScreen *>(page->screen()), nullptr);
    }
    EXPECT_EQ(tabs()[0].title, QStringLiteral("Git: repo"));
}

TEST_F(TabStripTest, ScreensGetTheSettingsAndARemoteStandInThatSaysItIsUnavailable)
{
    std::optional<TabScreenContext> seen;
    // The factory keeps a copy of the context it is given, so that the test can look at it after
    // the tab has opened.
    registerTabScreen(ComparisonType::git,
                      [&seen](const ComparisonTab &, const TabScreenContext &context, QWidget *) {
                          seen = context;
                          return new QWidget;
                      });
    m_state->openGitRepository(tempPath(QStringLiteral("repo")));
    // Removed as soon as the tab is open: the registration is process-wide, and the factory refers
    // to a local variable of this test.
    registerTabScreen(ComparisonType::git, {});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->state, m_state.get());
    EXPECT_EQ(seen->settings, m_settings.get());
    ASSERT_NE(seen->remote, nullptr);

    m_state->addTab(ComparisonType::file, QStringLiteral("https://example.com/a.txt"),
                    tempPath(QStringLiteral("b.txt")));
    auto *tab = qobject_cast<FileTabView *>(m_window->contentStack()->currentPage()->screen());
    ASSERT_NE(tab, nullptr);
    // Lets the left side finish its attempt to load before its error label is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->leftBar()->errorLabel()->text().contains(
        QStringLiteral("Remote sources are not available in this build yet")))
        << tab->leftBar()->errorLabel()->text().toStdString();
    EXPECT_EQ(tab->viewType(), FileViewType::empty);
}

TEST_F(TabStripTest, TheWheelScrollsAnOverflowingRowSideways)
{
    for (int i = 0; i < 30; ++i)
        m_state->addTab(ComparisonType::file, QString(), QString(),
                        QStringLiteral("a long enough title %1").arg(i));
    // Gives the layout and the scroll to the newest tab time to settle before anything is
    // measured.
    QTest::qWait(50);
    auto *scroll = strip()->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(strip()->chip(0)->width(), strip()->chip(0)->sizeHint().width()) << "not squeezed";
    TabChip *last = strip()->chip(strip()->count() - 1);
    // The chip's rectangle in viewport coordinates. The check asks for the whole of it, so a tab
    // that is only partly in view fails.
    const QRect shown(last->mapTo(scroll->viewport(), QPoint()), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "the new active tab is in view";
    const int before = bar->value();
    // A vertical angle of 120 is one notch upwards on a common wheel. It has to move the row to
    // the left, which is possible because showing the last tab has already scrolled the bar away
    // from its start.
    QWheelEvent wheel(QPointF(10, 10), QPointF(scroll->viewport()->mapToGlobal(QPoint(10, 10))),
                      QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    EXPECT_LT(bar->value(), before);
}

TEST_F(TabStripTest, HoverFlagsFollowThePointer)
{
    m_state->addTab(ComparisonType::file);
    TabChip *chip = strip()->chip(0);
    EXPECT_FALSE(chip->isHovered());
    // Sent straight to the chip, so the result does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(chip, &enter);
    EXPECT_TRUE(chip->isHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chip, &leave);
    EXPECT_FALSE(chip->isHovered());
}

} // namespace
} // namespace quorvane::testing
