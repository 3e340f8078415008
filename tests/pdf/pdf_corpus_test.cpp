// Released PDFs from Debian packages, their rewrites by other producers and
// damaged copies, checked against the page lists of pdfinfo and the outlines of
// qpdf. The files and the producers behind them are listed in corpus.md.

#include "pdf/pdf_document.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_outline.h"
#include "tests/pdf/pdf_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QVector>
#include <zlib.h>

using namespace quorvane;

namespace {

// The build directory is a string literal macro, joined to the folder name at compile time.
QString corpusFolder()
{
    return QStringLiteral(QUORVANE_BINARY_DIR "/pdf_corpus");
}

// A file that cannot be opened reads as empty and records no failure here, so it only shows in
// what the caller does with the bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Comparing the count catches a short write. The file closes on return, so a tool started
// afterwards can read all of it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Standard output of a reference tool; fails the test when it does not succeed.
QByteArray run(const QString &program, const QStringList &arguments, bool mustSucceed = true)
{
    QProcess process;
    process.start(program, arguments);
    // The limit is ten minutes. The wait also returns false when the program could not be started,
    // so a tool that is not installed is reported here too.
    if (!process.waitForFinished(600000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
        return {};
    }
    // qpdf exits with 3 for warnings about damage it repaired.
    if (mustSucceed && process.exitCode() != 0 &&
        !(program == QLatin1String("qpdf") && process.exitCode() == 3))
        ADD_FAILURE() << program.toStdString() << ' ' << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    // Failures above are recorded without ending the test, because gtest's fatal assertions cannot
    // be used in a function that returns a value. The caller still gets whatever output there was.
    return process.readAllStandardOutput();
}

// The box is x0, y0, x1, y1. A page that pdfinfo prints no line for keeps these zeros and then
// fails the comparison unless its box really is empty.
struct ExpectedPage
{
    double box[4] = {0, 0, 0, 0};
    int rotation = 0;
};

// The pages as pdfinfo reports them for the same file.
QVector<ExpectedPage> pdfinfoPages(const QString &path)
{
    // The tool runs twice: the per-page listing needs the number of the last page, which only the
    // first run tells.
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}));
    const QRegularExpressionMatch count =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    // Without a Pages line the count is 0 and the list comes back empty, so callers have to check
    // for that themselves.
    const int pages = count.hasMatch() ? count.captured(1).toInt() : 0;
    QVector<ExpectedPage> out(pages);
    const QString boxes = QString::fromUtf8(run(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QString::number(pages), QStringLiteral("-box"), path}));
    // The multiline option lets the anchors match at every line. A line such as "Page    1
    // MediaBox:  0.00  0.00  612.00  792.00" gives the page, the kind and the values; other boxes,
    // such as the CropBox, do not match.
    static const QRegularExpression line(
        QStringLiteral("^Page\\s+(\\d+)\\s+(MediaBox:|rot:)\\s+(.*)$"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // pdfinfo counts pages from one, the list from zero.
        const int index = m.captured(1).toInt() - 1;
        if (index < 0 || index >= pages)
            continue;
        // The columns are padded with runs of spaces, so empty parts are dropped. value() gives an
        // empty string for a missing column, which converts to 0.
        const QStringList values = m.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (m.captured(2) == QLatin1String("rot:")) {
            out[index].rotation = values.value(0).toInt();
        } else {
            for (int i = 0; i < 4; ++i)
                out[index].box[i] = values.value(i).toDouble();
        }
    }
    return out;
}

void expectPages(const PdfDocument &document, const QVector<ExpectedPage> &expected,
                 const QString &what)
{
    // The sizes must agree before the loop indexes both lists. A mismatch leaves only this
    // function, and the caller goes on with its other checks.
    ASSERT_EQ(document.pages().size(), expected.size()) << what.toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        const PdfPage &page = document.pages()[i];
        // pdfinfo prints the box normalised and rounded to two places.
        const double ours[4] = {std::min(page.mediaBox.x0, page.mediaBox.x1),
                                std::min(page.mediaBox.y0, page.mediaBox.y1),
                                std::max(page.mediaBox.x0, page.mediaBox.x1),
                                std::max(page.mediaBox.y0, page.mediaBox.y1)};
        // Rounding to two places moves a value by at most 0.005, and the last digit of the
        // tolerance allows for binary fractions. For example, 595.276 is printed as 595.28, which
        // is 0.004 away.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(ours[k], expected[i].box[k], 0.0051)
                << what.toStdString() << " page " << i + 1;
        EXPECT_EQ(page.rotation, expected[i].rotation) << what.toStdString() << " page " << i + 1;
    }
}

