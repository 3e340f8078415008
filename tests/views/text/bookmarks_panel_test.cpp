/*
 * Covers bookmarks from the stored entry to the widgets that show them: the label text, adding and
 * renaming in the app state, the panel, and the counter in the diff toolbar. The panel tests hand
 * the panel an input whose callbacks append a line of text to a list, so a test clicks buttons and
 * then compares the list, order included. In the fixture, open has to run before the button
 * lookups, because the panel pointer is null until then.
 */
#include "app/core/text_edit_history.h"
#include "app/ui/plain_text_button.h"
#include "l10n/localization_scope.h"
#include "tests/support/diff_rows.h"
#include "tests/views/text/test_support.h"
#include "views/text/bookmarks_panel.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_toolbar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

namespace {

TEST(BookmarkLabelTest, TitleOrLineAndTrimmedTextCutAt48)
{
    // The two strings sit on both sides of the limit. 48 letters stay whole; a tab plus 49 letters
    // is trimmed to 49 first, then cut to 48 letters and an ellipsis.
    const QString t48(48, QLatin1Char('a'));
    const QString t49 = QString(49, QLatin1Char('b'));
    const struct
    {
        Bookmark bookmark;
        QString label;
    } cases[] = {
        {{3, "  int x;  ", QStringLiteral("setup")}, "setup"},
        {{3, "  int x;  ", QString()}, "Line 3: int x;"},
        {{3, "  int x;  ", std::nullopt}, "Line 3: int x;"},
        {{7, t48, std::nullopt}, "Line 7: " + t48},
        {{7, "\t" + t49, std::nullopt}, "Line 7: " + t49.left(48) + QChar(0x2026)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bookmarkLabel(c.bookmark), c.label);
    // The line prefix is the catalogue's, in the user's language; a text holding a
    // placeholder of its own stays as it is.
    const QString before = LocalizationScope::instance().localePreference();
    // The preference belongs to a shared instance, so it is saved before and put back at the end,
    // or later tests would see French labels. The EXPECT checks do not leave the test, so a
    // mismatch still reaches the restoring line.
    LocalizationScope::instance().setLocalePreference(QStringLiteral("de"));
    EXPECT_EQ(bookmarkLabel({3, "  %1 {line}", std::nullopt}), "Zeile 3: %1 {line}");
    LocalizationScope::instance().setLocalePreference(QStringLiteral("fr"));
    EXPECT_EQ(bookmarkLabel({3, "x", std::nullopt}), "Ligne 3 : x");
    LocalizationScope::instance().setLocalePreference(before);
}

TEST(BookmarkStoreTest, AddKeepsTheTextAndRenameSetsOrClearsTheTitle)
{
    StateParts parts;
    AppState &state = *parts.state;
    addBookmark(state, "/a.txt", 4, "line four");
    // A second add for the same path and line changes nothing: the list keeps one entry, with the
    // first text rather than "again".
    addBookmark(state, "/a.txt", 4, "again"); // already there
    ASSERT_EQ(bookmarksFor(state, "/a.txt").size(), 1);
    EXPECT_EQ(bookmarksFor(state, "/a.txt")[0].text, QStringLiteral("line four"));
    renameBookmark(state, "/a.txt", 4, QStringLiteral("entry"));
    EXPECT_EQ(bookmarksFor(state, "/a.txt")[0].title, QStringLiteral("entry"));
    // A null string as the title removes it, leaving nullopt and not an empty title.
    renameBookmark(state, "/a.txt", 4, QString());
    EXPECT_EQ(bookmarksFor(state, "/a.txt")[0].title, std::nullopt);
}

// Builds panel inputs and records what the panel asks for. The callbacks capture this object, so
// they write to its own list, and they only record: changes seen in the panel afterwards come from
// the panel itself.
struct PanelCalls
{
    QStringList calls;
    BookmarksPanelInput input(QList<Bookmark> left, QList<Bookmark> right)
    {
        BookmarksPanelInput in;
        in.rows =
            makeRowList({sameRow(1, 1, "a"), diffRow(DiffStatus::added, std::nullopt, 2, {}, "b"),
                         sameRow(2, 3, "c")});
        in.left = std::move(left);
        in.right = std::move(right);
        in.rename = [this](int line, bool isLeft, const std::optional<QString> &title) {
            calls << QStringLiteral("rename %1 %2 %3")
                         .arg(line)
                         .arg(isLeft ? "L" : "R")
                         .arg(title.value_or("(none)"));
        };
        in.remove = [this](int line, bool isLeft) {
            calls << QStringLiteral("remove %1 %2").arg(line).arg(isLeft ? "L" : "R");
        };
        // The side is optional here: true is left, false is right, and no value means both sides
        // at once.
        in.clear = [this](std::optional<bool> isLeft) {
            calls << QStringLiteral("clear %1").arg(!isLeft ? "all" : *isLeft ? "L" : "R");
        };
        in.jump = [this](int row) { calls << QStringLiteral("jump %1").arg(row); };
        return in;
    }
};

class BookmarksPanelTest : public ::testing::Test
{
protected:
    BookmarksPanel *open(BookmarksPanelInput input)
    {
        host.resize(800, 600);
        host.show();
        // The host is shown first, since a child of a hidden window never counts as visible. The
        // short wait lets pending events run before a test looks at the panel.
        panel = openBookmarksPanel(&host, std::move(input));
        QTest::qWait(1);
        return panel;
    }
    QAbstractButton *button(const QString &name, QWidget *in = nullptr) const
    {
        // Entries reuse the same button names, so a test passes the entry to search in. Without
        // one the whole panel is searched.
        return (in ? in : static_cast<QWidget *>(panel.data()))->findChild<QAbstractButton *>(name);
    }
    void click(QAbstractButton *b)
    {
        // A missing button fails the test, but ASSERT returns from this helper only and the caller
        // carries on.
        ASSERT_TRUE(b);
        b->click();
        QTest::qWait(1);
    }

    QWidget host;
    // Turns null by itself if the panel is deleted. Checks for a closed panel therefore accept
    // either a null pointer or a hidden widget.
    QPointer<BookmarksPanel> panel;
    PanelCalls recorder;
};

TEST_F(BookmarksPanelTest, OnlyTheSidesWithBookmarksHaveASection)
{
    open(recorder.input({}, {{3, "c", std::nullopt}, {9, "gone", QStringLiteral("t")}}));
    EXPECT_FALSE(panel->hasSection(true));
    EXPECT_TRUE(panel->hasSection(false));
    EXPECT_EQ(panel->labels(false), QStringList({"Line 3: c", "t"}));
    EXPECT_EQ(panel->findChild<QLabel *>("bookmarksTitle")->text(),
              QStringLiteral("BOOKMARKS (2)"));
    // Line 3 of the right side is row 2; line 9 lies in no row, so row 0.
    click(button("jumpButton", panel->entry(false, 1)));
    EXPECT_EQ(recorder.calls, QStringList({"jump 0"}));
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
}

TEST_F(BookmarksPanelTest, JumpGoesToTheFirstRowWithTheLine)
{
    open(recorder.input({}, {{3, "c", std::nullopt}}));
    click(button("jumpButton", panel->entry(false, 0)));
    // The recorded number is the row index 2, not the line number 3, so mixing up the two would
    // show here.
    EXPECT_EQ(recorder.calls, QStringList({"jump 2"}));
}

TEST_F(BookmarksPanelTest, RenameRemoveAndTheEmptyList)
{
    open(recorder.input({{1, "a", std::nullopt}, {2, "c", std::nullopt}}, {}));
    // The same button starts the edit and, on the second click, accepts it. The entry is looked up
    // again before each click, so the test does not rely on the widget surviving the change.
    click(button("renameButton", panel->entry(true, 1)));
    ASSERT_TRUE(panel->titleField());
    EXPECT_EQ(panel->titleField()->placeholderText(), QStringLiteral("Bookmark title"));
    panel->titleField()->setText("second");
    click(button("renameButton", panel->entry(true, 1))); // the check mark
    EXPECT_EQ(panel->labels(true), QStringList({"Line 1: a", "second"}));
    // An empty title passes none and the label falls back to the line.
    click(button("renameButton", panel->entry(true, 1)));
    panel->titleField()->clear();
    // Return is the second way to accept a title, next to the button used above.
    QTest::keyClick(panel->titleField(), Qt::Key_Return);
    QTest::qWait(1);
    EXPECT_EQ(panel->labels(true), QStringList({"Line 1: a", "Line 2: c"}));

    click(button("removeButton", panel->entry(true, 0)));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->labels(true), QStringList({"Line 2: c"}));
    click(button("removeButton", panel->entry(true, 0)));
    EXPECT_EQ(recorder.calls,
              QStringList({"rename 2 L second", "rename 2 L (none)", "remove 1 L", "remove 2 L"}));
    QLabel *none = panel->findChild<QLabel *>("noBookmarks");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("No bookmarks in this document"));
}

