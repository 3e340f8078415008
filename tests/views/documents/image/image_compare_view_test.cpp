/*
 * Exercises the image comparison view on generated images, from its statistics chips and error
 * texts to panning, the heatmap and painted colours. The fixture writes the images into a
 * temporary directory; open() puts a new view into a host window, shows it and waits. Loading
 * begins when the view is shown and ends later in a result or an error text, so settle() has to
 * follow a setPaths() before its outcome is read. The host window also records the keys that the
 * view lets pass.
 */
#include "views/documents/image/image_compare_view.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/file_tab.h"
#include "app/ui/progress_panel.h"
#include "tests/views/documents/image/image_test_files.h"
#include "views/documents/image/image_panes.h"
#include "views/documents/image/image_viewer_registration.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace quorvane {
namespace {

using testing::filledImage;
using testing::writeImage;

// Records the keys that its children left unhandled.
class KeyWitness : public QWidget
{
public:
    QList<int> keys;

protected:
    // Qt hands a key event that a child ignores to its parent, which is how keys sent to the view
    // get here. Shift is left out because QTest::keyClick with ShiftModifier also sends a press of
    // the Shift key itself.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Shift)
            keys << event->key();
    }
};

class ImageCompareViewTest : public ::testing::Test
{
protected:
    QString image(const QString &name, const QImage &content)
    {
        return writeImage(content, m_dir.filePath(name));
    }

    // The host owns the layout and the view, so a test must not delete the pointer it gets.
    // Assigning m_host destroys the previous host, and a view from an earlier call goes with it.
    ImageCompareView *open(const QString &left, const QString &right)
    {
        m_host = std::make_unique<KeyWitness>();
        auto *layout = new QVBoxLayout(m_host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new ImageCompareView(left, right);
        layout->addWidget(view);
        m_host->resize(900, 500);
        m_host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
        settle(view);
        return view;
    }

    // Until the comparison has answered or the load has failed.
    static void settle(ImageCompareView *view)
    {
        // Whichever of the two is filled first ends the wait. After setPaths() this requires that
        // the view has already dropped its former answer, or the old pair would satisfy the
        // condition at once.
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->result() || view->errorText(); }, 20000));
        // Handles what is still queued after the answer, such as layout and paint requests.
        QCoreApplication::processEvents();
    }

    // isVisibleTo(root) tells whether a label would show if root did, so a hidden parent in
    // between counts as hidden. The statistics chips are labels too and are skipped, as
    // chipTexts() covers them.
    static QStringList visibleLabels(QWidget *root)
    {
        QStringList texts;
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root) && !qobject_cast<ImageStatChip *>(label))
                texts << label->text();
        return texts;
    }

    // Declared before m_host, so the window and its view are destroyed first and the files are
    // removed after them.
    QTemporaryDir m_dir;
    std::unique_ptr<KeyWitness> m_host;
};

TEST_F(ImageCompareViewTest, ChipsOfEqualAndOfDifferentlySizedImages)
{
    const QString a = image("a.png", filledImage(60, 40, Qt::darkCyan));
    const QString b = image("b.png", filledImage(60, 40, Qt::darkCyan));
    ImageCompareView *view = open(a, b);
    EXPECT_EQ(view->chipTexts(), QStringList({QStringLiteral("RMSE\u20090.0"),
                                              QStringLiteral("Max\u2009\u0394\u20090"),
                                              QStringLiteral("0.0%\u2009differ")}));
    EXPECT_TRUE(view->findChildren<QWidget *>(QStringLiteral("imageWarningChip")).isEmpty());
    EXPECT_TRUE(view->heatmapToggle()->isVisible());
    EXPECT_FALSE(view->computingLabel()->isVisible());

    view->setPaths(image("wide.png", filledImage(100, 50, Qt::white)),
                   image("tall.png", filledImage(50, 100, Qt::white)));
    settle(view);
    // The numbers fit a 100 × 100 canvas on which 5000 of 10000 pixels are covered by just one
    // image. A difference of 255 on half of the pixels gives √(0.5 × 255²) = 180.3.
    EXPECT_EQ(view->chipTexts(),
              QStringList({QStringLiteral("Size mismatch"), QStringLiteral("RMSE\u2009180.3"),
                           QStringLiteral("Max\u2009\u0394\u2009255"),
                           QStringLiteral("50.0%\u2009differ")}));
    EXPECT_EQ(view->findChildren<QWidget *>(QStringLiteral("imageWarningChip")).size(), 1);
}

