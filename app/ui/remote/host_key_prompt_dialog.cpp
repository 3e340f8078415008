/*
 * Asks the user whether to accept a server's key and returns the decision to a caller that waits
 * for it. The callable from hostKeyPromptOver runs the question directly on the widget's thread,
 * or posts it there and blocks when called from another one. The question opens the dialog and
 * spins a local event loop until the dialog finishes or is destroyed. The decision starts as
 * cancel and changes only through the dialog's result.
 */
#include "app/ui/remote/host_key_prompt_dialog.h"

#include "app/ui/app_palette.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMetaObject>
#include <QThread>
#include <QVBoxLayout>

namespace quorvane {

OverlayDialog *showHostKeyPrompt(QWidget *context, const HostKeyPromptRequest &request)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    auto *dialog = new OverlayDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("hostKeyPrompt"));
    const AppPalette &pal = paletteOf(dialog);
    // Trust is given only by the button, never by a stray click beside the card.
    dialog->setDismissible(false);
    dialog->addTitle(l.hostKeyPromptTitle(), QFont::Normal);
    // A non-empty otherKnownKeyTypes selects the text that also lists those types, separated by
    // commas.
    dialog->addBody(
        request.otherKnownKeyTypes.isEmpty()
            ? l.hostKeyPromptBody(request.host, request.port)
            : l.hostKeyPromptOtherTypesBody(request.host, request.port,
                                            request.otherKnownKeyTypes.join(QStringLiteral(", "))),
        QStringLiteral("mutedText"));

    auto *key = new QWidget;
    auto *layout = new QVBoxLayout(key);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *caption = new QLabel(l.hostKeyPromptKey(request.keyType));
    caption->setObjectName(QStringLiteral("hostKeyType"));
    caption->setProperty("paletteRole", QStringLiteral("dimText"));
    auto *fingerprint = new QLabel(request.fingerprint);
    fingerprint->setObjectName(QStringLiteral("hostKeyFingerprint"));
    fingerprint->setProperty("paletteRole", QStringLiteral("primaryText"));
    fingerprint->setFont(monoFont(12));
    // The user compares it with what the administrator gave: let it be copied.
    fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption);
    layout->addWidget(fingerprint);
    dialog->addSection(key, QMargins(24, 4, 24, 8));

    // The buttons carry the enum values as int results, which hostKeyDecisionFromResult turns
    // back.
    dialog->addButton(l.cancel(), pal.mutedText, int(HostKeyDecision::cancel));
    dialog->addButton(l.trustForSession(), pal.accent, int(HostKeyDecision::trustForSession),
                      QFont::Bold);
    dialog->openOver(context);
    return dialog;
}

// Only the exact trust value counts as trust; any other number, whatever closed the dialog,
// becomes cancel.
HostKeyDecision hostKeyDecisionFromResult(int result)
{
    return result == int(HostKeyDecision::trustForSession) ? HostKeyDecision::trustForSession
                                                           : HostKeyDecision::cancel;
}

namespace {

// Runs on the context's thread: the dialog and a local loop until it answers.
HostKeyDecision askOnOwnThread(QWidget *context, const HostKeyPromptRequest &request)
{
    OverlayDialog *dialog = showHostKeyPrompt(context, request);
    QEventLoop loop;
    HostKeyDecision decision = HostKeyDecision::cancel;
    // The loop is the context object, so the connection ends with it and the captured references
    // cannot outlive this call.
    QObject::connect(dialog, &OverlayDialog::finished, &loop, [&](int result) {
        decision = hostKeyDecisionFromResult(result);
        loop.quit();
    });
    // A dialog destroyed without finishing, for instance along with its parent, would otherwise
    // leave the loop waiting forever.
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return decision;
}

} // namespace

HostKeyPrompt hostKeyPromptOver(QWidget *context)
{
    QPointer<QWidget> guarded(context);
    return [guarded](const HostKeyPromptRequest &request) {
        QWidget *target = guarded.data();
        if (!target)
            return HostKeyDecision::cancel;
        // A blocking queued call to the current thread would deadlock, so this case asks directly.
        if (QThread::currentThread() == target->thread())
            return askOnOwnThread(target, request);
        HostKeyDecision decision = HostKeyDecision::cancel;
        // The caller sleeps until the lambda has run, which is what allows it to capture locals by
        // reference.
        QMetaObject::invokeMethod(
            target,
            [&] {
                // If the widget is gone by now, decision keeps its initial cancel.
                if (guarded)
                    decision = askOnOwnThread(guarded.data(), request);
            },
            Qt::BlockingQueuedConnection);
        return decision;
    };
}

} // namespace quorvane
