/*
 * Checks how text is turned into file bytes and back, and how a save puts those bytes on disk.
 * Tables cover the detection of a format, the encoding of lines, and the line ending and bytes
 * each line keeps when a document is edited. The fixtures then save real files inside
 * WriteGuard::run and compare content, owner, mode and links afterwards. Two tests break a save
 * off in a child process, by a kill and by a file size limit, and expect the old file to be
 * intact. The last test covers the undo and redo stacks that edits fill.
 */
#include "tests/views/text/test_support.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/text_edit_history.h"
#include "app/core/write_guard.h"
#include "engine/quorvane_error.h"
#include "engine/text_decoding.h"
#include "tests/support/child_process.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane;

namespace {

// The explicit size keeps the zero bytes of UTF-16 text; a conversion from a plain literal would
// stop at the first one.
QByteArray bytes(const char *data, int size)
{
    return QByteArray(data, size);
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails for a
// missing file too.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &data)
{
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
    // Endings are counted over the whole text and the most frequent one wins: two LF against one
    // CRLF give LF. With one of each, as in "a\nb\r\n", CRLF is expected, and a file without any
    // break gets LF. In UTF-16 the breaks are found in the decoded text, not in the raw bytes.
    const Case cases[] = {
        {"empty", "", {"UTF-8", false, lf}},
        {"crlf", "a\r\nb\r\n", {"UTF-8", false, crlf}},
        {"cr only", "a\rb\r", {"UTF-8", false, cr}},
        {"lf first, crlf later", "a\nb\r\n", {"UTF-8", false, crlf}},
        {"the whole file counts", QByteArray(9000, 'x') + "\r\n", {"UTF-8", false, crlf}},
        {"most frequent wins", "a\nb\nc\r\n", {"UTF-8", false, lf}},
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
    // A last empty string stands for a final line break: {"a", "b", ""} ends in one, {"a", "b"}
    // does not. A line that still carries its "\r" must not get a second one in a CRLF file. The
    // format named Latin-1 also holds windows-1252 characters, so the euro sign becomes the byte
    // 0x80.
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

TEST(LineEndingLabel, ShowsTheMostFrequentEndingOrMixed)
{
    // Text without a break shows a dash. CRLF next to any other ending is Mixed, while stray CRs
    // among more LFs, here one against three, leave the label LF; two CRs against one LF give CR.
    const struct
    {
        const char *text;
        const char *label;
    } cases[] = {
        {"", "\u2013"},
        {"one line", "\u2013"},
        {"a\nb\n", "LF"},
        {"a\r\nb\r\n", "CRLF"},
        {"a\rb\r", "CR"},
        {"a\r\nb\n", "Mixed"},
        {"a\r\nb\rc", "Mixed"},
        // A CR inside a string literal of an LF file leaves it an LF file.
        {"x = \"a\rb\";\ny\nz\n", "LF"},
        {"a\rb\rc\n", "CR"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lineEndingLabel(countLineEndings(QString::fromUtf8(c.text))),
                  QString::fromUtf8(c.label))
            << c.text;
}

namespace {

// Text as UTF-16 bytes with a byte-order mark, optionally with an odd last byte.
QByteArray utf16Bytes(const QString &text, bool littleEndian, const char *oddByte = nullptr)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        // U+00E9 splits into lo E9 and hi 00, written E9 00 in little endian and 00 E9 in big
        // endian.
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    // One byte more makes the length odd, leaving a last byte that belongs to no UTF-16 unit.
    if (oddByte)
        out.append(oddByte[0]);
    return out;
}

struct RoundTrip
{
    const char *name;
    QByteArray file;
    // The file after "X" was typed behind the first "b" of its text.
    QByteArray edited;
};

QList<RoundTrip> roundTrips()
{
    // The literal with the mark is split behind \xBF because c, a and f are hex digits and would
    // be read as part of the escape. Each text has its first "b" on the line that changes in the
    // edited bytes, since the test looks for that letter.
    return {
        {"lf", "a\nb\nc\n", "a\nbX\nc\n"},
        {"crlf", "a\r\nb\r\nc\r\n", "a\r\nbX\r\nc\r\n"},
        {"cr", "a\rb\rc\r", "a\rbX\rc\r"},
        {"mixed", "a\nb\r\nc\rd\n", "a\nbX\r\nc\rd\n"},
        {"cr inside a line", "s = \"x\ry\";\nb\nc\n", "s = \"x\ry\";\nbX\nc\n"},
        {"no final line break", "a\r\nb\r\nc", "a\r\nbX\r\nc"},
        {"utf-8 without mark", "caf\xC3\xA9\nb\n", "caf\xC3\xA9\nbX\n"},
        {"utf-8 with mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\r\nb\r\n",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\r\nbX\r\n"},
        {"utf-16 le", utf16Bytes("a\r\nb\r\n\u00E9\n", true),
         utf16Bytes("a\r\nbX\r\n\u00E9\n", true)},
        {"utf-16 be with an odd last byte", utf16Bytes("a\nb\rc", false, "\x41"),
         utf16Bytes("a\nbX\rc", false, "\x41")},
        {"windows-1252", "caf\xE9\r\nb \x80\r\n", "caf\xE9\r\nbX \x80\r\n"},
        // Invalid UTF-8 read as windows-1252 keeps its bytes where unedited.
        {"windows-1252 undefined byte", "\x81\x8D\nb\n", "\x81\x8D\nbX\n"},
    };
}

} // namespace

TEST(EncodeDocumentLines, AnUneditedSaveKeepsEveryByteAndAnEditOnlyItsLine)
{
    for (const RoundTrip &c : roundTrips()) {
        for (bool normalize : {false, true}) {
            // Decoded with and without normalising, the lines must lead back to the same bytes:
            // the encoder is handed the old file and takes from it what the lines no longer show.
            const QStringList lines = decodeTextBytes(c.file, normalize).lines;
            EXPECT_EQ(encodeDocumentLines(c.file, lines), c.file) << c.name << normalize;

            QStringList edited = lines;
            const auto line = std::find_if(edited.begin(), edited.end(), [](const QString &l) {
                return l.contains(QLatin1Char('b'));
            });
            // Stops here if no line matches, because the iterator is dereferenced next.
            ASSERT_NE(line, edited.end()) << c.name;
            // Inserted right behind the letter, not at the end of the line, since a line that was
            // not normalised can still end in "\r": "b\r" has to become "bX\r".
            line->insert(line->indexOf(QLatin1Char('b')) + 1, QLatin1Char('X'));
            EXPECT_EQ(encodeDocumentLines(c.file, edited), c.edited) << c.name << normalize;
        }
    }
}

TEST(EncodeDocumentLines, NewLinesTakeTheEndingOfTheLineTheyCameFrom)
{
    // An added line copies the ending of the line before it: "new" behind "b\r\n" gets CRLF
    // although the file also has LF. At the end of the file the most frequent ending counts: with
    // two CRLF and one LF, "d" gets CRLF while "c" keeps its LF. If the old last line had no
    // break, it gets one and the new last line has none.
    const struct
    {
        const char *name;
        QByteArray file;
        QStringList lines; // normalised, as the screen edits them
        QByteArray expected;
    } cases[] = {
        {"enter behind a crlf line",
         "a\nb\r\nc\n",
         {"a", "b", "new", "c", ""},
         "a\nb\r\nnew\r\nc\n"},
        {"edited line keeps its ending", "a\nb\r\nc\n", {"a", "B", "c", ""}, "a\nB\r\nc\n"},
        {"typed at the end: most frequent",
         "a\r\nb\r\nc\n",
         {"a", "b", "c", "d", ""},
         "a\r\nb\r\nc\nd\r\n"},
        {"typed behind a last line without break", "a\nb", {"a", "b", "c"}, "a\nb\nc"},
        {"final line break removed", "a\r\nb\r\n", {"a", "b"}, "a\r\nb"},
        {"a line removed", "a\rb\rc\r", {"a", "c", ""}, "a\rc\r"},
        {"new file", "", {"a", "b", ""}, "a\nb\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encodeDocumentLines(c.file, c.lines), c.expected) << c.name;
}

TEST(EncodeDocumentLines, AChosenEncodingDecidesHowTheBytesAreRead)
{
    // Read as UTF-16 LE by choice, the mark is part of the first line and
    // is written once.
    const QByteArray file = utf16Bytes("a\nb\n", true);
    const QStringList lines = {QStringLiteral("\uFEFFa"), QStringLiteral("bX"), QString()};
    // Were the mark in the file and the U+FEFF in the first line both written, the result would
    // start with two marks. In the second check the first line equals the lenient reading of FF
    // C0, so those bytes are copied; encoding the line anew would write two replacement characters
    // in their place.
    EXPECT_EQ(encodeDocumentLines(file, lines, QStringLiteral("UTF-16 LE")),
              utf16Bytes("a\nbX\n", true));
    // Bytes that a lenient UTF-8 reading replaced stay where the line is unedited.
    EXPECT_EQ(
        encodeDocumentLines("\xFF\xC0\nb\n", {"\uFFFD\uFFFD", "bX", ""}, QStringLiteral("UTF-8")),
        QByteArray("\xFF\xC0\nbX\n"));
}

// Only a path is prepared here; the file does not exist until a test writes it. The undo calls
// name no tab, so a tab that shows the file is opened first.
class SaveDocumentTest : public ::testing::Test, protected StateParts
{
protected:
    void SetUp() override
    {
        file = dir.filePath("doc.txt");
        tabs->addFileComparisonTab(file, dir.filePath("other.txt"));
    }

    QString file;
};

TEST_F(SaveDocumentTest, WritesInTheFilesFormatAndDropsTheDocumentAndItsUndo)
{
    // Fourteen bytes: the mark, then two lines of three UTF-16 units each.
    writeBytes(file, bytes("\xFF\xFE"
                           "a\0\r\0\n\0"
                           "b\0\r\0\n\0",
                           14));
    // The undo entry takes the lines from before the edit, so it is recorded ahead of the new
    // document lines.
    recordEdit(*state, file, {"a\r", "b\r", ""});
    state->setDocumentLines(file, {"a\r", "bc\r", ""});

    // Outside a save flow nothing is written and the edits stay.
    EXPECT_ANY_THROW(saveDocument(*state, file));
    EXPECT_TRUE(state->hasDocument(file));

    // The guard is given the path that may be written; the same call without it threw above.
    WriteGuard::run({file}, [&] { saveDocument(*state, file); });
    // Two bytes longer than before, for the added "c". Mark, byte order and CRLF are kept, and the
    // "\r" in the lines is not doubled.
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
        // The chosen encoding overrides the UTF-8 the file had: the three mark bytes go and the
        // accented letter shrinks from two bytes to one. The line break is still CRLF.
        writeDocumentLines(file, {"caf\u00E9\r", ""}, QStringLiteral("Latin-1"));
    });
    EXPECT_EQ(readBytes(file), QByteArray("caf\xE9\r\n"));
}

TEST_F(SaveDocumentTest, AFileThatIsGoneIsWrittenWithLineFeeds)
{
    // The file was never written, so there is no old format to follow: the lines are saved as
    // UTF-8 without a mark.
    state->setDocumentLines(file, {"a", "b", ""});
    WriteGuard::run({file}, [&] { saveDocument(*state, file); });
    EXPECT_EQ(readBytes(file), QByteArray("a\nb\n"));
}

// A save replaces the bytes, never what the file is: its owner, group and
// mode stay, and so does every name a hard link gives it.
TEST_F(SaveDocumentTest, ASaveKeepsOwnerModeAndHardLinks)
{
    const QByteArray native = QFile::encodeName(file);
    const struct
    {
        mode_t mode;
        bool otherOwner; // needs root
        bool linked;
    } cases[] = {
        {0664, true, false}, {0444, false, false}, {0640, false, true}, {0600, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.mode << " " << c.otherOwner << c.linked);
        // Giving a file to another owner needs root, so other users skip these cases and run the
        // rest.
        if (c.otherOwner && ::getuid() != 0)
            continue;
        // Clears what the previous case left. A remaining second name would make link() fail, and
        // a file with mode 0444 could not be opened for writing except by root.
        QFile::remove(file);
        QFile::remove(file + ".link");
        writeBytes(file, "old\n");
        if (c.linked) {
            ASSERT_EQ(::link(native.constData(), QFile::encodeName(file + ".link").constData()), 0);
        }
        const passwd *nobody = ::getpwnam("nobody");
        if (c.otherOwner) {
            ASSERT_EQ(::chown(native.constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        // Set after the content is written, since mode 0444 would refuse that write, and after
        // chown, so that the recorded mode is the one under test.
        ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
        struct stat before;
        ASSERT_EQ(::stat(native.constData(), &before), 0);

        WriteGuard::run({file}, [&] { writeDocumentLines(file, {"new", ""}); });
        EXPECT_EQ(readBytes(file), QByteArray("new\n"));
        struct stat after;
        ASSERT_EQ(::stat(native.constData(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // The same inode number shows that the content was written into the existing file; a new
        // file moved into its place would leave the second name with the old bytes. Without a link
        // the inode is not compared.
        if (c.linked) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_nlink, 2u);
            EXPECT_EQ(readBytes(file + ".link"), QByteArray("new\n"));
        }
        // Neither the temporary file nor the safety copy stays behind.
        EXPECT_EQ(QDir(dir.path()).entryList({"quorvane_*", "*.txt.*"}, QDir::Files),
                  c.linked ? QStringList{"doc.txt.link"} : QStringList{});
    }
}

// A save that cannot finish, because the process is killed or the disk is
// full, leaves the file as it was: every name of it holds the old bytes with
// the old mode. Both ways a save writes are tried, a replacement and, for a
// file with a second hard link, the content made beside it first.
class InterruptedSaveTest : public SaveDocumentTest
{
protected:
    struct Case
    {
        const char *name;
        // Whether the file has a second name, which decides how the save has to write it.
        bool linked;
    };
    static constexpr Case kCases[] = {{"replaced", false}, {"hard-linked", true}};

    void prepare(const Case &c)
    {
        // Removes the whole directory, so that anything an interrupted save of the previous case
        // left cannot influence this one. The mode is then set explicitly, because the umask would
        // otherwise decide it.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeBytes(file, original);
        ::chmod(QFile::encodeName(file).constData(), 0640);
        if (c.linked) {
            ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                             QFile::encodeName(file + ".link").constData()),
                      0);
        }
    }

    void expectOriginalKept(const Case &c)
    {
        EXPECT_EQ(readBytes(file), original);
        if (c.linked) {
            EXPECT_EQ(readBytes(file + ".link"), original);
        }
        struct stat after;
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
        // The mask drops the file type bits and keeps the permissions, which are compared with the
        // 0640 set in prepare.
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_nlink, c.linked ? 2u : 1u);
    }

    // 72,000 bytes, well under the one megabyte limit used below.
    const QByteArray original = QByteArray("old line\n").repeated(8000);
    // Eight megabytes, far more than one write of the file system's buffers.
    const QStringList newLines = [] {
        QStringList lines;
        // 128 lines of 65,536 characters, each with a line feed, come to 8,388,736 bytes.
        for (int i = 0; i < 128; ++i)
            lines << QString(64 * 1024, QLatin1Char('n'));
        lines << QString();
        return lines;
    }();
};

TEST_F(InterruptedSaveTest, AKilledSaveLeavesTheFileAsItWas)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        prepare(c);
        const QByteArray content = encodeTextLines(newLines, {});
        // The first function runs in the child, the second in the parent, where it picks the
        // report that triggers the kill.
        const auto outcome = quorvane::testing::runInChild(
            [&](int fd) {
                WriteGuard::run({file}, [&] {
                    // Uses the replacement directly rather than writeDocumentLines, because the
                    // write has to stop halfway.
                    FileReplacement replacement(file);
                    QIODevice &device = replacement.open();
                    device.write(content.left(content.size() / 2));
                    // Half the new content is on its way: the parent kills here.
                    quorvane::testing::report(fd, "halfway");
                    // Must not return: leaving the scope would run the destructors, whereas a
                    // killed process gets no chance to clean up. The loop covers a pause() that a
                    // signal ends early.
                    for (;;)
                        ::pause();
                });
            },
            [](const std::string &text) { return text == "halfway"; });
        EXPECT_EQ(outcome.signal, SIGKILL);
        expectOriginalKept(c);
        // The next save goes through and is whole.
        WriteGuard::run({file}, [&] { writeDocumentLines(file, newLines); });
        EXPECT_EQ(readBytes(file), content);
    }
}

TEST_F(InterruptedSaveTest, ASaveOnAFullDiskFailsWithTheReasonAndLeavesTheFileAsItWas)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        prepare(c);
        // No file may grow past one megabyte: the write fails as on a full disk
        // (EFBIG rather than ENOSPC), at the same calls.
        const auto outcome = quorvane::testing::runInChild([&](int fd) {
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit holds for the child only, so the parent can go on writing. SIGXFSZ is
            // ignored first because its default action ends the process; ignored, the write
            // returns an error that the save can report.
            const rlimit limit{1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                WriteGuard::run({file}, [&] { writeDocumentLines(file, newLines); });
                quorvane::testing::report(fd, "saved");
            } catch (const QuorvaneError &error) {
                quorvane::testing::report(fd, error.message().toStdString());
            }
        });
        // The child has to end by itself, with the error caught, and not by a signal. Had the save
        // gone through, the text would be "saved" and the next check would fail.
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.text,
                  QStringLiteral("Cannot write \"%1\": File too large").arg(file).toStdString());
        expectOriginalKept(c);
        // No half-written file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList({"quorvane_*", "doc.txt.*"}, QDir::Files),
                  c.linked ? QStringList{"doc.txt.link"} : QStringList{});
    }
}

TEST_F(SaveDocumentTest, UndoStacksKeepTwoHundredEntriesAndANewEditClearsRedo)
{
    // The loop includes the limit itself, so one entry more than the stack holds is recorded.
    for (int i = 0; i <= maxUndoEntries; ++i)
        recordEdit(*state, file, {QString::number(i)});
    int popped = 0;
    std::optional<UndoEntry> oldest;
    // Entries come back newest first, so the last one popped is the oldest still kept.
    while (std::optional<UndoEntry> entry = popUndo(*state)) {
        oldest = entry;
        ++popped;
    }
    EXPECT_EQ(popped, maxUndoEntries);
    ASSERT_TRUE(oldest);
    EXPECT_EQ(oldest->lines, QStringList{"1"}); // entry 0 was pushed out

    pushRedo(*state, file, {"r"});
    pushUndo(*state, file, {"u"});
    EXPECT_TRUE(popRedo(*state).has_value()); // pushUndo leaves redo alone
    // The check above took the only redo entry, so another is needed to show that recordEdit
    // clears it.
    pushRedo(*state, file, {"r"});
    recordEdit(*state, file, {"e"});
    EXPECT_EQ(popRedo(*state), std::nullopt);
}