TEST_F(BookmarksPanelTest, EachClearCallsItsSideAndCloses)
{
    const struct
    {
        const char *button;
        const char *call;
    } cases[] = {{"clearL", "clear L"}, {"clearR", "clear R"}, {"clearAll", "clear all"}};
    for (const auto &c : cases) {
        // The recorder is shared by all three passes, so the list is emptied to leave just the
        // call of the current button.
        recorder.calls.clear();
        open(recorder.input({{1, "a", std::nullopt}}, {{3, "c", std::nullopt}}));
        click(button(c.button));
        EXPECT_EQ(recorder.calls, QStringList({c.call})) << c.button;
        EXPECT_TRUE(panel.isNull() || !panel->isVisible()) << c.button;
    }
}

TEST(BookmarkToolbarTest, TheCounterAndTheExportButtonShowOnlyWithTheirInputs)
{
    DiffViewParams p;
    p.rows = makeRowList({sameRow(1, 1, "a")});
    DiffView view(p);
    view.resize(900, 300);
    view.show();
    BookmarkCounterChip *chip = view.toolbar()->bookmarkChip();
    EXPECT_FALSE(chip->isVisible());
    EXPECT_FALSE(view.toolbar()->exportButton()->isVisible());
    // The counter adds both sides: two on the right and one on the left give "3".
    p.rightBookmarks = QList<Bookmark>{{1, "a", std::nullopt}, {2, "b", std::nullopt}};
    p.leftBookmarks = QList<Bookmark>{{1, "a", std::nullopt}};
    // An empty function is enough, because the export button appears as soon as a callback is set,
    // whatever it does.
    p.onExport = [](const QString &) {};
    view.setParams(p);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), QStringLiteral("3"));
    EXPECT_TRUE(view.toolbar()->exportButton()->isVisible());
}

} // namespace
