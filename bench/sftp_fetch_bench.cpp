// Fetches one file from the loopback sshd peer, connection set-up included, the way a side
// of a comparison is fetched. Run by bench/compare_sftp.sh, which starts the peer, makes the
// file and times OpenSSH's sftp on the same file; on its own it reads
// QUORVANE_BENCH_SFTP_PORT, QUORVANE_BENCH_SFTP_USER, QUORVANE_BENCH_SFTP_KEY and
// QUORVANE_BENCH_SFTP_FILE.
#include "remote/ssh/sftp_client.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

class TrustingCheck : public SshHostKeyCheck
{
public:
    void verify(const QString &, int, const SshHostKey &) override {}
};

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

void BM_SftpFetch(benchmark::State &state)
{
    if (env("QUORVANE_BENCH_SFTP_PORT").isEmpty()) {
        state.SkipWithError("QUORVANE_BENCH_SFTP_* not set (run bench/compare_sftp.sh)");
        return;
    }
    SshSource source;
    source.user = env("QUORVANE_BENCH_SFTP_USER");
    source.host = QStringLiteral("127.0.0.1");
    source.port = env("QUORVANE_BENCH_SFTP_PORT").toInt();
    source.path = env("QUORVANE_BENCH_SFTP_FILE");
    const RemoteCredential credential =
        SshKeyCredential{env("QUORVANE_BENCH_SFTP_KEY"), std::nullopt};
    TrustingCheck check;
    qint64 bytes = 0;
    for (auto _ : state) {
        const RemoteFetchResult result = fetchSftpFile(source, credential, check);
        bytes += result.bytes.size();
        benchmark::DoNotOptimize(result.bytes.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SftpFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
