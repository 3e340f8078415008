/*
 * Builds the question whether to reopen the last session's tabs, opens it over the context's
 * window and returns the dialog, whose result carries the answer.
 */
#include "app/ui/restore_offer.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

namespace quorvane {

OverlayDialog *showRestoreOffer(QWidget *context, int tabCount)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    auto *dialog = new OverlayDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("restoreOffer"));
    // Read from the dialog, not from the context, which may be null.
    const AppPalette &pal = paletteOf(dialog);
    dialog->setDismissible(true);
    dialog->addTitle(l.restorePreviousSession(), QFont::DemiBold);
    dialog->addBody(l.tabsFromLastSession(tabCount), QStringLiteral("mutedText"));
    dialog->addButton(l.startFresh(), pal.dimText, kRestoreDeclined);
    dialog->addButton(l.restore(), pal.accent, kRestoreAccepted, QFont::Bold);
    dialog->openOver(context);
    return dialog;
}

} // namespace quorvane
