// Renders the credential dialog for an https, an SSH, an S3 and an FTP location and
// the remote sources settings section, in the light and the dark theme:
// remotesources_screenshots <output folder>.

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/remote/remote_source_dialog.h"
#include "app/ui/remote/remote_sources_settings_section.h"
#include "screenshot_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace quorvane;
using namespace quorvane::screenshots;

namespace {

// Sample credentials and trusted hosts are put into a vault backed by a store that keeps nothing
// on disk, and widgets built from them are grabbed once per theme. save lets pending events run
// before it grabs, so a widget has to be shown first. The dialogs are built from made-up requests
// and no fetch is started. A picture that cannot be saved makes the exit code 1 but does not stop
// the rest.
bool save(QWidget &widget, const QString &out, const QString &name, bool dark)
{
    settle();
    const QString path = QDir(out).filePath(
        name + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png")));
    const bool saved = widget.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    SampleApp sample;
    AppSettings settings(&sample.store());
    SampleStore secrets;
    RemoteSourceManager manager(&secrets);
    // The keys take different forms, from a scheme with a host to a user with a host and port. The
    // vault is filled before a settings section is built on the manager.
    for (const char *key : {"https://intranet.example.org", "deploy@build.example.org",
                            "s3://release-artifacts", "ops@ftp.example.org:2121"})
        manager.vault().rememberCredential(
            QLatin1String(key), BearerCredential{QStringLiteral("x")}, RememberScope::device);
    manager.vault().saveTrustedHost({QStringLiteral("intranet.example.org"),
                                     TlsTrustMode::pinSha256, QStringLiteral("9f86d081884c7d65"),
                                     std::nullopt});
    manager.vault().saveTrustedHost(
        {QStringLiteral("127.0.0.1"), TlsTrustMode::allowSelfSigned, std::nullopt, std::nullopt});

    // One dialog to draw: retry and certificate go into the request unchanged, and an empty
    // certificate also skips the choice of trust below.
    struct Shot
    {
        const char *name;
        const char *location;
        bool retry;
        std::optional<PresentedCertificate> certificate;
    };
    const QList<Shot> shots = {
        {"remote_dialog_https", "https://127.0.0.1:8443/reports/q3.csv", false,
         PresentedCertificate{
             QStringLiteral("b5dc5f6b222ef579b231eb0e2bb3f173b86d3b0797b46bc201f3acc90eda2c7b"),
             QStringLiteral("CN=quorvane-self-signed")}},
        {"remote_dialog_ssh", "scp://deploy@build.example.org/etc/nginx/nginx.conf", false, {}},
        {"remote_dialog_s3", "s3://release-artifacts/1.1/notes.md", false, {}},
        {"remote_dialog_ftp", "ftp://ops@ftp.example.org:2121/pub/readme.txt", true, {}},
    };
    bool ok = true;
    for (const bool dark : {false, true}) {
        const AppPalette &pal = dark ? AppPalette::dark() : AppPalette::light();
        QApplication::setPalette(themePalette(pal));
        qApp->setStyleSheet(themeStyleSheet(pal));
        for (const Shot &shot : shots) {
            // The parsed location is dereferenced at once, so a new row needs one that
            // parseRemoteLocation accepts.
            RemoteSourceDialog dialog(CredentialPromptRequest{
                *parseRemoteLocation(QLatin1String(shot.location)), shot.retry, shot.certificate});
            // The choice is looked up just for a request with a certificate, and made before the
            // dialog is shown so that the picture has it selected.
            if (shot.certificate)
                dialog.group(QStringLiteral("tlsChoice"))
                    ->select(QStringLiteral("allowSelfSigned"));
            dialog.show();
            ok &= save(dialog, out, QLatin1String(shot.name), dark);
        }
        QWidget page;
        // The section leaves a margin on this bare widget, which is filled from the palette to
        // match the theme.
        page.setAutoFillBackground(true);
        page.resize(640, 520);
        // The section is a child of page but lives on the stack, so it has to be declared after
        // page: it is then destroyed first and leaves its parent, which would otherwise delete it.
        RemoteSourcesSettingsSection section(&manager, &settings, &page);
        // The margin is 24 on all sides: 24 + 592 + 24 = 640 and 24 + 472 + 24 = 520.
        section.setGeometry(24, 24, 592, 472);
        page.show();
        ok &= save(page, out, QStringLiteral("remote_settings_section"), dark);
    }
    manager.dispose();
    return ok ? 0 : 1;
}
