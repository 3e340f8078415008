/*
 * Tests the guided tour inside the real main window, from the first start to its end by Done or
 * Skip. startTour() builds the window and waits for step 0, then the tests press the bubble's own
 * buttons and read the step from the settings. Moving between steps also opens and closes a sample
 * comparison, which the tests tell from the user's tabs by its id and not by its title. Finishing
 * or skipping writes a completion flag to the store, while quitting midway does not.
 */
#include "window_fixture.h"

#include "app/ui/chip_button.h"
#include "app/ui/file_tab.h"
#include "app/ui/tab_content_factory.h"
#include "app/ui/top_bar.h"
#include "app/ui/tour_steps.h"
#include "app/ui/tutorial_overlay.h"
#include "app/ui/tutorial_sample.h"
#include "app/ui/update_dialog.h"
#include "l10n/localization_scope.h"
#include "views/text/text_compare_view.h"
#include "views/text/text_viewer_registration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

namespace quorvane::testing {
namespace {

class TourTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_store->remove(QLatin1String(prefKeys::tutorialCompleted));
        // The samples go to the per-user folder; this run gets its own.
        m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_runtime = tempPath(QStringLiteral("runtime"));
        QDir().mkpath(m_runtime);
        // The XDG rules ask for a runtime folder that only its owner can use, mode 0700.
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        // The sample is a text comparison, and its change buttons are the target of step 3, so the
        // text viewer has to be registered before a window opens one.
        registerTextViewer();
    }
    void TearDown() override
    {
        // The registration is not part of the window, so it is replaced by an empty one here
        // rather than left for later tests.
        registerFileViewer(FileViewType::text, {});
        WindowFixture::TearDown();
        qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
    }

    void startTour()
    {
        build();
        m_window->startUp();
        QCoreApplication::processEvents();
        // A fatal check in a helper leaves only the helper, and the test goes on. That is why some
        // tests check bubble() again after this call.
        ASSERT_EQ(m_settings->tutorialStep(), std::optional<int>(0));
    }
    TutorialOverlay *overlay() const { return m_window->tutorialOverlay(); }
    // Null when no tour is running. next() and back() use the result directly, so call them only
    // while a bubble is up.
    TourBubble *bubble() const { return overlay() ? overlay()->bubble() : nullptr; }
    void click(QAbstractButton *button)
    {
        // Catches a button that the current step lacks, such as Back on step 0.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void next() { click(bubble()->nextButton()); }
    void back() { click(bubble()->backButton()); }
    std::optional<int> step() const { return m_settings->tutorialStep(); }
    bool storedCompleted() const
    {
        return m_store->value(QLatin1String(prefKeys::tutorialCompleted)).toBool();
    }
    // Counts by title, so a user's tab that is also called "Sample" is included.
    int sampleTabs() const { return int(titles().count(QStringLiteral("Sample"))); }
    // Waits until the current tab's comparison shows its change buttons.
    void waitForSampleDiff()
    {
        // The target is null until the comparison has finished and its change buttons are there,
        // so this polls for up to 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m_window->tourTarget(QLatin1String(tourTargets::changeNavigation)); },
            20000));
    }

    QByteArray m_previousRuntime;
    QString m_runtime;
};

TEST_F(TourTest, FirstStepDimsTheWholeWindowAndHasNoBack)
{
    startTour();
    ASSERT_NE(bubble(), nullptr);
    EXPECT_EQ(overlay()->geometry(), m_window->rect());
    EXPECT_FALSE(overlay()->targetRect().has_value());
    EXPECT_EQ(bubble()->backButton(), nullptr);
    EXPECT_NE(bubble()->skipLink(), nullptr);
    EXPECT_EQ(bubble()->nextButton()->text(), QStringLiteral("Next"));
    EXPECT_TRUE(bubble()->nextButton()->isPrimary());
    EXPECT_EQ(bubble()->titleLabel()->text(), QStringLiteral("Welcome to Quorvane"));
    // Centred at (1000 - 340) / 2 = 330, with the bottom edge 24 above the window's. It is polled
    // because the bubble may still be moving to its place.
    QTRY_COMPARE_WITH_TIMEOUT(bubble()->pos(),
                              QPoint((1000 - 340) / 2, 700 - 24 - bubble()->height()), 30000);
    EXPECT_EQ(bubble()->width(), 340);
}

TEST_F(TourTest, TheKeyboardStaysInTheBubble)
{
    startTour();
    ASSERT_NE(bubble(), nullptr);
    // Focus is only reported for an active window, so the window must be activated before
    // focusWidget() means anything.
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    EXPECT_EQ(QApplication::focusWidget(), bubble()->nextButton());
    // Even rounds press Tab twice, odd rounds go back one and forward one. The six rounds add up
    // to six steps forward, enough to show that the focus wraps round inside the bubble instead of
    // escaping at either end.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_TRUE(bubble()->isAncestorOf(QApplication::focusWidget()))
            << QApplication::focusWidget()->metaObject()->className();
    }
    // Enter on the focused Next goes on.
    bubble()->nextButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bubble()->nextButton(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(step(), std::optional<int>(1));
}

