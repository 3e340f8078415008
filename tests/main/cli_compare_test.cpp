/*
 * Runs the program's headless compare command on files written for each case and checks exit code,
 * standard output and standard error. Content goes into a work folder below the fixture's root,
 * compare() names files relative to that folder, and EXPECT_RUN checks the three results together.
 * Differences alone still end with 0; --exit-code turns them into 1, and a comparison that cannot
 * be done properly ends with 2. Beyond literal output, the unified form is fed to real patch
 * tools, and some tests prepare owners, modes, pipes or sparse files that need a Unix system.
 */
#include "cli_process.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane::cli_process;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CliCompare : public ProgramFixture
{
};

TEST_F(CliCompare, TextInEachFormat)
{
    file("l.txt", "a\nb\nc\n");
    file("r.txt", "a\nB\nc\nd\n");
    EXPECT_RUN(compare("l.txt", "r.txt"), 0,
               "--- l.txt\n+++ r.txt\n@@ -1,3 +1,4 @@\n a\n-b\n+B\n c\n+d\n", "");
    // Counts are added, removed, modified and same. Here d is added, b against B is modified, and
    // a, c and the empty entry after the last line break are the same, which makes 3.
    EXPECT_RUN(compare("l.txt", "r.txt", {"--format=summary"}), 0, "+1  -0  ~1  =3\n", "");
    EXPECT_RUN(compare("l.txt", "r.txt", {"-f", "json", "--exit-code"}), 1,
               "[\n"
               "  {\n    \"status\": \"same\",\n    \"leftLine\": 1,\n    \"rightLine\": 1,\n"
               "    \"leftContent\": \"a\",\n    \"rightContent\": \"a\"\n  },\n"
               "  {\n    \"status\": \"modified\",\n    \"leftLine\": 2,\n    \"rightLine\": 2,\n"
               "    \"leftContent\": \"b\",\n    \"rightContent\": \"B\"\n  },\n"
               "  {\n    \"status\": \"same\",\n    \"leftLine\": 3,\n    \"rightLine\": 3,\n"
               "    \"leftContent\": \"c\",\n    \"rightContent\": \"c\"\n  },\n"
               "  {\n    \"status\": \"added\",\n    \"leftLine\": null,\n    \"rightLine\": 4,\n"
               "    \"leftContent\": null,\n    \"rightContent\": \"d\"\n  },\n"
               "  {\n    \"status\": \"same\",\n    \"leftLine\": 4,\n    \"rightLine\": 5,\n"
               "    \"leftContent\": \"\",\n    \"rightContent\": \"\"\n  }\n"
               "]\n",
               "");
}

TEST_F(CliCompare, BytesInEachFormat)
{
    // Twenty bytes against the first sixteen of them: two full blocks of eight that match and a
    // rest of four found on the left alone.
    QByteArray left(20, '\x01');
    left[0] = '\0';
    file("l.dat", left);
    file("r.dat", left.left(16));
    EXPECT_RUN(compare("l.dat", "r.dat"), 0, "Binary files l.dat and r.dat differ\n", "");
    EXPECT_RUN(compare("l.dat", "l.dat", {"--exit-code"}), 0,
               "Binary files l.dat and l.dat are identical\n", "");
    // Bytes are counted in blocks of eight: offsets 0 and 8 match, and the block at 16 differs.
    // The summary calls that block modified although JSON below calls it removed.
    EXPECT_RUN(compare("l.dat", "r.dat", {"-f", "summary"}), 0, "~1  =2\n", "");
    const RunResult json = compare("l.dat", "r.dat", {"-f", "json"});
    EXPECT_EQ(json.code, 0);
    EXPECT_TRUE(json.out.startsWith("[\n  {\n    \"offset\": 0,\n    \"status\": \"same\",\n"
                                    "    \"leftBytes\": [\n      0,\n      1,\n"));
    EXPECT_TRUE(json.out.endsWith("  {\n    \"offset\": 16,\n    \"status\": \"removed\",\n"
                                  "    \"leftBytes\": [\n      1,\n      1,\n      1,\n      1\n"
                                  "    ],\n    \"rightBytes\": null\n  }\n]\n"));
    // Text-looking content under an unlisted extension is still compared as bytes.
    file("t1.dat", "same\n");
    file("t2.dat", "other\n");
    EXPECT_RUN(compare("t1.dat", "t2.dat"), 0, "Binary files t1.dat and t2.dat differ\n", "");
}

