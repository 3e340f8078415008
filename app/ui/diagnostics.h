#pragma once

class QWidget;

namespace quorvane {

// Puts the last log records on the clipboard and says so while `context` is still shown.
void copyDiagnosticsToClipboard(QWidget *context);

} // namespace quorvane
