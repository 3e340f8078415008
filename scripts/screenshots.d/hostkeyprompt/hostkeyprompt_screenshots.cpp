// Renders the prompt for an unknown SSH host key over a window, in the light and the
// dark theme: hostkeyprompt_screenshots <output folder>.

#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/remote/host_key_prompt_dialog.h"
#include "app/ui/window_painting.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdio>

using namespace quorvane;

// Shows the host key prompt over an empty window once per theme and saves a picture of each. The
// theme is set before the window is built, and ten rounds of event handling let the prompt appear
// before the grab. The grab is of the window, so the prompt is pictured together with what lies
// behind it. The dialog is then dismissed while its window still exists, as the window is
// destroyed at the end of each pass. A failed save is reported and makes the exit code 1.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    bool ok = true;
    for (const bool dark : {false, true}) {
        const AppPalette &pal = dark ? AppPalette::dark() : AppPalette::light();
        QApplication::setPalette(themePalette(pal));
        qApp->setStyleSheet(themeStyleSheet(pal));
        QWidget window;
        window.resize(900, 560);
        window.show();
        OverlayDialog *dialog = showHostKeyPrompt(
            &window, {QStringLiteral("build.example.org"), 2222, QStringLiteral("ssh-ed25519"),
                      QStringLiteral("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU")});
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        const QString path = QDir(out).filePath(dark ? QStringLiteral("host_key_prompt_dark.png")
                                                     : QStringLiteral("host_key_prompt_light.png"));
        const bool saved = window.grab().save(path);
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        ok &= saved;
        dialog->done(OverlayDialog::kDismissed);
    }
    return ok ? 0 : 1;
}
