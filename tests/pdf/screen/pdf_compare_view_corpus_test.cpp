// The PDF screen on released documents of the corpus (tests/pdf/corpus.md):
// what a user sees once the result arrives, for the same file on both sides and
// for two different files.

#include "pdf/screen/pdf_compare_toolbar.h"
#include "pdf/view/pdf_page_view.h"
#include "pdf/view/pdf_pane.h"
#include "pdf/view/pdf_viewport_controller.h"
#include "tests/pdf/pdf_test_support.h"
#include "tests/pdf/screen/pdf_screen_support.h"
#include "tests/pdf/substitute_faces.h"
#include "views/text/diff_view.h"

#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

using namespace quorvane;
using namespace pdfscreen;

namespace {

// Runs the whole PDF screen on installed documents and compares what it shows with facts gained
// elsewhere: page counts from pdfinfo and one known line for each side. Each pair goes through the
// same path, from load to toolbar, drawn pages and finally the text body. The identical flag
// decides which toolbar checks apply and whether the text rows may differ. A pair whose files are
// not installed is skipped, not failed.
struct CorpusPair
{
    const char *name;
    const char *left;
    const char *right;
    bool identical;
    // A line of each side that the text body shows, on the first or the last page.
    const char *leftLine;
    const char *rightLine;
};

const CorpusPair kPairs[] = {
    {"SameFile", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz",
     "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz", true, "/etc/fonts/fonts.conf",
     "1. https://reproducible-builds.org/specs/source-date-epoch/"},
    {"TwoDocuments", "/usr/share/doc/texlive-doc/fonts/eurosym/testeuro.pdf",
     "/usr/share/doc/texlive-doc/latex/euro/euro.pdf", false, "by Henrik Theiling",
     "Melchior FRANZ"},
};

// Looks the path up in the corpus list so that a skipped test can name the package to install. An
// unlisted path gets a plain phrase, never null.
const char *corpusPackage(const QString &path)
{
    for (const PdfCorpusFile &file : pdfCorpus)
        if (path == QLatin1String(file.path))
            return file.package;
    return "not in the corpus";
}

// The page count pdfinfo reads from the file, or -1.
int pdfinfoPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    // A pdfinfo that is not installed also ends here, since waitForFinished returns false for a
    // process that did not start.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    // The multiline option lets ^ and $ match at each line, because "Pages:" stands in the middle
    // of pdfinfo's output.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"),
                           QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Pixels darker than the boxes' tint: the ink of a drawn page.
int darkPixels(const QImage &image)
{
    // The comparison adds 1 or 0 for each pixel. Grey runs from 0 for black to 255 for white.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 160;
    return n;
}

// Whether a row shows the line on that side; else the side's first and last lines.
::testing::AssertionResult rowsShow(const DiffRowList &rows, const QString &text, bool left)
{
    QStringList shownLines;
    for (const DiffRow &row : *rows) {
        // A line that exists on one side only leaves the other side's text unset; such rows are
        // neither matched nor listed.
        const std::optional<QString> &shown = left ? row.leftText : row.rightText;
        if (shown == text)
            return ::testing::AssertionSuccess();
        if (shown)
            shownLines.append(*shown);
    }
    // Keeps a failure message short: 40 lines shrink to the first five, "..." and the last five.
    if (shownLines.size() > 10)
        shownLines = shownLines.mid(0, 5) + QStringList{QStringLiteral("...")} +
                     shownLines.mid(shownLines.size() - 5);
    return ::testing::AssertionFailure() << "no row shows \"" << text.toStdString() << "\" on the "
                                         << (left ? "left" : "right") << "; it shows:\n"
                                         << shownLines.join(QLatin1Char('\n')).toStdString();
}

// GoogleTest finds this by argument lookup, so it must stay in the same namespace as CorpusPair;
// without it a failing pair would print as raw bytes.
void PrintTo(const CorpusPair &pair, std::ostream *os)
{
    *os << pair.left << " against " << pair.right;
}

class PdfCompareViewCorpus : public ::testing::TestWithParam<CorpusPair>
{
};

TEST_P(PdfCompareViewCorpus, ShowsTheComparison)
{
    const CorpusPair &pair = GetParam();
    const QString leftSource = QString::fromLatin1(pair.left);
    const QString rightSource = QString::fromLatin1(pair.right);
    for (const QString &source : {leftSource, rightSource}) {
        // GTEST_SKIP returns from the test body, so one missing file is enough to stop before
        // anything is loaded.
        if (!QFileInfo::exists(source))
            GTEST_SKIP() << source.toStdString() << " is not installed (package "
                         << corpusPackage(source) << ")";
    }
    // The prefixes keep the two file names apart when both sides come from the same source.
    Screen s(readPacked(leftSource), readPacked(rightSource), false,
             QStringLiteral("left-") + pdfCorpusName(leftSource),
             QStringLiteral("right-") + pdfCorpusName(rightSource));
    ASSERT_FALSE(s.view->error()) << s.view->error()->toStdString();
    ASSERT_TRUE(s.result());
    EXPECT_EQ(s.view->currentBody(), s.result());
    PdfResultView *view = s.result();
    PdfCompareToolbar *toolbar = view->toolbar();

    // pdfinfo reads the same paths the screen was given, which makes its count an independent
    // check on the toolbar.
    const int leftPages = pdfinfoPages(s.leftPath);
    const int rightPages = pdfinfoPages(s.rightPath);
    ASSERT_GT(leftPages, 0) << "pdfinfo (poppler-utils) did not read " << s.leftPath.toStdString();
    ASSERT_GT(rightPages, 0) << "pdfinfo (poppler-utils) did not read "
                             << s.rightPath.toStdString();
    EXPECT_EQ(toolbar->pageCounts()->text(),
              QStringLiteral("%1p  \u2194  %2p").arg(leftPages).arg(rightPages));

    EXPECT_EQ(s.tab().identical, pair.identical);
    // Identical files have no chip and no stops; different ones need both, and the counter must
    // already stand on the first stop.
    if (pair.identical) {
        EXPECT_FALSE(toolbar->chip());
        EXPECT_TRUE(view->changePositions().isEmpty());
    } else {
        ASSERT_TRUE(toolbar->chip());
        // The anchors make the whole chip text match, and the captured number must be above zero.
        const QRegularExpressionMatch regions =
            QRegularExpression(QStringLiteral("^(\\d+) modified region\\(s\\)$"))
                .match(toolbar->chip()->text());
        ASSERT_TRUE(regions.hasMatch()) << toolbar->chip()->text().toStdString();
        EXPECT_GT(regions.captured(1).toInt(), 0);
        const int positions = int(view->changePositions().size());
        ASSERT_GT(positions, 0);
        EXPECT_EQ(toolbar->positionLabel()->text(),
                  QStringLiteral("1\u200A/\u200A%1").arg(positions));
        const PdfChangePosition &first = view->changePositions().first();
        // Boxes on one side are enough, as added or removed text has nothing to box on the other.
        // value() gives an empty list for a page without boxes.
        EXPECT_FALSE(view->highlights().left.value(first.leftPage).isEmpty() &&
                     view->highlights().right.value(first.rightPage).isEmpty());
    }

    // Both panes draw their first page with its text; neither falls back to the text body.
    for (bool left : {true, false}) {
        PdfPageView *page = view->pane(left)->pageView();
        // A failure ends the wait as well, so the checks below report it at once instead of after
        // 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return page->renderedPages().contains(0) || !page->failedPages().isEmpty() ||
                       page->loadError();
            },
            30000));
        EXPECT_FALSE(page->loadError());
        EXPECT_TRUE(page->failedPages().isEmpty());
        // Rendered without errors is not enough: a blank sheet would pass that, so the grab must
        // also hold a fair amount of ink.
        EXPECT_GT(darkPixels(page->grab().toImage()), 1500) << (left ? "left" : "right");
    }
    EXPECT_FALSE(view->renderFailed());

    QTest::mouseClick(toolbar->textSegment(), Qt::LeftButton);
    ASSERT_TRUE(view->diffView());
    EXPECT_FALSE(view->banner()->isVisible());
    const DiffRowList rows = view->diffView()->params().rows;
    // all_of is true for an empty list, so without this check a body with no rows would pass as
    // identical.
    ASSERT_FALSE(rows->isEmpty());
    EXPECT_TRUE(rowsShow(rows, QString::fromUtf8(pair.leftLine), true));
    EXPECT_TRUE(rowsShow(rows, QString::fromUtf8(pair.rightLine), false));
    const bool allSame = std::all_of(rows->begin(), rows->end(), [](const DiffRow &row) {
        return row.status == DiffStatus::same;
    });
    // Works both ways: identical files may have no changed row, and different files must have at
    // least one.
    EXPECT_EQ(allSame, pair.identical);
}

// The pair's name becomes the end of the test name, as in ShowsTheComparison/SameFile, so names in
// kPairs must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, PdfCompareViewCorpus, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<CorpusPair> &testInfo) {
                             return std::string(testInfo.param.name);
                         });

} // namespace
