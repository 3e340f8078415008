// Fetches one file from the loopback vsftpd peer over plain FTP, connection set-up and
// login included, the way a side of a comparison is fetched. Run by bench/compare_ftp.sh,
// which starts the peer, makes the file and times curl on the same file; on its own it
// reads QUORVANE_BENCH_FTP_PORT and QUORVANE_BENCH_FTP_PATH (anonymous access).
#include "remote/ftp/ftp_fetch.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

void BM_FtpFetch(benchmark::State &state)
{
    const QString port = qEnvironmentVariable("QUORVANE_BENCH_FTP_PORT");
    if (port.isEmpty()) {
        state.SkipWithError("QUORVANE_BENCH_FTP_* not set (run bench/compare_ftp.sh)");
        return;
    }
    const std::optional<RemoteSource> parsed =
        parseRemoteLocation(QStringLiteral("ftp://127.0.0.1:") + port +
                            qEnvironmentVariable("QUORVANE_BENCH_FTP_PATH"));
    if (!parsed || !std::holds_alternative<FtpSource>(*parsed)) {
        state.SkipWithError("QUORVANE_BENCH_FTP_PATH is no FTP path");
        return;
    }
    const FtpSource source = std::get<FtpSource>(*parsed);
    qint64 bytes = 0;
    for (auto _ : state) {
        const RemoteFetchResult result = fetchFtpFile(source, NoCredential{});
        bytes += result.bytes.size();
        benchmark::DoNotOptimize(result.bytes.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FtpFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