// Each image has just 4097 pixels, but a canvas that holds both needs 4097 × 4097 = 16,785,409.
// The pair is still drawn; only the statistics and the heatmap are given up, and this is not a
// load error.
TEST_F(ImageCompareViewTest, TooLargePairShowsTheOverlayWithoutStatistics)
{
    const QString a = image("row.png", filledImage(4097, 1, Qt::red));
    const QString b = image("column.png", filledImage(1, 4097, Qt::red));
    ImageCompareView *view = open(a, b);
    EXPECT_FALSE(view->isLoading());
    EXPECT_TRUE(view->overlayPane()->isVisible());
    EXPECT_EQ(view->chipTexts(), QStringList({QStringLiteral("Size mismatch"),
                                              QStringLiteral("Image too large for pixel diff")}));
    EXPECT_FALSE(view->heatmapToggle()->isVisible());
}

TEST_F(ImageCompareViewTest, ArrowKeysAndDragsMoveTheOverlayAndResetBringsItBack)
{
    const QString a = image("a.png", filledImage(40, 40, Qt::red));
    ImageCompareView *view = open(a, image("b.png", filledImage(40, 40, Qt::blue)));
    EXPECT_TRUE(view->hasFocus());
    EXPECT_FALSE(view->resetButton()->isVisible());

    // An arrow key moves by 1, with Shift by 10. The sequence runs (10, 0), (10, -1), (9, -1) and
    // (9, 9).
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view->panOffset(), QPointF(10, 0));
    EXPECT_TRUE(view->resetButton()->isVisible());
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view->panOffset(), QPointF(9, 9));
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(view->panOffset(), QPointF(9, 9));
    // The keys go on to the handlers around the screen.
    EXPECT_EQ(m_host->keys,
              QList<int>({Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_A}));

    QWidget *pane = view->overlayPane();
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(100, 100));
    // The moves carry LeftButton as the held button, the way Qt reports a drag. From the press at
    // (100, 100) to (135, 95) is (35, -5), which is added to the earlier offset: (9, 9) becomes
    // (44, 4).
    for (const QPoint to : {QPoint(130, 90), QPoint(135, 95)}) {
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane, &move);
    }
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(135, 95));
    EXPECT_EQ(view->panOffset(), QPointF(44, 4));

    QTest::mouseClick(view->resetButton(), Qt::LeftButton);
    EXPECT_EQ(view->panOffset(), QPointF(0, 0));
    EXPECT_FALSE(view->resetButton()->isVisible());
}

