/*
 * Follows a text document from its bytes on disk to its saved form: the format is detected, lines
 * are encoded in it, and a save inside a write guard replaces the file and drops the edits.
 * Expected results are given as raw bytes, since marks, carriage returns and code pages would not
 * show in decoded text. The fixture keeps settings, autosave and documents in a temporary
 * directory of its own for each test.
 */
#include "tests/views_text/test_support.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/text_edit_history.h"
#include "app/core/write_guard.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

QByteArray bytes(const char *data, int size)
{
    // The explicit size keeps the zero bytes of UTF-16 text; a plain literal would end at the
    // first one.
    return QByteArray(data, size);
}

QByteArray readBytes(const QString &path)
{
    // A file that cannot be opened reads as empty, so an expected non-empty content fails in that
    // case as well.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &data)
{
    // The local QFile closes on return, so the data is flushed before the code under test opens
    // the path.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

TEST(TextFileFormat, DetectsEncodingMarkAndLineEnding)
{
    struct Case
    {
        const char *name;
        QByteArray input;
        TextFileFormat expected;
    };
    const QString lf = QStringLiteral("\n"), crlf = QStringLiteral("\r\n"),
                  cr = QStringLiteral("\r");
    // One CRLF outweighs an earlier lone LF, but only near the start: after 9000 other bytes it
    // goes unnoticed and LF is the answer. The byte E9 followed by a line feed is not valid UTF-8,
    // hence Latin-1.
    const Case cases[] = {
        {"empty", "", {"UTF-8", false, lf}},
        {"crlf", "a\r\nb\r\n", {"UTF-8", false, crlf}},
        {"cr only", "a\rb\r", {"UTF-8", false, cr}},
        {"lf first, crlf later", "a\nb\r\n", {"UTF-8", false, crlf}},
        {"crlf past the probe", QByteArray(9000, 'x') + "\r\n", {"UTF-8", false, lf}},
        {"utf-8 mark", "\xEF\xBB\xBFx\n", {"UTF-8", true, lf}},
        {"utf-16 le", bytes("\xFF\xFEx\0\r\0\n\0", 8), {"UTF-16 LE", true, crlf}},
        {"utf-16 be", bytes("\xFE\xFF\0x\0\r", 6), {"UTF-16 BE", true, cr}},
        {"latin-1", "caf\xE9\n", {"Latin-1", false, lf}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detectTextFileFormat(c.input), c.expected) << c.name;
}

TEST(TextFileFormat, EncodesLinesWithoutDoublingCarriageReturns)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        TextFileFormat format;
        QByteArray expected;
    };
    const QString lf = QStringLiteral("\n"), crlf = QStringLiteral("\r\n"),
                  cr = QStringLiteral("\r");
    // A last empty string stands for the final line break: {"a", "b", ""} gives "a\nb\n", while
    // {"a", "b"} gives "a\nb". A line that already ends in a carriage return gets no second one.
    // The euro sign becomes 80, its windows-1252 byte, though the format is called Latin-1.
    const Case cases[] = {
        {"lines keep their cr", {"a\r", "b\r", ""}, {"UTF-8", false, crlf}, "a\r\nb\r\n"},
        {"normalised lines", {"a", "b", ""}, {"UTF-8", false, crlf}, "a\r\nb\r\n"},
        {"new line in a crlf file",
         {"a\r", "x", "b\r", ""},
         {"UTF-8", false, crlf},
         "a\r\nx\r\nb\r\n"},
        {"no final line break", {"a", "b"}, {"UTF-8", false, lf}, "a\nb"},
        {"cr ending", {"a", "b", ""}, {"UTF-8", false, cr}, "a\rb\r"},
        {"utf-8 mark", {"x", ""}, {"UTF-8", true, lf}, "\xEF\xBB\xBFx\n"},
        {"utf-16 be", {"\u00E9", ""}, {"UTF-16 BE", true, lf}, bytes("\xFE\xFF\0\xE9\0\n", 6)},
        {"utf-16 le without mark", {"a"}, {"UTF-16 LE", false, lf}, bytes("a\0", 2)},
        {"windows-1252", {"caf\u00E9 \u20AC", ""}, {"Latin-1", false, lf}, "caf\xE9 \x80\n"},
        // A character the file's code page cannot hold is kept, as UTF-8.
        {"beyond latin-1", {"\u2713"}, {"Latin-1", false, lf}, "\xE2\x9C\x93"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encodeTextLines(c.lines, c.format), c.expected) << c.name;
}

class SaveDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        tabs = std::make_unique<TabManager>(store.get());
        tabs->setAutosavePath(dir.filePath("autosave.quorvane"));
        state = std::make_unique<AppState>(tabs.get(), store.get(), AppLaunch{});
        // Only the path is set here. Tests that need existing content write it first.
        file = dir.filePath("doc.txt");
        tabs->addFileComparisonTab(file, dir.filePath("other.txt"));
    }

    // Members are destroyed from the last to the first, so the state goes before the tabs and
    // settings it points to, and the directory goes after all of them.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppState> state;
    QString file;
};

