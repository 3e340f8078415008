/*
 * Opens a path or URL in the system's program or a path in the user's editor. An editor command is
 * split into program and arguments and given to the process runner, whose outcome becomes an
 * optional error; an empty command falls back to the system's program.
 */
#include "platform/launcher.h"

#include "platform/process_runner.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace quorvane {

namespace {

// A one-letter scheme is a Windows drive ("C:\x"), not a URL.
QUrl targetUrl(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    // A target without a scheme, such as "notes.txt", also becomes a local file.
    return QUrl::fromLocalFile(target);
}

} // namespace

bool openWithSystem(const QString &target)
{
    return QDesktopServices::openUrl(targetUrl(target));
}

QStringList externalEditorArguments(const QString &editorCommand, const QString &path)
{
    QStringList arguments = QProcess::splitCommand(editorCommand);
    if (arguments.isEmpty())
        return {};
    // The command "edit -w" and the path "/tmp/a b.txt" give three entries; the space in the path
    // splits nothing.
    arguments.append(path);
    return arguments;
}

void openWithExternalEditor(const QString &path, const QString &editorCommand, QObject *context,
                            EditorDone done)
{
    QStringList arguments = externalEditorArguments(editorCommand, path);
    if (arguments.isEmpty()) {
        const bool opened = openWithSystem(path);
        done(opened ? std::nullopt
                    : std::optional<QString>(
                          QStringLiteral("No program is associated with \"%1\"").arg(path)));
        return;
    }

    const QString program = arguments.takeFirst();
    runProgram(program, arguments, context, [done](const ProgramOutcome &outcome) {
        // For a failed run the error is present even when its text is empty, so callers must test
        // for a value, not for text.
        if (!outcome.started)
            done(outcome.startError);
        else if (outcome.succeeded())
            done(std::nullopt);
        else
            done(outcome.standardError.trimmed());
    });
}

} // namespace quorvane
