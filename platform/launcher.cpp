#include "platform/launcher.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace quorvane {

namespace {

constexpr int maxErrorBytes = 64 * 1024;

// A one-letter scheme is a Windows drive ("C:\x"), not a URL.
QUrl targetUrl(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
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

    auto *process = new QProcess();
    QPointer<QObject> receiver(context);
    auto finish = std::make_shared<bool>(false);
    // Read as it comes so a chatty editor never blocks on a full pipe.
    auto errors = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
        const QByteArray chunk = process->readAllStandardError();
        if (errors->size() < maxErrorBytes)
            errors->append(chunk.left(maxErrorBytes - errors->size()));
    });
    // failed == false means success; the text is then unused.
    auto report = [process, receiver, done, finish](bool failed, const QString &text) {
        if (*finish)
            return;
        *finish = true;
        process->deleteLater();
        if (!receiver)
            return;
        if (failed)
            done(text);
        else
            done(std::nullopt);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             report(true, process->errorString());
                     });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [process, report, errors](int exitCode, QProcess::ExitStatus status) {
                         if (exitCode == 0 && status == QProcess::NormalExit) {
                             report(false, QString());
                             return;
                         }
                         errors->append(process->readAllStandardError());
                         report(true,
                                QString::fromLocal8Bit(errors->left(maxErrorBytes)).trimmed());
                     });
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    const QString program = arguments.takeFirst();
    process->start(program, arguments);
}

} // namespace quorvane
