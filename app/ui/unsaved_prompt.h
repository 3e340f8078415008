#pragma once

#include "app/ui/home_window_dialog.h"

namespace quorvane {

// Answers of the unsaved-changes prompts. Cancel is also what a dismissal gives.
enum class UnsavedAnswer { cancel, discard, save };

UnsavedAnswer unsavedAnswerFromResult(int result);

// Asks whether to save or discard the edits of the tab being closed.
OverlayDialog *showTabUnsavedPrompt(QWidget *context);
// Asks once for all open tabs before the program exits; `fileCount` unsaved files.
OverlayDialog *showExitUnsavedPrompt(QWidget *context, int fileCount);

} // namespace quorvane
