// Extraction and comparison on the released corpus (corpus.md) and its
// rewrites: the characters of every readable page against pdftotext -raw, the
// comparison of a file with its rewrites and with a copy missing one page, and
// a copy whose first embedded font program is cut short.

#include "pdf/pdf_document.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_text_compare.h"
#include "pdf/pdf_xref.h"
#include "tests/pdf/pdf_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <cstdio>
#include <memory>

using namespace quorvane;

namespace {

// Every copy made from one source, whether a variant or a damaged one, lands in this one folder,
// so tests share files by path alone.
QString folderFor(const QString &source)
{
    return pdfCorpusFolder(QStringLiteral(QUORVANE_BINARY_DIR "/pdf_text_corpus"), source);
}

// True only if every byte was accepted: write gives -1 on error, which no size equals, while an
// empty array writes 0 bytes and counts as success. The file closes on return, so callers may
// rename it at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file; callers notice only
// through their later checks.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Failures are recorded with ADD_FAILURE, which does not stop the test, so a caller carries on
// with whatever output came back.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The limit is ten minutes. The wait also returns false when the program could not be started,
    // so a tool that is not installed is reported here as well. The second wait lets the killed
    // process end before the QProcess is destroyed.
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    // qpdf exits with 3 for warnings about damage it repaired.
    if (process.exitCode() != 0 && !(program == QLatin1String("qpdf") && process.exitCode() == 3))
        ADD_FAILURE() << program.toStdString() << ' ' << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// The original file and the rewrites made from it, made once per run.
// Tests of this file run in parallel processes over the same folder, so every
// file is made under a name of this process and renamed into place: a reader
// never sees half of one.
QString partialName(const QString &path)
{
    return path + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
}

void putInPlace(const QString &partial, const QString &path)
{
    // std::rename replaces an existing target on POSIX, where QFile::rename would refuse. If two
    // processes make the same file, the later one replaces the earlier and both are complete. A
    // nonzero result means the rename failed, and then the partial file is removed.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()))
        QFile::remove(partial);
}

// Returns the path of the labelled file, making it on first demand. A file already in the folder
// is reused without looking at the source or the tool again. The path comes back even if the tool
// produced nothing, and a label without a branch below makes nothing.
QString variant(const QString &source, const QString &label)
{
    const QString folder = folderFor(source);
    const QString original = folder + QStringLiteral("/original.pdf");
    if (!QFileInfo::exists(original)) {
        const QString partial = partialName(original);
        if (writeFile(partial, readPacked(source)))
            putInPlace(partial, original);
    }
    const QString path = folder + QLatin1Char('/') + label;
    if (label == QLatin1String("original.pdf") || QFileInfo::exists(path))
        return path;
    const QString out = partialName(path);
    const QString qpdf = QStringLiteral("qpdf");
    // The output name ends in .part- and a process number, so a tool cannot take the format from
    // the extension; -pdf and pdfwrite state it.
    if (label == QLatin1String("cairo.pdf"))
        run(QStringLiteral("pdftocairo"), {QStringLiteral("-pdf"), original, out});
    else if (label == QLatin1String("gs.pdf"))
        run(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
             QStringLiteral("-sOutputFile=") + out, original});
    else if (label == QLatin1String("qpdf-objstm.pdf"))
        run(qpdf, {QStringLiteral("--object-streams=generate"), original, out});
    else if (label == QLatin1String("qpdf-classic.pdf"))
        run(qpdf, {QStringLiteral("--object-streams=disable"), original, out});
    else if (label == QLatin1String("qdf.pdf"))
        run(qpdf,
            {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), original, out});
    // Without output nothing is renamed, so the path stays absent and the next call tries again.
    if (QFileInfo::exists(out))
        putInPlace(out, path);
    return path;
}

// A report of a corpus test in the build folder, opened for writing.
std::unique_ptr<QFile> openReport(const QString &name)
{
    // QFile does not create folders, hence mkpath first. The result of open is not passed on:
    // callers check isOpen themselves. WriteOnly empties a report left by an earlier run.
    const QString folder = QStringLiteral(QUORVANE_BINARY_DIR "/pdf_text_corpus");
    QDir().mkpath(folder);
    auto file = std::make_unique<QFile>(folder + QLatin1Char('/') + name);
    file->open(QIODevice::WriteOnly | QIODevice::Text);
    return file;
}

