#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace quorvane {

class OverlayDialog;

// One entry of the licences page: a package the program ships or links.
struct LicenceEntry
{
    QString package;
    QString licence;
    QString text;
};

// Registers the licences of what every build links and ships.
void registerLicenceTexts();
void registerLicence(const LicenceEntry &entry);
// A package that only some parts link ("KSyntaxHighlighting", "QtKeychain",
// "OpenSSL", "libarchive") is registered by the code that links it; false for a
// name without a known text.
bool registerLinkedPackage(const QString &package);
// The registered entries, in the order they were registered.
QList<LicenceEntry> registeredLicences();

// Opens the page that lists the registered licences over the window of `context`.
OverlayDialog *openLicencesPage(QWidget *context);

} // namespace quorvane
