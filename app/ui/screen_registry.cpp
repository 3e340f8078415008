/*
 * Fills its area with the background colour and, given a message, draws a centred muted text made
 * from it.
 */
#include "app/ui/screen_registry.h"

#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"

#include <QPainter>

namespace quorvane {

UnavailableScreen::UnavailableScreen(std::optional<MessageId> screenName, QWidget *parent)
    : QWidget(parent)
    , m_screenName(screenName)
{
    setObjectName(QStringLiteral("unavailableScreen"));
}

void UnavailableScreen::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.fillRect(rect(), pal.background);
    if (!m_screenName)
        return;
    // The text is looked up at each paint rather than stored, so a repaint follows the
    // localization current at that time.
    const AppLocalizations &l10n = AppLocalizations::of(this);
    p.setFont(elementFont(13));
    p.setPen(pal.mutedText);
    p.drawText(rect(), Qt::AlignCenter, l10n.screenNotInBuild(l10n.constantText(*m_screenName)));
}

} // namespace quorvane
