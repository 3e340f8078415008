// Extraction of a ZIP archive into a fresh temporary folder, as the archive
// screen runs it: `bench_archive_extract --extract ARCHIVE` extracts once and
// prints the folder (timed by bench/compare_archive.sh against `unzip -q`,
// removing the folders is not timed); without arguments
// the Google Benchmark extracts a generated archive of 2,000 small files.
#include "views/folder/archive/archive_extraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

int extractOnce(const QString &archive, bool keep = false)
{
    QFuture<quorvane::ArchiveExtractionResult> future = quorvane::extractArchiveToTemp(archive);
    future.waitForFinished();
    const quorvane::ArchiveExtractionResult result = future.result();
    if (result.error) {
        std::fprintf(stderr, "%s\n", result.error->toLocal8Bit().constData());
        return 1;
    }
    if (keep)
        std::printf("%s\n", result.folder.toLocal8Bit().constData());
    else
        quorvane::deleteArchiveTempDir(result.folder);
    return 0;
}

void BM_ExtractSmallFiles(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.zip"));
    archive *w = archive_write_new();
    archive_write_set_format_zip(w);
    archive_write_open_filename(w, QFile::encodeName(path).constData());
    for (int i = 0; i < 2000; ++i) {
        const QByteArray text = "file " + QByteArray::number(i) + "\n" + QByteArray(i % 400, 'p');
        archive_entry *entry = archive_entry_new();
        const QByteArray name = "d" + QByteArray::number(i / 100) + "/f" + QByteArray::number(i);
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, text.size());
        archive_write_header(w, entry);
        archive_write_data(w, text.constData(), size_t(text.size()));
        archive_entry_free(entry);
    }
    archive_write_close(w);
    archive_write_free(w);
    for (auto _ : state) {
        if (extractOnce(path) != 0)
            state.SkipWithError("extraction failed");
    }
}
BENCHMARK(BM_ExtractSmallFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--extract") == 0)
        return extractOnce(QString::fromLocal8Bit(argv[2]), true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