// A new pair keeps the heatmap intensity, while opacity, pan and the heatmap's visibility go back
// to their defaults. Each of these is changed from its default first, so that a reset can be told
// from a value that was left alone.
TEST_F(ImageCompareViewTest, HeatmapSplitAndWhatANewPairKeeps)
{
    const QString a = image("a.png", filledImage(40, 30, Qt::red));
    const QString b = image("b.png", filledImage(40, 30, Qt::blue));
    ImageCompareView *view = open(a, b);
    EXPECT_FALSE(view->intensitySlider()->isVisible());
    EXPECT_FALSE(visibleLabels(view).contains(QStringLiteral("Diff heatmap")));

    QTest::mouseClick(view->heatmapToggle(), Qt::LeftButton);
    EXPECT_TRUE(view->showsHeatmap());
    const QStringList labels = visibleLabels(view);
    for (const char *text : {"Overlay", "Diff heatmap", "Intensity", "4×"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(labels.count(QStringLiteral("Overlay")), 2); // the slider's label and the header
    EXPECT_TRUE(view->intensitySlider()->isVisible());
    EXPECT_TRUE(view->heatmapPane()->isVisible());

    // The slider counts hundredths, so 720 means 7.2, and the label rounds this to 7×. The opacity
    // slider counts thousandths, so 200 means 0.2.
    view->intensitySlider()->setValue(720);
    EXPECT_DOUBLE_EQ(view->heatmapIntensity(), 7.2);
    EXPECT_EQ(view->intensityValueLabel()->text(), QStringLiteral("7×"));
    view->opacitySlider()->setValue(200);
    EXPECT_DOUBLE_EQ(view->overlayOpacity(), 0.2);

    QTest::mouseClick(view->heatmapToggle(), Qt::LeftButton);
    EXPECT_FALSE(view->intensitySlider()->isVisible());
    // Switched on again and panned by one step, so the new pair finds both in a state it has to
    // reset.
    QTest::mouseClick(view->heatmapToggle(), Qt::LeftButton);
    QTest::keyClick(view, Qt::Key_Right);

    // A pair superseded at once never shows; the current one comes with the defaults.
    view->setPaths(b, a);
    const QString c = image("c.png", filledImage(40, 30, Qt::green));
    view->setPaths(a, c);
    settle(view);
    // The right path shows that the second setPaths() won. Red against green differs by 255 in a
    // channel at every pixel, hence 100 percent.
    EXPECT_EQ(view->rightPath(), c);
    EXPECT_DOUBLE_EQ(view->result()->maxDelta, 255);
    EXPECT_EQ(view->chipTexts().last(), QStringLiteral("100.0%\u2009differ"));
    EXPECT_DOUBLE_EQ(view->heatmapIntensity(), 7.2);
    EXPECT_DOUBLE_EQ(view->overlayOpacity(), 0.5);
    EXPECT_EQ(view->opacitySlider()->value(), 500);
    EXPECT_FALSE(view->showsHeatmap());
    EXPECT_FALSE(view->heatmapPane()->isVisible());
    EXPECT_EQ(view->panOffset(), QPointF(0, 0));
}

TEST_F(ImageCompareViewTest, FileThatIsNoImageShowsTheDecoderError)
{
    QFile text(m_dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The .png name gets the file accepted as an image path, while its content makes the decoder
    // fail. It is closed before the view reads it, so the text is on disk by then.
    text.write("these are notes, not pixels\n");
    text.close();
    ImageCompareView *view = open(image("a.png", filledImage(10, 10, Qt::red)), text.fileName());
    // The expected wording is taken from Qt's own reader instead of being written out here. read()
    // has to fail first, because errorString() describes the last error that occurred.
    QImageReader reader(text.fileName());
    EXPECT_TRUE(reader.read().isNull());
    ASSERT_TRUE(view->errorText());
    EXPECT_TRUE(view->errorLabel()->isVisible());
    EXPECT_EQ(view->errorLabel()->text(),
              QStringLiteral("Could not load images: ") + reader.errorString());
    EXPECT_FALSE(view->overlayPane()->isVisible());

    // A file name in the message is shown as it is, never as markup.
    view->setPaths(m_dir.filePath("<b>gone</b>.png"), text.fileName());
    settle(view);
    EXPECT_EQ(view->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view->errorLabel()->text().contains(QStringLiteral("<b>gone</b>.png: ")))
        << qPrintable(view->errorLabel()->text());
}

// Builds the view without open(), which would show it and wait for the answer, leaving no moment
// to look at the loading state. One path serves for both sides, since just the progress matters.
TEST_F(ImageCompareViewTest, ProgressPanelWhileLoading)
{
    const QString a = image("a.png", filledImage(10, 10, Qt::red));
    auto view = std::make_unique<ImageCompareView>(a, a);
    view->resize(400, 300);
    // Not shown yet, so the load has not begun.
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(view->progressPanel()->labelText(), QStringLiteral("Loading images…"));
    view->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->result().has_value(); }, 20000));
    EXPECT_FALSE(view->progressPanel()->isVisible());
}

