// The rendered pane with real events, offscreen: wheel and drag, the page
// field, selecting and copying, failures, and two panes scrolling together.

#include "app/ui/app_palette.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/view/pdf_pane.h"
#include "pdf/view/pdf_pane_controls.h"
#include "pdf/view/pdf_scroll_sync.h"
#include "pdf/view/pdf_viewport_controller.h"
#include "tests/pdf/pdf_content_fixtures.h"
#include "tests/pdf/substitute_faces.h"

#include "tests/pdf/view/pdf_view_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <climits>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Five A4 pages; the first shows "Hello World" with one Tj, the second fails
// to render when asked to (a content filter the reader does not know).
QByteArray fixtureDocument(bool failingSecondPage)
{
    QList<contentfixture::Page> pages;
    for (int i = 0; i < 5; ++i) {
        contentfixture::Page page;
        page.mediaBox = "[0 0 595 842]";
        // The square covers 100 to 300 both ways with y up, so on the 842 high page its centre
        // lies 200 from the left and 842 - 200 = 642 below the top.
        page.content = i == 0 ? "BT /F1 24 Tf 100 700 Td (Hello World) Tj ET"
                              : "0 0 1 rg 100 100 200 200 re f";
        if (i == 1 && failingSecondPage)
            page.contentEntries = "/Filter /NoSuchFilter";
        pages.append(page);
    }
    return contentfixture::pdf(pages);
}

// Records the keys that reach it.
class KeySink : public QWidget
{
public:
    QList<int> keys;

protected:
    // The sink is the parent of the panes, so a key that a pane leaves unhandled travels up to
    // here. The base class is not called, which ends the key's way at this widget.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

class PdfPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
        ASSERT_TRUE(dir.isValid());
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A shown pane over the file, 600 x 500 with its bar, its first pages rendered.
    PdfPane *openPane(const QString &path, PdfViewportController &viewport, int pages = 5)
    {
        // The sink becomes the parent and deletes the pane with itself, so tests hold plain
        // pointers.
        auto *pane = new PdfPane(&viewport, &sink);
        // Errors are kept as text in the order they arrive, across all panes of one test, so the
        // counts in a test add up over its panes.
        pane->setOnPaneFailed(
            [this](const PdfException &error) { failures.append(error.toString()); });
        pane->setSource(path, a4Pages(pages), pages);
        pane->setGeometry(0, 0, 600, 528);
        sink.resize(600, 528);
        sink.show();
        return pane;
    }

    // The load has ended, with a document or an error, and no page is waiting to be rendered. This
    // does not say which pages were rendered, so tests that need a certain page check for it as
    // well.
    static bool settled(const PdfPageView *view)
    {
        return (view->hasDocument() || view->loadError()) && view->pendingPages().isEmpty();
    }