TEST_F(CliCompare, FoldersInEachFormat)
{
    file("L/same.txt", "1");
    file("R/same.txt", "1");
    file("L/changed.txt", "1");
    file("R/changed.txt", "2");
    file("L/old/inner.txt", "x");
    file("R/new.txt", "n");
    // Folders come before files, and a folder found on one side is listed together with its
    // content.
    EXPECT_RUN(compare("L", "R", {"--exit-code"}), 1,
               "--- L/\n+++ R/\n[-] old/\n[-] old/inner.txt\n[~] changed.txt\n[+] new.txt\n"
               "[=] same.txt\n",
               "");
    // Folders are not counted: old/ and old/inner.txt are two removed entries in the listing above
    // but give -1 here.
    EXPECT_RUN(compare("L", "R", {"-f", "summary"}), 0, "+1  -1  ~1  =1\n", "");
    EXPECT_RUN(
        compare("L", "R", {"-f", "json"}), 0,
        "[\n"
        "  {\n    \"status\": \"removed\",\n    \"path\": \"old\",\n    \"isDir\": true\n  },\n"
        "  {\n    \"status\": \"removed\",\n    \"path\": \"old/inner.txt\",\n"
        "    \"isDir\": false\n  },\n"
        "  {\n    \"status\": \"modified\",\n    \"path\": \"changed.txt\",\n"
        "    \"isDir\": false\n  },\n"
        "  {\n    \"status\": \"added\",\n    \"path\": \"new.txt\",\n    \"isDir\": false\n"
        "  },\n"
        "  {\n    \"status\": \"same\",\n    \"path\": \"same.txt\",\n    \"isDir\": false\n"
        "  }\n"
        "]\n",
        "");
    // A folder against a file is no comparison, whichever side the file is on.
    EXPECT_RUN(compare("L", "R/new.txt", {"-f", "summary"}), 2, "",
               "Error: cannot compare a folder with a file: R/new.txt\n");
    EXPECT_RUN(compare("R/new.txt", "L"), 2, "",
               "Error: cannot compare a folder with a file: R/new.txt\n");
    // Two empty folders are identical.
    makeDir("work/E1");
    makeDir("work/E2");
    // With no entries to print, the two header lines are still written and --exit-code gives 0.
    EXPECT_RUN(compare("E1", "E2", {"--exit-code"}), 0, "--- E1/\n+++ E2/\n", "");
}