// Characters where PDFDocEncoding and Latin-1 differ; titles are read one byte
// per character here, qpdf maps these to typographic marks.
bool isPdfDocEncodingOnly(QChar c)
{
    // In PDFDocEncoding the first range holds accents and the second bullets, dashes, ligatures
    // and the euro sign, while 0xAD is undefined.
    return (c.unicode() >= 0x18 && c.unicode() <= 0x1F) ||
           (c.unicode() >= 0x80 && c.unicode() <= 0xA0) || c.unicode() == 0xAD;
}

// An em dash is byte 0x84, so it is U+0084 in our title and U+2014 in qpdf's, which is accepted. A
// difference at a character outside those ranges is not.
bool titlesAgree(const QString &ours, const QString &qpdf)
{
    if (ours == qpdf)
        return true;
    // Each byte becomes one character on both sides, so titles that agree have equal lengths.
    if (ours.size() != qpdf.size())
        return false;
    for (int i = 0; i < ours.size(); ++i) {
        if (ours[i] != qpdf[i] && !isPdfDocEncodingOnly(ours[i]))
            return false;
    }
    return true;
}

// Walks our outline and qpdf's JSON side by side. The page map must be filled before compare() is
// called, or destinations that name a page object find no page.
struct OutlineCheck
{
    QHash<QString, int> pageOfObject; // "12 0 R" to page index
    int compared = 0;
    int leftOut = 0;

    std::optional<int> expectedPage(const QJsonObject &item) const
    {
        // A page number that qpdf has already worked out is taken first; it counts from one.
        if (!item.value(QStringLiteral("destpageposfrom1")).isNull())
            return item.value(QStringLiteral("destpageposfrom1")).toInt() - 1;
        // The destination may be wrapped in a dictionary, whose /D entry then holds the array.
        QJsonValue dest = item.value(QStringLiteral("dest"));
        if (dest.isObject())
            dest = dest.toObject().value(QStringLiteral("/D"));
        // Anything but an array converts to an empty one. The first element must be a reference in
        // text form, such as "12 0 R"; otherwise the item has no expected page.
        const QJsonArray array = dest.toArray();
        if (array.isEmpty() || !array.at(0).isString())
            return std::nullopt;
        const auto found = pageOfObject.constFind(array.at(0).toString());
        if (found == pageOfObject.constEnd())
            return std::nullopt;
        return *found;
    }

    void compare(const QList<PdfOutlineItem> &ours, const QJsonArray &theirs, int depth,
                 const std::string &where)
    {
        // Counts only the items that should appear in our list, so an item left out does not shift
        // the later pairs.
        int k = 0;
        for (const QJsonValue &value : theirs) {
            const QJsonObject item = value.toObject();
            const QString title = item.value(QStringLiteral("title")).toString();
            const std::optional<int> page = expectedPage(item);
            const QJsonArray kids = item.value(QStringLiteral("kids")).toArray();
            // Items with nothing to show are left out, and so is every level from 32 on.
            if (depth >= 32 || (title.isEmpty() && !page && kids.isEmpty())) {
                ++leftOut;
                continue;
            }
            // Guards the index below. On failure only this level stops, and the levels above
            // continue.
            ASSERT_LT(k, ours.size()) << where << " missing " << title.toStdString();
            const PdfOutlineItem &mine = ours[k++];
            // An item without a title is still kept when it has a page or children, and is then
            // shown as "(untitled)".
            EXPECT_TRUE(
                titlesAgree(mine.title, title.isEmpty() ? QStringLiteral("(untitled)") : title))
                << where << ": " << mine.title.toStdString() << " vs " << title.toStdString();
            EXPECT_EQ(mine.pageIndex, page) << where << ": " << title.toStdString();
            ++compared;
            // The recursion ends at depth 32, where every item of qpdf's is skipped and the check
            // below requires our list to be empty.
            compare(mine.children, kids, depth + 1, where + " > " + title.toStdString());
        }
        EXPECT_EQ(k, ours.size()) << where;
    }
};

