/*
 * Drives the window's keyboard shortcuts, either by handing a key event straight to handleKey() or
 * by sending key clicks through Qt's normal delivery. The window tests call build() first, prepare
 * tabs, files, dialog answers or clipboard contents, press the key and then read the outcome from
 * the tab list, the tab manager or the disk. Two parameter tables hold the plain cases: one for
 * key combinations and one for clipboard contents. The remaining tests follow the keys through a
 * text view, a focused child and an open dialog, and check the dialog that lists the shortcuts.
 */
#include "window_fixture.h"

#include "app/ui/file_tab.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/shortcuts_dialog.h"
#include "engine/text_decoding.h"
#include "views/text/diff_view.h"
#include "views/text/text_viewer_registration.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace quorvane::testing {
namespace {

struct KeyCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Number of empty file tabs opened before the key press. With at least one, the first is
    // selected, so such a case starts at index 0.
    int openTabs;
    // The return value expected of handleKey(). It can be true although nothing changes, as for
    // Ctrl+W without tabs.
    bool handled;
    int expectedTabs;
    int expectedCurrent; // -1: not checked
};

class WindowShortcuts : public WindowFixture, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(WindowShortcuts, KeyTable)
{
    const KeyCase c = GetParam();
    build();
    for (int i = 0; i < c.openTabs; ++i)
        m_state->addTab(ComparisonType::file);
    // A newly added tab becomes the current one, so the start is moved back to index 0. Otherwise
    // Ctrl+3 with three tabs would pass without doing anything, because index 2 would already be
    // current.
    if (c.openTabs > 0)
        m_state->selectTab(0);
    // The event goes directly to handleKey(), so the result does not depend on which widget has
    // the focus and the return value can be checked.
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(m_window->handleKey(&press), c.handled) << c.name;
    EXPECT_EQ(int(tabs().size()), c.expectedTabs) << c.name;
    // The cases with -1 end without tabs, where an index has no tab to stand for.
    if (c.expectedCurrent >= 0) {
        EXPECT_EQ(m_tabManager->currentIndex(), c.expectedCurrent) << c.name;
    }
}

