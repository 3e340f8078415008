// Compressed bombs in a whole document: the extraction and the renderer stay
// within a memory bound on each, in a child process whose address space is
// capped, and end normally with the bombed pages failed.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_text_extraction.h"
#include "pdf/render/pdf_page_renderer.h"
#include "tests/pdf/render/pdf_render_test_support.h"
#include "tests/support/child_process.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

using namespace quorvane;

namespace {

// What the work may add to the child's resident memory: one stream at the
// decoders' cap of 256 MiB and what is built from it.
constexpr long kPeakGrowthMb = 300;

// Deflates count copies of chunk without holding them.
QByteArray deflateRepeated(const QByteArray &chunk, int count)
{
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray out;
    char buffer[1 << 16];
    for (int i = 0; i < count; ++i) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        z.avail_in = uInt(chunk.size());
        const int flush = i + 1 == count ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, int(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Two flate layers over megabytes of spaces.
QByteArray twiceDeflatedSpaces(int megabytes)
{
    return test::zlibDeflate(deflateRepeated(QByteArray(1 << 20, ' '), megabytes));
}

long residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * ::sysconf(_SC_PAGESIZE) / (1 << 20) : 0;
}

long addressSpaceMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(0).toLong() * ::sysconf(_SC_PAGESIZE) / (1 << 20);
}

// Runs the work in a child allowed the address space it has plus a margin;
// the child reports the work's text and how far its resident memory grew.
quorvane::testing::ChildOutcome underMemoryBound(const std::function<std::string()> &work)
{
    return quorvane::testing::runInChild([&](int fd) {
        const long start = residentMb();
        const rlim_t limit = rlim_t(addressSpaceMb() + 1024) << 20;
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_AS, &bound);
        std::string text;
        try {
            text = work();
        } catch (const PdfException &error) {
            text = error.toString().toStdString();
        } catch (...) {
            text = "unexpected exception";
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        quorvane::testing::report(fd, text + "\n" + std::to_string(usage.ru_maxrss / 1024 - start));
    });
}

TEST(PdfBombBounds, BombedPagesFailAloneWithinTheMemoryBound)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    rendertest::loadTestFaces();
    const QByteArray twoLayers = "/Filter [/FlateDecode /FlateDecode]";
    contentfixture::Page overCap{twiceDeflatedSpaces(300)};
    overCap.contentEntries = twoLayers;
    const QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> hugeImage = {
        {11,
         {"/Type /XObject /Subtype /Image /Width 60000 /Height 60000 /ColorSpace /DeviceRGB "
          "/BitsPerComponent 8 " +
              twoLayers,
          twiceDeflatedSpaces(16)}}};
    contentfixture::Page large{twiceDeflatedSpaces(120)};
    large.contentEntries = twoLayers;
    // One 60 MB stream named eight times: each part is under the cap, the page is not.
    contentfixture::Page repeated{"0 0 m"};
    repeated.contents = "[10 0 R 10 0 R 10 0 R 10 0 R 10 0 R 10 0 R 10 0 R 10 0 R]";
    const QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> sixtyMb = {
        {10, {twoLayers, twiceDeflatedSpaces(60)}}};
    const QByteArray joinedOverCap =
        "PdfFormatException: joined page content exceeds 268435456 bytes";
    const struct
    {
        const char *name;
        QByteArray pdf;
        const char *extracted;
        std::string rendered;
    } cases[] = {
        {"a content stream inflating to 300 MiB", contentfixture::pdf({overCap}),
         "pages 1, failed 0",
         "PdfFormatException: FlateDecode failed: decoded data exceed 268435456 bytes"},
        // Ten gigabytes of pixels; the few megabytes the stream holds are drawn.
        {"a 60000 x 60000 image",
         contentfixture::pdf({{"q 200 0 0 200 0 0 cm /Im Do Q"}}, {}, hugeImage), "pages 1",
         "rendered"},
        // Each page's content is let go once the page is read.
        {"four pages of 120 MB content", contentfixture::pdf({large, large, large, large}),
         "pages 4", "rendered"},
        {"one page naming a 60 MB stream eight times", contentfixture::pdf({repeated}, {}, sixtyMb),
         "pages 1, failed 0", joinedOverCap.toStdString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.pdf.size(), 100'000);
        const auto extracted = underMemoryBound([&] {
            const PdfExtraction extraction = NativePdfExtractionStrategy().extractBytes(c.pdf);
            std::string text = "pages " + std::to_string(extraction.pageCount);
            for (int i = 0; i < extraction.failedPages.size(); ++i)
                text += (i == 0 ? ", failed " : " ") + std::to_string(extraction.failedPages[i]);
            return text;
        });
        const auto rendered = underMemoryBound([&] {
            openPdfRenderDocument(c.pdf).renderPageNow(0, 0.5);
            return std::string("rendered");
        });
        const struct
        {
            const quorvane::testing::ChildOutcome &outcome;
            std::string expected;
        } runs[] = {{extracted, c.extracted}, {rendered, c.rendered}};
        for (const auto &run : runs) {
            EXPECT_TRUE(run.outcome.exited) << "the child ended by a signal";
            const std::size_t end = run.outcome.text.rfind('\n');
            ASSERT_NE(end, std::string::npos);
            EXPECT_EQ(run.outcome.text.substr(0, end), run.expected);
            EXPECT_LT(std::stol(run.outcome.text.substr(end + 1)), kPeakGrowthMb);
        }
    }
}

} // namespace
