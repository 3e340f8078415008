/*
 * Runs one program without waiting and reports its end once. The process object has no parent and
 * lives until the report, which comes either from a failed start or from the finish, and is then
 * deleted; standard error gathers in a shared buffer meanwhile. A vanished context only silences
 * the report, while the program runs on.
 */
#include "platform/process_runner.h"

#include <QPointer>
#include <QProcess>
#include <memory>

namespace quorvane {

namespace {

constexpr int maxErrorBytes = 64 * 1024;

} // namespace

void runProgram(const QString &program, const QStringList &arguments, QObject *context,
                ProgramDone done)
{
    auto *process = new QProcess();
    QPointer<QObject> receiver(context);
    auto finished = std::make_shared<bool>(false);
    // Read as it comes so a chatty program never blocks on a full pipe.
    auto errors = std::make_shared<QByteArray>();
    auto collect = [process, errors] {
        // Read even when the buffer is full, which drains the pipe. With 65,000 bytes held, a
        // chunk of 1,000 adds only 536, up to the limit of 65,536.
        const QByteArray chunk = process->readAllStandardError();
        if (errors->size() < maxErrorBytes)
            errors->append(chunk.left(maxErrorBytes - errors->size()));
    };
    auto report = [process, receiver, done, finished](const ProgramOutcome &outcome) {
        if (*finished)
            return;
        *finished = true;
        process->deleteLater();
        if (receiver && done)
            done(outcome);
    };
    QObject::connect(process, &QProcess::readyReadStandardError, process, collect);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         // Other errors, such as a crash, are left to the finished signal, which
                         // carries the exit status.
                         if (error != QProcess::FailedToStart)
                             return;
                         ProgramOutcome outcome;
                         outcome.startError = process->errorString();
                         report(outcome);
                     });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [report, errors, collect](int exitCode, QProcess::ExitStatus status) {
                         // Picks up what arrived after the last read signal, before the text is
                         // decoded.
                         collect();
                         ProgramOutcome outcome;
                         outcome.started = true;
                         outcome.exitedNormally = status == QProcess::NormalExit;
                         outcome.exitCode = exitCode;
                         outcome.standardError = QString::fromLocal8Bit(*errors);
                         report(outcome);
                     });
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A program that reads its input meets end of file at once instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, arguments);
}

} // namespace quorvane
