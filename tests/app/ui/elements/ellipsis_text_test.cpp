/*
 * Checks the cutting of long text at its start, first as a plain function and then through the
 * widget that displays it. The function tests measure with the same font they cut with, so
 * expected widths follow from the font in use and not from fixed pixel numbers. The widget tests
 * read back the shown text and count layouts, which shows both when a cut happens and when a
 * cached layout is reused.
 */
#include "app/ui/ellipsis_text.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// A single UTF-16 unit, which is why the tests drop exactly one character to get at the tail.
const QString kEllipsis = QStringLiteral("\u2026");

QFont testFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(12);
    return f;
}

TEST(CutTextAtStartTest, KeepsTheLongestTailThatFits)
{
    const QFont font = testFont();
    const QString path = QStringLiteral("D:\\work\\projects\\very\\long\\path\\file.txt");
    const qreal full = measureLine(path, font);
    // Each fraction is below one, so the path cannot fit whole and must begin with the ellipsis.
    for (const qreal fraction : {0.3, 0.5, 0.8, 0.95}) {
        const qreal width = full * fraction;
        const QString cut = cutTextAtStart(path, font, width);
        ASSERT_TRUE(cut.startsWith(kEllipsis)) << cut.toStdString();
        const QString tail = cut.mid(1);
        EXPECT_TRUE(path.endsWith(tail)) << "cut in the middle: " << cut.toStdString();
        EXPECT_LE(measureLine(cut, font), width);
        // One more character would no longer fit: the tail is the longest possible.
        const QString longer = kEllipsis + path.right(tail.size() + 1);
        EXPECT_GT(measureLine(longer, font), width) << fraction;
    }
}

TEST(CutTextAtStartTest, WholeEmptyAndTooNarrow)
{
    const QFont font = testFont();
    const QString text = QStringLiteral("C:\\a\\b.txt");
    const qreal full = measureLine(text, font);
    const qreal ellipsis = measureLine(kEllipsis, font);
    struct Case
    {
        QString text;
        qreal width;
        QString expected;
    };
    // The limit is inclusive: text as wide as the box stays whole. When the box is narrower than
    // the ellipsis the result is empty, not a clipped ellipsis.
    const Case cases[] = {
        {text, full, text},                // exactly fits
        {text, full + 50, text},           // room to spare
        {QString(), 5, QString()},         // nothing to cut
        {text, ellipsis - 0.5, QString()}, // not even the ellipsis fits
        {text, 0, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutTextAtStart(c.text, font, c.width), c.expected)
            << c.text.toStdString() << " @" << c.width;
}

TEST(CutTextAtStartTest, NeverSplitsASurrogatePair)
{
    const QFont font = testFont();
    // Characters outside the basic plane between the path parts: every cut that lands
    // between the two halves of one must move past it.
    const QString path = QStringLiteral("/a\U0001F600b\U0001F600c\U0001F600d/file.txt");
    const qreal full = measureLine(path, font);
    // Starts where the ellipsis alone just fits, so no result may be empty, and widens by one
    // pixel to try many cut positions.
    for (qreal width = measureLine(kEllipsis, font); width < full; width += 1) {
        const QString cut = cutTextAtStart(path, font, width);
        ASSERT_FALSE(cut.isEmpty());
        // A length of one is the bare ellipsis, with no tail to inspect.
        if (cut.size() > 1) {
            EXPECT_FALSE(cut.at(1).isLowSurrogate()) << width;
        }
        EXPECT_TRUE(path.endsWith(cut.mid(1)));
        EXPECT_LE(measureLine(cut, font), width);
    }
}

TEST(EllipsisTextTest, PlaceholderInItsOwnStyleAndCutInANarrowBox)
{
    EllipsisText w;
    const TextStyle main{testFont(), Qt::white};
    QFont italic = testFont();
    italic.setItalic(true);
    const TextStyle hint{italic, Qt::gray};
    w.setStyle(main);
    w.setPlaceholder(QStringLiteral("Enter path..."));
    w.setPlaceholderStyle(hint);
    w.resize(400, 20);
    EXPECT_EQ(w.shownText(), QStringLiteral("Enter path..."));

    const QString path = QStringLiteral("/home/user/projects/very/long/path/file.txt");
    w.setText(path);
    // Half the measured width forces a cut but leaves room for the file name.
    w.resize(qRound(measureLine(path, main.font) / 2), 20);
    const QString shown = w.shownText();
    EXPECT_TRUE(shown.startsWith(kEllipsis));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("file.txt")));

    // Two pixels are too narrow even for the ellipsis.
    w.resize(2, 20);
    EXPECT_EQ(w.shownText(), QString());
}

TEST(EllipsisTextTest, AnyChangedInputLaysOutAgain)
{
    EllipsisText w;
    w.setStyle({testFont(), Qt::white});
    w.setText(QStringLiteral("abc"));
    w.resize(200, 20);
    // Settles the first layout, so that the count taken next is a steady base.
    w.shownText();
    const int base = w.layoutCount();
    w.shownText();
    EXPECT_EQ(w.layoutCount(), base) << "unchanged inputs must not lay out again";

    QFont bigger = testFont();
    bigger.setPixelSize(14);
    int expected = base;
    // The changes build on one another, so each must differ from the state the previous one left.
    // The second alters only the colour, and the placeholder entries count although text is being
    // shown.
    const std::function<void()> changes[] = {
        [&] {
            w.setStyle({bigger, Qt::white});
        },
        [&] {
            w.setStyle({bigger, Qt::red});
        },
        [&] { w.setPlaceholder(QStringLiteral("p")); },
        [&] {
            w.setPlaceholderStyle(TextStyle{testFont(), Qt::gray});
        },
        [&] { w.setTextScale(1.5); },
        [&] { w.setText(QStringLiteral("abcd")); },
    };
    for (const auto &change : changes) {
        change();
        w.shownText();
        // Exactly one layout per change: a missed one would show stale text, and a second would be
        // wasted work.
        EXPECT_EQ(w.layoutCount(), ++expected);
    }
}

} // namespace
} // namespace quorvane