// Swapping the sides must hand the new paths to the existing viewer instead of building another
// one. The same pointer and the kept intensity of 9 show this.
TEST_F(ImageCompareViewTest, FileTabOfTwoImagesShowsTheScreenAndHandsItASwap)
{
    registerImageViewer();
    // Settings and autosave go into the temporary directory, so the test leaves the user's own
    // files alone.
    QSettings settings(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
    TabManager tabs(&settings);
    tabs.setAutosavePath(m_dir.filePath("autosave.json"));
    AppState state(&tabs, &settings, AppLaunch{});
    state.load();
    const QString a = image("a.png", filledImage(20, 20, Qt::red));
    const QString b = image("b.jpg", filledImage(20, 20, Qt::red));
    tabs.addTab(a, b, QStringLiteral("t"), ComparisonType::file);
    {
        // The inner block ends the tab, and its viewer with it, before the state and the tab
        // manager it uses are disposed of.
        FileTabView tab(tabs.tabs().back().id, &state, nullptr, nullptr);
        auto *view = qobject_cast<ImageCompareView *>(tab.viewer());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->objectName(), QStringLiteral("img_") + a + QStringLiteral("_") + b);
        view->setHeatmapIntensity(9);
        tab.swapSides();
        EXPECT_EQ(tab.viewer(), view);
        EXPECT_EQ(view->leftPath(), b);
        EXPECT_DOUBLE_EQ(view->heatmapIntensity(), 9);
    }
    // The registration is not tied to an object of this test, so it is taken back by hand for the
    // tests that follow.
    registerFileViewer(FileViewType::image, nullptr);
    state.dispose();
    tabs.dispose();
    // Pending autosave writes must end before the fixture removes the directory they go to.
    tabs.waitForAutosaveWrites();
}

// Renders the widget into an image for each call, so the colour is that of its present state.
QColor pixelAt(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

// Compares channel by channel, so a failure tells which one is off. A tolerance of 0 asks for the
// exact colour; the default leaves room for rounding in blends.
void expectColor(QColor actual, QColor expected, int tolerance = 2)
{
    EXPECT_LE(std::abs(actual.red() - expected.red()), tolerance)
        << qPrintable(actual.name()) << " vs " << qPrintable(expected.name());
    EXPECT_LE(std::abs(actual.green() - expected.green()), tolerance)
        << qPrintable(actual.name()) << " vs " << qPrintable(expected.name());
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), tolerance)
        << qPrintable(actual.name()) << " vs " << qPrintable(expected.name());
}

TEST_F(ImageCompareViewTest, PaintsOverlayBlendAndHeatmapInBothThemes)
{
    const QString a = image("a.png", filledImage(200, 100, QColor(200, 40, 0)));
    const QString b = image("b.png", filledImage(200, 100, QColor(0, 40, 200)));
    const QString c = image("c.png", filledImage(200, 100, QColor(100, 100, 100)));
    const QString d = image("d.png", filledImage(200, 100, QColor(110, 100, 40)));
    // The palette belongs to the whole application and would carry over into later tests, so it is
    // kept here and put back at the end.
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const AppPalette &pal = AppPalette::forBrightness(dark);
        // Set before open(), so that the view is created under the theme being tested.
        QApplication::setPalette(themePalette(pal));
        ImageCompareView *view = open(a, b);
        QWidget *overlay = view->overlayPane();
        // At opacity 0.5 (alpha 128) the right image is mixed half into the left.
        expectColor(pixelAt(overlay, overlay->rect().center()), QColor(100, 40, 100));
        // Outside the fitted images: the background.
        expectColor(pixelAt(overlay, QPoint(overlay->width() / 2, 2)), pal.background, 0);
        expectColor(pixelAt(view->toolbar(), QPoint(view->toolbar()->width() / 2, 3)),
                    pal.deepBackground, 0);

        view->setPaths(c, d);
        settle(view);
        view->setShowHeatmap(true);
        QCoreApplication::processEvents();
        QWidget *heatmap = view->heatmapPane();
        // A difference of (10, 0, 60) at intensity 4, saturating at 255.
        expectColor(pixelAt(heatmap, heatmap->rect().center()), QColor(40, 0, 240), 0);
        // Blue would now be 60 × 5 = 300 and stops at 255, while red follows the intensity to 10 ×
        // 5 = 50.
        view->setHeatmapIntensity(5);
        expectColor(pixelAt(heatmap, heatmap->rect().center()), QColor(50, 0, 255), 0);
        expectColor(pixelAt(heatmap, QPoint(heatmap->width() / 2, 2)), pal.background, 0);
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace quorvane
