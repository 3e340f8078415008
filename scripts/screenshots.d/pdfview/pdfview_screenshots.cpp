// Renders a few pages of packaged PDF manuals in the rendered pane at 100 %
// (one page point per pixel), with pdftoppm -r 72 renderings of the same pages
// beside them, and one pane with changed text boxed and a selection, in the
// light and the dark theme, into the folder given as the argument.
#include "app/ui/app_palette.h"
#include "app/ui/font_substitution.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/view/pdf_pane.h"
#include "pdf/view/pdf_pane_controls.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace quorvane;

namespace {

// Packaged manuals are copied or unzipped into a temporary folder, and a page of each is drawn
// twice, by the application's own pane and by pdftoppm, for comparison by eye. The pane loads and
// renders while the event loop runs, so settle has to come between a change to the pane and the
// grab. The page sizes come from opening the document separately, and they set the size of the
// pane. The first table entry is used again for the dark picture and for the one with boxes and a
// selection.
struct Shot
{
    const char *name;
    const char *source;
    int page; // 1-based
};

// The valgrind entry has to stay first, since main takes kShots[0] for the dark picture together
// with the valgrind path. The names go into the output file names, so they must differ for entries
// showing the same page number.
const Shot kShots[] = {
    {"valgrind", "/usr/share/doc/valgrind/valgrind_manual.pdf.gz", 1},
    {"crc", "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz", 3},
    {"pxfonts", "/usr/share/doc/texlive-doc/fonts/pxfonts/pxfontsdoc.pdf", 2},
    {"pixel", "/usr/share/doc/asymptote/examples/pixel.pdf", 1},
    {"asyrefcard", "/usr/share/doc/asymptote/asyRefCard.pdf", 1},
};

QString unpack(const QString &source, const QString &folder)
{
    const QString target = folder + QLatin1Char('/') + QFileInfo(source).completeBaseName();
    if (!source.endsWith(QLatin1String(".gz"))) {
        QFile::copy(source, target);
        return target;
    }
    QProcess gunzip;
    gunzip.setStandardOutputFile(target);
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), source});
    gunzip.waitForFinished();
    return target;
}

// Waits until the document has loaded or failed and no page is pending, for 2000 rounds of 10 ms,
// about 20 seconds. After that it returns all the same, and the caller grabs what is there.
void settle(PdfPane &pane)
{
    const PdfPageView *view = pane.pageView();
    for (int i = 0; i < 2000; ++i) {
        if ((view->hasDocument() || view->loadError()) && view->pendingPages().isEmpty())
            break;
        QTest::qWait(10);
    }
    QTest::qWait(50);
}

// A pane showing the page at 100 %, the page filling the pane but for its gaps.
bool shoot(const Shot &shot, const QString &pdf, const QString &out, bool dark)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const PdfRenderDocument document = openPdfRenderDocument(file.readAll());
    const QSizeF size = document.pageSizes.value(shot.page - 1);
    // Declared before the pane, which holds a pointer to it, so that it is destroyed after the
    // pane.
    PdfViewportController viewport;
    PdfPane pane(&viewport);
    pane.setPalette(dark ? QPalette(QColor(22, 23, 30)) : QApplication::palette());
    pane.setSource(pdf, document.pageSizes, document.pageCount());
    // A page of 612 by 792 points gives a pane of 652 by 836 pixels.
    pane.resize(int(size.width()) + 40, int(size.height()) + 16 + 28);
    pane.show();
    settle(pane);
    viewport.zoomBy(1.0);
    viewport.goToPage(shot.page - 1);
    // The jump can bring pages into view that the first wait did not cover, so a second one is
    // needed.
    settle(pane);
    const QString name = QStringLiteral("pdfview_%1_p%2_%3.png")
                             .arg(QString::fromLatin1(shot.name))
                             .arg(shot.page)
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    return pane.grab().save(out + QLatin1Char('/') + name);
}

// The same number as first and last page limits pdftoppm to one page, and -singlefile keeps it
// from adding a page number to the name; it adds .png itself. The result is false too when the
// program cannot be started.
bool reference(const Shot &shot, const QString &pdf, const QString &out)
{
    const QString page = QString::number(shot.page);
    const QString base = out + QStringLiteral("/pdfview_%1_p%2_pdftoppm")
                                   .arg(QString::fromLatin1(shot.name))
                                   .arg(shot.page);
    return QProcess::execute(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                              QStringLiteral("-f"), page, QStringLiteral("-l"), page,
                              QStringLiteral("-singlefile"), pdf, base}) == 0;
}

// The valgrind manual's first page with two lines boxed as changed and a word selected.
bool marked(const QString &pdf, const QString &out)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const PdfRenderDocument document = openPdfRenderDocument(file.readAll());
    PdfViewportController viewport;
    PdfPane pane(&viewport);
    pane.setSource(pdf, document.pageSizes, document.pageCount());
    pane.resize(700, 640);
    pane.show();
    settle(pane);
    // Text items come with a rendered page. If page 0 was not rendered the list is empty, and the
    // pane is saved without boxes or a selection.
    const QList<PdfTextItem> items = pane.pageView()->renderedPages().value(0).textItems;
    QHash<int, QList<QRectF>> highlights;
    for (int i = 0; i < std::min<int>(2, items.size()); ++i) {
        const PdfTextBox &b = items[i].bounds;
        highlights[0].append(QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom)));
    }
    pane.setHighlights(highlights);
    pane.setViewMode(PdfViewMode::select);
    if (items.size() > 2) {
        const PdfTextBox &b = items[2].bounds;
        // A page narrower than the content is centred in it: content 692 wide and a page 612 wide
        // give a shift of 40.
        const double dx = (viewport.contentWidth() - document.pageSizes[0].width()) / 2;
        // Turns a page point into a widget position: shift to the page's place in the content,
        // scale, then add the scroll offset. With dx 40 and scale 1.5, x = 100 becomes 210 plus
        // the offset.
        const auto at = [&](double x, double y) {
            return (QPointF(x + dx, y + viewport.pageTops()[0]) * viewport.scale() +
                    viewport.offset())
                .toPoint();
        };
        const double middle = (b.top + b.bottom) / 2;
        QWidget *view = pane.pageView();
        QTest::mousePress(view, Qt::LeftButton, {}, at(b.left - 2, middle));
        // The drag goes in fifths of the item's width, and the fifth step lands on its right edge.
        // The events are built by hand so that they carry the left button as held.
        for (int step = 1; step <= 5; ++step) {
            QMouseEvent move(QEvent::MouseMove, at(b.left + (b.right - b.left) * step / 5, middle),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(b.right, middle));
    }
    QTest::qWait(50);
    return pane.grab().save(out + QStringLiteral("/pdfview_changes_selection_light.png"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    if (argc < 2) {
        std::fprintf(stderr, "usage: pdfview_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    // Has to outlive the loop, since the valgrind copy in it is opened twice more afterwards.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/quorvane_pdfview_XXXXXX"));
    bool ok = true;
    QString valgrind;
    for (const Shot &shot : kShots) {
        const QString pdf = unpack(QString::fromLatin1(shot.source), work.path());
        if (QLatin1String(shot.name) == QLatin1String("valgrind"))
            valgrind = pdf;
        ok = shoot(shot, pdf, out, false) && ok;
        ok = reference(shot, pdf, out) && ok;
    }
    ok = shoot(kShots[0], valgrind, out, true) && ok;
    ok = marked(valgrind, out) && ok;
    return ok ? 0 : 1;
}
