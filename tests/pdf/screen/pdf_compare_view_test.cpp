// The PDF screen on fixture files: the load, the toolbar, the change
// navigation, the two bodies, the filter, the warnings and the error state.

#include "app/ui/home_window_dialog.h"
#include "app/ui/identical_notice.h"
#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"
#include "pdf/screen/pdf_bookmarks_panel.h"
#include "pdf/screen/pdf_compare_toolbar.h"
#include "pdf/view/pdf_pane.h"
#include "pdf/view/pdf_pane_controls.h"
#include "pdf/view/pdf_viewport_controller.h"
#include "tests/pdf/screen/pdf_screen_support.h"
#include "tests/support/keyboard_paths.h"
#include "views/text/diff_view.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QThreadPool>

using namespace quorvane;
using namespace pdfscreen;

namespace {

// Drives the complete comparison screen over small PDFs built in memory and checks what a user
// would see or trigger. Screen takes the bytes of both sides, and the tests read its result
// straight after building it; a later reload needs waitLoaded() before the next look. The result
// view then leads to the toolbar, the two panes, their viewports and the text body. Drawing goes
// on after the load, so tests that depend on drawn pages or pane sizes wait for those separately.
const QString kHair = QStringLiteral("\u200A");

// Needs a loaded result. With three changes the first reads 1/3 with a hair space on either side
// of the slash.
QString positionText(const Screen &s)
{
    return s.result()->toolbar()->positionLabel()->text();
}

// Runs pending events so that the effect of the key can be checked on the next line. A reload
// started by the key still needs waitLoaded().
void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

// Two documents of different length share their first pages: 12 against 14 differ in the last two
// pages alone.
QByteArray numberedPages(int count)
{
    Document doc;
    for (int i = 0; i < count; ++i)
        doc.pages.append(line(72, 700, QStringLiteral("Page %1").arg(i + 1)));
    return build(doc);
}

// Body text on three pages, each with one line that differs between the two.
QByteArray threePages(const QString &changed)
{
    // Each page has three lines and the middle one varies, so two such documents give nine rows
    // and three changes, one per page. The changed text must hold no % marker, as the second arg()
    // would fill that in too.
    Document doc;
    for (int i = 0; i < 3; ++i)
        doc.pages.append(lines({QStringLiteral("Title of page %1").arg(i + 1),
                                QStringLiteral("%1 on page %2").arg(changed).arg(i + 1),
                                QStringLiteral("The end of page %1").arg(i + 1)}));
    return build(doc);
}

// Waits for the pane's viewport to know its size (the panes lay out first).
bool panesReady(const Screen &s)
{
    // The result is tested first because it can be null. Positions are worth checking only after
    // both viewports have a size.
    return QTest::qWaitFor(
        [&] {
            return s.result() && s.result()->viewport(true)->hasViewportSize() &&
                   s.result()->viewport(false)->hasViewportSize();
        },
        30000);
}

TEST(PdfCompareView, IdenticalFilesMarkTheTabOnEveryLoad)
{
    const QByteArray doc = build(pagesOf({lines({"Alpha", "Beta"})}));
    Screen s(doc, doc);
    ASSERT_TRUE(s.result());
    PdfCompareToolbar *toolbar = s.result()->toolbar();
    EXPECT_EQ(toolbar->pageCounts()->text(), QStringLiteral("1p  \u2194  1p"));
    EXPECT_FALSE(toolbar->chip());
    // isVisibleTo asks about the label within the toolbar, so the answer does not hang on the
    // window being on screen.
    EXPECT_FALSE(toolbar->positionLabel()->isVisibleTo(toolbar));
    EXPECT_TRUE(s.tab().identical);
    // A QPointer turns null when the notice is deleted. A plain pointer could equal a new notice
    // placed at the same address and break the check after F5.
    QPointer<SnackBar> first = s.notice();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), AppLocalizations::current().filesIdenticalNotice());

    const int runs = s.view->extractionRuns();
    press(s.result(), Qt::Key_F5);
    s.waitLoaded();
    // F5 reads the files again, unlike the header and footer filter, which works from text already
    // read.
    EXPECT_EQ(s.view->extractionRuns(), runs + 1);
    ASSERT_TRUE(s.notice());
    EXPECT_NE(s.notice(), first.data());
    EXPECT_TRUE(s.tab().identical);
}