TEST_F(TourTest, WalkThroughOpensAndClosesOnlyItsOwnSample)
{
    startTour();
    // A tab of the user's that happens to carry the same title.
    m_state->addTab(ComparisonType::file, QString(), QString(), QStringLiteral("Sample"));
    // Kept to recognise this tab later, since the title cannot tell it from the tour's sample.
    const QString usersTab = tabs().last().id;
    next();
    ASSERT_EQ(step(), std::optional<int>(1));
    // The overlay covers the whole window, so its target is in window coordinates and the button's
    // position has to be mapped to them.
    const QRect files(m_window->header()->filesButton()->mapTo(m_window.get(), QPoint()),
                      m_window->header()->filesButton()->size());
    EXPECT_EQ(overlay()->targetRect(), std::optional<QRectF>(QRectF(files)));

    next(); // opens the sample
    ASSERT_EQ(step(), std::optional<int>(2));
    // Two tabs now carry the title: the user's and the tour's.
    ASSERT_EQ(sampleTabs(), 2);
    const ComparisonTab &sample = tabs()[m_tabManager->currentIndex()];
    EXPECT_NE(sample.id, usersTab);
    const QString folder = QDir(m_runtime).filePath(QStringLiteral("quorvane_tutorial"));
    EXPECT_EQ(sample.leftPath, folder + QStringLiteral("/before.txt"));
    EXPECT_EQ(sample.rightPath, folder + QStringLiteral("/after.txt"));
    EXPECT_TRUE(QFile::exists(sample.leftPath));
    EXPECT_NE(QFile(sample.leftPath).size(), 0);
    EXPECT_EQ(overlay()->targetRect(),
              std::optional<QRectF>(QRectF(QRect(m_window->mainArea()->mapTo(m_window.get(), {}),
                                                 m_window->mainArea()->size()))));

    back(); // closes it again
    EXPECT_EQ(step(), std::optional<int>(1));
    EXPECT_EQ(sampleTabs(), 1);
    EXPECT_EQ(tabs().last().id, usersTab);

    // Going forward from step 1 opens a sample again. The second call moves on to step 3 and
    // leaves it open.
    next();
    next();
    ASSERT_EQ(step(), std::optional<int>(3));
    EXPECT_EQ(sampleTabs(), 2);
    waitForSampleDiff();
    // The spotlight is computed when the window rebuilds; a round trip rebuilds it.
    back();
    next();
    // Asked for again after the round trip, in case the rebuild has replaced the widget.
    QWidget *row = m_window->tourTarget(QLatin1String(tourTargets::changeNavigation));
    ASSERT_NE(row, nullptr);
    const QRectF buttons(QRect(row->mapTo(m_window.get(), QPoint()), row->size()));
    EXPECT_EQ(overlay()->targetRect(), std::optional<QRectF>(buttons));
    back();
    EXPECT_EQ(sampleTabs(), 2) << "Back on step 3 keeps the sample";
    next();

    next(); // closes the sample, never the user's tab
    // Leaving step 3 closes the sample, and the id below proves that the remaining tab is the
    // user's, despite the equal titles.
    ASSERT_EQ(step(), std::optional<int>(4));
    EXPECT_EQ(sampleTabs(), 1);
    EXPECT_EQ(tabs().last().id, usersTab);
    EXPECT_EQ(bubble()->nextButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(bubble()->skipLink(), nullptr);
    ASSERT_NE(bubble()->actionLink(), nullptr);
    EXPECT_EQ(bubble()->actionLink()->text(), QStringLiteral("Read the docs →"));
    click(bubble()->actionLink());
    EXPECT_EQ(m_openedUrls.size(), 1);
    back();
    EXPECT_EQ(step(), std::optional<int>(3));
    EXPECT_EQ(sampleTabs(), 1) << "Back on the last step does not reopen the sample";
    next();
    // Reaching the last step is not enough: the flag is written only when Done is pressed.
    EXPECT_FALSE(storedCompleted());

    next(); // Done
    EXPECT_FALSE(step().has_value());
    EXPECT_TRUE(m_settings->tutorialCompleted());
    EXPECT_TRUE(storedCompleted());
    EXPECT_EQ(overlay(), nullptr);
}

TEST_F(TourTest, SkipKeepsTheSampleAndReplayClosesTheOlderOne)
{
    startTour();
    next();
    next();
    ASSERT_EQ(sampleTabs(), 1);
    // The id of the sample that Skip leaves open, used at the end to see which of two samples was
    // closed.
    const QString first = tabs().first().id;
    click(bubble()->skipLink());
    EXPECT_FALSE(step().has_value());
    EXPECT_TRUE(storedCompleted());
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(sampleTabs(), 1);

    // The help menu replays the finished tour from the start.
    emit m_window->header()->helpChosen(QStringLiteral("tutorial"));
    ASSERT_EQ(step(), std::optional<int>(0));
    ASSERT_NE(overlay(), nullptr);
    next();
    next();
    // The replay adds its own sample to the one left over, which makes two until step 3 is left.
    ASSERT_EQ(sampleTabs(), 2);
    next();
    next();
    ASSERT_EQ(step(), std::optional<int>(4));
    ASSERT_EQ(sampleTabs(), 1);
    EXPECT_NE(tabs().first().id, first) << "the older sample went first";
    // Skip has already stored the flag, so without this removal the check below would pass even if
    // the replay wrote nothing.
    m_store->remove(QLatin1String(prefKeys::tutorialCompleted));
    next();
    EXPECT_TRUE(storedCompleted()) << "a replay writes the completion again";
}

TEST_F(TourTest, SpotlightedButtonIgnoresClicksAndTheHoleIsUndimmed)
{
    startTour();
    next();
    ASSERT_EQ(step(), std::optional<int>(1));
    QWidget *filesButton = m_window->header()->filesButton();
    const QPoint centre = filesButton->mapTo(m_window.get(), filesButton->rect().center());
    // childAt() finds the topmost widget at that point, which is where a real click would go.
    // Sending the click straight to the button would bypass the overlay and prove nothing.
    QTest::mouseClick(m_window->childAt(centre), Qt::LeftButton, {},
                      m_window->childAt(centre)->mapFrom(m_window.get(), centre));
    QCoreApplication::processEvents();
    // The click must neither open the file picker nor move the tour on.
    EXPECT_EQ(m_pickerCalls, 0);
    EXPECT_EQ(step(), std::optional<int>(1));

    // Painted: the hole shows the window as it is, elsewhere it is darkened by 65 %.
    QTest::qWait(300); // the bubble's transition
    const QImage shot = m_window->grab().toImage();
    // The second picture is taken without the overlay, as the undimmed reference for both pixels.
    overlay()->hide();
    const QImage plain = m_window->grab().toImage();
    overlay()->show();
    const QPoint inside = centre;
    EXPECT_EQ(shot.pixel(inside), plain.pixel(inside));
    // Near the right edge at half height, well away from the button in the header.
    const QPoint outside(m_window->width() - 5, m_window->height() / 2);
    const QColor under = plain.pixelColor(outside);
    const QColor dimmed = shot.pixelColor(outside);
    // Black at 65 % leaves 35 % of the colour: 200 becomes 70. The tolerance of 2 allows for
    // rounding.
    EXPECT_NEAR(dimmed.red(), under.red() * 0.35, 2);
    EXPECT_NEAR(dimmed.green(), under.green() * 0.35, 2);
}

TEST_F(TourTest, QuittingMidTourStartsItAgainNextTime)
{
    startTour();
    next();
    next();
    EXPECT_FALSE(storedCompleted());
    // The tour was at step 2, but the step is not carried over: with no completion stored, the
    // next run begins at 0.
    restart();
    m_window->startUp();
    QCoreApplication::processEvents();
    EXPECT_EQ(step(), std::optional<int>(0));
}

TEST_F(TourTest, AnOpenUpdateDialogStaysAboveAndALanguageSwitchRewritesTheCard)
{
    build();
    // Opened before startUp(), so the tour's overlay is created while the dialog is already
    // showing and could cover it.
    UpdateDialog *dialog =
        showUpdateDialog(m_window.get(), ReleaseInfo{QStringLiteral("1.2.0"), {}, {}, std::nullopt},
                         m_settings.get(), {});
    m_window->startUp();
    QCoreApplication::processEvents();
    ASSERT_NE(overlay(), nullptr);
    const QPoint inCard = dialog->card()->geometry().center();
    // The topmost widget at the card's centre must be the dialog or something inside it. A hit on
    // the overlay would mean that the dialog lies underneath.
    QWidget *hit = m_window->childAt(inCard);
    EXPECT_TRUE(hit == dialog || dialog->isAncestorOf(hit)) << "the dialog is not under the dim";
    dialog->done(OverlayDialog::kDismissed);

    // The bubble is already open, so its title must change in place. Switching back checks the
    // other direction and leaves the shared language setting on English.
    LocalizationScope::instance().setLocalePreference(QStringLiteral("de"));
    EXPECT_EQ(bubble()->titleLabel()->text(), QStringLiteral("Willkommen bei Quorvane"));
    LocalizationScope::instance().setLocalePreference(QStringLiteral("en"));
    EXPECT_EQ(bubble()->titleLabel()->text(), QStringLiteral("Welcome to Quorvane"));
}

} // namespace
} // namespace quorvane::testing