PdfExtraction extractFile(const QString &path)
{
    // The faces are loaded before each extraction, so the outcome does not depend on which test
    // runs first in a process.
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    return NativePdfExtractionStrategy().extract(path);
}

// Why a page cannot be measured: a font the reader does not read by design.
QString unreadableFontReason(PdfXref &xref, const PdfDictionary &resources, int depth,
                             QSet<const PdfObject *> &seen)
{
    // The page's own resources are depth 0, so forms nested up to twelve deep are looked into.
    // Anything deeper gives no reason and leaves the page readable.
    if (depth > 12)
        return {};
    if (const PdfDictionary *fonts = xref.resolve(resources.get("Font"))->asDictionary()) {
        for (const auto &[name, value] : fonts->entries()) {
            const PdfObjectPtr object = xref.resolve(value);
            const PdfDictionary *font = object->asDictionary();
            if (!font)
                continue;
            const PdfName *subtype = xref.resolve(font->get("Subtype"))->asName();
            const QByteArray kind = subtype ? subtype->name() : QByteArray();
            // One such font is enough to leave out the whole page, and the first one met supplies
            // the reason.
            if (kind == "Type3")
                return QStringLiteral("Type3 font /") + QString::fromLatin1(name);
            if (kind == "Type0") {
                // An encoding given as an embedded CMap stream is not a name, so the font stays
                // readable. A name such as /UniGB-UCS2-H gives "predefined CMap /UniGB-UCS2-H".
                const PdfName *encoding = xref.resolve(font->get("Encoding"))->asName();
                if (encoding && encoding->name() != "Identity-H" &&
                    encoding->name() != "Identity-V")
                    return QStringLiteral("predefined CMap /") + encoding->text();
                // The descriptor of a composite font sits on its descendant font, so the check
                // below, meant for simple fonts, is passed over.
                continue;
            }
            const PdfDictionary *descriptor =
                xref.resolve(font->get("FontDescriptor"))->asDictionary();
            // All four conditions must hold: with an Encoding or a ToUnicode map the codes can be
            // read without the font program, and only FontFile holds a Type 1 program.
            // CharactersMatchPdftotext recognises this reason by its opening words, "built-in
            // encoding", so the two texts must change together.
            if (!font->containsKey("Encoding") && !font->containsKey("ToUnicode") && descriptor &&
                descriptor->containsKey("FontFile"))
                return QStringLiteral("built-in encoding of embedded Type 1 font /") +
                       QString::fromLatin1(name);
        }
    }
    // Forms carry resources of their own, and a font named only there still draws on the page.
    if (const PdfDictionary *xobjects = xref.resolve(resources.get("XObject"))->asDictionary()) {
        for (const auto &[name, value] : xobjects->entries()) {
            const PdfObjectPtr object = xref.resolve(value);
            const PdfStream *stream = object->asStream();
            if (!stream || seen.contains(stream))
                continue;
            // Marked before the descent, so a form that names itself, directly or through another,
            // is not entered again.
            seen.insert(stream);
            const PdfDictionary *inner =
                xref.resolve(stream->dictionary().get("Resources"))->asDictionary();
            // Images are streams too, but have no Resources and end here.
            if (inner) {
                const QString reason = unreadableFontReason(xref, *inner, depth + 1, seen);
                if (!reason.isEmpty())
                    return reason;
            }
        }
    }
    return {};
}

// Non-whitespace characters after NFKC, counted.
QHash<uint, int> characterCounts(const QString &text)
{
    QHash<uint, int> out;
    // Normalizing first makes a ligature equal to its letters: "ﬁx" counts f, i and x once each,
    // whichever side uses the ligature. toUcs4 then counts a character outside the basic plane
    // once and not as two surrogates.
    const QString normal = text.normalized(QString::NormalizationForm_KC);
    for (const uint c : normal.toUcs4()) {
        if (!QChar::isSpace(c))
            ++out[c];
    }
    return out;
}

