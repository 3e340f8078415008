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

// Registers the licences of the libraries and assets the program uses.
void registerLicenceTexts();
void registerLicence(const LicenceEntry &entry);
// The registered entries, in the order they were registered.
QList<LicenceEntry> registeredLicences();

// Opens the page that lists the registered licences over the window of `context`.
OverlayDialog *openLicencesPage(QWidget *context);

} // namespace quorvane
