// The pixel comparison: the diff kernel on two 4096 × 4096 canvases (Google Benchmark), and
// a driver that runs the whole comparison of two files as the image screen's worker does.
//   bench_image                             the benchmarks
//   bench_image --make-pngs DIR             writes DIR/a.png and DIR/b.png (4096 × 4096)
//   bench_image --compare-files A B         reads, decodes and compares; prints the statistics
#include "views/documents/image/image_comparison.h"
#include "views/documents/image/pixel_diff.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace quorvane;

namespace {

constexpr int side = 4096;

// A photograph-like picture: smooth gradients and rings with a little noise.
QImage picture(unsigned seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double ring = std::sin(std::hypot(x - 1800.0, y - 2300.0) / 60.0);
            const int r = std::clamp(int(x * 255 / side + noise(random)), 0, 255);
            const int g = std::clamp(int(y * 255 / side + noise(random)), 0, 255);
            const int b = std::clamp(int(128 + 100 * ring + noise(random)), 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// The same picture with a few retouched patches.
QImage retouched(QImage image)
{
    for (int patch = 0; patch < 40; ++patch) {
        const int x0 = (patch * 977) % (side - 200), y0 = (patch * 1931) % (side - 200);
        for (int y = y0; y < y0 + 150; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = x0; x < x0 + 150; ++x)
                row[x] = qRgb(255 - qRed(row[x]), qGreen(row[x]), qBlue(row[x]) / 2);
        }
    }
    return image;
}

void BM_PixelDiff4096(benchmark::State &state)
{
    const QImage left = picture(1);
    PixelDiffJob job;
    job.left = padToCanvas(left, side, side);
    job.right = padToCanvas(retouched(left), side, side);
    job.width = side;
    job.height = side;
    for (auto _ : state) {
        PixelDiffResult result = pixelDiff(job);
        benchmark::DoNotOptimize(result.rms);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PixelDiff4096)->Unit(benchmark::kMillisecond);

int makePngs(const QString &dir)
{
    const QImage a = picture(1);
    if (!QImageWriter(dir + QStringLiteral("/a.png")).write(a) ||
        !QImageWriter(dir + QStringLiteral("/b.png")).write(retouched(a)))
        return 1;
    return 0;
}

int compareFiles(const QString &a, const QString &b)
{
    try {
        const ImageComparison c = decodeAndDiffImages(a, b);
        std::printf("rms %.4f  maxDelta %d  percentDiffering %.4f  sizeMismatch %d\n", c.result.rms,
                    c.result.maxDelta, c.result.percentDiffering, int(c.result.sizeMismatch));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-pngs") == 0) {
        QCoreApplication app(argc, argv);
        return makePngs(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--compare-files") == 0) {
        QCoreApplication app(argc, argv);
        return compareFiles(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
