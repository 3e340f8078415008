/*
 * Turns preprocessor definitions supplied by the build into strings; each must expand to a string
 * literal, and leaving one undefined stops compilation here.
 */
#include "app/ui/build_settings.h"

namespace quorvane::buildSettings {

QString documentationSite()
{
    return QStringLiteral(QUORVANE_DOCUMENTATION_SITE);
}

QString privacyPage()
{
    return QStringLiteral(QUORVANE_PRIVACY_PAGE);
}

QString documentationPage()
{
    return QStringLiteral(QUORVANE_DOCUMENTATION_PAGE);
}

QString contactEmail()
{
    return QStringLiteral(QUORVANE_CONTACT_EMAIL);
}

QString programVersion()
{
    return QStringLiteral(QUORVANE_VERSION);
}

} // namespace quorvane::buildSettings
