/*
 * Builds the two unsaved-changes prompts through one shared helper. The public functions differ in
 * body text, button labels and object name; showPrompt gives each button an UnsavedAnswer value as
 * its integer result, and unsavedAnswerFromResult turns such an integer back into the enum.
 */
#include "app/ui/unsaved_prompt.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

namespace quorvane {

namespace {

OverlayDialog *showPrompt(QWidget *context, const QString &body, const QString &discardLabel,
                          const QString &saveLabel, const char *name)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    auto *dialog = new OverlayDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QLatin1String(name));
    // Read from the dialog rather than from context, which may be null while paletteOf
    // dereferences its argument.
    const AppPalette &pal = paletteOf(dialog);
    // Edits are at stake: a stray click beside the card must not answer.
    dialog->setDismissible(false);
    dialog->addTitle(l.unsavedChanges(), QFont::Normal);
    dialog->addBody(body, QStringLiteral("mutedText"));
    dialog->addButton(l.cancel(), pal.mutedText, int(UnsavedAnswer::cancel));
    dialog->addButton(discardLabel, pal.removedText, int(UnsavedAnswer::discard));
    dialog->addButton(saveLabel, pal.accent, int(UnsavedAnswer::save), QFont::Bold);
    dialog->openOver(context);
    return dialog;
}

} // namespace

// An integer that matches neither discard nor save counts as cancel, so an unexpected result
// cannot throw edits away: 1 gives discard, 2 gives save, and 0 or -1 gives cancel.
UnsavedAnswer unsavedAnswerFromResult(int result)
{
    switch (result) {
    case int(UnsavedAnswer::discard):
        return UnsavedAnswer::discard;
    case int(UnsavedAnswer::save):
        return UnsavedAnswer::save;
    default:
        return UnsavedAnswer::cancel;
    }
}

OverlayDialog *showTabUnsavedPrompt(QWidget *context)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    return showPrompt(context, l.unsavedChangesOnClose(), l.discard(), l.save(),
                      "tabUnsavedPrompt");
}

OverlayDialog *showExitUnsavedPrompt(QWidget *context, int fileCount)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    return showPrompt(context, l.filesUnsavedAcrossTabs(fileCount), l.discardAll(), l.saveAll(),
                      "exitUnsavedPrompt");
}

} // namespace quorvane
