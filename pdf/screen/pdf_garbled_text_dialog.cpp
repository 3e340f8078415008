/*
 * Builds the overlay that warns about files whose text may not compare, and supplies the path
 * shortening for the names listed in it. The dialog is put together section by section, opened
 * over the context widget, and returned so that the caller can keep hold of it.
 */
#include "pdf/screen/pdf_garbled_text_dialog.h"

#include "app/ui/app_palette.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

namespace quorvane {

namespace {

constexpr char32_t kWarning = 0xe002;

} // namespace

// Both separators count on every platform, so "C:\docs/a.pdf" gives "a.pdf". The split keeps empty
// parts, so the list has at least one entry and last() is valid; an empty path, or one ending in a
// separator, gives an empty name.
QString pdfFileName(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return path.split(separators).last();
}

OverlayDialog *openGarbledTextDialog(QWidget *context, const QStringList &fileNames)
{
    const AppLocalizations &texts = AppLocalizations::of(context);
    const AppPalette &colors = AppPalette::of(context->palette());
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QStringLiteral("pdfGarbledTextDialog"));
    dialog->setDismissible(false);

    auto *titleRow = new QWidget(dialog->card());
    auto *row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *icon = new QLabel(QString::fromUcs4(&kWarning, 1), titleRow);
    icon->setObjectName(QStringLiteral("pdfGarbledWarningIcon"));
    icon->setFont(glyphFont(20));
    setTextColor(icon, colors.modifiedStrong);
    row->addWidget(icon);
    auto *title = new QLabel(texts.pdfMayNotCompare(), titleRow);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(elementFont(14, QFont::DemiBold));
    title->setProperty("paletteRole", QStringLiteral("primaryText"));
    row->addWidget(title, 1);
    dialog->addSection(titleRow, QMargins(24, 24, 24, 0));

    // The names follow the warning after a blank line, one to a line.
    dialog->addBody(texts.nonStandardEncodingWarning() + QStringLiteral("\n\n") +
                        fileNames.join(QLatin1Char('\n')),
                    QStringLiteral("primaryText"));
    dialog->addButton(texts.ok(), colors.accent, 0, QFont::DemiBold);
    dialog->openOver(context);
    return dialog;
}

} // namespace quorvane
