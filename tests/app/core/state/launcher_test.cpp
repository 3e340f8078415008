#include "platform/launcher.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Runs the editor and waits for its answer (the guard timer only keeps a
// broken run from hanging the suite).
std::optional<std::optional<QString>> runEditor(const QString &path, const QString &command)
{
    std::optional<std::optional<QString>> answer;
    QEventLoop loop;
    openWithExternalEditor(path, command, &loop, [&](std::optional<QString> error) {
        answer = std::move(error);
        loop.quit();
    });
    if (!answer) {
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return answer;
}

QString writeScript(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("editor.sh"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(body);
    return path;
}

} // namespace

TEST(LauncherTest, EditorCommandIsSplitAndPathStaysOneArgument)
{
    const QString path = QStringLiteral("/data/a b;rm -rf x $(id) \"q\".txt");
    const struct
    {
        QString command;
        QStringList arguments;
    } cases[] = {
        {"code --wait", {"code", "--wait", path}},
        {"\"/opt/My Editor/ed\" -n", {"/opt/My Editor/ed", "-n", path}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(externalEditorArguments(c.command, path), c.arguments) << c.command.toStdString();
}

TEST(LauncherTest, EditorFailureReportsTrimmedErrorText)
{
    QTemporaryDir dir;
    const QString script =
        writeScript(dir, "printf '  %s\\n' \"$1\" >&2\n[ \"$1\" = ok ] && exit 0\nexit 3\n");
    const QString command = QStringLiteral("/bin/sh \"%1\"").arg(script);

    const QString tricky = dir.filePath(QStringLiteral("a b; touch pwned $(touch pwned2)"));
    const auto failed = runEditor(tricky, command);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(*failed, tricky);
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned2")));

    const auto succeeded = runEditor(QStringLiteral("ok"), command);
    ASSERT_TRUE(succeeded.has_value());
    EXPECT_EQ(*succeeded, std::nullopt);
}

TEST(LauncherTest, EditorThatCannotStartIsReported)
{
    const auto answer = runEditor(QStringLiteral("/tmp/x.txt"),
                                  QStringLiteral("/nonexistent/quorvane-editor --flag"));
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_FALSE((*answer)->isEmpty());
}
