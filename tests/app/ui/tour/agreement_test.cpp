/*
 * Tests the licence page that covers the main window at start-up until the user accepts or
 * declines. Each test prepares the store, calls build() and then startUp(), and works on the page
 * through mouse clicks or keys. Accepting removes the page, stores the answer and lets the restore
 * offer and then the tour follow; declining asks for exit code 0 and stores nothing. The fixture's
 * base class supplies the window, the settings and the store, and restart() begins another run
 * within the same test.
 */
#include "window_fixture.h"

#include "app/core/workspace_file.h"
#include "app/ui/accent_button.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/license_agreement_screen.h"
#include "app/ui/tutorial_overlay.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

namespace quorvane::testing {

namespace {

class AgreementTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        // Must come first, as the lines below already use m_store.
        WindowFixture::SetUp();
        // A fresh store: neither the agreement nor the tour is behind the user.
        m_store->remove(QLatin1String(prefKeys::eulaAccepted));
        m_store->remove(QLatin1String(prefKeys::tutorialCompleted));
    }

    LicenseAgreementScreen *page() const
    {
        // Looked up afresh on each call, and null when there is no page. Tests should call page()
        // again after an action rather than keep the pointer, since accepting takes the page away.
        return qobject_cast<LicenseAgreementScreen *>(m_window->licenseAgreementPage());
    }

    void startUp()
    {
        m_window->startUp();
        // Lets work that start-up has queued run before the test looks at the window.
        QCoreApplication::processEvents();
    }
};

TEST_F(AgreementTest, FreshStoreShowsThePageBeforeTheRestoreOfferAndTheTour)
{
    // An autosave from an earlier run is offered only once the page is gone.
    ComparisonTab saved;
    // The autosave has to be on disk before build() and startUp(), or there would be nothing to
    // offer.
    saved.id = QStringLiteral("1");
    saved.leftPath = QStringLiteral("/x/l.txt");
    saved.rightPath = QStringLiteral("/x/r.txt");
    writeWorkspaceFile(tempPath(QStringLiteral("autosave.quorvane")), {saved}, 0,
                       QDateTime::currentDateTime());
    build();
    startUp();
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(page()->isVisible());
    EXPECT_EQ(page()->geometry(), m_window->rect());
    // While the page is up, neither the restore dialog nor the tour may have begun.
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(m_window->tutorialOverlay(), nullptr);
    EXPECT_FALSE(m_settings->tutorialStep().has_value());
    // The text arrives after the page is up.
    QTRY_VERIFY_WITH_TIMEOUT(page()->hasText(), 30000);
    EXPECT_TRUE(page()->textView()->toPlainText().contains(QStringLiteral("LICENSE AGREEMENT")));

    // Attached before the click, so a signal sent too early, while the restore offer is still
    // open, would push the count at the end above 1.
    QSignalSpy finished(m_window.get(), &HomeScreen::startUpFinished);
    QTest::mouseClick(page()->acceptButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(page(), nullptr);
    EXPECT_TRUE(m_settings->eulaAccepted());
    // Checks the stored value as well as the settings object, because the next run depends on the
    // store.
    EXPECT_TRUE(m_store->value(QLatin1String(prefKeys::eulaAccepted)).toBool());
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(openDialog()->objectName(), QStringLiteral("restoreOffer"));
    // The tour waits for the restore offer as well: it gets to step 0 only after the dialog is
    // answered.
    EXPECT_FALSE(m_settings->tutorialStep().has_value());
    answerDialog(QStringLiteral("Start fresh"));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_settings->tutorialStep(), std::optional<int>(0));
    EXPECT_NE(m_window->tutorialOverlay(), nullptr);
}

TEST_F(AgreementTest, AcceptedOnceNeverShowsAgain)
{
    // Written before build(), so the window finds the agreement already accepted when it starts.
    m_store->setValue(QLatin1String(prefKeys::eulaAccepted), true);
    build();
    startUp();
    EXPECT_EQ(page(), nullptr);
    EXPECT_EQ(m_settings->tutorialStep(), std::optional<int>(0));
}

TEST_F(AgreementTest, DeclineQuitsWithZeroAndStoresNothing)
{
    build();
    startUp();
    ASSERT_NE(page(), nullptr);
    QTest::mouseClick(page()->declineButton(), Qt::LeftButton);
    // The exit request is recorded in a list instead of ending the test program. Comparing the
    // whole list also proves that it was made just once.
    EXPECT_EQ(m_exitCodes, QList<int>{0});
    EXPECT_FALSE(m_settings->eulaAccepted());
    // contains() tells a missing key from a stored false, which the line above cannot.
    EXPECT_FALSE(m_store->contains(QLatin1String(prefKeys::eulaAccepted)));
    // The next start asks again.
    restart();
    startUp();
    EXPECT_NE(page(), nullptr);
}

TEST_F(AgreementTest, KeysNeitherCloseThePageNorReachTheWindow)
{
    build();
    startUp();
    ASSERT_NE(page(), nullptr);
    for (const auto &[key, mods] :
         {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_T, Qt::ControlModifier},
          std::pair{Qt::Key_W, Qt::ControlModifier}}) {
        // Keys go to the widget that has the focus, as from a real keyboard, and to the page
        // itself if none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page(), key,
                        mods);
        QCoreApplication::processEvents();
    }
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(page()->isVisible());
    // Ctrl+T must not have opened a tab behind the page, and no key may have asked to quit.
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_TRUE(m_exitCodes.isEmpty());
}

TEST_F(AgreementTest, EnterAcceptsAndOnAFocusedDeclineDeclines)
{
    build();
    startUp();
    ASSERT_NE(page(), nullptr);
    QTRY_VERIFY(page()->hasText());
    // Focus is put on Decline by hand, so Return must press that button. After the restart the
    // test sets no focus, and the same key must accept.
    page()->declineButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page()->declineButton(), Qt::Key_Return);
    EXPECT_EQ(m_exitCodes, QList<int>{0});
    restart();
    startUp();
    ASSERT_NE(page(), nullptr);
    QTRY_VERIFY(page()->hasText());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page(),
                    Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(page(), nullptr);
    EXPECT_TRUE(m_settings->eulaAccepted());
}

TEST_F(AgreementTest, ButtonsFollowTheLanguageWhileTitleStaysEnglish)
{
    // Set before build(), so the page is created in German. The switch back to English further
    // down happens with the page open and must change its buttons in place.
    LocalizationScope::instance().setLocalePreference(QStringLiteral("de"));
    build();
    startUp();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->declineButton()->text(), QStringLiteral("Ablehnen und beenden"));
    EXPECT_EQ(page()->acceptButton()->text(), QStringLiteral("Akzeptieren"));
    QStringList labels;
    // findChildren() searches at any depth, so the check does not depend on how the page is laid
    // out.
    for (const QLabel *label : page()->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("End User License Agreement")));
    EXPECT_TRUE(
        labels.contains(QStringLiteral("Please read and accept the agreement to use Quorvane.")));
    LocalizationScope::instance().setLocalePreference(QStringLiteral("en"));
    EXPECT_EQ(page()->acceptButton()->text(), QStringLiteral("Accept"));
}

} // namespace

} // namespace quorvane::testing