const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Ctrl+Shift+T with one tab gives two tabs with index 1 current. Ctrl+5 with three tabs is taken
// by the window but leaves index 0 selected, while the same kind of digit from the keypad is not
// taken at all. The slash and question mark rows cover both key codes that one physical
// combination can report, depending on the keyboard layout.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowShortcuts,
    ::testing::Values(KeyCase{"Ctrl+T", Qt::Key_T, ctrl, 0, true, 1, 0},
                      KeyCase{"Ctrl+Shift+T", Qt::Key_T, ctrlShift, 1, true, 2, 1},
                      KeyCase{"Ctrl+W", Qt::Key_W, ctrl, 2, true, 1, 0},
                      KeyCase{"Ctrl+Shift+W", Qt::Key_W, ctrlShift, 2, true, 1, 0},
                      KeyCase{"Ctrl+W without tabs", Qt::Key_W, ctrl, 0, true, 0, -1},
                      KeyCase{"Ctrl+3", Qt::Key_3, ctrl, 3, true, 3, 2},
                      KeyCase{"Ctrl+1", Qt::Key_1, ctrl, 3, true, 3, 0},
                      KeyCase{"Ctrl+5 of three", Qt::Key_5, ctrl, 3, true, 3, 0},
                      KeyCase{"keypad digit", Qt::Key_2, ctrl | Qt::KeypadModifier, 3, false, 3, 0},
                      KeyCase{"Ctrl+V", Qt::Key_V, ctrl, 0, false, 0, -1},
                      KeyCase{"Ctrl+Shift+V", Qt::Key_V, ctrlShift, 0, true, 1, 0},
                      KeyCase{"Ctrl+X", Qt::Key_X, ctrl, 0, false, 0, -1},
                      KeyCase{"T alone", Qt::Key_T, Qt::NoModifier, 0, false, 0, -1},
                      KeyCase{"Windows key+T", Qt::Key_T, Qt::MetaModifier, 0, false, 0, -1},
                      KeyCase{"Ctrl+Shift+/", Qt::Key_Slash, ctrlShift, 0, true, 0, -1},
                      KeyCase{"Ctrl+?", Qt::Key_Question, ctrlShift, 0, true, 0, -1},
                      KeyCase{"Ctrl+Shift+S", Qt::Key_S, ctrlShift, 0, true, 0, -1},
                      KeyCase{"Ctrl+Shift+O", Qt::Key_O, ctrlShift, 0, true, 0, -1}),
    [](const auto &testInfo) {
        // GoogleTest accepts only letters, digits and underscores in a case name and needs each
        // name to be unique. "Ctrl+Shift+/" becomes "Ctrl_Shift__", so two names that differ only
        // in punctuation would collide. The cast to unsigned char is needed because std::isalnum
        // is undefined for negative values.
        std::string name;
        for (const char *p = testInfo.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(WindowFixture, KeyReleaseIsIgnoredAndRepeatsOpenOneTabEach)
{
    build();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(m_window->handleKey(&release));
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as an auto-repeat, as sent while a key is held down.
        // Three repeats must give three tabs.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, QString(), true);
        EXPECT_TRUE(m_window->handleKey(&repeat));
    }
    EXPECT_EQ(tabs().size(), 3);
}

TEST_F(WindowFixture, WorkspaceKeysSaveAndOpenTheTabs)
{
    build();
    m_state->addTab(ComparisonType::file, QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt"));
    // The answer has to be in place before the key press, since the notice and the file are
    // checked right after it.
    m_saveWorkspaceAnswers = QStringList{tempPath(QStringLiteral("keys.quorvane"))};
    QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_notices.last(), QStringLiteral("Workspace saved"));
    ASSERT_TRUE(QFile::exists(tempPath(QStringLiteral("keys.quorvane"))));

    // With the tab closed first, the single tab found after opening can only have come from the
    // workspace file.
    m_state->closeTab(0);
    m_openWorkspaceAnswers = QStringList{tempPath(QStringLiteral("keys.quorvane"))};
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(tabs().size(), 1);
    EXPECT_EQ(tabs()[0].rightPath, QStringLiteral("/x/b.txt"));
}

TEST_F(WindowFixture, CtrlShiftSInATextComparisonSavesTheWorkspaceNotTheFiles)
{
    build();
    registerTextViewer();
    const QString left = tempPath(QStringLiteral("a.txt"));
    for (const QString &path : {left, tempPath(QStringLiteral("b.txt"))}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("one\ntwo\n");
    }
    m_state->openFileComparison(left, tempPath(QStringLiteral("b.txt")));
    DiffView *diff = nullptr;
    // The view appears and fills while the event loop runs, so the test waits for rows and not
    // just for the widget. The lambda assigns diff by reference, which leaves it set once the wait
    // succeeds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            diff = m_window->findChild<DiffView *>();
            return diff && diff->model().rowCount() > 0;
        },
        30000));
    diff->setCaret(0, Side::left, 3);
    // Typing into the left side creates the unsaved document that the rest of the test relies on.
    QTest::keyClicks(diff, QStringLiteral("X"));
    ASSERT_TRUE(m_state->hasDocument(left));

    m_saveWorkspaceAnswers = QStringList{tempPath(QStringLiteral("keys.quorvane"))};
    QTest::keyClick(diff, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("keys.quorvane"))));
    // Gives a file save that was only queued by the key press time to run, so that it would show
    // up in the checks below.
    QTest::qWait(50);
    EXPECT_TRUE(m_state->hasDocument(left)) << "the edit stays unsaved";
    QFile file(left);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one\ntwo\n"));
    // The viewer registration is shared by the whole process, so it is emptied again for the tests
    // that follow.
    registerFileViewer(FileViewType::text, {});
}