TEST(PdfCompareView, IdenticalPopupOpensTheDialog)
{
    int exitCode = -1;
    // Takes the place of the program's exit for this test. The handler refers to the local
    // exitCode, so it is cleared again at the end, before that variable goes.
    setProgramExitHandler([&](int code) { exitCode = code; });
    const QByteArray doc = build(pagesOf({lines({"Alpha"})}));
    Screen s(doc, doc, true);
    IdenticalDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The dialog is a window of its own, not a child of the view, so it is searched among
            // the application's top-level windows.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<IdenticalDialog *>(w); d && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        },
        30000));
    // The popup takes the place of the notice; the two must not appear together.
    EXPECT_FALSE(s.notice());
    dialog->close();
    delete dialog;
    setProgramExitHandler({});
}

TEST(PdfCompareView, PageCountsReadLeftThenRight)
{
    // Unequal counts would show the sides swapped.
    Screen s(numberedPages(12), numberedPages(14));
    ASSERT_TRUE(s.result());
    EXPECT_EQ(s.result()->toolbar()->pageCounts()->text(), QStringLiteral("12p  \u2194  14p"));
    EXPECT_FALSE(s.tab().identical);
}

TEST(PdfCompareView, OneChangedWordIsTheOnlyBox)
{
    // Words are placed one by one, so the changed word can have a box of its own instead of one
    // for the whole line.
    Screen s(build(pagesOf({wordByWord(72, 700, {"The", "quick", "brown", "fox"})})),
             build(pagesOf({wordByWord(72, 700, {"The", "quick", "green", "fox"})})));
    ASSERT_TRUE(s.result());
    PdfCompareToolbar *toolbar = s.result()->toolbar();
    ASSERT_TRUE(toolbar->chip());
    EXPECT_EQ(toolbar->chip()->text(), QStringLiteral("1 modified region(s)"));
    EXPECT_EQ(positionText(s), QStringLiteral("1") + kHair + '/' + kHair + '1');
    // "brown" and "green" start after "The quick " on the line at y 700.
    const double wordLeft = 72 + 7 * 3 + 6 + 7 * 5 + 6;
    for (const PdfPageHighlights &side :
         {s.result()->highlights().left, s.result()->highlights().right}) {
        ASSERT_EQ(side.value(0).size(), 1);
        const QRectF box = side.value(0).first();
        EXPECT_NEAR(box.left(), wordLeft, 1);
        EXPECT_LT(box.width(), 40);
        // PDF heights count up from the page's foot and boxes count down from its top, so the
        // baseline at 700 on a page 792 high lies at 92.
        EXPECT_NEAR(box.bottom(), 792 - 700, 4);
    }
    EXPECT_EQ(s.result()->pane(true)->pageView()->path(), s.leftPath);
}

