/*
 * Checks shared widgets mostly by what they paint or do: colours are read from rendered images,
 * clicks and keys are simulated, and notices are looked up on the window they were shown on. Two
 * helpers reduce an image to one colour, the most frequent or the one farthest from the
 * background, to be compared with AppPalette entries. Several tests touch program-wide state,
 * namely the palette and style sheet, the exit handler and the log, and reset it before they end.
 */
#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/diagnostics.h"
#include "app/ui/identical_notice.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/snack_bar.h"
#include "engine/app_log.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The colour most of the button's pixels take, the background aside.
QColor dominantColor(QWidget &w, const QColor &background)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    // Places the widget leaves unpainted keep this colour.
    image.fill(background);
    w.render(&image);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    counts.remove(background.rgb());
    QRgb best = 0;
    int most = -1;
    // The strict comparison keeps the first of equal counts, and QHash has no fixed order, so the
    // result is certain only where one colour clearly leads.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    // This constructor ignores the alpha of the QRgb, so the result is opaque and can be compared
    // with palette colours.
    return QColor(best);
}

// The pixel inside the field's frame that stands out most from its background.
QColor strongestInk(QWidget &field, const QColor &background)
{
    const QImage image = field.grab().toImage();
    // Three pixels are cut off at each edge, because a frame could stand out more than the text.
    const QRect inner = field.rect().adjusted(3, 3, -3, -3);
    // The sum of the differences in red, green and blue: (10, 20, 30) and (15, 10, 30) are 5 + 10
    // + 0 = 15 apart.
    const auto distance = [&](const QColor &c) {
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
               std::abs(c.blue() - background.blue());
    };
    // Starts at distance 0, so a field that paints nothing gives back the background itself.
    QColor best = background;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (distance(c) > distance(best))
                best = c;
        }
    return best;
}

// Under the theme's style sheet every kind of field paints its hint in the dim colour, not
// in the text colour.
TEST(ThemeStyleSheetTest, PlaceholdersArePaintedInTheDimColour)
{
    const QString hint = QStringLiteral("Pattern, e.g. *.log");
    // Factories rather than widgets, since each theme gets a new field made under its own palette
    // and style sheet.
    const struct
    {
        const char *name;
        std::function<QWidget *()> make;
    } fields[] = {
        {"line edit",
         [&] {
             auto *w = new QLineEdit;
             w->setPlaceholderText(hint);
             return w;
         }},
        {"plain text edit",
         [&] {
             auto *w = new QPlainTextEdit;
             w->setPlaceholderText(hint);
             return w;
         }},
        {"text edit",
         [&] {
             auto *w = new QTextEdit;
             w->setPlaceholderText(hint);
             return w;
         }},
    };
    // Kept to be put back at the end: palette and style sheet apply to the whole application and
    // would change what later tests see.
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        const AppPalette &pal = AppPalette::forBrightness(dark);
        QApplication::setPalette(themePalette(pal));
        qApp->setStyleSheet(themeStyleSheet(pal));
        for (const auto &field : fields) {
            SCOPED_TRACE(std::string(field.name) + (dark ? ", dark" : ", light"));
            std::unique_ptr<QWidget> w(field.make());
            // No caret: it is drawn over the hint.
            w->setFocusPolicy(Qt::NoFocus);
            w->resize(320, 80);
            w->show();
            QCoreApplication::processEvents();
            const QColor ink = strongestInk(*w, pal.background);
            // The three differences together may reach 30, because the antialiased strokes of
            // small text may not reach the full colour.
            EXPECT_LE(std::abs(ink.red() - pal.dimText.red()) +
                          std::abs(ink.green() - pal.dimText.green()) +
                          std::abs(ink.blue() - pal.dimText.blue()),
                      30)
                << qPrintable(ink.name()) << " instead of " << qPrintable(pal.dimText.name());
        }
    }
    qApp->setStyleSheet(QString());
    QApplication::setPalette(before);
}