TEST_F(WindowFixture, ShortcutsReachTheWindowFromAFocusedChildButNotFromADialog)
{
    build();
    auto *field = new QLineEdit(m_window.get());
    field->show();
    field->setFocus();
    // Qt passes a key event that a widget leaves unaccepted on to its parent, which is how the key
    // gets from the field to the window.
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(tabs().size(), 1) << "the field does not handle Ctrl+T, so the window does";

    QTest::keyClick(m_window.get(), Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier);
    OverlayDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(tabs().size(), 1) << "keys go to the dialog while it is open";
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(openDialog(), nullptr);
}

// One clipboard content and the lines it must decode to. The text is used only when raw is not
// set.
struct ClipboardCase
{
    QString text;
    QStringList lines;
    // Offered as they are instead of the text: kept byte for byte.
    std::optional<QByteArray> raw = {};
};

class CompareClipboard : public WindowFixture, public ::testing::WithParamInterface<ClipboardCase>
{
};

TEST_P(CompareClipboard, OpensAClipboardTabWithTheTextAsLines)
{
    build();
    if (const std::optional<QByteArray> &raw = GetParam().raw) {
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        auto *offered = new QMimeData;
        offered->setData(QStringLiteral("text/plain"), *raw);
        QGuiApplication::clipboard()->setMimeData(offered);
    } else {
        QGuiApplication::clipboard()->setText(GetParam().text);
    }
    QTest::keyClick(m_window.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(tabs().size(), 1);
    EXPECT_EQ(tabs()[0].leftPath, QStringLiteral("__clipboard__"));
    EXPECT_TRUE(tabs()[0].rightPath.isEmpty());
    EXPECT_EQ(tabs()[0].title, QStringLiteral("<clipboard>"));
    // The side is its bytes as offered; the screen decodes them.
    const std::optional<QByteArray> bytes = m_state->editedBytesOf(QStringLiteral("__clipboard__"));
    ASSERT_TRUE(bytes);
    // Exact bytes are compared only when the case supplied them. For plain text the test checks
    // the decoded lines and leaves the stored encoding open.
    if (GetParam().raw) {
        EXPECT_EQ(*bytes, *GetParam().raw);
    }
    EXPECT_EQ(decodeTextBytes(*bytes).lines, GetParam().lines);
}

// Lines are split at the line feed alone, so "a\r\nb\r\n" keeps its carriage returns and ends with
// an empty third line. Empty text still counts as one empty line. The lone byte E9 is not valid
// UTF-8, yet it must be kept as it is and shown as an accented e.
INSTANTIATE_TEST_SUITE_P(Texts, CompareClipboard,
                         ::testing::Values(ClipboardCase{QString(), {QString()}},
                                           ClipboardCase{QStringLiteral("a\nb"), {"a", "b"}},
                                           ClipboardCase{QStringLiteral("a\r\nb\r\n"),
                                                         {"a\r", "b\r", ""}},
                                           ClipboardCase{{}, {"caf\u00E9"}, "caf\xE9"}));

TEST(ShortcutsDialog, ListsTheFixedTableAndIsOneInstance)
{
    const QVector<ShortcutRow> &rows = shortcutRows();
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows.first().action, QStringLiteral("Save file"));
    EXPECT_EQ(rows[8].keys, QStringLiteral("Ctrl+1\u20139"));
    EXPECT_EQ(rows.last().keys, QStringLiteral("Ctrl+?"));

    // A plain widget serves as the host, so this test needs neither the fixture nor a tab.
    QWidget window;
    window.resize(800, 600);
    window.show();
    ShortcutsDialog *first = showShortcutsDialog(&window);
    ASSERT_TRUE(first->isOpen());
    // A click on the barrier, away from the card, closes it.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(first->isOpen());
    ShortcutsDialog *second = showShortcutsDialog(&window);
    // The closed dialog is opened again instead of a second one being created, so both calls
    // return the same pointer.
    EXPECT_EQ(first, second);
    ASSERT_EQ(second->buttons().size(), 1);
    QTest::mouseClick(second->buttons().first(), Qt::LeftButton);
    EXPECT_FALSE(second->isOpen());
}

} // namespace
} // namespace quorvane::testing