TEST(PdfCompareView, ChangeNavigationWrapsAndMovesTheLeftPane)
{
    Screen s(threePages("Old words"), threePages("New words"));
    ASSERT_TRUE(s.result());
    ASSERT_TRUE(panesReady(s));
    PdfViewportController *left = s.result()->viewport(true);
    // Taken before any key so that the next checks can prove the first change is counted without
    // scrolling to it.
    const double top = left->contentTopY();
    auto counter = [&](int n) { return QString::number(n) + kHair + '/' + kHair + '3'; };
    // The counter starts at the first change; the panes stay where they are.
    EXPECT_EQ(positionText(s), counter(1));
    EXPECT_EQ(left->contentTopY(), top);

    press(s.result(), Qt::Key_F7);
    EXPECT_EQ(positionText(s), counter(2));
    // A jump puts the page's top 8 units below the edge of the pane. The second change is on the
    // second page, index 1.
    EXPECT_NEAR(left->contentTopY(), left->pageTops()[1] - 8, 1e-6);
    EXPECT_EQ(s.result()->pane(true)->pageNumber(), 2);
    press(s.result(), Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(positionText(s), counter(1));
    press(s.result(), Qt::Key_F7, Qt::ShiftModifier);
    // Going back from the first change wraps round to the last.
    EXPECT_EQ(positionText(s), counter(3));
    EXPECT_NEAR(left->contentTopY(), left->pageTops()[2] - 8, 1e-6);
    // The buttons do the same as the keys.
    QTest::mouseClick(s.result()->toolbar()->nextButton(), Qt::LeftButton);
    // The counter stood at 3, so this step also proves the wrap in the forward direction.
    EXPECT_EQ(positionText(s), counter(1));
}

TEST(PdfCompareView, TabReachesTheToolbarsSwitchAndEnterOrSpaceChoosesText)
{
    Screen s(threePages("Old words"), threePages("New words"));
    ASSERT_TRUE(s.result());
    // Key focus goes to the active window alone, so Tab would lead nowhere without this.
    s.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.view.get()));
    PdfResultView *view = s.result();
    // The function passed in holds what must be true once a key has chosen the segment: both the
    // mode and the look of the switch.
    quorvane::keyboard::expectKeyboardButton(view->toolbar()->textSegment(), "text segment", [&] {
        EXPECT_EQ(view->contentMode(), PdfContentMode::text);
        EXPECT_TRUE(view->toolbar()->textSegment()->selected());
    });
}

TEST(PdfCompareView, RenderedAndTextBodies)
{
    Screen s(threePages("Old words"), threePages("New words"));
    ASSERT_TRUE(s.result());
    PdfResultView *view = s.result();
    PdfCompareToolbar *toolbar = view->toolbar();
    EXPECT_TRUE(view->renderedBody()->isVisible());
    EXPECT_TRUE(toolbar->bookmarksButton()->isVisible());
    EXPECT_TRUE(toolbar->renderedSegment()->selected());
    EXPECT_EQ(toolbar->contentSwitch()->objectName(), QStringLiteral("pdf_view_mode_toggle"));

    QTest::mouseClick(toolbar->textSegment(), Qt::LeftButton);
    EXPECT_EQ(view->contentMode(), PdfContentMode::text);
    EXPECT_TRUE(view->textBody()->isVisible());
    EXPECT_FALSE(view->banner()->isVisible());
    EXPECT_FALSE(toolbar->bookmarksButton()->isVisible());
    EXPECT_TRUE(toolbar->textSegment()->selected());
    const DiffViewParams &params = view->diffView()->params();
    // Three pages of three lines. A changed line takes one row with both texts, not two rows.
    EXPECT_EQ(params.rows->size(), 9);
    EXPECT_FALSE(params.leftEditable);
    EXPECT_FALSE(params.rightEditable);
    // The text here is extracted from the PDFs, so the diff view gets no editing on either side
    // and no export.
    EXPECT_FALSE(params.onExport);
    // F7 belongs to the diff view here: the counter keeps its place.
    press(view, Qt::Key_F7);
    EXPECT_EQ(positionText(s), QStringLiteral("1") + kHair + '/' + kHair + '3');

    QTest::mouseClick(toolbar->renderedSegment(), Qt::LeftButton);
    EXPECT_EQ(view->contentMode(), PdfContentMode::rendered);
    EXPECT_TRUE(view->renderedBody()->isVisible());
    // The tools choose what a drag in the panes does.
    QTest::mouseClick(toolbar->selectButton(), Qt::LeftButton);
    // Choosing a tool has to reach the pane's page view as well as the button.
    EXPECT_EQ(view->pane(true)->pageView()->viewMode(), PdfViewMode::select);
    EXPECT_TRUE(toolbar->selectButton()->selected());
    EXPECT_FALSE(toolbar->panButton()->selected());
}

