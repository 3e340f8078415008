// Decodes one image file the way the image screen does, under an address-space
// limit, and prints the outcome and the peak resident memory, so that a test
// can see what a crafted file costs without risking its own process.
#include "views/documents/image/image_decoding.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const rlim_t limit = rlim_t(std::strtoull(argv[2], nullptr, 10)) << 20;
    const rlimit addressSpace{limit, limit};
    setrlimit(RLIMIT_AS, &addressSpace);
    QCoreApplication app(argc, argv);
    try {
        const QImage image =
            quorvane::decodeImageBytes(quorvane::readImageFile(QString::fromLocal8Bit(argv[1])));
        std::printf("ok %dx%d\n", image.width(), image.height());
    } catch (const quorvane::ImageLoadError &error) {
        std::printf("error %s\n", qPrintable(error.kindName()));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("maxrss %ld\n", usage.ru_maxrss / 1024);
    return 0;
}