TEST(ButtonsTest, SizesColoursAndHover)
{
    AccentButton accent(QStringLiteral("Compare"));
    EXPECT_GE(accent.sizeHint().height(), 36);
    accent.resize(accent.sizeHint());
    // Taken from the widget's own palette, so the checks below hold in whichever theme is active.
    const AppPalette &pal = AppPalette::of(accent.palette());
    // The fill covers more pixels than the letters of the label, so the most frequent colour is
    // the button's own.
    EXPECT_EQ(dominantColor(accent, Qt::transparent), pal.accent);

    PlainTextButton plain(QStringLiteral("OK"));
    EXPECT_GE(plain.sizeHint().height(), 36);
    EXPECT_EQ(plain.effectiveColor(), pal.mutedText);
    // A colour passed in takes the place of the muted default.
    PlainTextButton colored(QStringLiteral("OK"), nullptr, pal.accent);
    EXPECT_EQ(colored.effectiveColor(), pal.accent);

    SwapSidesButton swap;
    EXPECT_EQ(swap.size(), QSize(28, 40));
    EXPECT_EQ(swap.toolTip(), QStringLiteral("Swap sides"));
    EXPECT_EQ(dominantColor(swap, Qt::transparent), pal.deepBackground);
    // Sets the hover state directly, so the test needs no pointer movement.
    swap.setHovered(true);
    EXPECT_EQ(dominantColor(swap, Qt::transparent), pal.surfaceRaised);

    int taps = 0;
    QObject::connect(&swap, &QAbstractButton::clicked, [&] { ++taps; });
    QTest::mouseClick(&swap, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    RefreshIconButton refresh;
    EXPECT_EQ(refresh.toolTip(), QStringLiteral("Refresh"));
    RetryPillButton retry;
    EXPECT_EQ(retry.text(), QStringLiteral("Retry"));
}

TEST(ButtonsTest, DialogButtonsAreAtLeast36HighAndEveryButtonTaps)
{
    const QColor tint(34, 211, 238);
    std::vector<std::unique_ptr<HoverButton>> buttons;
    buttons.push_back(std::make_unique<PlainTextButton>(QStringLiteral("Cancel")));
    buttons.push_back(std::make_unique<AccentButton>(QStringLiteral("Compare")));
    buttons.push_back(std::make_unique<AccentIconButton>(icons::sync, QStringLiteral("Reload")));
    buttons.push_back(std::make_unique<IconTextButton>(icons::folder, QStringLiteral("Open")));
    // The four buttons added so far are the ones held to the minimum height, so the order of these
    // calls matters: a new dialog button belongs above this line.
    const size_t dialogButtons = buttons.size();
    buttons.push_back(
        std::make_unique<TintedChipButton>(QStringLiteral("tag"), icons::cloud, tint));
    buttons.push_back(std::make_unique<RetryPillButton>());
    buttons.push_back(std::make_unique<RefreshIconButton>());
    for (size_t i = 0; i < buttons.size(); ++i) {
        HoverButton &b = *buttons[i];
        if (i < dialogButtons) {
            EXPECT_GE(b.sizeHint().height(), 36) << i;
        }
        EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor) << i;
        // No layout sizes these buttons, so they get their size hint by hand; mouseClick() then
        // aims at the centre.
        b.resize(b.sizeHint());
        b.show();
        int taps = 0;
        QObject::connect(&b, &QAbstractButton::clicked, [&taps] { ++taps; });
        QTest::mouseClick(&b, Qt::LeftButton);
        EXPECT_EQ(taps, 1) << i;
    }
}

TEST(IdenticalNoticeTest, SnackBarOrExitingDialog)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    // false asks for the passing notice; true, further down, for the dialog whose button ends the
    // program.
    showIdenticalNotice(&window, false);
    SnackBar *bar = currentSnackBar(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Files are identical"));
    EXPECT_EQ(bar->durationMs(), 2000);
    EXPECT_EQ(window.findChildren<IdenticalDialog *>().size(), 0);

    std::vector<int> exits;
    // Takes the place of the real exit, so the click on the button records a code instead of
    // ending the test run. It is reset at the end because it refers to the local vector.
    setProgramExitHandler([&](int code) { exits.push_back(code); });
    showIdenticalNotice(&window, true);
    auto dialogs = window.findChildren<IdenticalDialog *>();
    ASSERT_EQ(dialogs.size(), 1);
    IdenticalDialog *dialog = dialogs.front();
    EXPECT_TRUE(dialog->isModal());
    // Escape closes a QDialog by default, so this dialog has to hold it back.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "only its button leaves the dialog";
    EXPECT_TRUE(exits.empty());
    auto *ok = dialog->findChild<PlainTextButton *>(QStringLiteral("identicalOk"));
    ASSERT_NE(ok, nullptr);
    ok->click();
    // One exit with code 0, so the click must not ask twice.
    EXPECT_EQ(exits, std::vector<int>{0});
    setProgramExitHandler(nullptr);
}

TEST(SnackBarTest, AnErrorNoticeReadsOnItsStatusColourInBothThemes)
{
    for (const bool dark : {false, true}) {
        const AppPalette &pal = AppPalette::forBrightness(dark);
        QWidget window;
        window.setPalette(themePalette(pal));
        window.resize(600, 400);
        window.show();
        // The colour passed in is the fill of the box and also the reference for the contrast
        // below.
        SnackBar *bar =
            showSnackBar(&window, QStringLiteral("Copy failed: x.tgz"), 3000, pal.removedStrong);
        ASSERT_NE(bar, nullptr);
        const QImage shot = bar->grab().toImage();
        // The best-contrasting pixel inside the box is the text's.
        double best = 1;
        // A margin is left out so that edge pixels, which may show what lies around the box, are
        // not taken for text.
        for (int y = 4; y < shot.height() - 4; ++y) {
            for (int x = 8; x < shot.width() - 8; ++x)
                best = std::max(best, contrastRatio(shot.pixelColor(x, y), pal.removedStrong));
        }
        // The search starts at 1, the contrast of a colour with itself, so a bar without readable
        // text stays well below the limit.
        EXPECT_GE(best, 4.5) << (dark ? "dark" : "light");
    }
}

TEST(DiagnosticsTest, CopiesTheLogAndSaysSo)
{
    // The log is shared by the whole process, so it is reset before and after, to keep the lines
    // of other tests out and this test's line from staying behind.
    appLog::resetForTests();
    configureLogging(true);
    logWarning(QStringLiteral("disk is slow"));
    QWidget window;
    window.resize(400, 300);
    window.show();
    copyDiagnosticsToClipboard(&window);
    // diagnosticsText() is called again here, so the check also needs the text to be the same as
    // at the moment of copying.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), diagnosticsText());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("disk is slow")));
    ASSERT_NE(currentSnackBar(&window), nullptr);
    EXPECT_EQ(currentSnackBar(&window)->text(), QStringLiteral("Diagnostics copied to clipboard"));
    EXPECT_EQ(currentSnackBar(&window)->durationMs(), 4000);
    appLog::resetForTests();
}

} // namespace
} // namespace quorvane