// The size of the multiset intersection over the larger total, so surplus characters cost as much
// as missing ones. With {a:3, b:1} and {a:2, c:1} two are shared, the totals are 4 and 3, and the
// share is 0.5.
double sharedShare(const QHash<uint, int> &a, const QHash<uint, int> &b)
{
    int totalA = 0, totalB = 0, shared = 0;
    for (auto it = a.begin(); it != a.end(); ++it) {
        totalA += it.value();
        shared += std::min(it.value(), b.value(it.key()));
    }
    for (const int n : b)
        totalB += n;
    const int larger = std::max(totalA, totalB);
    // Two pages without text agree fully, which also avoids dividing by zero.
    return larger == 0 ? 1.0 : double(shared) / larger;
}

// The order of characters plays no part here; WordsMatchPdftotextInReadingOrder covers that. A
// single page under 98% is only listed in the report: the test fails on the share of passing pages
// over all files and labels.
TEST(PdfTextCorpus, CharactersMatchPdftotext)
{
    const auto reportFile = openReport(QStringLiteral("report.md"));
    ASSERT_TRUE(reportFile->isOpen());
    const QString reportPath = reportFile->fileName();
    // Declared after the file it writes to, so the stream is destroyed and flushed while the file
    // still exists.
    QTextStream report(reportFile.get());
    report << "# Extraction against pdftotext -raw\n\n"
           << "A page passes when the shared non-whitespace characters (NFKC, as a multiset) "
              "make up at least 98% of the larger side.\n\n";
    int measured = 0, passed = 0, leftOut = 0, builtInPages = 0, builtInPassed = 0;
    QStringList below, skipped;
    for (const PdfCorpusFile &corpusFile : pdfCorpus) {
        const char *source = corpusFile.path;
        const QString file = QString::fromLatin1(source);
        if (!QFileInfo::exists(file)) {
            // A missing source fails the test, but the remaining files are still measured.
            ADD_FAILURE() << source << " is missing: scripts/setup installs it";
            continue;
        }
        for (const QString &label : {QStringLiteral("original.pdf"), QStringLiteral("cairo.pdf"),
                                     QStringLiteral("gs.pdf")}) {
            const QString path = variant(file, label);
            const QString where = QFileInfo(folderFor(file)).fileName() + QLatin1Char('/') + label;
            const PdfExtraction extraction = extractFile(path);
            const PdfDocument document = PdfDocument::open(readFile(path));
            // pdftotext ends each page with a form feed, so piece i is the text of page i and an
            // empty piece follows the last page.
            const QStringList theirs =
                QString::fromUtf8(run(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                       QStringLiteral("UTF-8"), path, QStringLiteral("-")}))
                    .split(QLatin1Char('\f'));
            EXPECT_EQ(extraction.pageCount, document.pages().size()) << where.toStdString();
            for (int i = 0; i < extraction.pages.size(); ++i) {
                QSet<const PdfObject *> seen;
                const PdfPage &page = document.pages()[i];
                const QString reason =
                    page.resources
                        ? unreadableFontReason(*document.xref(), *page.resources, 0, seen)
                        : QString();
                const QString pageName = where + QStringLiteral(" page ") + QString::number(i + 1);
                // The reader does take a Type 1 program's own encoding: such pages
                // stay out of the measure but get a figure of their own.
                const bool builtIn = reason.startsWith(QLatin1String("built-in encoding"));
                if (!reason.isEmpty() && !builtIn) {
                    ++leftOut;
                    skipped.append(pageName + QStringLiteral(": ") + reason);
                    continue;
                }
                QString ours;
                for (const PdfTextItem &item : extraction.pages[i])
                    ours += item.text;
                // If pdftotext gave fewer pages, value(i) is an empty string, and the share is 0
                // unless our page is empty as well.
                const double share =
                    sharedShare(characterCounts(ours), characterCounts(theirs.value(i)));
                if (builtIn) {
                    ++leftOut;
                    ++builtInPages;
                    // The comparison adds 1 or 0. These pages count towards leftOut and never
                    // towards measured or passed.
                    builtInPassed += share >= 0.98;
                    skipped.append(pageName + QStringLiteral(": ") + reason +
                                   QStringLiteral(" (read through it: ") +
                                   QString::number(share, 'f', 4) + QLatin1Char(')'));
                    continue;
                }
                // A page whose extraction failed is measured like the others, so failures pull the
                // result down; the list below marks them "(failed)".
                ++measured;
                if (share >= 0.98)
                    ++passed;
                else
                    below.append(pageName + QStringLiteral(": ") + QString::number(share, 'f', 4) +
                                 (extraction.failedPages.contains(i) ? QStringLiteral(" (failed)")
                                                                     : QString()));
            }
        }
    }
    report << "Pages measured: " << measured << ", passing: " << passed << " ("
           << QString::number(measured ? 100.0 * passed / measured : 0, 'f', 2)
           << "%), left out: " << leftOut << "\n\nPages left out for the built-in encoding of "
           << "an embedded Type 1 program, read through it: " << builtInPages
           << ", passing: " << builtInPassed << "\n\n## Pages below 98%\n\n";
    for (const QString &line : below)
        report << "- " << line << '\n';
    report << "\n## Pages left out\n\n";
    for (const QString &line : skipped)
        report << "- " << line << '\n';
    // Written out before the assertions, so the report is complete on disk when a failure message
    // points to it.
    report.flush();
    // This stops the test before the division below, and a run that measured nothing does not
    // pass.
    ASSERT_GT(measured, 0);
    EXPECT_GE(double(passed) / measured, 0.95)
        << passed << " of " << measured << " pages pass; see " << reportPath.toStdString();
}