    // The event is delivered directly and handled before the call returns. The button is fixed to
    // the left one, while buttons is the state after the event, which is why a release passes
    // NoButton.
    static void send(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, widget->mapToGlobal(at.toPoint()), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    static void drag(QWidget *widget, QPointF from, QPointF to)
    {
        send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Four equal moves make up the drag: from (300, 300) to (260, 200) each adds (-10, -25).
        // The last one already reaches the end point, so the release adds no distance.
        const QPointF step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            send(widget, QEvent::MouseMove, from + step * i, Qt::LeftButton);
        send(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    static void wheel(QWidget *widget, QPointF at, int angle, Qt::KeyboardModifiers modifiers)
    {
        // The pixel delta is left null, so only the angle tells how far to go; 120 is one notch of
        // a common wheel, positive when turned away from the user.
        QWheelEvent event(at, widget->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angle),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }

    QTemporaryDir dir;
    KeySink sink;
    QStringList failures;
};

TEST_F(PdfPaneTest, ZoomsWithControlWheelPansWithWheelAndDrag)
{
    PdfViewportController viewport;
    PdfPane *pane = openPane(writeFile("a.pdf", fixtureDocument(false)), viewport);
    PdfPageView *view = pane->pageView();
    QTRY_VERIFY_WITH_TIMEOUT(settled(view), 30000);
    ASSERT_TRUE(viewport.hasViewportSize());
    // A newly opened pane fits the page width, and an A4 page is 595 wide.
    EXPECT_DOUBLE_EQ(viewport.scale(), view->width() / 595.0);

    // Ctrl + wheel down: out by 1/1.1 about the pointer; up: in by 1.1.
    viewport.zoomBy(2.0);
    viewport.setOffset({-200, -900});
    const QPointF pointer(150, 200);
    // The content point below the pointer before zooming. It has to stay there while the scale
    // changes, or the page would slide away from the spot being looked at.
    const QPointF under = viewport.toContent(pointer);
    wheel(view, pointer, -120, Qt::ControlModifier);
    EXPECT_NEAR(viewport.scale(), 2.0 / 1.1, 1e-9);
    EXPECT_NEAR(viewport.toContent(pointer).x(), under.x(), 1e-6);
    EXPECT_NEAR(viewport.toContent(pointer).y(), under.y(), 1e-6);
    wheel(view, pointer, 120, Qt::ControlModifier);
    EXPECT_NEAR(viewport.scale(), 2.0, 1e-9);

    // The plain wheel scrolls down, Shift + wheel sideways.
    QPointF before = viewport.offset();
    wheel(view, pointer, -120, Qt::NoModifier);
    // One notch moves the content by 60 pixels. Going down makes the offset smaller, and Shift
    // applies the same step to x instead.
    EXPECT_EQ(viewport.offset(), before - QPointF(0, 60));
    before = viewport.offset();
    wheel(view, pointer, -120, Qt::ShiftModifier);
    EXPECT_EQ(viewport.offset(), before - QPointF(60, 0));

    // A pan drag moves the content with the pointer.
    before = viewport.offset();
    drag(view, {300, 300}, {260, 200});
    // The offset takes up the whole way of the pointer, 260 - 300 = -40 and 200 - 300 = -100, so
    // nothing is lost to a threshold at the start of the drag.
    EXPECT_EQ(viewport.offset(), before + QPointF(-40, -100));
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(PdfPaneTest, StretchesPagesWhileZoomingAndDrawsThemAgainOnceSettled)
{
    PdfViewportController viewport;
    PdfPane *pane = openPane(writeFile("a.pdf", fixtureDocument(false)), viewport);
    PdfPageView *view = pane->pageView();
    QTRY_VERIFY_WITH_TIMEOUT(settled(view), 30000);
    // The square reaches from 542 to 742 below the top of its page, so starting the view at 500
    // leaves it a little below the upper edge.
    viewport.scrollToContentY(viewport.pageTops()[1] + 500); // page 2's square in view
    QTRY_VERIFY_WITH_TIMEOUT(settled(view) && view->renderedPages().contains(1), 30000);
    // Grabbing paints at once, so the check after it speaks of a paint at the current scale.
    view->grab();
    EXPECT_FALSE(view->showsStretchedPages());
    wheel(view, {300, 250}, 120, Qt::ControlModifier);
    // No event loop turn lies between the wheel and this paint, so new rasters cannot have arrived
    // and the old ones must be stretched. The wait below then lets the rendering finish.
    view->grab();
    EXPECT_TRUE(view->showsStretchedPages());
    QTRY_VERIFY_WITH_TIMEOUT(!view->showsStretchedPages(), 30000);
    // Page 2's blue square, drawn again at the new scale: solid blue in its middle.
    const double scale = viewport.scale();
    // Pages are centred in the content width, so half of what exceeds 595 lies to the left of the
    // page.
    const double dx = (viewport.contentWidth() - 595) / 2;
    // From page to pane: add the page's place in the content, multiply by the scale, then add the
    // offset. The height is 842 - 200 because the square was given from the bottom of the page.
    const QPointF centre =
        QPointF(dx + 200, viewport.pageTops()[1] + 842 - 200) * scale + viewport.offset();
    EXPECT_EQ(view->grab().toImage().pixelColor(centre.toPoint()), QColor(0, 0, 255));
}

TEST_F(PdfPaneTest, PageFieldGoesToValidPagesAndRestoresOthers)
{
    PdfViewportController viewport;
    PdfPane *pane = openPane(writeFile("a.pdf", fixtureDocument(false)), viewport);
    QTRY_VERIFY_WITH_TIMEOUT(settled(pane->pageView()), 30000);
    QLineEdit *field = pane->pageBar()->pageField();
    EXPECT_EQ(field->text(), "1");

    field->setFocus();
    field->setText("3");
    QTest::keyClick(field, Qt::Key_Return);
    // Page 3 has index 2. The view stops 8 units above it, so the gap before the page stays
    // visible.
    EXPECT_DOUBLE_EQ(viewport.contentTopY(), viewport.pageTops()[2] - 8);
    EXPECT_EQ(pane->pageNumber(), 3);
    EXPECT_EQ(field->text(), "3");
    EXPECT_FALSE(field->hasFocus());

    // Below the range, not a number, one past the five pages, and empty: each must bring back the
    // 3 without moving the view. Focus is set anew each time because a Return gives it up.
    for (const char *typed : {"0", "three", "6", ""}) {
        field->setFocus();
        field->setText(QString::fromLatin1(typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text(), "3") << typed;
        EXPECT_EQ(pane->pageNumber(), 3) << typed;
    }

    // While the field is being edited, scrolling moves the number but not the text.
    field->setFocus();
    // No Return follows, so the 5 is still a draft that scrolling must not overwrite.
    field->setText("5");
    viewport.goToPage(0);
    EXPECT_EQ(pane->pageNumber(), 1);
    EXPECT_EQ(field->text(), "5");
}

TEST_F(PdfPaneTest, SelectsAndCopiesTextAndPassesCopyOnWithoutSelection)
{
    PdfViewportController viewport;
    PdfPane *pane = openPane(writeFile("a.pdf", fixtureDocument(false)), viewport);
    PdfPageView *view = pane->pageView();
    QTRY_VERIFY_WITH_TIMEOUT(settled(view), 30000);
    // The text items come with the rendered page, so the first page must be there before they can
    // be read.
    ASSERT_TRUE(view->renderedPages().contains(0));
    const QList<PdfTextItem> items = view->renderedPages()[0].textItems;
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].text, "Hello World");

    // With nothing selected Ctrl+C goes on to the surrounding screen.
    view->setFocus();
    // The view does not use the key without a selection, so it reaches the parent, which counts
    // it. The count must still be 1 after the later copy, which the view handles itself.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(sink.keys.count(Qt::Key_C), 1);

    view->setViewMode(PdfViewMode::select);
    const PdfTextBox box = items[0].bounds;
    const double dx = (viewport.contentWidth() - 595) / 2;
    const double top = viewport.pageTops()[0];
    // Unlike the square's place in its content stream, the bounds of a text item are measured from
    // the top of the page, so y is not flipped here.
    const auto toPane = [&](double x, double y) {
        return QPointF(x + dx, y + top) * viewport.scale() + viewport.offset();
    };
    const double middle = (box.top + box.bottom) / 2;
    // Starting 3 units before the text and ending 3 after it takes in the first and the last
    // letter whole.
    drag(view, toPane(box.left - 3, middle), toPane(box.right + 3, middle));
    // Emptied first, so that the text found afterwards can only come from this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Hello World");
    EXPECT_EQ(sink.keys.count(Qt::Key_C), 1);

    // A tap clears the selection; so does going back to the pan tool.
    send(view, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(view->selectedText(), "");
    // The tap removed the selection, so it is made again to give the change of tool something to
    // clear.
    drag(view, toPane(box.left - 3, middle), toPane(box.right + 3, middle));
    EXPECT_EQ(view->selectedText(), "Hello World");
    view->setViewMode(PdfViewMode::pan);
    EXPECT_EQ(view->selectedText(), "");
}

// Counts pixels of a colour (within a few levels) in the widget's image.
int pixelsOf(QWidget *widget, const QColor &colour)
{
    const QImage image = widget->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 1 or 0. The three channel differences are summed and must stay
            // below 30: against (0, 0, 255), the colour (9, 10, 245) differs by 29 and counts,
            // while (10, 10, 245) differs by 30 and does not.
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                     std::abs(c.blue() - colour.blue()) <
                 30;
        }
    }
    return n;
}

// Draws nothing and keeps the text of every text item painted on it.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size)
        : m_size(size)
    {
    }
    // Qt asks for the engine through a const method but paints into it, which is why the member is
    // mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    // The texts painted, line after line, with single spaces.
    QString text() const { return m_engine.texts.join(QLatin1Char(' ')).simplified(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // 254 / 960 is 25.4 mm per inch over 96 dots per inch, kept in whole numbers: 600
            // pixels give 158 mm. It has to agree with the 96 returned for the resolutions below.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            // A depth of 32 bits has more colours than an int can hold, so the largest int stands
            // for them.
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    struct Engine : QPaintEngine
    {
        // Claiming all features keeps the painter from emulating what an engine lacks, so text
        // arrives as text items.
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        // Returning false would stop the painter from starting, and nothing would be recorded.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawRects(const QRectF *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &,
                       Qt::ImageConversionFlags) override
        {
        }
        // One message may arrive in several pieces, such as wrapped lines. They are kept in
        // painting order and joined by the recorder's text().
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            texts.append(item.text());
        }
        Type type() const override { return User; }
        QStringList texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

QString paintedText(QWidget *widget)
{
    // The recorder has the widget's own size, and render() paints into it at once, so messages can
    // be compared as words instead of glyph pixels.
    TextRecorder recorder(widget->size());
    widget->render(&recorder);
    return recorder.text();
}

TEST_F(PdfPaneTest, ShowsPagesThatFailAndFilesThatDoNotLoad)
{
    PdfViewportController viewport;
    PdfPane *pane = openPane(writeFile("a.pdf", fixtureDocument(true)), viewport);
    PdfPageView *view = pane->pageView();
    viewport.zoomBy(0.2); // every page near the view
    // Being settled is not enough here, as pages may not have been asked for yet. Rendered and
    // failed pages must add up to all five.
    QTRY_VERIFY_WITH_TIMEOUT(
        settled(view) && view->renderedPages().size() + view->failedPages().size() == 5, 30000);
    EXPECT_EQ(view->failedPages().keys(), (QList<int>{1}));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("PdfUnsupportedFilterException"))
        << failures[0].toStdString();
    // The other pages show their blue squares, the failed one its text in amber.
    const AppPalette &palette = AppPalette::of(view->palette());
    EXPECT_GT(pixelsOf(view, QColor(0, 0, 255)), 200);
    // Fitting the width and going to the failed page leaves its message as the only text in view,
    // which the exact comparison below depends on.
    viewport.fitWidth();
    viewport.goToPage(1);
    EXPECT_GT(pixelsOf(view, palette.modifiedStrong), 20);
    EXPECT_EQ(paintedText(view), QStringLiteral("Could not render this page"));

    PdfViewportController other;
    // A header with nothing after it makes the load itself fail, so the error belongs to the whole
    // file and is the second one in the list.
    PdfPane *broken = openPane(writeFile("b.pdf", "%PDF-1.4 nothing else"), other);
    QTRY_VERIFY_WITH_TIMEOUT(settled(broken->pageView()), 30000);
    ASSERT_TRUE(broken->pageView()->loadError());
    EXPECT_TRUE(broken->pageView()->loadError()->startsWith("PdfFormatException"));
    EXPECT_EQ(failures.size(), 2);
    broken->raise();
    EXPECT_GT(pixelsOf(broken->pageView(), palette.removedText), 20);
    // The recorder reduces line breaks and runs of spaces to single spaces, so the expected text
    // is simplified the same way.
    EXPECT_EQ(
        paintedText(broken->pageView()),
        (QStringLiteral("Could not load PDF: ") + *broken->pageView()->loadError()).simplified());

    PdfViewportController missing;
    // This file is never written. The pane shows a load error for it but does not call the failure
    // callback, so the count stays at 2.
    PdfPane *absent = openPane(dir.filePath("absent.pdf"), missing);
    QTRY_VERIFY_WITH_TIMEOUT(settled(absent->pageView()), 30000);
    ASSERT_TRUE(absent->pageView()->loadError());
    EXPECT_TRUE(paintedText(absent->pageView()).startsWith(QStringLiteral("Could not load PDF: ")));
    EXPECT_EQ(failures.size(), 2); // not a reader failure
}

TEST_F(PdfPaneTest, TwoPanesFollowEachOther)
{
    const QString path = writeFile("a.pdf", fixtureDocument(false));
    PdfViewportController left, right;
    auto *layoutHost = new QWidget(&sink);
    auto *row = new QHBoxLayout(layoutHost);
    // These panes have no key sink; adding them to the row makes them children of the layout's
    // host.
    auto *leftPane = new PdfPane(&left);
    auto *rightPane = new PdfPane(&right);
    row->addWidget(leftPane);
    row->addWidget(rightPane);
    leftPane->setSource(path, a4Pages(5), 5);
    rightPane->setSource(path, a4Pages(5), 5);
    layoutHost->setGeometry(0, 0, 800, 500);
    sink.resize(800, 500);
    sink.show();
    PdfScrollSync sync(&left, &right);
    // Scrolling needs only the sizes of the panes, so the test does not wait for rendered pages.
    QTRY_VERIFY_WITH_TIMEOUT(left.hasViewportSize() && right.hasViewportSize(), 30000);

    QSignalSpy leftChanged(&left, &PdfViewportController::changed);
    wheel(rightPane->pageView(), {100, 100}, -360, Qt::NoModifier);
    EXPECT_GT(right.contentTopY(), 0);
    // No anchors have been set, so both panes share the same content position. The single change
    // on the left shows that the move was not sent back and forth.
    EXPECT_DOUBLE_EQ(left.contentTopY(), right.contentTopY());
    EXPECT_EQ(leftChanged.count(), 1);
    // The left pane leads this time, showing that either side can move the other.
    drag(leftPane->pageView(), {100, 300}, {100, 100});
    EXPECT_DOUBLE_EQ(right.contentTopY(), left.contentTopY());
    EXPECT_EQ(rightPane->pageNumber(), leftPane->pageNumber());
}

} // namespace
