// Renders every page of a PDF file at 72 dpi the way a pane's workers do
// (interpret on a document kept between pages, decode images, make the page's
// drawing and draw it into an image) and optionally writes the pages as PNG
// files. Not part of the product: pdf_render.sh times it against pdftoppm, one
// whole process per file.
//
//   pdf_render_tool FILE [--out FOLDER] [--jobs N]

#include "pdf/pdf_exception.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/render/pdf_page_renderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace quorvane;

int main(int argc, char **argv)
{
    // No window is shown: the tool runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString path, out;
    int jobs = 1;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--out") && i + 1 < arguments.size())
            out = arguments[++i];
        else if (arguments[i] == QLatin1String("--jobs") && i + 1 < arguments.size())
            jobs = std::max(1, arguments[++i].toInt());
        else
            path = arguments[i];
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: pdf_render_tool FILE [--out FOLDER] [--jobs N]\n");
        return 2;
    }
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    PdfRenderDocument document;
    try {
        document = openPdfRenderDocument(file.readAll());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(pdfErrorText(error)));
        return 1;
    }
    if (!out.isEmpty())
        QDir().mkpath(out);
    std::atomic<int> failed = 0;
    const auto renderOne = [&](int i) {
        try {
            // The raster as the pane's workers ask for it.
            const PdfRenderedPage page = document.renderPageNow(i, 1);
            const QImage &image = page.raster;
            if (!out.isEmpty())
                image.save(
                    QStringLiteral("%1/page-%2.png").arg(out).arg(i + 1, 4, 10, QLatin1Char('0')));
        } catch (const std::exception &error) {
            ++failed;
            std::fprintf(stderr, "page %d: %s\n", i + 1, qPrintable(pdfErrorText(error)));
        }
    };
    if (jobs == 1) {
        for (int i = 0; i < document.pageCount(); ++i)
            renderOne(i);
    } else {
        std::atomic<int> next = 0;
        std::vector<std::thread> workers;
        for (int w = 0; w < jobs; ++w) {
            workers.emplace_back([&] {
                for (int i = next++; i < document.pageCount(); i = next++)
                    renderOne(i);
            });
        }
        for (std::thread &worker : workers)
            worker.join();
    }
    return failed > 0 ? 1 : 0;
}
