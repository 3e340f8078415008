#include "app/core/headless_command.h"
#include "app/core/launch_options.h"
#include "app/core/shell_request_listener.h"
#include "app/ui/windowed_app.h"
#include "engine/app_log.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace {

QtMessageHandler previousMessageHandler = nullptr;

// Errors the toolkit reports go to the log as well as to the console.
void reportFrameworkError(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        quorvane::appLog::severe(QStringLiteral("Qt error: ") + text, text, QString());
    if (previousMessageHandler)
        previousMessageHandler(type, context, text);
}

// The arguments after the program name, before any application object exists.
QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList arguments = commandLineArguments(argc, argv);

    if (arguments.contains(QStringLiteral("--headless"))) {
#ifdef Q_OS_WIN
        // The unified output is a patch: its line ends must pass unchanged.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        // No display, no window, no port file: a core application only.
        QCoreApplication app(argc, argv);
        quorvane::configureLogging(true);
        QStringList headlessArguments = app.arguments();
        headlessArguments.removeFirst();
        const int code = quorvane::runHeadlessCommand(headlessArguments);
        // Nothing is left to clean up: the temporary copies are gone and the
        // output is flushed, so the process ends without tearing down Qt.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }

    quorvane::configureLogging(false);
    previousMessageHandler = qInstallMessageHandler(reportFrameworkError);

    std::optional<quorvane::MergeRequest> mergeRequest;
    if (arguments.contains(QStringLiteral("--merge"))) {
        mergeRequest = quorvane::parseMergeArguments(arguments);
        if (!mergeRequest)
            return 2;
        bool handedOver = false;
        {
            QCoreApplication handOff(argc, argv);
            handedOver = quorvane::sendMergeToRunningInstance(
                mergeRequest->base, mergeRequest->left, mergeRequest->output, mergeRequest->right);
        }
        if (handedOver)
            return 0;
    }
    return quorvane::startWindowedApp(argc, argv, arguments, mergeRequest);
}
