/*
 * Runs git as a child process and returns its output, raw or as parsed records. A query builds an
 * argument list and hands it to outputOf(), which goes through runGit() to runGitProcess(); the
 * parsers then read the bytes. Before each such run, gitSafetyOverrides() starts another git
 * process to list the configured filters, so one query costs two processes. Calls block without a
 * time limit until git ends. Failures reach the caller as a missing value or an empty list,
 * without git's message.
 */
#include "views/folder/git/git_runner.h"

#include "views/folder/git/git_parsers.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace quorvane {

namespace {

// The commands that show contents never hand them to an external diff
// program or a text conversion the configuration names.
const QStringList contentGuards{QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv")};
// After this argument git reads no more options, so a revision that starts with a dash is still
// taken as a revision.
const QString endOfOptions = QStringLiteral("--end-of-options");

// The settings a run overrides, passed through the environment so that git
// never splits a key at an "=" (a filter's name may hold one).
void addConfigOverrides(QProcessEnvironment &environment, const GitConfigOverrides &overrides)
{
    // Pairs already in the environment are kept and the new ones numbered after them: with a count
    // of 2, two overrides become pairs 2 and 3 and the count 4. An unset, unreadable or negative
    // count starts at 0.
    bool counted = false;
    int next = environment.value(QStringLiteral("GIT_CONFIG_COUNT")).toInt(&counted);
    if (!counted || next < 0)
        next = 0;
    for (const auto &[key, value] : overrides) {
        environment.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(next), key);
        environment.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(next), value);
        ++next;
    }
    environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(next));
}

// No value means that git did not start or crashed. A non-zero exit code still gives a GitRun, and
// the caller has to check it.
std::optional<GitRun> runGitProcess(const QStringList &arguments, const QString &folder,
                                    const GitConfigOverrides &overrides)
{
    QProcess process;
    process.setProgram(QStringLiteral("git"));
    // The arguments go to git as a list with no shell in between, so spaces and quotes in paths
    // need no escaping.
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A read must not take the index lock, and nothing may wait for a password.
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    addConfigOverrides(environment, overrides);
    process.setProcessEnvironment(environment);
    // Reading from the null device ends at once, so git cannot wait for input. Error messages are
    // dropped, which leaves the exit code as the only sign of a failed command.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    // The result is not needed: the exit status below tells a normal end from a crash.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return GitRun{process.exitCode(), process.readAllStandardOutput()};
}

// The first setting keeps git from starting a file system monitor, the second keeps signature
// checks out of the log output, where their lines would disturb the fields.
const GitConfigOverrides fixedSafety{
    {QStringLiteral("core.fsmonitor"), QStringLiteral("false")},
    {QStringLiteral("log.showSignature"), QStringLiteral("false")}};

// A successful run's output, or none.
std::optional<QByteArray> outputOf(const QStringList &arguments, const QString &folder)
{
    const std::optional<GitRun> run = runGit(arguments, folder);
    // A successful run that prints nothing gives an empty array, which callers can tell from no
    // value.
    if (!run || run->exitCode != 0)
        return std::nullopt;
    return run->output;
}

} // namespace

GitConfigOverrides gitSafetyOverrides(const QString &folder)
{
    GitConfigOverrides overrides = fixedSafety;
    // Calls runGitProcess() directly, because runGit() asks for these overrides and would recurse
    // without end.
    const std::optional<GitRun> listing = runGitProcess(
        {QStringLiteral("config"), QStringLiteral("--null"), QStringLiteral("--name-only"),
         QStringLiteral("--get-regexp"), QStringLiteral("^filter\\.")},
        folder, fixedSafety);
    // Git also exits with a non-zero code when no key matches, so a configuration without filters
    // ends here with the fixed settings alone.
    if (!listing || listing->exitCode != 0)
        return overrides;
    QStringList drivers;
    for (const QByteArray &key : listing->output.split('\0')) {
        // "filter.<driver>.<setting>"; a driver's name may hold dots and "=".
        const QString name = QString::fromUtf8(key);
        // "filter." fills indices 0 to 6, so a driver name needs its closing dot beyond index 7.
        // In "filter.lfs.clean" the last dot is at 10 and mid(7, 3) gives "lfs". The empty part
        // after the final NUL fails the test too.
        const int lastDot = name.lastIndexOf(QLatin1Char('.'));
        if (!name.startsWith(QLatin1String("filter.")) || lastDot <= 7)
            continue;
        const QString driver = name.mid(7, lastDot - 7);
        // A driver usually has several keys, but its overrides are needed once.
        if (!drivers.contains(driver))
            drivers << driver;
    }
    for (const QString &driver : drivers) {
        // Empty commands mean that git starts no filter program, and "required" set to false keeps
        // the absent filter from counting as an error. Each driver adds four pairs. Both parts of
        // the key are filled in by one arg() call, so a "%2" in a driver's name stays as it is.
        for (const auto &[setting, value] :
             {std::pair{"clean", ""}, {"smudge", ""}, {"process", ""}, {"required", "false"}})
            overrides.append({QStringLiteral("filter.%1.%2").arg(driver, QLatin1String(setting)),
                              QString::fromLatin1(value)});
    }
    return overrides;
}

