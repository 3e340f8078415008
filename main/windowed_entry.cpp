#include "main/windowed_entry.h"

#include "app/core/launch_options.h"
#include "app/core/private_temporaries.h"
#include "app/core/shell_request_sender.h"
#include "app/ui/licences.h"
#include "app/ui/remote/remote_source_window.h"
#include "app/ui/settings/settings_screen.h"
#include "app/ui/windowed_app.h"
#include "engine/app_log.h"
#include "frontends/registration/built_in_front_ends.h"
#include "pdf/screen/pdf_viewer_registration.h"
#include "views/documents/hex/binary_viewer_registration.h"
#include "views/documents/image/image_viewer_registration.h"
#include "views/documents/office/excel_compare_view.h"
#include "views/folder/archive/archive_compare_view.h"
#include "views/folder/folder_compare_view.h"
#include "views/folder/git/git_view.h"
#include "views/text/merge_view.h"
#include "views/text/text_viewer_registration.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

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

} // namespace

// The module keeps its own copies of the engine and state code, so everything
// the windowed program needs is set up here, not by the loader.
extern "C" Q_DECL_EXPORT int quorvaneWindowedMain(int *argc, char **argv)
{
    const QStringList arguments = quorvane::commandLineArguments(*argc, argv);
    quorvane::registerBuiltInFrontEnds();
    quorvane::registerTextViewer();
    quorvane::registerBinaryViewer();
    quorvane::registerMergeScreen();
    // The text screen colours by syntax with this library.
    quorvane::registerLinkedPackage(QStringLiteral("KSyntaxHighlighting"));
    quorvane::registerGitScreen();
    quorvane::registerImageViewer();
    quorvane::registerOfficeScreens();
    quorvane::registerPdfViewer();
    quorvane::registerFolderCompareScreen();
    quorvane::registerSettingsScreen();
    // Remote sides: the secret store, the credential dialog and the SFTP and FTP
    // clients with the host-key prompt over the window.
    quorvane::registerRemoteSourceWindow();
    // The archive screen reads and writes archives with this library.
    quorvane::registerArchiveCompareScreen();
    quorvane::registerLinkedPackage(QStringLiteral("libarchive"));
    quorvane::registerLinkedPackage(QStringLiteral("OpenSSL"));
    quorvane::configureLogging(false);
    previousMessageHandler = qInstallMessageHandler(reportFrameworkError);

    std::optional<quorvane::MergeRequest> mergeRequest;
    if (arguments.contains(QStringLiteral("--merge"))) {
        mergeRequest = quorvane::parseMergeArguments(arguments);
        if (!mergeRequest)
            return 2;
        std::optional<int> handedOver;
        {
            QCoreApplication handOff(*argc, argv);
            handedOver = quorvane::sendMergeToRunningInstance(
                mergeRequest->base, mergeRequest->left, mergeRequest->output, mergeRequest->right,
                [](const QString &line) {
                    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
                    std::fflush(stderr);
                });
        }
        // The running instance took the merge: end as its merge ended.
        if (handedOver)
            return *handedOver;
    }
    // The screens register their folders in this module's own list.
    quorvane::removePrivateTemporariesOnSignals();
    return quorvane::startWindowedApp(*argc, argv, arguments, mergeRequest);
}