void expectOutlineLikeQpdf(const PdfDocument &document, const QString &path)
{
    const QJsonObject json =
        QJsonDocument::fromJson(run(QStringLiteral("qpdf"),
                                    {QStringLiteral("--json"), QStringLiteral("--json-key=pages"),
                                     QStringLiteral("--json-key=outlines"), path}))
            .object();
    OutlineCheck check;
    const QJsonArray pages = json.value(QStringLiteral("pages")).toArray();
    for (int i = 0; i < pages.size(); ++i) {
        const QString object = pages.at(i).toObject().value(QStringLiteral("object")).toString();
        // If a page object is listed more than once, its first position counts.
        if (!check.pageOfObject.contains(object))
            check.pageOfObject.insert(object, i);
    }
    const QJsonArray outlines = json.value(QStringLiteral("outlines")).toArray();
    check.compare(readPdfOutline(document), outlines, 0, QFileInfo(path).fileName().toStdString());
    // Leaving out every item would otherwise pass without one comparison.
    if (!outlines.isEmpty()) {
        EXPECT_GT(check.compared, 0) << path.toStdString();
    }
}

PdfDocument openFile(const QString &path)
{
    return PdfDocument::open(readFile(path));
}

class PdfCorpus : public ::testing::TestWithParam<int>
{
};

// Loads every font dictionary of the file. A font may fail only for the reasons
// the reader gives up on on purpose: Type3 fonts and predefined CMaps.
void expectFontsLoad(const PdfDocument &document, const QString &label)
{
    PdfXref &xref = *document.xref();
    int fonts = 0;
    // Goes through the whole cross-reference table rather than the pages' resources, so fonts that
    // no page uses are loaded as well.
    for (auto it = xref.entries().begin(); it != xref.entries().end(); ++it) {
        const PdfObjectPtr object = xref.getObject(it.key());
        // The dictionary pointer refers into the object, which has to stay alive for the rest of
        // the pass.
        const PdfDictionary *font = object->asDictionary();
        // The Type may itself be an indirect reference, hence the resolve. Names keep their slash
        // as text, and the exact match leaves out font descriptors.
        if (!font || xref.resolve(font->get("Type"))->toString() != QLatin1String("/Font"))
            continue;
        const QString subtype = xref.resolve(font->get("Subtype"))->toString();
        if (subtype.startsWith(QLatin1String("/CIDFontType")))
            continue; // descendants load with their Type0 font
        ++fonts;
        const QString error = pdfErrorOf([&] { loadPdfFont(*font, xref); });
        const bool expected =
            error == QLatin1String("no error") ||
            (subtype == QLatin1String("/Type3") &&
             error.endsWith(QLatin1String("Type3 fonts are not supported for text extraction."))) ||
            error.contains(QLatin1String("Predefined CMap /"));
        EXPECT_TRUE(expected) << label.toStdString() << " object " << it.key() << " "
                              << subtype.toStdString() << ": " << error.toStdString();
    }
    // Files with "pixel" in their label must have no fonts. For the others a count of zero would
    // mean that the loop above tested nothing.
    if (label.contains(QLatin1String("pixel")))
        EXPECT_EQ(fonts, 0) << label.toStdString();
    else
        EXPECT_GT(fonts, 0) << label.toStdString();
}

