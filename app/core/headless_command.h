#pragma once

#include "app/core/headless_options.h"
#include "app/core/headless_output.h"
#include "app/core/remote_fetch_cli.h"
#include "engine/diff_model.h"

#include <QIODevice>
#include <QStringList>
#include <optional>

namespace quorvane {

// The option table of the headless command line, in usage order.
QList<CliOption> headlessOptionTable();

void printHeadlessUsage(QIODevice &out);

// Compares two local files as text (both named as text) or else as bytes, prints
// the result and answers whether they are identical. A file that exists but
// cannot be read is an error (HeadlessError), not an empty side. The structural
// languages are told by the names (the paths as typed; the paths when empty).
// Notes (lines paired by position) go to err.
bool compareFilesForCli(const QString &leftPath, const QString &rightPath, HeadlessFormat format,
                        const DiffOptions &options, QIODevice &out, QIODevice &err,
                        const QString &leftName = QString(), const QString &rightName = QString());

// `quorvane --headless compare <left> <right> [options]`: the whole argument
// list (the mode switch included) in, the exit code out: 0 (identical, or any
// result without --exit-code), 1 (different, with --exit-code), 2 (error).
int runHeadlessCommand(const QStringList &arguments, QIODevice &out, QIODevice &err,
                       RemoteFetcher &fetcher);

// The program's arguments after its name, kept whole: on POSIX systems an
// argument that is not valid UTF-8 (a file name) is given by its display form
// and reaches the same file again.
QStringList headlessArgumentsOf(int argc, char **argv);

// The same on the process's standard streams.
int runHeadlessCommand(const QStringList &arguments, RemoteFetcher &fetcher);

} // namespace quorvane