TEST(PdfCompareView, RowsPairedByPositionSaySoInTheTextBody)
{
    Screen s(threePages("Old words"), threePages("New words"));
    ASSERT_TRUE(s.result());
    s.result()->setContentMode(PdfContentMode::text);
    EXPECT_EQ(s.result()->diffView()->noticeText(), QString());
    // The same rows, as documents too different to align would give them.
    auto paired = std::make_shared<PdfCompareResult>(s.result()->result());
    paired->pairedByPosition = true;
    // Built directly from its inputs, without a load, because the screen would compute its own
    // result.
    PdfResultView view(PdfResultInputs{s.leftPath, s.rightPath, paired, defaultDiffOptions()},
                       nullptr, {});
    view.resize(900, 600);
    view.show();
    view.setContentMode(PdfContentMode::text);
    EXPECT_EQ(view.diffView()->noticeText(), AppLocalizations::of(&view).linesPairedByPosition());
}

TEST(PdfCompareView, HeaderFooterFilterComparesAgainWithoutReading)
{
    // The body is the same on both sides; the one difference is the line at y 30, close to the
    // foot of the page.
    auto page = [](const QString &footer) {
        return build(pagesOf({lines({"Body line one", "Body line two"}) + line(72, 30, footer)}));
    };
    Screen s(page("Printed on Monday"), page("Printed on Tuesday"));
    ASSERT_TRUE(s.result());
    const int runs = s.view->extractionRuns();
    EXPECT_TRUE(s.result()->toolbar()->chip());
    EXPECT_FALSE(s.tab().identical);

    QTest::mouseClick(s.result()->toolbar()->headersFootersToggle(), Qt::LeftButton);
    // The filter starts a new comparison, so the result and toolbar are fetched again afterwards
    // instead of being kept in variables.
    s.waitLoaded();
    ASSERT_TRUE(s.result());
    EXPECT_TRUE(s.view->state().options.ignoreHeadersFooters);
    EXPECT_TRUE(s.result()->toolbar()->headersFootersToggle()->selected());
    EXPECT_FALSE(s.result()->toolbar()->chip());
    EXPECT_TRUE(s.tab().identical);

    QTest::mouseClick(s.result()->toolbar()->headersFootersToggle(), Qt::LeftButton);
    s.waitLoaded();
    ASSERT_TRUE(s.result());
    EXPECT_TRUE(s.result()->toolbar()->chip());
    EXPECT_FALSE(s.tab().identical);
    // Two filter changes and still the same count: both comparisons used the text from the first
    // load.
    EXPECT_EQ(s.view->extractionRuns(), runs);

    press(s.view.get(), Qt::Key_F5);
    s.waitLoaded();
    EXPECT_EQ(s.view->extractionRuns(), runs + 1);
}