TEST_P(PdfCorpus, OpensLikeTheReferenceTools)
{
    const PdfCorpusFile &file = pdfCorpus[GetParam()];
    const QString source = QString::fromLatin1(file.path);
    // A missing package fails the test instead of skipping it, so the corpus cannot shrink
    // unnoticed.
    ASSERT_TRUE(QFileInfo::exists(source))
        << file.path << " is missing: scripts/setup installs " << file.package;
    const QString name = pdfCorpusName(source);
    const QString folder = pdfCorpusFolder(corpusFolder(), source);
    const QString original = folder + QStringLiteral("/original.pdf");
    // The reader and the tools both work on this written copy, so they see the same bytes.
    ASSERT_TRUE(writeFile(original, readPacked(source)));

    const QVector<ExpectedPage> pages = pdfinfoPages(original);
    // Stops here when pdfinfo gave no pages, since there would be nothing to compare with.
    ASSERT_FALSE(pages.isEmpty());
    const PdfDocument document = openFile(original);
    expectPages(document, pages, name + QStringLiteral(" original"));
    expectOutlineLikeQpdf(document, original);
    expectFontsLoad(document, name + QStringLiteral(" original"));

    auto variant = [&](const QString &label) { return folder + QLatin1Char('/') + label; };
    const QString qpdf = QStringLiteral("qpdf");
    // Each row is a file name in a list of one, then a command with its program first. The name
    // appears again as the command's output and must be the same in both.
    const QStringList made[][2] = {
        {{QStringLiteral("qpdf-objstm.pdf")},
         {qpdf, QStringLiteral("--object-streams=generate"), original,
          variant(QStringLiteral("qpdf-objstm.pdf"))}},
        {{QStringLiteral("qpdf-classic.pdf")},
         {qpdf, QStringLiteral("--object-streams=disable"), original,
          variant(QStringLiteral("qpdf-classic.pdf"))}},
        {{QStringLiteral("qpdf-linear.pdf")},
         {qpdf, QStringLiteral("--linearize"), original,
          variant(QStringLiteral("qpdf-linear.pdf"))}},
        {{QStringLiteral("cairo.pdf")},
         {QStringLiteral("pdftocairo"), QStringLiteral("-pdf"), original,
          variant(QStringLiteral("cairo.pdf"))}},
        {{QStringLiteral("gs.pdf")},
         {QStringLiteral("gs"), QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
          QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
          QStringLiteral("-sOutputFile=") + variant(QStringLiteral("gs.pdf")), original}},
    };
    for (const auto &[label, command] : made) {
        const QString path = variant(label[0]);
        run(command[0], command.mid(1));
        SCOPED_TRACE(path.toStdString());
        // Every rewrite must keep the pages as the tools see that same file.
        try {
            // The try block keeps one rewrite that does not open from hiding the results of the
            // others.
            const PdfDocument rewritten = openFile(path);
            expectPages(rewritten, pdfinfoPages(path), name + QLatin1Char(' ') + label[0]);
            // The qpdf rewrites are held to qpdf's outline. The cairo and Ghostscript files are
            // written anew by other producers, so their fonts are loaded instead.
            if (label[0].startsWith(QLatin1String("qpdf")))
                expectOutlineLikeQpdf(rewritten, path);
            else
                expectFontsLoad(rewritten, name + QLatin1Char(' ') + label[0]);
        } catch (const std::exception &error) {
            ADD_FAILURE() << label[0].toStdString() << ": " << error.what();
        }
    }

    // Damaged copies of the classic-table rewrite open through recovery.
    const QByteArray classic = readFile(variant(QStringLiteral("qpdf-classic.pdf")));
    // A file can hold several startxref marks, and readers start from the last one.
    const qsizetype startxref = classic.lastIndexOf("startxref");
    ASSERT_GT(startxref, 0);
    // Offset 17 lies just behind the file header, nowhere near the table, so following it cannot
    // lead to the cross-references.
    QByteArray wrongOffset = classic.left(startxref) + "startxref\n17\n%%EOF\n";
    // The 6 is the length of "endobj": the copy ends right after its last object and loses the
    // table, the trailer and the startxref mark.
    const QByteArray cut = classic.left(classic.lastIndexOf("endobj") + 6);
    // The expected pages come from the undamaged rewrite, since recovery has to find the same
    // ones.
    const QVector<ExpectedPage> classicPages =
        pdfinfoPages(variant(QStringLiteral("qpdf-classic.pdf")));
    for (const auto &[label, bytes] :
         {std::pair{"wrong startxref", wrongOffset}, std::pair{"cut", cut}}) {
        try {
            expectPages(PdfDocument::open(bytes), classicPages, name + QLatin1Char(' ') + label);
        } catch (const std::exception &error) {
            ADD_FAILURE() << label << ": " << error.what();
        }
    }

    const QString encrypted = variant(QStringLiteral("qpdf-encrypted.pdf"));
    // The arguments are the user password, the owner password and the key length in bits. As the
    // user password is not empty, the file cannot be opened without one.
    run(qpdf, {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
               QStringLiteral("256"), QStringLiteral("--"), original, encrypted});
    EXPECT_EQ(pdfErrorOf([&] { openFile(encrypted); }),
              QStringLiteral("PdfEncryptedException: The document is encrypted and cannot be "
                             "opened."));
}

// The upper bound is exclusive, which gives one test for each index of the corpus table.
INSTANTIATE_TEST_SUITE_P(Debian, PdfCorpus, ::testing::Range(0, pdfCorpusSize));

} // namespace
