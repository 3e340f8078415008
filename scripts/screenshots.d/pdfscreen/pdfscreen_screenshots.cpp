// Renders the PDF screen in the light and the dark theme into the folder given
// as the first argument. The next arguments: the original file, its edited
// copy, an encrypted copy, and the path where a file with unreadable text is
// written.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/font_substitution.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/screen/pdf_compare_toolbar.h"
#include "pdf/screen/pdf_compare_view.h"
#include "pdf/screen/pdf_result_view.h"
#include "pdf/view/pdf_pane.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace quorvane;

namespace {

// One page whose text is private-use characters, as some broken encoders leave it.
QByteArray unreadablePdf()
{
    // The string holds the codes 1 to 8 five times over: i = 7 gives 8 and i = 8 gives 1 again.
    // None of them is a parenthesis or a backslash, so the PDF string needs no escapes.
    QByteArray text = "BT /F1 14 Tf 72 700 Td (";
    for (int i = 0; i < 40; ++i)
        text += char(1 + i % 8);
    text += ") Tj ET";
    // The place in this list sets the object number: index 0 becomes object 1. References such as
    // "5 0 R" rely on that order, so an object put in the middle means renumbering them. /Length
    // counts the bytes of text alone, without the line breaks around it.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [1 "
        "/uniE001 /uniE002 /uniE003 /uniE004 /uniE005 /uniE006 /uniE007 /uniE008] >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qint64> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's first byte. The header
        // line is 9 bytes long, which makes the first offset 9.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qint64 xref = out.size();
    // Entry 0 is the head of the free list, so five objects give the section header "0 6".
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A cross-reference entry must be exactly 20 bytes: ten digits, a space, five digits, a space,
    // the letter, a space and the line feed. Offset 9 is written as 0000000009.
    for (qint64 offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte position of the word "xref", which is why that position was kept
    // before the table was appended.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Polls the condition while the event loop runs, for ms milliseconds at most. The condition is
// asked once more at the end, so one that comes true during the last wait still counts.
bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// A pane without a document counts as drawn, so a side that could not be opened does not hold up
// the wait. A pane with a document needs at least one rendered page.
bool pagesDrawn(PdfResultView *view)
{
    for (bool left : {true, false}) {
        const PdfPageView *page = view->pane(left)->pageView();
        if (page->hasDocument() && page->renderedPages().isEmpty())
            return false;
    }
    return true;
}

// Opens the pair in the screen, lets `prepare` act on the result and saves the window.
bool shoot(const QString &file, bool dark, const QString &left, const QString &right,
           const std::function<bool(PdfResultView *)> &prepare)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.json"));
    AppState state(&tabs, &store, AppLaunch{});
    tabs.addFileComparisonTab(left, right);
    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    bool ok = false;
    {
        // The inner block destroys the view before the state and the tabs it uses are disposed
        // below.
        PdfCompareView view(&state, nullptr, *tabs.currentTab());
        view.resize(1400, 860);
        view.show();
        // The order matters: prepare gets a result view, which is asked for after loading has
        // ended. A timeout in any step leaves ok false, and the teardown still runs.
        if (QTest::qWaitForWindowExposed(&view) && waitFor([&] { return !view.loading(); }) &&
            view.resultView() && prepare(view.resultView())) {
            QTest::qWait(300);
            ok = view.grab().save(file);
        }
        view.close();
    }
    state.dispose();
    tabs.dispose();
    // The autosave file lies in dir, which is deleted on return, so pending writes have to end
    // here.
    tabs.waitForAutosaveWrites();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    // The substitute faces live in the build folder, not beside this program.
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: %s folder original edited locked unreadable\n", argv[0]);
        return 2;
    }
    const QString folder = args[1];
    {
        // The block closes the file, and so flushes it, before a shot opens it by path.
        QFile bad(args[5]);
        if (!bad.open(QIODevice::WriteOnly) || bad.write(unreadablePdf()) < 0)
            return 1;
    }
    bool ok = true;
    for (bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png");
        ok = shoot(folder + "/pdfscreen_rendered" + suffix, dark, args[2], args[3],
                   [](PdfResultView *view) {
                       view->toggleBookmarks();
                       return waitFor([&] { return pagesDrawn(view); });
                   }) &&
             ok;
        ok = shoot(folder + "/pdfscreen_text_banner" + suffix, dark, args[4], args[2],
                   [](PdfResultView *view) {
                       // The encrypted copy is on the left, and the failure is the state wanted
                       // here: the shot fails if rendering does not.
                       return waitFor([&] { return view->renderFailed(); });
                   }) &&
             ok;
        ok = shoot(folder + "/pdfscreen_garbled_dialog" + suffix, dark, args[5], args[2],
                   [](PdfResultView *view) {
                       // The dialog may open after loading has ended, so its pointer is polled
                       // rather than read once.
                       return waitFor([&] { return view->garbledDialog() != nullptr; });
                   }) &&
             ok;
    }
    return ok ? 0 : 1;
}
