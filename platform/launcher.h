#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace quorvane {

// Asks the system to open a path or a URL with its associated program. The
// target is handed over as one URL, never through a command interpreter.
// False when the system found nothing to open it with.
bool openWithSystem(const QString &target);

// The command's program and arguments with the path appended as its own last
// argument: the command is split like a command line, the path never is.
// Empty when the command holds no program.
QStringList externalEditorArguments(const QString &editorCommand, const QString &path);

using EditorDone = std::function<void(std::optional<QString> error)>;

// Opens the path in the user's editor command, or with the system's program
// when the command is empty. Does not wait: `done` runs on the event loop of
// `context` once the editor has ended, with none for exit code 0, else the
// editor's standard error without surrounding white space (or the reason it
// could not be started). Nothing runs when `context` is gone by then.
void openWithExternalEditor(const QString &path, const QString &editorCommand, QObject *context,
                            EditorDone done);

} // namespace quorvane
