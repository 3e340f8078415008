// Fetches an https location whose server presents a self-signed certificate and renders
// the credential dialog the window opens for it, in the light and the dark theme:
// certificateprompt_screenshots <output folder> <https location>.

#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/remote/remote_source_dialog.h"
#include "screenshot_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace quorvane;
using namespace quorvane::screenshots;

// A real fetch is run until it asks for credentials, and the request it hands over is kept and
// shown in dialogs of the program's own. The fetch itself is answered with nothing, so it can end.
// Events are processed by hand until it has ended or 30 seconds have passed; without a request
// that carries a certificate the program stops with 1. The theme is set before each dialog is
// built.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: certificateprompt_screenshots OUTPUT HTTPS-LOCATION\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString location = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    SampleApp sample;
    SampleStore secrets;
    RemoteSourceManager manager(&secrets);

    // The request the window's dialog would get, straight from the real refusal.
    std::optional<CredentialPromptRequest> asked;
    bool ended = false;
    manager.fetchSide(
        location,
        [&](const CredentialPromptRequest &request, PromptAnswer answer) {
            // Requests without a certificate are answered as well but not kept, so a plain request
            // for a password does not count.
            if (request.certificate)
                asked = request;
            // The answer is given from the event loop, after this callback has returned, so the
            // manager is not re-entered from inside its own call.
            QTimer::singleShot(0, [answer] { answer(std::nullopt); });
        },
        [&] { ended = true; });
    const QDeadlineTimer deadline(30000);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!asked) {
        std::fprintf(stderr, "FAILED: the server's certificate was not presented\n");
        return 1;
    }

    bool ok = true;
    for (const bool dark : {false, true}) {
        const AppPalette &pal = dark ? AppPalette::dark() : AppPalette::light();
        QApplication::setPalette(themePalette(pal));
        qApp->setStyleSheet(themeStyleSheet(pal));
        RemoteSourceDialog dialog(*asked);
        dialog.show();
        settle();
        const QString path =
            QDir(out).filePath(dark ? QStringLiteral("certificate_prompt_dark.png")
                                    : QStringLiteral("certificate_prompt_light.png"));
        const bool saved = dialog.grab().save(path);
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        // Both themes are tried even if the first picture could not be saved.
        ok &= saved;
    }
    manager.dispose();
    return ok ? 0 : 1;
}