// The overrides are worked out anew for each run, since they depend on the folder's configuration,
// which may change in between.
std::optional<GitRun> runGit(const QStringList &arguments, const QString &folder)
{
    return runGitProcess(arguments, folder, gitSafetyOverrides(folder));
}

std::optional<QString> gitTopLevel(const QString &folder)
{
    const std::optional<QByteArray> output =
        outputOf({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, folder);
    if (!output)
        return std::nullopt;
    // The folder name is taken whole: only the line break git ends it with goes.
    QString top = QString::fromUtf8(*output);
    if (top.endsWith(QLatin1Char('\n')))
        top.chop(1);
    if (top.isEmpty())
        return std::nullopt;
    return top;
}

QList<GitBranch> gitBranches(const QString &folder)
{
    const std::optional<QByteArray> output = outputOf(
        {QStringLiteral("branch"), QStringLiteral("-a"), QStringLiteral("--no-color")}, folder);
    return output ? parseGitBranches(*output) : QList<GitBranch>{};
}

QList<GitCommit> gitLog(const QString &folder, const QString &ref)
{
    // At most 200 commits are read. The closing "--" says that no paths follow, so a ref that is
    // also the name of a file is not ambiguous.
    const std::optional<QByteArray> output = outputOf(
        {QStringLiteral("log"), QStringLiteral("--pretty=format:") + QLatin1String(gitLogFormat),
         QStringLiteral("-n"), QStringLiteral("200"), endOfOptions, ref, QStringLiteral("--")},
        folder);
    return output ? parseGitLog(*output) : QList<GitCommit>{};
}

std::optional<GitCommitDetail> gitCommitDetail(const QString &folder, const QString &revision)
{
    const std::optional<QByteArray> output =
        outputOf({QStringLiteral("log"), QStringLiteral("-1"),
                  QStringLiteral("--pretty=format:") + QLatin1String(gitDetailFormat), endOfOptions,
                  revision, QStringLiteral("--")},
                 folder);
    if (!output)
        return std::nullopt;
    // The current time is handed over as the fallback for a date that does not parse.
    return parseGitCommitDetail(*output, QDateTime::currentDateTimeUtc());
}

QList<GitFileChange> gitChangedFiles(const QString &folder, const QString &from, const QString &to)
{
    // -M makes git report renames as one record with two paths, and -z ends paths with NUL and
    // leaves them unquoted, as parseGitNameStatus() expects. The options have to stand before
    // endOfOptions.
    const std::optional<QByteArray> output =
        outputOf(QStringList{QStringLiteral("diff"), QStringLiteral("--name-status"),
                             QStringLiteral("-M"), QStringLiteral("-z")} +
                     contentGuards + QStringList{endOfOptions, from, to, QStringLiteral("--")},
                 folder);
    return output ? parseGitNameStatus(*output) : QList<GitFileChange>{};
}

QList<GitFileChange> gitWorkingTreeStatus(const QString &folder)
{
    // Submodules are left out of the status, whatever changed in them.
    const std::optional<QByteArray> output =
        outputOf({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"),
                  QStringLiteral("--ignore-submodules=all")},
                 folder);
    return output ? parseGitPorcelain(*output) : QList<GitFileChange>{};
}

std::optional<QByteArray> gitShowFile(const QString &folder, const QString &revision,
                                      const QString &path)
{
    // Git reads the path from the top of the revision's tree, not from the folder: "HEAD:src/a.c".
    // A path the revision does not hold makes git fail and gives no value.
    return outputOf(QStringList{QStringLiteral("show")} + contentGuards +
                        QStringList{endOfOptions, revision + QLatin1Char(':') + path},
                    folder);
}

std::optional<QByteArray> gitShowStage(const QString &folder, int stage, const QString &path)
{
    // Stage 2 of "src/a.c" is asked for as ":2:src/a.c". The path is added after arg(), so a "%1"
    // in a file name is not replaced.
    return outputOf(QStringList{QStringLiteral("show")} + contentGuards +
                        QStringList{endOfOptions, QStringLiteral(":%1:").arg(stage) + path},
                    folder);
}

} // namespace quorvane
