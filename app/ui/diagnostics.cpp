/*
 * Copies the log text first, then confirms it with a snack bar.
 */
#include "app/ui/diagnostics.h"

#include "app/ui/snack_bar.h"
#include "engine/app_log.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace quorvane {

void copyDiagnosticsToClipboard(QWidget *context)
{
    // Becomes null should the widget be deleted during the copy, so only the message is skipped.
    const QPointer<QWidget> guard(context);
    QGuiApplication::clipboard()->setText(diagnosticsText());
    if (guard && guard->isVisible())
        showSnackBar(guard, AppLocalizations::of(guard).diagnosticsCopied(), 4000);
}

} // namespace quorvane
