#include "cli_process.h"

#include <QDirIterator>

namespace quorvane::cli_process {
namespace {

class WindowedAgreement : public ProgramFixture
{
protected:
    // The preferences store's text, wherever under the configuration folder it lives.
    QByteArray storedPreferences() const
    {
        QByteArray all;
        QDirIterator it(config, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            all += readAll(it.next());
        return all;
    }
};

TEST_F(WindowedAgreement, DeclineQuitsWithZeroAndAsksAgainNextStart)
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVANE_TEST_AGREEMENT"), QStringLiteral("declineAndQuit"));
    for (int start = 0; start < 2; ++start) {
        // A page that did not come up would leave the program running: no exit at all.
        const RunResult r = run({}, env, QString(), hookedProgramPath());
        EXPECT_EQ(r.code, 0) << start << r.err.toStdString();
        EXPECT_FALSE(storedPreferences().contains("eulaAccepted=true")) << start;
    }
}

} // namespace
} // namespace quorvane::cli_process
