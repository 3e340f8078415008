#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace quorvane {

class OverlayDialog;

// The last part of a path, split at both kinds of separator.
QString pdfFileName(const QString &path);

// Warns that the named files' text could not be read reliably. Only its OK
// button closes it; a click beside it does not.
OverlayDialog *openGarbledTextDialog(QWidget *context, const QStringList &fileNames);

} // namespace quorvane