// A folder that cannot be listed is no empty folder: the listing goes on, the
// error goes to standard error and the run ends with 2, whatever --exit-code
// asks. Root lists every folder, so as root the program runs as nobody.
TEST_F(CliCompare, AFolderThatCannotBeListedEndsWithTwo)
{
    file("L/priv/a.txt", "1");
    file("R/priv/a.txt", "2");
    file("L/z.txt", "z");
    file("R/z.txt", "z");
    QStringList runner;
    // Mode 0 does not stop root from listing a folder, so the error could not be provoked without
    // changing the user.
    if (::getuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        // The tree is handed to nobody, who then owns the folder with mode 0 and is refused by it,
        // while the rest stays readable to its new owner.
        QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        ASSERT_EQ(
            ::chown(QFile::encodeName(root.path()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        // lchown changes a symbolic link itself and not the file it points to, so nothing outside
        // the tree changes owner.
        while (it.hasNext())
            ASSERT_EQ(
                ::lchown(QFile::encodeName(it.next()).constData(), nobody->pw_uid, nobody->pw_gid),
                0);
        // Dropping the supplementary groups keeps root's group rights from reaching the program.
        runner = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    // Comes last in the setup, as files could no longer be written into the folder without root
    // rights.
    ASSERT_EQ(::chmod(QFile::encodeName(work + "/L/priv").constData(), 0), 0);
    for (const QStringList &options : {QStringList{}, QStringList{"--exit-code"}}) {
        const QStringList arguments = QStringList{"--headless", "compare", "L", "R"} + options;
        // As root, setpriv is the program that is started, and its own options, the path of the
        // tested program and that program's arguments follow in this order.
        const RunResult r = runner.isEmpty()
                                ? run(arguments, headlessEnvironment())
                                : run(runner + QStringList{programPath()} + arguments,
                                      headlessEnvironment(), QString(), QStringLiteral("setpriv"));
        // The folder counts as modified and its a.txt is not listed, but z.txt after it is still
        // compared.
        EXPECT_RUN(r, 2, "--- L/\n+++ R/\n[~] priv/\n[=] z.txt\n",
                   "Error: cannot list L/priv: Permission denied\n");
    }
    ::chmod(QFile::encodeName(work + "/L/priv").constData(), 0755);
}

TEST_F(CliCompare, EachIgnoreFlag)
{
    struct Case
    {
        const char *flag;
        QByteArray left;
        QByteArray right;
        const char *without; // the summary without the flag
        const char *with;
    };
    // The counts include the empty entry after the last line break, so a text of one line gives =2
    // once its difference is ignored. The whitespace case covers leading and trailing blanks as
    // well as runs and a tab between words.
    const std::vector<Case> cases = {
        {"--ignore-case", "Hello World\n", "hello WORLD\n", "+0  -0  ~1  =1\n", "+0  -0  ~0  =2\n"},
        {"--ignore-whitespace", "a  b\tc\nd\n", " a b c \nd\n", "+0  -0  ~1  =2\n",
         "+0  -0  ~0  =3\n"},
        {"--ignore-trailing-whitespace", "a b\n", "a b \t\n", "+0  -0  ~1  =1\n",
         "+0  -0  ~0  =2\n"},
        {"--ignore-line-endings", "a\nb\n", "a\r\nb\r\n", "+1  -1  ~1  =1\n", "+0  -0  ~0  =3\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag);
        file("l.txt", c.left);
        file("r.txt", c.right);
        // The pair of runs differs in the flag alone: exit code 1 without it and 0 with it shows
        // that an ignored difference also counts as equal for --exit-code.
        EXPECT_RUN(compare("l.txt", "r.txt", {"--exit-code", "-f", "summary"}), 1, c.without, "");
        EXPECT_RUN(compare("l.txt", "r.txt", {"--exit-code", "-f", "summary", c.flag}), 0, c.with,
                   "");
    }
    // The unified form of an ignored difference prints only the headers.
    file("l.txt", "Hello\n");
    file("r.txt", "HELLO\n");
    EXPECT_RUN(compare("l.txt", "r.txt", {"--ignore-case"}), 0, "--- l.txt\n+++ r.txt\n", "");
    // Lone CRs split lines only when line endings are normalised.
    file("cr.txt", "a\rb\rc");
    file("lf.txt", "a\nb\nc");
    // Without the flag the left file is one single line, paired with one of the three on the
    // right, which leaves two added. With it both have three lines, and no empty fourth entry
    // because neither ends in a break.
    EXPECT_RUN(compare("cr.txt", "lf.txt", {"-f", "summary"}), 0, "+2  -0  ~1  =0\n", "");
    EXPECT_RUN(compare("cr.txt", "lf.txt", {"-f", "summary", "--ignore-line-endings"}), 0,
               "+0  -0  ~0  =3\n", "");
}

// Lines "row 0" ... of the given count, each ending in a line break.
QByteArray numberedLines(int count, const QByteArray &first = {})
{
    // The text in first goes ahead of the rows and is not part of count: numberedLines(24998,
    // "X\n") has 24,999 lines, plus the empty entry after the last break.
    QByteArray text = first;
    for (int i = 0; i < count; ++i)
        text += "row " + QByteArray::number(i) + '\n';
    return text;
}

TEST_F(CliCompare, AboveFiftyThousandLinesDiffedAndPairedByPositionOnlyWithANote)
{
    // 25,000 line entries on each side (the last one empty): a line inserted at
    // the top and one dropped at the end.
    file("l.txt", numberedLines(24999));
    file("r.txt", numberedLines(24998, "X\n"));
    // X is added and "row 24998" removed; the other 24,998 rows and the empty entry are the same,
    // hence 24999. Pairing by position would have shifted the rows against each other and reported
    // them as modified.
    EXPECT_RUN(compare("l.txt", "r.txt", {"-f", "summary"}), 0, "+1  -1  ~0  =24999\n", "");
    // One more line on the right: still the one inserted line.
    file("r2.txt", numberedLines(24999, "X\n"));
    EXPECT_RUN(compare("l.txt", "r2.txt", {"-f", "summary"}), 0, "+1  -0  ~0  =25000\n", "");

    // Texts too different to align in the work budget: paired by position, and
    // said so on standard error.
    QRandomGenerator rng(5);
    // The fixed seed gives the same two texts in each run. Both are drawn one after the other from
    // one generator, so they differ.
    QByteArray noise[2];
    for (QByteArray &text : noise) {
        // Lines of one letter out of four repeat thousands of times, so there are no distinctive
        // lines to align the texts by.
        for (int i = 0; i < 25000; ++i)
            text += char('w' + rng.bounded(4)) + QByteArray("\n");
    }
    file("n1.txt", noise[0]);
    file("n2.txt", noise[1]);
    const RunResult positional = compare("n1.txt", "n2.txt", {"-f", "summary"});
    EXPECT_EQ(positional.code, 0);
    // Both files have the same number of lines, so pairing by position leaves nothing added or
    // removed. The modified count depends on the random letters and is left open.
    EXPECT_TRUE(positional.out.startsWith("+0  -0  ~")) << positional.out.toStdString();
    EXPECT_EQ(positional.err, "note: n1.txt and n2.txt: the files differ too much to align; "
                              "lines are paired by position\n");
}

TEST_F(CliCompare, MovedBlocksInTheSummary)
{
    QList<QByteArray> lines;
    for (int i = 0; i < 50; ++i)
        lines << "distinct line " + QByteArray::number(i);
    // The first ten lines move to the end; the other forty keep their order.
    const QList<QByteArray> moved = lines.mid(10) + lines.mid(0, 10);
    auto joined = [](const QList<QByteArray> &l) {
        QByteArray t;
        for (const QByteArray &x : l)
            t += x + '\n';
        return t;
    };
    file("l.txt", joined(lines));
    file("r.txt", joined(moved));
    // The forty lines left in place and the empty last entry give 41. The ten moved lines are
    // counted on both sides, hence 20 after the arrow. The literal is split because a hex escape
    // would otherwise take the digits 2 and 0 as its own.
    EXPECT_RUN(compare("l.txt", "r.txt", {"-f", "summary"}), 0,
               "+0  -0  ~0  =41  \xE2\x86\x95"
               "20\n",
               "");
}

TEST_F(CliCompare, DecodesUtf16AndWindows1252)
{
    const QByteArray utf8 = "h\xC3\xA9llo\n\xE2\x80\x9Cq\xE2\x80\x9D\n";
    file("u8.txt", utf8);
    // The same text as UTF-16 LE and BE with byte-order marks.
    const QString text = QString::fromUtf8(utf8);
    // The length is given because these bytes are no text; the loop then appends two bytes for
    // each UTF-16 unit, low byte first here and high byte first for the other order.
    QByteArray le("\xFF\xFE", 2);
    QByteArray be("\xFE\xFF", 2);
    for (QChar c : text) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    file("le.txt", le);
    file("be.txt", be);
    // In Windows-1252 the byte E9 is é, and 93 and 94 are the curly quotes; these bytes do not
    // form valid UTF-8.
    file("cp.txt", "h\xE9llo\n\x93q\x94\n");
    for (const char *other : {"le.txt", "be.txt", "cp.txt"}) {
        SCOPED_TRACE(other);
        // Two lines and the empty last entry are the same once decoded, so a difference in
        // encoding alone gives exit code 0.
        EXPECT_RUN(compare("u8.txt", other, {"--exit-code", "-f", "summary"}), 0,
                   "+0  -0  ~0  =3\n", "");
    }
    // The patch holds each side's lines in that side's own encoding.
    file("cp2.txt", "h\xE9llo\n\x93r\x94\n");
    EXPECT_RUN(compare("cp.txt", "cp2.txt"), 0,
               "--- cp.txt\n+++ cp2.txt\n@@ -1,2 +1,2 @@\n h\xE9llo\n-\x93q\x94\n+\x93r\x94\n", "");
}

TEST_F(CliCompare, SemanticWithoutLanguageIsALineDiff)
{
    file("l.txt", "a\nb\n");
    file("r.txt", "a\nc\n");
    // The .txt files have no language to parse, so the semantic choice falls back to lines and is
    // not refused.
    EXPECT_RUN(compare("l.txt", "r.txt", {"--algo", "semantic"}), 0,
               "--- l.txt\n+++ r.txt\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n", "");
}

// Files of one size are compared byte for byte before anything is read as text: a
// difference anywhere (first byte, either side of 64 KiB, last byte) still gives its
// patch; equal files give a patch of no hunk, in every algorithm, and exit 0.
TEST_F(CliCompare, FilesOfOneSizeDifferingInOneByte)
{
    // At 70,000 bytes or more, the text reaches past 64 KiB, so offsets 65535 and 65536 both lie
    // inside it.
    QByteArray base;
    for (int i = 0; base.size() < 70000; ++i)
        base += "int line" + QByteArray::number(i) + " = 0;\n";
    file("same_l.cpp", base);
    file("same_r.cpp", base);
    for (const char *algo : {"histogram", "myers", "semantic"})
        EXPECT_RUN(compare("same_l.cpp", "same_r.cpp", {"--algo", algo, "--exit-code"}), 0,
                   "--- same_l.cpp\n+++ same_r.cpp\n", "");
    // The last offset is two before the end because the final byte is a line break; it hits the
    // semicolon of the last line.
    for (int at : {0, 65535, 65536, int(base.size()) - 2}) {
        while (base[at] == '\n')
            ++at; // one line changes, none is joined
        QByteArray changed = base;
        // The replacement is x unless the byte already is x, so the byte does change while the
        // size stays the same.
        changed[at] = changed[at] == 'x' ? 'y' : 'x';
        file("one_l.cpp", base);
        file("one_r.cpp", changed);
        for (const char *algo : {"histogram", "semantic"}) {
            const RunResult r = compare("one_l.cpp", "one_r.cpp", {"--algo", algo, "--exit-code"});
            EXPECT_EQ(r.code, 1) << algo << " at " << at;
            // The "---" header opens the output with no line break before it, so it does not match
            // and the removed line is the one hit.
            EXPECT_EQ(r.out.count("\n-"), 1) << algo << " at " << at;
            EXPECT_EQ(r.out.count("\n+"), 2) << algo << " at " << at; // "+++" and the line
        }
    }
}

// A text as UTF-16 with its byte-order mark.
QByteArray utf16(const char *utf8, bool littleEndian)
{
    // An empty text still yields the two bytes of the mark, which the case of an emptied UTF-16
    // file below relies on.
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    // Goes by UTF-16 units, so a character outside the basic plane would be written as its two
    // surrogates in the right order.
    for (const QChar c : QString::fromUtf8(utf8)) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

// The unified output applies to the left file and gives the right file, also where the
// structural comparison calls lines the same whose texts differ.
TEST_F(CliCompare, UnifiedOutputIsAPatch)
{
    QByteArray many;
    for (int i = 1; i <= 30; ++i)
        many += "line " + QByteArray::number(i) + '\n';
    QByteArray manyEdited = many;
    manyEdited.replace("line 1\n", "first\n").replace("line 30\n", "last");
    struct Case
    {
        const char *name;
        QByteArray left;
        QByteArray right;
        // Cases that name no algorithm get this one; the structural ones pass "semantic".
        const char *algo = "histogram";
    };
    const std::vector<Case> cases = {
        {"edits at start and end", many, QByteArray(many).replace("line 1\n", "one\n") + "end\n"},
        {"start and end, right without final break", many, manyEdited},
        {"left without final break", "a\nb", "a\nb\nc\n"},
        {"final break removed", "a\nb\n", "a\nb"},
        {"final break added", "a\nb", "a\nb\n"},
        {"both without final break", "a\nb", "a\nc"},
        {"left empty", "", "x\ny\n"},
        {"right empty", "x\ny\n", ""},
        {"empty against a line without break", "", "x"},
        {"crlf", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\nd\r\n"},
        {"crlf without final break", "a\r\nb\r\n", "a\r\nb"},
        {"empty lines", "\n\n\n", "\n\nx\n\n"},
        {"structural: a comment line removed from an unchanged function",
         "function f() {\n  // old\n  return 1;\n}\n", "function f() {\n\n  return 1;\n}\n",
         "semantic"},
        {"structural: a removed function ends where a kept one starts",
         "function a() {\n}function b() {\n  return 1;\n}\n", "function b() {\n  return 1;\n}\n",
         "semantic"},
        {"structural: a reformatted function with a comment",
         "function f(a,b) {\n  return a+b;\n}\n", "function f(a, b) {\n  return a + b; // sum\n}\n",
         "semantic"},
        // Each side's lines go back in the encoding that side was read in.
        {"windows-1252", "caf\xE9\n\x93q\x94\nsame\n", "caf\xE9!\n\x93q\x94\nsame\nna\xEFve\n"},
        {"windows-1252 against UTF-8", "caf\xE9\nsame\n\x80\n",
         "caf\xC3\xA9\nsame\n\xE2\x82\xAC\n"},
        {"one byte that is not UTF-8", "caf\xC3\xA9\n\xFF\n", "caf\xC3\xA9\n"},
        {"byte-order mark removed",
         "\xEF\xBB\xBF"
         "a\nb\n",
         "a\nb\n"},
        {"byte-order mark kept",
         "\xEF\xBB\xBF"
         "a\nb\n",
         "\xEF\xBB\xBF"
         "a\nc\n"},
        {"UTF-16 LE", utf16("a\nb\nc\n", true), utf16("a\nB\nc\nd\n", true)},
        {"UTF-16 LE without final break", utf16("a\r\nb", true), utf16("a\r\nc\r\n", true)},
        {"UTF-16 LE emptied", utf16("a\n", true), utf16("", true)},
        {"UTF-16 BE", utf16("caf\xC3\xA9\nb\n", false), utf16("caf\xC3\xA9\nb", false)},
        {"UTF-16 LE against UTF-8", utf16("a\nb\n", true), "a\nb\nc\n"},
        {"UTF-8 against UTF-16 BE", "a\nb\n", utf16("a\nc\n", false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same name under a/ and b/ gives headers from which the tools strip one folder,
        // leaving f.js. patch is told so with -p1, while git apply does it by default.
        file("a/f.js", c.left);
        file("b/f.js", c.right);
        const RunResult diff = compare("a/f.js", "b/f.js", {"--algo", c.algo});
        ASSERT_EQ(diff.code, 0);
        const QString patchFile = writeFile(work + "/p.diff", diff.out);
        // Two independent readers of the format have to accept the patch, since one may tolerate
        // what the other rejects.
        for (const QStringList &tool : {QStringList{"patch", "-s", "-p1", "-i", patchFile},
                                        QStringList{"git", "apply", patchFile}}) {
            SCOPED_TRACE(tool.first().toStdString());
            // Written anew for each tool, as the one before has already turned it into the right
            // side.
            const QString target = writeFile(work + "/apply/f.js", c.left);
            QProcess process;
            // The stripped name f.js is looked up relative to this folder.
            process.setWorkingDirectory(work + "/apply");
            process.start(tool.first(), tool.mid(1));
            // Also false when the tool could not be started; the exit code read below means
            // nothing before the process has ended.
            ASSERT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(process.exitCode(), 0)
                << process.readAllStandardError().constData() << diff.out.constData();
            // An exit code of 0 is not enough: the result must equal the right file byte for byte,
            // including encoding, mark and final line break.
            EXPECT_EQ(readAll(target), c.right) << diff.out.constData();
        }
    }
}

TEST_F(CliCompare, TreesWithNamesThatAreNotTextAndPipes)
{
    // Written through the shell: QProcess and QFile take names as text.
    const RunResult setup =
        run({"-c",
             "mkdir -p L/sub R/sub && printf 1 > L/$'caf\\351.txt' && printf 2 > R/$'caf\\351.txt'"
             " && printf x > L/sub/$'\\377' && mkfifo L/pipe R/pipe && printf t > $'top\\351.txt'"
             " && printf u > $'other\\351.txt'"},
            environment(), QString(), "/bin/bash");
    // The later runs depend on these files. In bash, $'caf\351.txt' holds the single byte E9,
    // which is not valid UTF-8.
    ASSERT_EQ(setup.code, 0) << setup.err.constData();
    // Names that are not text are printed in quotes with the byte as \xE9. sub/ is modified
    // because of the file found on its left side alone. The two pipes count as the same; opening
    // one for reading would wait for a writer that never comes.
    EXPECT_RUN(compare("L", "R", {"--exit-code"}), 1,
               "--- L/\n+++ R/\n[~] sub/\n[-] sub/\"\\xFF\"\n[~] \"caf\\xE9.txt\"\n[=] pipe\n", "");
    // Such a name works on the command line too, for files and for folders.
    EXPECT_RUN(headlessInShell("compare $'top\\351.txt' $'other\\351.txt' -f summary"), 0,
               "+0  -0  ~1  =0\n", "");
    // Both files hold one letter without a line break, so each side of the patch carries its own
    // marker line.
    EXPECT_RUN(headlessInShell("compare $'top\\351.txt' $'other\\351.txt'"), 0,
               "--- \"top\\xE9.txt\"\n+++ \"other\\xE9.txt\"\n@@ -1,1 +1,1 @@\n-t\n"
               "\\ No newline at end of file\n+u\n\\ No newline at end of file\n",
               "");
    EXPECT_RUN(headlessInShell("compare L/$'caf\\351.txt' R/$'caf\\351.txt' -f summary"), 0,
               "+0  -0  ~1  =0\n", "");
    EXPECT_RUN(headlessInShell("compare L/sub R/sub -f summary"), 0, "+0  -1  ~0  =0\n", "");
    EXPECT_RUN(headlessInShell("compare $'missing\\351' L"), 2, "",
               "Error: path not found: \"missing\\xE9\"\n");
}

TEST_F(CliCompare, BinaryFilesBeyondTwoGibibytes)
{
    // Sparse files: large, but next to no disk space.
    constexpr qint64 size = (qint64(1) << 31) + 20;
    // The size is 2^31 + 20, more than a signed 32-bit integer can hold, so offsets and sizes need
    // 64 bits.
    for (const char *name : {"big1.bin", "big2.bin"}) {
        QFile big(work + '/' + name);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(size));
    }
    QFile changed(work + "/big2.bin");
    // ReadWrite keeps the existing content, whereas WriteOnly alone would cut the file to nothing.
    // The byte goes to the very last position.
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite) && changed.seek(size - 1) &&
                changed.putChar('!'));
    // Writes the buffered byte out; the program would otherwise still find two equal files.
    changed.close();
    // 2^31 bytes are 268,435,456 blocks of eight. The remaining 20 add two full blocks and one of
    // four bytes, and that last one holds the change: 268435458 are the same and one is modified.
    EXPECT_RUN(compare("big1.bin", "big2.bin", {"-f", "summary", "--exit-code"}), 1,
               "~1  =268435458\n", "");
    EXPECT_RUN(compare("big1.bin", "big1.bin", {"--exit-code"}), 0,
               "Binary files big1.bin and big1.bin are identical\n", "");
    // A text that large cannot be held: refused, never compared as empty.
    QFile text(work + "/big.txt");
    // One byte above 2^30, the smallest size that the limit of 1 GiB turns away.
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.resize((qint64(1) << 30) + 1));
    file("small.txt", "a\n");
    EXPECT_RUN(compare("small.txt", "big.txt", {"-f", "summary"}), 2, "",
               "Error: file too large to compare as text (over 1 GiB): big.txt\n");
}

} // namespace