TEST(PdfCompareView, EncryptedLeftFileShowsTheTextWithTheBanner)
{
    Document locked = pagesOf({lines({"Secret"})});
    // The trailer entry alone makes the file count as encrypted; its content is left in plain
    // form.
    locked.trailerEntries = "/Encrypt << /Filter /Standard /V 1 /R 2 >>";
    // Capture starts before the screen is built because the message is written during the load.
    testing::internal::CaptureStderr();
    Screen s(build(locked), build(pagesOf({lines({"First line", "Second line"})})));
    ASSERT_TRUE(s.result());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.result()->renderFailed(); }, 30000));
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("NativePdfExtractionStrategy: failed to open PDF: The document is "
                           "encrypted and cannot be opened.\n"),
              std::string::npos)
        << console;
    PdfResultView *view = s.result();
    // A file that cannot be opened counts as zero pages and does not stop the comparison.
    EXPECT_EQ(view->toolbar()->pageCounts()->text(), QStringLiteral("0p  \u2194  1p"));
    EXPECT_EQ(view->contentMode(), PdfContentMode::text);
    EXPECT_TRUE(view->banner()->isVisible());
    const DiffRowList rows = view->diffView()->params().rows;
    // With nothing on the left, both lines of the right file come out as added.
    ASSERT_EQ(rows->size(), 2);
    for (const DiffRow &row : *rows)
        EXPECT_EQ(row.status, DiffStatus::added);
    // The user may go back to the pages; the banner stays with the text.
    QTest::mouseClick(view->toolbar()->renderedSegment(), Qt::LeftButton);
    EXPECT_EQ(view->contentMode(), PdfContentMode::rendered);
    QTest::mouseClick(view->toolbar()->textSegment(), Qt::LeftButton);
    EXPECT_TRUE(view->banner()->isVisible());
}

TEST(PdfCompareView, MissingFileEndsInTheErrorState)
{
    // The right side gets no bytes, and the load must end in an error that names its path.
    Screen s(build(pagesOf({lines({"Alpha"})})), QByteArray());
    ASSERT_TRUE(s.view->error());
    EXPECT_FALSE(s.result());
    EXPECT_TRUE(s.view->errorLabel()->isVisible());
    EXPECT_TRUE(s.view->errorLabel()->text().contains(s.rightPath))
        << s.view->errorLabel()->text().toStdString();
    // Searches all children, so a toolbar that is merely hidden would fail the test too.
    EXPECT_TRUE(s.view->findChildren<PdfCompareToolbar *>().isEmpty());
}

TEST(PdfCompareView, GarbledTextOpensTheWarning)
{
    // Private-use characters for text: nothing tells what they say.
    const QByteArray garbled = build(pagesOf({unreadableLine(72, 700)}));
    // The name given to the left file is what the warning must list.
    Screen s(garbled, build(pagesOf({lines({"Readable"})})), false, QStringLiteral("bad.pdf"));
    ASSERT_TRUE(s.result());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.result()->garbledDialog(); }, 30000));
    OverlayDialog *dialog = s.result()->garbledDialog();
    EXPECT_TRUE(dialog->isOpen());
    QLabel *body = dialog->findChild<QLabel *>(QStringLiteral("dialogBody"));
    ASSERT_TRUE(body);
    // The text has to end with bad.pdf, which shows that the readable right file is not listed
    // after it.
    EXPECT_TRUE(body->property("plainText")
                    .toString()
                    .endsWith(QStringLiteral("Affected file(s):\n\nbad.pdf")))
        << body->property("plainText").toString().toStdString();
    // A click beside the card leaves it open; OK closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(dialog->isOpen());
    PlainTextButton *ok = dialog->button(QStringLiteral("OK"));
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Waits until the view no longer holds the dialog, as closing need not be finished when the
    // click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.result()->garbledDialog(); }, 30000));
}

TEST(PdfCompareView, TwoColumnsMatchOneColumn)
{
    QStringList leftColumn;
    QStringList rightColumn;
    for (int i = 0; i < 8; ++i) {
        leftColumn.append(QStringLiteral("Left column line %1").arg(i));
        rightColumn.append(QStringLiteral("Right column line %1").arg(i));
    }
    const QByteArray twoColumns =
        build(pagesOf({lines(leftColumn, 72, 700) + lines(rightColumn, 330, 700)}));
    const QByteArray oneColumn = build(pagesOf({lines(leftColumn + rightColumn, 72, 740)}));
    Screen s(twoColumns, oneColumn);
    ASSERT_TRUE(s.result());
    EXPECT_TRUE(s.tab().identical);
    EXPECT_FALSE(s.result()->toolbar()->chip());
}

