#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace quorvane {

// How a program run ended.
struct ProgramOutcome
{
    // False when the program could not be started at all; `startError` then says why.
    bool started = false;
    // False when the program crashed or was killed instead of exiting.
    bool exitedNormally = false;
    int exitCode = 0;
    // What the program wrote to its standard error (capped), decoded in the local encoding.
    QString standardError;
    QString startError;

    bool succeeded() const { return started && exitedNormally && exitCode == 0; }
};

using ProgramDone = std::function<void(const ProgramOutcome &)>;

// Starts `program` with `arguments`, each handed over as its own argument and never
// through a command interpreter, and returns at once. Standard input and output are
// the null device. `done` runs on the event loop once the program has ended or
// failed to start; nothing runs when `context` is gone by then.
void runProgram(const QString &program, const QStringList &arguments, QObject *context,
                ProgramDone done);

// The signature of runProgram, for screens that take a replaceable runner.
using ProgramRunner = std::function<void(const QString &program, const QStringList &arguments,
                                         QObject *context, ProgramDone done)>;

} // namespace quorvane
