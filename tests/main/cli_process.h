#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorvane::cli_process {

struct RunResult
{
    QByteArray out;
    QByteArray err;
    int code = -1;
};

inline QString programPath()
{
    return QStringLiteral(QUORVANE_BINARY_DIR "/quorvane");
}

// The same program with its windowed module built with the test hooks
// (QUORVANE_TEST_DRIVER, QUORVANE_TEST_AGREEMENT).
inline QString hookedProgramPath()
{
    return QStringLiteral(QUORVANE_BINARY_DIR "/tests/main/hooked/quorvane");
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A scratch folder with its own runtime, configuration and temporary folders, so
// that no run touches the user's files and each run's side effects can be seen.
class ProgramFixture : public ::testing::Test
{
protected:
    QTemporaryDir root;
    QString work = makeDir(QStringLiteral("work"));
    QString runtime = makeDir(QStringLiteral("runtime"));
    QString config = makeDir(QStringLiteral("config"));
    QString temp = makeDir(QStringLiteral("tmp"));

    QString makeDir(const QString &name)
    {
        const QString path = root.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        return writeFile(work + QLatin1Char('/') + name, bytes);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("HOME"), root.path());
        return env;
    }

    // The headless mode must not need a display: with none and the X11
    // platform asked for, any GUI object would end the process.
    QProcessEnvironment headlessEnvironment() const
    {
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // With an outputFile, standard output goes there instead of to the result.
    RunResult run(const QStringList &arguments, const QProcessEnvironment &env,
                  const QString &outputFile = QString(),
                  const QString &program = programPath()) const
    {
        QProcess process;
        process.setWorkingDirectory(work);
        process.setProcessEnvironment(env);
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        process.start(program, arguments);
        RunResult result;
        if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "program did not finish: " << arguments.join(' ').toStdString();
            return result;
        }
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

    RunResult headless(QStringList arguments, const QString &outputFile = QString()) const
    {
        arguments.prepend(QStringLiteral("--headless"));
        return run(arguments, headlessEnvironment(), outputFile);
    }

    // A headless run through the shell: arguments are shell words, so they can
    // hold bytes that are no valid text ($'\351').
    RunResult headlessInShell(const QByteArray &words) const
    {
        return run({QStringLiteral("-c"), QString::fromLatin1("exec \"$0\" --headless " + words),
                    programPath()},
                   headlessEnvironment(), QString(), QStringLiteral("/bin/bash"));
    }

    RunResult compare(const QString &left, const QString &right,
                      const QStringList &options = {}) const
    {
        return headless(QStringList{QStringLiteral("compare"), left, right} + options);
    }

    // The exit code of a structural `compare --exit-code` of two sources written
    // under the given names; the run must write nothing to standard error.
    int semanticExitCode(const QString &leftName, const QString &rightName, const QByteArray &left,
                         const QByteArray &right)
    {
        file(leftName, left);
        file(rightName, right);
        const RunResult r = compare(
            leftName, rightName,
            {QStringLiteral("--algo"), QStringLiteral("semantic"), QStringLiteral("--exit-code")});
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        return r.code;
    }

    static QByteArray usage()
    {
        return readAll(QStringLiteral(QUORVANE_TEST_DATA_DIR "/usage.txt"));
    }
};

// A pair of sources and the exit code their structural comparison must give:
// 0 for a pair that differs only by a named rewrite, 1 for a real change.
struct SemanticPair
{
    const char *name;
    const char *left;
    const char *right;
    int code;
};

#define EXPECT_RUN(result, expectedCode, expectedOut, expectedErr)                                 \
    do {                                                                                           \
        const auto &r_ = (result);                                                                 \
        EXPECT_EQ(r_.code, (expectedCode));                                                        \
        EXPECT_EQ(r_.out, QByteArray(expectedOut));                                                \
        EXPECT_EQ(r_.err, QByteArray(expectedErr));                                                \
    } while (false)

} // namespace quorvane::cli_process