TEST(PdfCompareView, BookmarksMoveTheirPane)
{
    Document withOutline = pagesOf({lines({"One"}), lines({"Two"}), lines({"Three"})});
    addOutline(withOutline);
    // The left file has an outline and three pages, the right one neither, so one click shows both
    // kinds of panel.
    Screen s(build(withOutline), build(pagesOf({lines({"One"}), lines({"Two"})})));
    ASSERT_TRUE(s.result());
    ASSERT_TRUE(panesReady(s));
    PdfResultView *view = s.result();
    EXPECT_FALSE(view->bookmarksPanel(true));
    QTest::mouseClick(view->toolbar()->bookmarksButton(), Qt::LeftButton);
    // The button opens a panel on each side, even for the document without bookmarks.
    ASSERT_TRUE(view->bookmarksPanel(true) && view->bookmarksPanel(false));
    EXPECT_TRUE(view->toolbar()->bookmarksButton()->selected());
    EXPECT_EQ(view->bookmarksPanel(true)->width(), 240);
    ASSERT_TRUE(view->bookmarksPanel(false)->emptyLabel());
    EXPECT_TRUE(view->bookmarksPanel(false)->emptyLabel()->isVisible());
    EXPECT_EQ(view->bookmarksPanel(false)->emptyLabel()->text(),
              QStringLiteral("No bookmarks in this document"));

    // The sizes are checked again because the open panels take width beside the pages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->viewport(true)->hasViewportSize(); }, 30000));
    PdfBookmarkRow *chapter = view->bookmarksPanel(true)->rowTitled(QStringLiteral("Chapter 2"));
    ASSERT_TRUE(chapter);
    QTest::mouseClick(chapter, Qt::LeftButton, {}, QPoint(120, chapter->height() / 2));
    PdfViewportController *left = view->viewport(true);
    // The second page's top less 8 units, the same resting place as a jump to a change.
    EXPECT_NEAR(left->contentTopY(), left->pageTops()[1] - 8, 1e-6);

    // Hiding the panels forgets them; the text body has none.
    QTest::mouseClick(view->toolbar()->bookmarksButton(), Qt::LeftButton);
    EXPECT_FALSE(view->bookmarksPanel(true));
    QTest::mouseClick(view->toolbar()->bookmarksButton(), Qt::LeftButton);
    QTest::mouseClick(view->toolbar()->textSegment(), Qt::LeftButton);
    // Reopened first, so it is the switch to text and not the button that removes the panel here.
    EXPECT_FALSE(view->bookmarksPanel(true));
}

TEST(PdfCompareView, UndecodedImageIsNoRenderFailure)
{
    // The matrix draws the image 200 wide and 100 high with its lower left corner at (72, 400), so
    // it covers x 72 to 272 and y 400 to 500.
    Document doc = pagesOf({lines({"Caption"}) + "q 200 0 0 100 72 400 cm /Im Do Q\n"});
    doc.xobjects = "/Im 30 0 R";
    // The stream is 12 bytes long, far too short to hold an image, so decoding must fail. Its
    // length is passed because the data has zero bytes, at which a plain C string would end. The
    // number 30 must match the reference in xobjects.
    doc.streams += {30,
                    {"/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB "
                     "/BitsPerComponent 8 /Filter /JPXDecode",
                     QByteArray("\x00\x00\x00\x0cjP  \r\n\x87\n", 12)}};
    const QByteArray bytes = build(doc);
    Screen s(bytes, bytes);
    ASSERT_TRUE(s.result());
    PdfPageView *page = s.result()->pane(true)->pageView();
    // The page must count as rendered although its image could not be decoded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->renderedPages().contains(0); }, 30000));
    EXPECT_TRUE(page->failedPages().isEmpty());
    // The image's place is the faint grey box on the white page.
    QTest::qWait(50);
    const QImage shown = page->grab().toImage();
    PdfViewportController *viewport = s.result()->viewport(true);
    // Turns a point on the first page, measured from its top left, into a pixel of the grab: add
    // the page's top, scale, then add the offset.
    auto greyAt = [&](double x, double y) {
        const QPointF at =
            QPointF(x, viewport->pageTops()[0] + y) * viewport->scale() + viewport->offset();
        return qGray(shown.pixel(int(at.x()), int(at.y())));
    };
    // (172, 450) is the middle of the image; measured from the top that is 792 - 450 = 342.
    EXPECT_NEAR(greyAt(172, 792 - 450), 238, 6);
    // A point outside the image shows plain white, so the grey belongs to the image's place and
    // not to the whole page.
    EXPECT_EQ(greyAt(400, 700), 255);
    EXPECT_FALSE(s.result()->renderFailed());
    EXPECT_EQ(s.result()->contentMode(), PdfContentMode::rendered);
}

} // namespace

