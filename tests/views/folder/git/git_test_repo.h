#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorvane::testing {

// A repository made by the test with Debian's git, isolated from the user's
// and the system's configuration, with a fixed author and dates.
class GitTestRepo
{
public:
    GitTestRepo()
    {
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
        qputenv("GIT_AUTHOR_NAME", "Ada Tester");
        qputenv("GIT_AUTHOR_EMAIL", "ada@example.org");
        qputenv("GIT_COMMITTER_NAME", "Ada Tester");
        qputenv("GIT_COMMITTER_EMAIL", "ada@example.org");
        git({"init", "-q", "-b", "main"});
    }

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Runs git in the repository (or in a subfolder) and gives its output.
    QByteArray git(const QStringList &arguments, const QString &subfolder = {}) const
    {
        QProcess process;
        process.setWorkingDirectory(subfolder.isEmpty() ? path() : file(subfolder));
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral("git"), arguments);
        process.waitForFinished(-1);
        return process.readAllStandardOutput();
    }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file(name)).path());
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    // Commits everything with the given subject at a fixed author date.
    void commitAll(const QString &message, const QString &date = "2024-05-01 12:34:56 +0200")
    {
        git({"add", "-A"});
        qputenv("GIT_AUTHOR_DATE", date.toUtf8());
        qputenv("GIT_COMMITTER_DATE", date.toUtf8());
        git({"commit", "-q", "--allow-empty-message", "-m", message});
    }

    QString head() const { return QString::fromUtf8(git({"rev-parse", "HEAD"})).trimmed(); }

private:
    QTemporaryDir m_dir;
};

} // namespace quorvane::testing
