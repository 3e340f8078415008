// The trust prompt for a host known_hosts does not list, and its hop from a
// connection worker to the window's thread.
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/remote/host_key_prompt_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace quorvane;

namespace {

// otherKnownKeyTypes stays empty, which gives the wording for a host that is not listed at all.
// The port is not 22, so the tests can see it in the prompt's text.
HostKeyPromptRequest request()
{
    return {QStringLiteral("build.example.org"), 2222, QStringLiteral("ssh-ed25519"),
            QStringLiteral("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU")};
}

// A missing label gives an empty string, so the comparison in the test fails with a message
// instead of crashing on a null pointer.
QString labelText(const QWidget *dialog, const char *name)
{
    const auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

struct Window
{
    // Held by pointer so that a test can destroy the widget early and see what a prompt does
    // without its window.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    Window()
    {
        widget->resize(900, 600);
        widget->show();
        // Lets the show and resize events arrive before a dialog is laid over the widget.
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(HostKeyPrompt, ShowsTheHostTheKeyAndBothAnswers)
{
    Window window;
    // QPointer turns null when the dialog is deleted, so the assertion below never looks at a
    // dangling pointer.
    QPointer<OverlayDialog> dialog = showHostKeyPrompt(window.widget.get(), request());
    ASSERT_TRUE(dialog);
    QCoreApplication::processEvents();
    EXPECT_EQ(OverlayDialog::openDialogOf(window.widget.get()), dialog.data());
    EXPECT_EQ(labelText(dialog, "hostKeyType"),
              QStringLiteral("ssh-ed25519 key fingerprint (SHA-256)"));
    EXPECT_EQ(labelText(dialog, "hostKeyFingerprint"), request().fingerprint);
    const auto *body = dialog->findChild<QLabel *>(QStringLiteral("dialogBody"));
    ASSERT_TRUE(body);
    // The sentence is read from the plainText property rather than from the label's text(), and
    // just its beginning is fixed here.
    EXPECT_TRUE(body->property("plainText")
                    .toString()
                    .startsWith(QStringLiteral(
                        "build.example.org:2222 is not listed in your known_hosts file.")));
    // The question has to be answered with one of its buttons.
    EXPECT_FALSE(dialog->isDismissible());

    // Known only by keys of a type the client cannot check: the prompt says which.
    HostKeyPromptRequest otherTypes = request();
    otherTypes.otherKnownKeyTypes = QStringList{QStringLiteral("ecdsa-sha2-nistp256")};
    // Opened while the first prompt is still there, so the window carries two until done() ends
    // this one.
    QPointer<OverlayDialog> other = showHostKeyPrompt(window.widget.get(), otherTypes);
    const auto *otherBody = other->findChild<QLabel *>(QStringLiteral("dialogBody"));
    ASSERT_TRUE(otherBody);
    EXPECT_TRUE(otherBody->property("plainText")
                    .toString()
                    .startsWith(QStringLiteral(
                        "Your known_hosts file lists build.example.org:2222 only with key types "
                        "this program cannot verify (ecdsa-sha2-nistp256).")));
    other->done(int(HostKeyDecision::cancel));

    struct Case
    {
        const char *button;
        HostKeyDecision decision;
    };
    for (const Case &c : {Case{"Trust for this session", HostKeyDecision::trustForSession},
                          Case{"Cancel", HostKeyDecision::cancel}}) {
        // A click finishes the prompt, so each answer needs a fresh one. The result travels as an
        // int through finished and is turned back into a decision afterwards.
        QPointer<OverlayDialog> open = showHostKeyPrompt(window.widget.get(), request());
        int result = 99;
        QObject::connect(open, &OverlayDialog::finished, [&](int r) { result = r; });
        PlainTextButton *button = open->button(QString::fromLatin1(c.button));
        ASSERT_TRUE(button) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(hostKeyDecisionFromResult(result), c.decision) << c.button;
    }
    // Even a prompt that the user cannot dismiss may be closed by code. That result must count as
    // cancel, so that closing never trusts a key.
    dialog->done(OverlayDialog::kDismissed);
    EXPECT_EQ(hostKeyDecisionFromResult(OverlayDialog::kDismissed), HostKeyDecision::cancel);
}

TEST(HostKeyPrompt, AWorkerWaitsForTheWindowsAnswer)
{
    Window window;
    const HostKeyPrompt prompt = hostKeyPromptOver(window.widget.get());
    for (const char *answer : {"Trust for this session", "Cancel"}) {
        // The worker writes this without a lock. It is read after wait() has returned, when the
        // thread has ended.
        HostKeyDecision decision = HostKeyDecision::cancel;
        // Atomic because the timer reads it on this thread while the worker may be writing it.
        std::atomic<bool> returned = false;
        bool sawDialogWhileWaiting = false;
        // The dialog runs its own loop on this thread; answer it from a timer there.
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            OverlayDialog *dialog = OverlayDialog::openDialogOf(window.widget.get());
            if (!dialog)
                return;
            // Stopped before the click, so a later tick cannot answer a second time.
            clicker.stop();
            // True when the worker is still held inside prompt() while the dialog is on screen.
            sawDialogWhileWaiting = !returned;
            QTest::mouseClick(dialog->button(QString::fromLatin1(answer)), Qt::LeftButton);
        });
        clicker.start(10);
        std::unique_ptr<QThread> worker(QThread::create([&] {
            decision = prompt(request());
            returned = true;
        }));
        worker->start();
        // This thread has to keep handling events, since the dialog and the timer live here. A
        // bare wait() would block both sides: the worker waiting for an answer, this thread for
        // the worker. The loop gives up after roughly 500 * 10 ms = 5 s.
        for (int i = 0; i < 500 && !worker->isFinished(); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(worker->wait(5000)) << answer;
        EXPECT_TRUE(sawDialogWhileWaiting) << answer;
        EXPECT_EQ(decision, QLatin1String(answer) == QLatin1String("Cancel")
                                ? HostKeyDecision::cancel
                                : HostKeyDecision::trustForSession);
    }
    // Without the window there is nobody to ask: the worker is told to cancel.
    window.widget.reset();
    // The callable outlives the window it was made for and has to notice that the widget is gone.
    EXPECT_EQ(prompt(request()), HostKeyDecision::cancel);
}
