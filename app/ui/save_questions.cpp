/*
 * Turns the targets of a save into a list of questions and asks them one by one: each yes leads
 * from the finished signal of one dialog to the next call of ask(). The remaining questions and
 * the paths permitted so far are held by shared pointers, so all steps of one save work on the
 * same lists. A program-wide list of open dialogs, kept apart from this chain, serves
 * saveQuestionOpen().
 */
#include "app/ui/save_questions.h"

#include "app/core/text_document_save.h"
#include "app/ui/app_palette.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QFileInfo>
#include <QPointer>
#include <memory>

namespace quorvane {

namespace {

// The handler in ask() takes any result other than goOn as a no.
enum Answer { stop, goOn };

struct Question
{
    QString title;
    QString body;
    QString goOnLabel;
    QString stopLabel;
    const char *name;
    QString readOnlyPath; // the file a yes lets the save overwrite
};

// The questions open now, each until it is answered.
QList<QPointer<OverlayDialog>> &openQuestions()
{
    // A QPointer turns null when its dialog is deleted, so a dialog that goes away without
    // finishing leaves no dangling entry.
    static QList<QPointer<OverlayDialog>> open;
    return open;
}

// Takes one question per call. For a read-only a.txt and a b.txt with an encoding problem, the
// first yes puts a.txt in permits, the second adds nothing, and the third call finds the list
// empty, permits a.txt and proceeds. A no to the second question leaves a.txt without its permit.
void ask(QPointer<QWidget> context, std::shared_ptr<QList<Question>> questions,
         std::shared_ptr<QStringList> permits, std::function<void()> proceed,
         std::function<void()> declined)
{
    if (questions->isEmpty()) {
        // Only a save every answer lets go on may overwrite what it asked about.
        for (const QString &path : *permits)
            permitReadOnlyOverwrite(path);
        proceed();
        return;
    }
    // When the asking widget is gone with questions left, neither proceed nor declined runs.
    if (!context)
        return;
    const Question question = questions->takeFirst();
    const QString readOnlyPath = question.readOnlyPath;
    auto *dialog = new OverlayDialog(context->window());
    dialog->setObjectName(QLatin1String(question.name));
    const AppPalette &pal = paletteOf(dialog);
    // A file is at stake: a stray click beside the card must not answer.
    dialog->setDismissible(false);
    dialog->addTitle(question.title, QFont::Normal);
    dialog->addBody(question.body, QStringLiteral("mutedText"));
    dialog->addButton(question.stopLabel, pal.mutedText, stop);
    dialog->addButton(question.goOnLabel, pal.accent, goOn, QFont::Bold);
    // Answered even when the screen that asked is gone.
    openQuestions().append(dialog);
    // Connected before the handler below, and Qt runs slots in that order, so the answered
    // question is off the list before the next one opens or proceed runs.
    QObject::connect(dialog, &OverlayDialog::finished, dialog,
                     [dialog] { openQuestions().removeAll(dialog); });
    // With context as the receiver, Qt drops this connection when the widget is destroyed, and a
    // late answer starts no save.
    QObject::connect(dialog, &OverlayDialog::finished, context,
                     [context, questions, permits, proceed, declined, readOnlyPath](int answer) {
                         if (answer != goOn) {
                             if (declined)
                                 declined();
                             return;
                         }
                         // Empty for an encoding question, whose yes needs no permit.
                         if (!readOnlyPath.isEmpty())
                             permits->append(readOnlyPath);
                         ask(context, questions, permits, proceed, declined);
                     });
    dialog->openOver(context);
}

} // namespace

bool saveQuestionOpen(const QWidget *window)
{
    // Clears the entries of deleted dialogs first, as the loop dereferences each one.
    openQuestions().removeAll(nullptr);
    for (const QPointer<OverlayDialog> &question : openQuestions())
        if (question->window() == window->window())
            return true;
    return false;
}

void askBeforeSaving(QWidget *context, const QList<SaveTarget> &targets,
                     std::function<void()> proceed, std::function<void()> declined)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    auto questions = std::make_shared<QList<Question>>();
    // One target can add two questions, the read-only one first. A target without lines is not
    // checked for its encoding.
    for (const SaveTarget &target : targets) {
        const QString name = QFileInfo(target.path).fileName();
        if (isReadOnlyForUser(target.path))
            questions->append({l.readOnlyFileTitle(), l.readOnlyFileQuestion(name), l.overwrite(),
                               l.cancel(), "readOnlyPrompt", target.path});
        QString encoding;
        if (target.lines && !documentLinesFitFile(target.path, *target.lines, target.chosenEncoding,
                                                  target.newFileFormat, &encoding))
            questions->append({l.encodingCannotHoldTitle(),
                               l.encodingCannotHoldQuestion(name, encoding), l.saveAsUtf8(),
                               l.keepEditing(), "encodingPrompt"});
    }
    ask(context, std::move(questions), std::make_shared<QStringList>(), std::move(proceed),
        std::move(declined));
}

} // namespace quorvane