// Words after NFKC, split at whitespace.
QStringList wordsOf(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC)
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The length of the longest common subsequence of two word sequences.
int commonWords(const QStringList &a, const QStringList &b)
{
    // Two rows of the usual table are enough, each one longer than b so that index 0 stands for an
    // empty prefix and stays 0. Time grows with the product of both lengths, which is why callers
    // compare page by page.
    QVector<int> previous(b.size() + 1, 0), current(b.size() + 1, 0);
    for (const QString &word : a) {
        // Equal words extend the match that ended before both; otherwise the better of skipping a
        // word of a or a word of b is kept. For "one two three" against "one three" the result is
        // 2.
        for (qsizetype j = 0; j < b.size(); ++j)
            current[j + 1] = word == b[j] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
        // The finished row becomes previous. The old values now in current are overwritten before
        // they are read.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

TEST(PdfTextCorpus, WordsMatchPdftotextInReadingOrder)
{
    // Per file, the words of the comparison's lines against pdftotext's reading
    // order, page by page: twice the common subsequence over both counts, over
    // the pages whose fonts the reader reads.
    const auto reportFile = openReport(QStringLiteral("words.md"));
    ASSERT_TRUE(reportFile->isOpen());
    const QString reportPath = reportFile->fileName();
    QTextStream report(reportFile.get());
    report << "# Word order against pdftotext\n\n| file | pages | words | agreement "
              "|\n|---|---|---|---|\n";
    // One value per file, so a long document weighs no more than a short one in the median.
    QList<double> agreements;
    for (const PdfCorpusFile &corpusFile : pdfCorpus) {
        const QString file = QString::fromLatin1(corpusFile.path);
        if (!QFileInfo::exists(file))
            continue;
        const QString path = variant(file, QStringLiteral("original.pdf"));
        const PdfExtraction extraction = extractFile(path);
        const PdfDocument document = PdfDocument::open(readFile(path));
        const QStringList theirs =
            QString::fromUtf8(
                run(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}))
                .split(QLatin1Char('\f'));
        // Summed over the pages of a file, so pages weigh by their words. With 100 words on each
        // side and 90 in common, the agreement is 180 / 200 = 0.9.
        qint64 common = 0, total = 0;
        int pages = 0;
        for (int i = 0; i < extraction.pages.size(); ++i) {
            QSet<const PdfObject *> seen;
            const PdfPage &page = document.pages()[i];
            if (extraction.failedPages.contains(i) ||
                (page.resources &&
                 !unreadableFontReason(*document.xref(), *page.resources, 0, seen).isEmpty()))
                continue;
            // pdftotext joins a word hyphenated at a line's end; so does the
            // measure, as a reader does.
            QStringList a;
            // Lines are built from one page at a time, so a word is not joined across a page break
            // and both sides are compared over the same page.
            for (const PdfTextLine &line :
                 buildPdfTextLines({extraction.pages[i]}, {extraction.pageSizes.value(i)}, false)) {
                const QStringList words = wordsOf(line.text);
                // The hyphen must follow a letter: "docu-" and "ment is" become "document" and
                // "is", while "3-" and a lone "-" stay as they are. The test for more than one
                // character keeps the index size() - 2 valid.
                if (!words.isEmpty() && !a.isEmpty() && a.last().size() > 1 &&
                    a.last().endsWith(QLatin1Char('-')) &&
                    a.last()[a.last().size() - 2].isLetter()) {
                    a.last().chop(1);
                    a.last() += words.first();
                    a += words.mid(1);
                } else {
                    a += words;
                }
            }
            const QStringList b = wordsOf(theirs.value(i));
            common += commonWords(a, b);
            total += a.size() + b.size();
            ++pages;
        }
        // No words on either side means nothing to judge; the file is left out of the median and
        // the division by zero is avoided.
        if (total == 0)
            continue;
        const double agreement = 2.0 * double(common) / double(total);
        agreements.append(agreement);
        report << "| " << pdfCorpusName(file) << " | " << pages << " | " << total / 2 << " | "
               << QString::number(agreement, 'f', 4) << " |\n";
    }
    ASSERT_FALSE(agreements.isEmpty());
    std::sort(agreements.begin(), agreements.end());
    // The median needs the sorted list. With an even count it is the mean of the middle two: 0.90,
    // 0.94, 0.98 and 0.99 give 0.96.
    const double median =
        agreements.size() % 2
            ? agreements[agreements.size() / 2]
            : (agreements[agreements.size() / 2 - 1] + agreements[agreements.size() / 2]) / 2;
    report << "\nMedian: " << QString::number(median, 'f', 4) << "\n";
    report.flush();
    EXPECT_GE(median, 0.95) << "see " << reportPath.toStdString();
}

// The parameter is an index into pdfCorpus, so each file passes or fails as a test of its own.
class PdfTextCorpusCompare : public ::testing::TestWithParam<int>
{
};

TEST_P(PdfTextCorpusCompare, RewritesCompareEqualAndARemovedPageIsRemoved)
{
    const QString file = QString::fromLatin1(pdfCorpus[GetParam()].path);
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    const QString original = variant(file, QStringLiteral("original.pdf"));
    const PdfExtraction left = extractFile(original);
    // The original is compared with itself first, which tells a fault of the comparison from a
    // difference brought in by a rewrite.
    for (const QString &label : {QStringLiteral("original.pdf"), QStringLiteral("qpdf-objstm.pdf"),
                                 QStringLiteral("qpdf-classic.pdf")}) {
        const PdfCompareResult result =
            comparePdfTexts(left, extractFile(variant(file, label)), defaultDiffOptions()).result();
        EXPECT_TRUE(result.blocks.isEmpty()) << label.toStdString() << ": " << result.blocks.size();
    }
    // With a single page nothing would be left after the removal.
    if (left.pageCount < 2)
        return;
    // Remove a page with text from the middle.
    int removed = left.pageCount / 2;
    // Moves on from an empty page, since its removal would leave no text change to find. The
    // search stops at the last page even if that is empty too.
    while (removed < left.pageCount - 1 && left.pages[removed].isEmpty())
        ++removed;
    const QString cut = folderFor(file) + QStringLiteral("/without-page.pdf");
    QString ranges;
    // The index counts from 0 and qpdf's ranges from 1. With 10 pages and removed 5 this gives
    // "1-5,7-z", where z is the last page, so page 6 goes. If the last page is removed, the second
    // range is left out.
    if (removed > 0)
        ranges = QStringLiteral("1-%1").arg(removed);
    if (removed + 2 <= left.pageCount)
        ranges += (ranges.isEmpty() ? QString() : QStringLiteral(",")) +
                  QStringLiteral("%1-z").arg(removed + 2);
    run(QStringLiteral("qpdf"),
        {original, QStringLiteral("--pages"), original, ranges, QStringLiteral("--"), cut});
    const PdfCompareResult result =
        comparePdfTexts(left, extractFile(cut), defaultDiffOptions()).result();
    EXPECT_EQ(result.rightPageCount, left.pageCount - 1);
    // No blocks at all is accepted only if the search above ended on a page without text.
    EXPECT_FALSE(result.blocks.isEmpty() && !left.pages[removed].isEmpty());
    for (const PdfChangeBlock &block : result.blocks) {
        // Any other status would mean that text after the gap was matched to the wrong place.
        EXPECT_EQ(block.status, DiffStatus::removed)
            << block.leftItems.value(0).text.toStdString() << " / "
            << block.rightItems.value(0).text.toStdString();
        // The remaining pages must match across the gap, so a block may hold items of the removed
        // page only.
        for (const PdfTextItem &item : block.leftItems)
            EXPECT_EQ(item.pageIndex, removed) << item.text.toStdString();
    }
}

// The end of Range is exclusive, so the indexes run from 0 to pdfCorpusSize - 1.
INSTANTIATE_TEST_SUITE_P(Debian, PdfTextCorpusCompare, ::testing::Range(0, pdfCorpusSize));

// The pages whose resources (forms included) name the font object.
bool usesFont(PdfXref &xref, const PdfDictionary &resources, qint64 fontObject, int depth = 0)
{
    // No set of visited forms is kept here, so this limit alone ends the descent when forms name
    // each other in a circle.
    if (depth > 12)
        return false;
    if (const PdfDictionary *fonts = xref.resolve(resources.get("Font"))->asDictionary()) {
        for (const auto &[name, value] : fonts->entries()) {
            // The entry is examined before it is resolved, because the object number is in the
            // reference. A font written directly into the resources has no number and never
            // matches.
            if (const PdfReference *reference = value->asReference();
                reference && reference->objectNumber() == fontObject)
                return true;
        }
    }
    if (const PdfDictionary *xobjects = xref.resolve(resources.get("XObject"))->asDictionary()) {
        for (const auto &[name, value] : xobjects->entries()) {
            const PdfObjectPtr object = xref.resolve(value);
            if (const PdfStream *stream = object->asStream()) {
                const PdfDictionary *inner =
                    xref.resolve(stream->dictionary().get("Resources"))->asDictionary();
                if (inner && usesFont(xref, *inner, fontObject, depth + 1))
                    return true;
            }
        }
    }
    return false;
}

// The cut is made in the bytes of the QDF form and fix-qdf then mends the file around it. Pages
// that do not use the font must read exactly as before, and the damage must show up as failed
// pages.
TEST(PdfTextCorpus, TruncatedFontProgramFailsOnlyItsPages)
{
    // pxfontsdoc embeds CFF programs, crc-doc TrueType ones.
    for (const char *source : {"/usr/share/doc/texlive-doc/fonts/pxfonts/pxfontsdoc.pdf",
                               "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"}) {
        const QString file = QString::fromLatin1(source);
        SCOPED_TRACE(source);
        const QString qdf = variant(file, QStringLiteral("qdf.pdf"));
        QByteArray bytes = readFile(qdf);
        // The first font descriptor's program, uncompressed in the QDF form.
        qsizetype key = bytes.indexOf("/FontFile3 ");
        const qsizetype trueType = bytes.indexOf("/FontFile2 ");
        // Takes whichever key comes first in the file; indexOf gives -1 for a key that is absent.
        // With no FontFile3 and FontFile2 at 5000, the key is 5000.
        if (key < 0 || (trueType >= 0 && trueType < key))
            key = trueType;
        ASSERT_GT(key, 0);
        // Both keys are 11 characters long, so the object number starts at key + 11 for either:
        // from "23 0 R" the part before the first space is "23".
        const QByteArray number = bytes.mid(key + 11, 12).split(' ').value(0);
        // The leading newline keeps object 3 from being found inside "23 0 obj".
        const qsizetype object = bytes.indexOf("\n" + number + " 0 obj");
        ASSERT_GT(object, 0);
        // Skips the 7 characters of "stream\n" to reach the first byte of the data.
        const qsizetype data = bytes.indexOf("stream\n", object) + 7;
        const qsizetype end = bytes.indexOf("endstream", data);
        ASSERT_GT(end, data);
        // Keep the first tenth: the tables' directory stays, their data go.
        bytes = bytes.left(data + (end - data) / 10) + "\n" + bytes.mid(end);
        const QString cutPath = folderFor(file) + QStringLiteral("/font-cut-raw.pdf");
        const QString fixedPath = folderFor(file) + QStringLiteral("/font-cut.pdf");
        ASSERT_TRUE(writeFile(cutPath, bytes));
        QProcess fix;
        // fix-qdf writes the mended file to standard output, and the redirection must be set
        // before the start. After the cut the stream length and the cross-reference offsets no
        // longer fit, and fix-qdf works them out again.
        fix.setStandardOutputFile(fixedPath);
        fix.start(QStringLiteral("fix-qdf"), {cutPath});
        ASSERT_TRUE(fix.waitForFinished(60000));

        // Read from the same QDF form as the damaged copy, so any difference comes from the cut
        // and not from the rewriting.
        const PdfExtraction whole = extractFile(qdf);
        const PdfExtraction damaged = extractFile(fixedPath);
        ASSERT_EQ(damaged.pageCount, whole.pageCount);
        const PdfDocument document = PdfDocument::open(readFile(fixedPath));
        // The font objects whose descriptor names the cut program.
        QList<qint64> fonts;
        PdfXref &xref = *document.xref();
        // Looks through every object, as several fonts may share one program. The match relies on
        // object numbers being the same before and after fix-qdf.
        for (auto it = xref.entries().begin(); it != xref.entries().end(); ++it) {
            const PdfObjectPtr font = xref.getObject(it.key());
            const PdfDictionary *dictionary = font->asDictionary();
            if (!dictionary)
                continue;
            // A simple font has its descriptor itself, a Type0 font has it on its descendant. Both
            // are collected under the outer object's number, since that is the one page resources
            // refer to. The list may hold a null entry, hence the check on d below.
            QList<PdfObjectPtr> descriptors{dictionary->get("FontDescriptor")};
            if (const PdfArray *descendants =
                    xref.resolve(dictionary->get("DescendantFonts"))->asArray()) {
                if (const PdfDictionary *cid = xref.resolve(descendants->at(0))->asDictionary())
                    descriptors.append(cid->get("FontDescriptor"));
            }
            for (const PdfObjectPtr &d : descriptors) {
                const PdfDictionary *descriptor = d ? xref.resolve(d)->asDictionary() : nullptr;
                if (!descriptor)
                    continue;
                for (const char *programKey : {"FontFile2", "FontFile3"}) {
                    // Kept unresolved, because the reference carries the number to compare.
                    const PdfObjectPtr ref = descriptor->get(programKey);
                    if (ref && ref->asReference() &&
                        QByteArray::number(ref->asReference()->objectNumber()) == number)
                        fonts.append(it.key());
                }
            }
        }
        ASSERT_FALSE(fonts.isEmpty());
        int others = 0;
        for (int i = 0; i < damaged.pageCount; ++i) {
            const PdfPage &page = document.pages()[i];
            bool uses = false;
            for (const qint64 font : fonts)
                uses = uses || (page.resources && usesFont(xref, *page.resources, font));
            if (uses)
                continue;
            ++others;
            // This must stop the test on a mismatch, as the loop below indexes both lists by the
            // same k.
            ASSERT_EQ(damaged.pages[i].size(), whole.pages[i].size()) << "page " << i + 1;
            for (int k = 0; k < damaged.pages[i].size(); ++k)
                EXPECT_EQ(damaged.pages[i][k].text, whole.pages[i][k].text);
        }
        // If every page used the cut font, the comparison above would have checked nothing.
        EXPECT_GT(others, 0);
        // The cut program is read past its end: its pages fail, they do not pass as empty.
        EXPECT_FALSE(damaged.failedPages.isEmpty());
        // A failed page must not hand out the part of its text read before the failure.
        for (const int page : damaged.failedPages)
            EXPECT_TRUE(damaged.pages[page].isEmpty());
    }
}

} // namespace
