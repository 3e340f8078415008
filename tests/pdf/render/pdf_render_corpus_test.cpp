// Every page of the released corpus (tests/pdf/corpus.md) rendered and set
// beside pdftoppm's rendering of it: both reduced to 8 x 8-pixel cell averages,
// a page agrees when the mean difference of its cells is at most 8 grey levels.
// build/pdf_render_corpus/report.md lists every page above that with its score
// and the likely cause.

#include "pdf/pdf_document.h"
#include "pdf/pdf_object.h"
#include "pdf/pdf_xref.h"
#include "tests/pdf/pdf_test_support.h"
#include "tests/pdf/render/pdf_render_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTextStream>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace quorvane;

namespace {

// Renders the corpus files page by page at one pixel per point, has pdftoppm render the same bytes
// at 72 dpi, and scores each pair of grey images. For each file the references are written first,
// then worker threads fill one outcome per page, and after they have joined, the test's own thread
// does the scoring and collects the report rows. A second parse of the file serves only to suggest
// causes for pages that differ. The report is written before the final checks, so it is there to
// read when they fail.
constexpr double kAgreeingMean = 8;
// The share of all pages that must agree, 194 of 200 for example. Pages that failed to render
// count in the total.
constexpr double kAgreeingShare = 0.97;
constexpr int kCell = 8;
constexpr int kWorkers = 4;

// One page's result, either the image or the error text. Workers store errors here so that the
// test's thread can report them after the join.
struct PageOutcome
{
    QImage image; // grey, 72 dpi
    QString error;
};

// Mean over 8 x 8 cells of the difference of the cells' mean grey levels.
double cellScore(const QImage &a, const QImage &b)
{
    // Only the area common to both images is compared, so sizes that differ by a rounded pixel do
    // no harm.
    const int width = std::min(a.width(), b.width());
    const int height = std::min(a.height(), b.height());
    double total = 0;
    int cells = 0;
    // Only whole cells count: a width of 612 gives 76 cells, and the last 4 columns are left out.
    for (int cy = 0; cy + kCell <= height; cy += kCell) {
        for (int cx = 0; cx + kCell <= width; cx += kCell) {
            double sa = 0, sb = 0;
            for (int y = cy; y < cy + kCell; ++y) {
                // Rows are read as one byte per pixel, so both images must be in
                // Format_Grayscale8.
                const uchar *ra = a.constScanLine(y);
                const uchar *rb = b.constScanLine(y);
                for (int x = cx; x < cx + kCell; ++x) {
                    sa += ra[x];
                    sb += rb[x];
                }
            }
            // The sums are subtracted, not the single pixels, so differences within a cell cancel
            // out. An edge that is smoothed or shifted slightly inside a cell costs little, while
            // missing ink costs its full amount.
            total += std::abs(sa - sb) / (kCell * kCell);
            ++cells;
        }
    }
    // Without a whole cell the result is 0, which avoids a division by zero.
    return cells ? total / cells : 0;
}

QString filterName(const PdfObjectPtr &filter, PdfXref &xref)
{
    const PdfObjectPtr resolved = xref.resolve(filter);
    if (!resolved)
        return {};
    if (const PdfName *name = resolved->asName())
        return name->text();
    if (const PdfArray *array = resolved->asArray(); array && array->size() > 0)
        return filterName(array->at(array->size() - 1), xref);
    return {};
}

// What the page draws that the renderer does not draw as pdftoppm does.
QString likelyCause(const PdfPage &page, PdfXref &xref)
{
    // The causes are inferred from the page's own resources, whether or not the content uses them,
    // so they are hints for the reader of the report and play no part in the score.
    QStringList causes;
    if (!page.resources)
        return QStringLiteral("unexplained");
    const PdfObjectPtr fonts = xref.resolve(page.resources->get("Font"));
    if (const PdfDictionary *fontDict = fonts ? fonts->asDictionary() : nullptr) {
        for (const auto &[name, value] : fontDict->entries()) {
            const PdfObjectPtr font = xref.resolve(value);
            const PdfDictionary *dict = font ? font->asDictionary() : nullptr;
            if (!dict)
                continue;
            const PdfObjectPtr subtype = xref.resolve(dict->get("Subtype"));
            // Type 3 fonts define their glyphs as content streams, so the checks for embedded
            // programs below do not apply to them.
            if (subtype && subtype->asName() && subtype->asName()->name() == "Type3") {
                causes << QStringLiteral("Type 3 glyphs not drawn");
                continue;
            }
            const PdfObjectPtr descriptor = xref.resolve(dict->get("FontDescriptor"));
            const PdfDictionary *fd = descriptor ? descriptor->asDictionary() : nullptr;
            if (fd && fd->containsKey("FontFile"))
                causes << QStringLiteral("substitute faces for unread Type 1 programs");
            else if (!fd || (!fd->containsKey("FontFile2") && !fd->containsKey("FontFile3")))
                causes << QStringLiteral("substitute faces for fonts without a program");
        }
    }
    const PdfObjectPtr xobjects = xref.resolve(page.resources->get("XObject"));
    if (const PdfDictionary *dict = xobjects ? xobjects->asDictionary() : nullptr) {
        for (const auto &[name, value] : dict->entries()) {
            const PdfObjectPtr object = xref.resolve(value);
            const PdfStream *stream = object ? object->asStream() : nullptr;
            if (!stream)
                continue;
            const QString filter = filterName(stream->dictionary().get("Filter"), xref);
            if (filter == "JPXDecode" || filter == "JBIG2Decode" || filter == "CCITTFaxDecode")
                causes << QStringLiteral("placeholder for ") + filter + QStringLiteral(" images");
            // Tested apart from the filter, so one image can contribute both causes.
            if (stream->dictionary().containsKey("SMask"))
                causes << QStringLiteral("soft masks not applied");
        }
    }
    // Several fonts or images often share a cause; each is named once.
    causes.removeDuplicates();
    return causes.isEmpty() ? QStringLiteral("unexplained") : causes.join(QStringLiteral("; "));
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to ten minutes. A program that cannot be started also ends up here. ADD_FAILURE
    // only records the failure, so the caller has to stop on the false result.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

TEST(PdfRenderCorpus, RendersEveryPageCloseToPdftoppm)
{
    rendertest::loadTestFaces();
    const QString root = QStringLiteral(QUORVANE_BINARY_DIR "/pdf_render_corpus");
    // Clears the output of an earlier run, so that an old reference image cannot be taken for a
    // new one.
    QDir(root).removeRecursively();
    QDir().mkpath(root);

    int pages = 0, agreeing = 0;
    QString rows;
    QStringList failures;
    for (const PdfCorpusFile &corpusFile : pdfCorpus) {
        const char *source = corpusFile.path;
        const QByteArray bytes = readPacked(QString::fromLatin1(source));
        ASSERT_FALSE(bytes.isEmpty()) << source;
        const QString name = pdfCorpusName(QString::fromLatin1(source));
        const QString folder = pdfCorpusFolder(root, QString::fromLatin1(source));
        const QString original = folder + QStringLiteral("/original.pdf");
        {
            // The inner scope closes the file, which flushes it to disk before pdftoppm opens it.
            QFile file(original);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ASSERT_TRUE(runTool(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                             original, folder + QStringLiteral("/ref")}));
        const PdfRenderDocument document = openPdfRenderDocument(bytes);
        const PdfDocument parsed = PdfDocument::open(bytes);
        // Sized before the workers start and neither copied nor resized while they run: each then
        // writes its own element without a lock, and the vector never detaches.
        QVector<PageOutcome> outcomes(document.pageCount());
        std::atomic<int> next = 0;
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&] {
                // The atomic increment hands each page index to exactly one worker, and a slow
                // page does not hold up the others.
                for (int i = next++; i < outcomes.size(); i = next++) {
                    try {
                        const PdfRenderedPage page = document.renderPageNow(i);
                        outcomes[i].image = rasterizePdfPage(page.drawing, document.pageSizes[i], 1)
                                                .convertToFormat(QImage::Format_Grayscale8);
                    } catch (const PdfException &error) {
                        // An exception that leaves a std::thread ends the whole process, so the
                        // error is kept as text.
                        outcomes[i].error = error.toString();
                    }
                }
            });
        }
        // The workers hold references to locals of this loop, so they must finish before the
        // outcomes are read and before those locals go away.
        for (std::thread &worker : workers)
            worker.join();
        // pdftoppm pads page numbers to the width of the page count: with 120 pages, page 7 is
        // ref-007.pgm.
        const int digits = int(QString::number(document.pageCount()).size());
        for (int i = 0; i < outcomes.size(); ++i) {
            ++pages;
            const PageOutcome &outcome = outcomes[i];
            if (!outcome.error.isEmpty()) {
                failures << name + QStringLiteral(" page ") + QString::number(i + 1) +
                                QStringLiteral(": ") + outcome.error;
                continue;
            }
            const QString refPath = folder + QStringLiteral("/ref-") +
                                    QStringLiteral("%1").arg(i + 1, digits, 10, QLatin1Char('0')) +
                                    QStringLiteral(".pgm");
            const QImage reference = QImage(refPath).convertToFormat(QImage::Format_Grayscale8);
            ASSERT_FALSE(reference.isNull()) << refPath.toStdString();
            const double score = cellScore(outcome.image, reference);
            if (score <= kAgreeingMean) {
                ++agreeing;
                continue;
            }
            // Saved beside the reference so that the two can be compared by eye; agreeing pages
            // leave no image of ours.
            outcome.image.save(folder + QStringLiteral("/ours-%1.png").arg(i + 1));
            rows += QStringLiteral("| %1 | %2 | %3 | %4 |\n")
                        .arg(name)
                        .arg(i + 1)
                        .arg(score, 0, 'f', 2)
                        .arg(likelyCause(parsed.pages()[i], *parsed.xref()));
        }
    }

    QFile report(root + QStringLiteral("/report.md"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&report);
    out << "# Rendering against pdftoppm -r 72 -gray\n\n"
        << agreeing << " of " << pages << " pages agree (mean cell difference at most "
        << kAgreeingMean << " grey levels over 8 x 8-pixel cells).\n\n";
    if (!failures.isEmpty())
        out << "Pages that did not render:\n\n- " << failures.join(QStringLiteral("\n- "))
            << "\n\n";
    out << "| file | page | score | likely cause |\n|---|---|---|---|\n" << rows;
    report.close();

    // A page that fails to render fails the test by itself, however high the agreeing share is.
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(agreeing, kAgreeingShare * pages)
        << agreeing << " of " << pages << "; see " << report.fileName().toStdString();
}

} // namespace