namespace {

// Thirty lines on each page make the load long enough to still be running when a test starts
// another load or closes the view.
QByteArray longDocument(int pages)
{
    Document doc;
    for (int i = 0; i < pages; ++i) {
        QStringList texts;
        for (int j = 0; j < 30; ++j)
            texts.append(QStringLiteral("Line %1 of page %2 with some words").arg(j).arg(i));
        doc.pages.append(lines(texts));
    }
    return build(doc);
}

TEST(PdfCompareView, OnlyTheLatestLoadIsShown)
{
    const QByteArray small = build(pagesOf({lines({"Alpha"})}));
    // This first load is complete before the race begins; the forced one below is the load that
    // must lose.
    Screen s(longDocument(60), longDocument(61));
    ASSERT_TRUE(s.result());
    const QString left = s.dir.filePath(QStringLiteral("small-left.pdf"));
    const QString right = s.dir.filePath(QStringLiteral("small-right.pdf"));
    ASSERT_TRUE(writeFile(left, small) && writeFile(right, small));
    // A forced load of the long files, then at once a tab with the small ones:
    // the long files' answer comes last and must not replace the newer one.
    s.view->load(true);
    // A copy of the current tab with other paths: it stays the same tab, and only the files
    // change.
    ComparisonTab tab = s.tab();
    tab.leftPath = left;
    tab.rightPath = right;
    s.view->setTab(tab);
    s.waitLoaded();
    // Waits for the old load's worker to finish. The short wait after it runs the event loop,
    // which lets a late answer arrive before the checks.
    QThreadPool::globalInstance()->waitForDone(10000);
    QTest::qWait(50);
    ASSERT_TRUE(s.result());
    // One page belongs to the small files; a stale answer would give 60.
    EXPECT_EQ(s.result()->result().leftPageCount, 1);
    EXPECT_EQ(s.view->state().extractedLeftPath, left);
    EXPECT_FALSE(s.view->loading());
}

TEST(PdfCompareView, ResultsAfterClosingLeaveTheTabAlone)
{
    const QByteArray doc = longDocument(40);
    Screen s(doc, doc);
    ASSERT_TRUE(s.tab().identical);
    TabChanges changes;
    changes.identical = false;
    // Sets the mark to false by hand. These files are identical, so a late result that still
    // reached the tab would turn it back to true and be noticed.
    s.tabs->updateTab(s.tab().id, changes);
    // A second view on the same tab, without a parent, so that the test alone decides when it is
    // destroyed.
    auto closing = std::make_unique<PdfCompareView>(s.state.get(), nullptr, s.tab());
    // The load starts from the event loop; the screen goes while it runs.
    QCoreApplication::processEvents();
    // Without a running load the test would prove nothing, so this has to hold before the view
    // goes.
    ASSERT_TRUE(closing->loading());
    closing.reset();
    // The worker outlives the view. It is given time to finish and deliver before the mark is
    // read.
    QThreadPool::globalInstance()->waitForDone(10000);
    QTest::qWait(50);
    EXPECT_FALSE(s.tab().identical);
}

} // namespace
