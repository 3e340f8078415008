// Files of real producers (tests/pdf/producers, made by make_fixtures.sh): the
// text of one document as gropdf, Ghostscript and qpdf wrote it, with glyphs of
// the symbol and dingbats fonts, and its comparison across the producers; and
// pages by pdfTeX and ReportLab; right-to-left runs as Ghostscript wrote them.

#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_text_compare.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

QString producerFile(const char *name)
{
    return QStringLiteral(QUORVANE_SOURCE_DIR "/tests/pdf/producers/") + QLatin1String(name);
}

PdfExtraction extracted(const char *name)
{
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    return NativePdfExtractionStrategy().extract(producerFile(name));
}

QStringList linesOf(const PdfExtraction &extraction)
{
    QStringList out;
    for (const PdfTextLine &line : buildPdfTextLines(extraction.pages, extraction.pageSizes, false))
        out.append(line.text);
    return out;
}

constexpr const char *kRuns[] = {"groff.pdf", "groff-gs.pdf", "groff-qpdf.pdf"};

TEST(PdfProducers, EveryRunReadsAsTheDocument)
{
    for (const char *run : kRuns) {
        SCOPED_TRACE(run);
        const QStringList lines = linesOf(extracted(run));
        ASSERT_EQ(lines.size(), 4);
        // The symbol font's Greek and mathematics, by the names of the glyph list
        // (Omega is the ohm sign, the list's first meaning).
        for (const char16_t c : {u'α', u'β', u'γ', u'\u2126', u'∞', u'≤'})
            EXPECT_TRUE(lines[0].contains(QChar(c))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].startsWith(
            QString::fromUtf8("Greek and mathematics from the symbol font: α β γ")));
        // Two operators that split a word ("Set v" and "ersion") make one word.
        EXPECT_EQ(lines[1], QStringLiteral("Set version of the package."));
        // The dingbats font without an encoding reads through its own.
        EXPECT_EQ(lines[2], QString::fromUtf8("■ ● ✔ bullets from the dingbats font"));
        EXPECT_EQ(lines[3], QString::fromUtf8("Naïve straße, Øresund, café."));
    }
}

TEST(PdfProducers, RunsOfOneDocumentCompareEqual)
{
    const PdfExtraction first = extracted(kRuns[0]);
    for (const char *run : {kRuns[1], kRuns[2]}) {
        const PdfCompareResult result = comparePdfTextsNow(first, extracted(run), DiffOptions());
        EXPECT_TRUE(result.blocks.isEmpty()) << run << ": " << result.blocks.size() << " blocks";
    }
}

// pdfTeX's kerned words and accents over letters, ReportLab's TrueType subset
// whose only cmap is the Macintosh table: the lines pdftotext reads.
TEST(PdfProducers, PdftexAndReportLabPagesReadAsTheirText)
{
    const struct
    {
        const char *file;
        QStringList lines;
    } cases[] = {
        {"pdflatex.pdf",
         {QStringLiteral("Set version of the package."),
          QStringLiteral("The University of Oxford."),
          QString::fromUtf8("Naı̈ve straße, café, překódovánı́."),
          QString::fromUtf8("The office’s first effort.")}},
        {"reportlab.pdf",
         {QStringLiteral("Set version of the package."),
          QString::fromUtf8("Naïve straße, Øresund, café, překódování."),
          QStringLiteral("The University of the standard font.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const PdfExtraction extraction = extracted(c.file);
        EXPECT_EQ(extraction.status, PdfExtractionStatus::ok);
        EXPECT_EQ(linesOf(extraction), c.lines);
    }
}

// Right-to-left runs read in reading order, as pdftotext reads them (less its
// embedding marks): glyphs standing left to right or placed in reading order,
// a number kept whole, a mixed line read in the direction of its page.
TEST(PdfProducers, RightToLeftRunsReadInReadingOrder)
{
    const PdfExtraction extraction = extracted("rtl.pdf");
    ASSERT_EQ(extraction.pages.size(), 2);
    const QStringList expected[] = {
        {QString::fromUtf8("שלום עולם יפה"), QString::fromUtf8("של התוכנה Version 2"),
         QString::fromUtf8("פרק 12 עמוד"), QString::fromUtf8("ספר טוב")},
        {QStringLiteral("An English page with one line of mixed text in it."),
         QString::fromUtf8("Mixed: שלום של התוכנה"),
         QStringLiteral("The rest of the page is English text, line after line.")},
    };
    for (int page = 0; page < 2; ++page) {
        QStringList lines;
        for (const PdfTextLine &line :
             buildPdfTextLines({extraction.pages[page]}, {extraction.pageSizes[page]}, false))
            lines.append(line.text);
        EXPECT_EQ(lines, expected[page]) << "page " << page + 1;
    }
}

} // namespace
