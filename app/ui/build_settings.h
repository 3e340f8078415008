#pragma once

#include <QString>

namespace quorvane {

// Settings of the build, read here and nowhere else: the maker's addresses (CMake cache
// variables QUORVANE_DOCUMENTATION_SITE, QUORVANE_PRIVACY_PAGE, QUORVANE_DOCUMENTATION_PAGE
// and QUORVANE_CONTACT_EMAIL) and the program's version (the project's).
namespace buildSettings {
// The documentation site the About block links to.
QString documentationSite();
QString privacyPage();
// The getting-started page of the web site: the help menu and the tour's last step.
QString documentationPage();
// The address for problem reports and feature requests, without "mailto:".
QString contactEmail();
// "1.1.0": the version the About block shows and the update check compares against.
QString programVersion();
} // namespace buildSettings

} // namespace quorvane
