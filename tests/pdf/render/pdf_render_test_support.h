#pragma once

// Rendering fixture pages and looking at their pixels.

#include "pdf/pdf_fallback_fonts.h"
#include "pdf/render/pdf_page_renderer.h"
#include "tests/pdf/pdf_content_fixtures.h"

#include <QImage>
#include <gtest/gtest.h>

namespace rendertest {

inline void loadTestFaces()
{
    quorvane::loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
}

// The process loads its substitute faces once, from the first folder asked for:
// the build's faces must come first, before any render looks beside the program.
class SubstituteFacesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { loadTestFaces(); }
};

// A one-page fixture document of the given size running the content.
inline QByteArray
pagePdf(const QByteArray &content, const QByteArray &mediaBox = "[0 0 200 200]", int rotate = 0,
        const QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> &streams = {})
{
    contentfixture::Page page;
    page.content = content;
    page.mediaBox = mediaBox;
    page.rotate = rotate;
    return contentfixture::pdf({page}, {}, streams);
}

struct Rendered
{
    quorvane::PdfRenderedPage page;
    QImage image;
};

// Renders page 0 and rasterises it at the scale over the background.
inline Rendered renderFixture(const QByteArray &pdf, double pixelsPerPoint = 1,
                              const QColor &background = Qt::white)
{
    loadTestFaces();
    const quorvane::PdfRenderDocument document = quorvane::openPdfRenderDocument(pdf);
    Rendered out;
    out.page = document.renderPageNow(0);
    out.image = quorvane::rasterizePdfPage(out.page.drawing, document.pageSizes.value(0),
                                           pixelsPerPoint, background);
    return out;
}

inline int grey(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

} // namespace rendertest