TEST_F(SaveDocumentTest, WritesInTheFilesFormatAndDropsTheDocumentAndItsUndo)
{
    // The literal is split after the mark because "a" is a hex digit and would be read as part of
    // the escape. The 14 bytes are 2 for the mark and 6 for each line.
    writeBytes(file, bytes("\xFF\xFE"
                           "a\0\r\0\n\0"
                           "b\0\r\0\n\0",
                           14));
    // The undo entry takes the lines from before the edit; the document then gets the new ones.
    recordEdit(*state, file, {"a\r", "b\r", ""});
    state->setDocumentLines(file, {"a\r", "bc\r", ""});

    // Outside a save flow nothing is written and the edits stay.
    EXPECT_ANY_THROW(saveDocument(*state, file));
    EXPECT_TRUE(state->hasDocument(file));

    WriteGuard::run({file}, [&] { saveDocument(*state, file); });
    // The added "c" takes one two-byte unit, so 14 bytes become 16; mark, byte order and single
    // carriage returns are as before.
    EXPECT_EQ(readBytes(file), bytes("\xFF\xFE"
                                     "a\0\r\0\n\0"
                                     "b\0c\0\r\0\n\0",
                                     16));
    EXPECT_FALSE(state->hasDocument(file));
    EXPECT_EQ(popUndo(*state), std::nullopt);
}

TEST_F(SaveDocumentTest, AChosenEncodingIsWrittenWithoutTheOldMark)
{
    writeBytes(file, "\xEF\xBB\xBF"
                     "caf\xC3\xA9\r\n");
    WriteGuard::run({file}, [&] {
        // The encoding passed in overrides the detected one: C3 A9 becomes the single byte E9.
        writeDocumentLines(file, {"caf\u00E9\r", ""}, QStringLiteral("Latin-1"));
    });
    EXPECT_EQ(readBytes(file), QByteArray("caf\xE9\r\n"));
}

TEST_F(SaveDocumentTest, AFileThatIsGoneIsWrittenWithLineFeeds)
{
    state->setDocumentLines(file, {"a", "b", ""});
    WriteGuard::run({file}, [&] { saveDocument(*state, file); });
    EXPECT_EQ(readBytes(file), QByteArray("a\nb\n"));
}

TEST_F(SaveDocumentTest, UndoStacksKeepTwoHundredEntriesAndANewEditClearsRedo)
{
    // The loop runs once more than the limit: with 200 entries allowed, edits 0 to 200 are
    // recorded and 0 has to go.
    for (int i = 0; i <= maxUndoEntries; ++i)
        recordEdit(*state, file, {QString::number(i)});
    int popped = 0;
    std::optional<UndoEntry> oldest;
    while (std::optional<UndoEntry> entry = popUndo(*state)) {
        // Entries come newest first, so the last one popped is the oldest kept.
        oldest = entry;
        ++popped;
    }
    EXPECT_EQ(popped, maxUndoEntries);
    ASSERT_TRUE(oldest);
    EXPECT_EQ(oldest->lines, QStringList{"1"}); // entry 0 was pushed out

    pushRedo(*state, file, {"r"});
    pushUndo(*state, file, {"u"});
    EXPECT_TRUE(popRedo(*state).has_value()); // pushUndo leaves redo alone
    // The pop above emptied the redo stack, so it needs an entry again for recordEdit to clear.
    pushRedo(*state, file, {"r"});
    recordEdit(*state, file, {"e"});
    EXPECT_EQ(popRedo(*state), std::nullopt);
}
