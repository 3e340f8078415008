// Released JavaScript and TypeScript sources, each pair compared structurally and by
// one of the line algorithms in turn: the rows list each line of each side once and in
// order, and the unified output applied to the left file with `patch` and with
// `git apply` gives the right file byte for byte. The suite checks every third pair;
// bench/structural_corpus.sh checks them all.
#include "corpus_pairs.h"

#include "app/core/headless_output.h"
#include "engine/line_diff_bytes.h"
#include "engine/text_comparison.h"
#include "frontends/registration/built_in_front_ends.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace quorvane::corpus {
namespace {

constexpr DiffAlgorithm lineAlgorithms[] = {DiffAlgorithm::histogram, DiffAlgorithm::myers,
                                            DiffAlgorithm::patience};

// QUORVANE_CORPUS_STRIDE=1 checks every pair.
size_t strideFromEnvironment()
{
    bool ok = false;
    const int stride = qEnvironmentVariableIntValue("QUORVANE_CORPUS_STRIDE", &ok);
    return ok && stride > 0 ? size_t(stride) : 3;
}

QByteArray bytesOf(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toUtf8();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two scratch copies of every left file, one for each tool; all patches go into one
// multi-file patch that each tool applies in one run, file by file.
class PatchBench
{
public:
    PatchBench()
        : m_dir(QDir::tempPath() + QStringLiteral("/quorvane_corpus_XXXXXX"))
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("patch"));
        QDir(m_dir.path()).mkdir(QStringLiteral("git"));
        m_env = QProcessEnvironment::systemEnvironment();
        // Never let git find a repository above the scratch folder.
        m_env.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"), m_dir.path());
    }

    bool valid() const { return m_dir.isValid(); }

    // The name the patch of comparison `index` uses for its file.
    static QString nameOf(int index) { return QStringLiteral("c%1.js").arg(index); }

    void add(int index, const QByteArray &left, const QByteArray &patch)
    {
        for (const char *tool : {"/patch/", "/git/"})
            writeBytes(m_dir.path() + QLatin1String(tool) + nameOf(index), left);
        m_patch += patch;
    }

    // Applies the whole patch with each tool; false with the tools' output when one
    // of them reports a failure.
    std::pair<bool, QByteArray> apply()
    {
        const QString all = m_dir.path() + QStringLiteral("/all.diff");
        writeBytes(all, m_patch);
        const auto [patchOk, patchOut] =
            run(QStringLiteral("patch"),
                {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-p1"),
                 QStringLiteral("--no-backup-if-mismatch"), QStringLiteral("-i"), all},
                QStringLiteral("/patch"));
        const auto [gitOk, gitOut] = run(QStringLiteral("git"),
                                         {QStringLiteral("apply"), QStringLiteral("--reject"),
                                          QStringLiteral("--whitespace=nowarn"), all},
                                         QStringLiteral("/git"));
        return {patchOk && gitOk, patchOut + gitOut};
    }

    QByteArray patched(const char *tool, int index) const
    {
        return readBytes(m_dir.path() + QLatin1Char('/') + QLatin1String(tool) + QLatin1Char('/') +
                         nameOf(index));
    }

private:
    std::pair<bool, QByteArray> run(const QString &program, const QStringList &args,
                                    const QString &folder)
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.setWorkingDirectory(m_dir.path() + folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        const bool done = process.waitForFinished(300000);
        const QByteArray output = process.readAll().left(2000);
        return {done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                output};
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QByteArray m_patch;
};

struct Comparison
{
    std::string label;
    QByteArray right;
    std::vector<std::string> faults;
    bool patched = false;
};

// Applies the bench's patch, checks each patched file against its comparison's right
// side and reports the faults of the first comparisons that have any. Answers the
// number of comparisons with faults and of those patched.
std::pair<int, int> applyAndReport(PatchBench &bench, std::vector<Comparison> &comparisons)
{
    const auto [applied, toolOutput] = bench.apply();
    EXPECT_TRUE(applied) << toolOutput.toStdString();
    int failed = 0;
    int patched = 0;
    for (size_t k = 0; k < comparisons.size(); ++k) {
        Comparison &c = comparisons[k];
        if (c.patched) {
            ++patched;
            for (const char *tool : {"patch", "git"})
                if (bench.patched(tool, int(k)) != c.right)
                    c.faults.push_back(std::string(tool) + " gives another file than the right");
        }
        if (c.faults.empty() || ++failed > 20)
            continue;
        std::string message;
        for (const std::string &f : c.faults)
            message += "\n  " + f;
        ADD_FAILURE() << c.label << message;
    }
    return {failed, patched};
}

TEST(StructuralCorpus, RowsCoverEachSideOnceAndUnifiedOutputRoundTrips)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("patch")).isEmpty());
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty());
    registerBuiltInFrontEnds();
    const std::vector<SourceFile> files = corpusFiles();
    ASSERT_GE(files.size(), 300u) << "the corpus packages of scripts/setup are missing";
    const std::vector<SourcePair> pairs = corpusPairs(files);
    const size_t stride = strideFromEnvironment();

    PatchBench bench;
    ASSERT_TRUE(bench.valid());
    std::vector<Comparison> comparisons;
    qint64 lines = 0;
    int structural = 0; // semantic comparisons that gave declaration rows
    QElapsedTimer clock;
    clock.start();
    for (size_t i = 0; i < pairs.size(); i += stride) {
        const SourcePair &pair = pairs[i];
        const QByteArray leftBytes = bytesOf(pair.left);
        const QByteArray rightBytes = bytesOf(pair.right);
        lines += pair.left.size() + pair.right.size();
        const DiffAlgorithm line = lineAlgorithms[(i / stride) % std::size(lineAlgorithms)];
        for (const DiffAlgorithm algorithm : {DiffAlgorithm::semantic, line}) {
            const DiffOptions options = defaultDiffOptions().copyWith(
                {.algorithm = algorithm, .detectMoves = true, .semanticLanguage = pair.language});
            // Myers stands in where the structural comparison cannot run, as on the
            // command line.
            const DiffRowList list =
                compareTextLines(pair.left, pair.right, options, DiffAlgorithm::myers);
            const QList<DiffRow> &rows = *list;
            structural += std::any_of(rows.begin(), rows.end(),
                                      [](const DiffRow &row) { return row.isHeader; });
            Comparison c{pair.label + " (" + diffAlgorithmName(algorithm).toStdString() + ")",
                         rightBytes, rowFaults(rows, pair.left, pair.right)};

            const int index = int(comparisons.size());
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            writeTextDiffOutput(rows, QStringLiteral("a/") + PatchBench::nameOf(index),
                                QStringLiteral("b/") + PatchBench::nameOf(index),
                                HeadlessFormat::unified, out);
            // The command line writes a line algorithm's patch of plain UTF-8 files
            // from the raw line bytes: the same patch, moves and all.
            if (algorithm != DiffAlgorithm::semantic) {
                const std::optional<ByteLines> l = plainUtf8Lines(leftBytes);
                const std::optional<ByteLines> r = plainUtf8Lines(rightBytes);
                const std::optional<EditScript> script =
                    l && r ? diffByteLines(*l, *r, algorithm) : std::nullopt;
                QBuffer direct;
                direct.open(QIODevice::WriteOnly);
                if (script)
                    writeUnifiedDiffOutput(
                        *script, *l, *r, QStringLiteral("a/") + PatchBench::nameOf(index),
                        QStringLiteral("b/") + PatchBench::nameOf(index), direct);
                if (direct.data() != out.data())
                    c.faults.push_back("the patch of the raw line bytes differs");
            }
            if (out.data().contains("\n@@ ")) {
                bench.add(index, leftBytes, out.data());
                c.patched = true;
            } else if (leftBytes != rightBytes) {
                c.faults.push_back("no hunk for files that differ");
            }
            comparisons.push_back(std::move(c));
        }
    }
    const qint64 diffTime = clock.elapsed();
    const auto [failed, patched] = applyAndReport(bench, comparisons);
    EXPECT_EQ(failed, 0);
    std::cout << "corpus: " << files.size() << " files, " << pairs.size() << " pairs; checked "
              << comparisons.size() << " comparisons (every " << stride << ". pair, " << lines
              << " lines), " << structural << " structural, " << patched << " patches; diffs "
              << diffTime << " ms, all " << clock.elapsed() << " ms\n";
}

} // namespace
} // namespace quorvane::corpus

namespace quorvane::corpus {
namespace {

// The changed lines of a unified diff: the lines of its hunks that are not context.
int changedLines(const QByteArray &unified)
{
    int changed = 0;
    bool inHunk = false;
    for (const QByteArray &line : unified.split('\n')) {
        if (line.startsWith("@@ "))
            inHunk = true;
        else if (line.startsWith("diff ") || line.startsWith("--- a") || line.startsWith("+++ b"))
            inHunk = false;
        else if (inHunk && (line.startsWith('+') || line.startsWith('-')))
            ++changed;
    }
    return changed;
}

QByteArray gitHistogramDiff(const QString &left, const QString &right)
{
    // Packaged files may be links, which git would compare as links.
    QProcess git;
    git.start(QStringLiteral("git"),
              {QStringLiteral("diff"), QStringLiteral("--no-index"), QStringLiteral("--histogram"),
               QFileInfo(left).canonicalFilePath(), QFileInfo(right).canonicalFilePath()});
    git.waitForFinished(300000);
    return git.readAllStandardOutput();
}

// Two releases of real code in every language that Debian or npm packages: the structural
// comparison changes about as many lines as git's histogram diff (within 1.5 times on
// nearly every pair, within 2 times on all; two lines of slack for tiny diffs), and
// its unified output applies to the older file and gives the newer one.
TEST(StructuralCorpus, RealVersionPairsChangeAboutAsManyLinesAsGit)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty());
    registerBuiltInFrontEnds();
    const std::vector<VersionPair> pairs = realVersionPairs();
    std::map<QString, int> perLanguage;
    for (const VersionPair &pair : pairs)
        ++perLanguage[pair.language];
    for (const char *language :
         {"c", "cpp", "python", "go", "rust", "javascript", "typescript", "java"})
        EXPECT_GE(perLanguage[QString::fromLatin1(language)], 8)
            << language << ": the version-pair packages of scripts/setup are missing";
    const size_t stride = strideFromEnvironment() > 1 ? 2 : 1;

    PatchBench bench;
    ASSERT_TRUE(bench.valid());
    std::vector<Comparison> comparisons;
    int checked = 0;
    int beyondHalfAgain = 0;
    std::vector<std::string> beyondTwice;
    for (size_t i = 0; i < pairs.size(); i += stride) {
        const VersionPair &pair = pairs[i];
        const DiffOptions options =
            defaultDiffOptions().copyWith({.algorithm = DiffAlgorithm::semantic,
                                           .detectMoves = true,
                                           .semanticLanguage = pair.language});
        const DiffRowList rows =
            compareTextLines(pair.left, pair.right, options, DiffAlgorithm::histogram);
        const int index = int(comparisons.size());
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeTextDiffOutput(*rows, QStringLiteral("a/") + PatchBench::nameOf(index),
                            QStringLiteral("b/") + PatchBench::nameOf(index),
                            HeadlessFormat::unified, out);
        Comparison c{(pair.older + QStringLiteral(" | ") + pair.newer).toStdString(),
                     bytesOf(pair.right), rowFaults(*rows, pair.left, pair.right)};
        if (out.data().contains("\n@@ ")) {
            bench.add(index, bytesOf(pair.left), out.data());
            c.patched = true;
        }
        comparisons.push_back(std::move(c));

        const int ours = changedLines(out.data());
        const int git = changedLines(gitHistogramDiff(pair.older, pair.newer));
        ++checked;
        if (ours > git * 3 / 2 + 2)
            ++beyondHalfAgain;
        if (ours > git * 2 + 2)
            beyondTwice.push_back(comparisons.back().label + ": " + std::to_string(ours) +
                                  " changed lines, git " + std::to_string(git));
    }
    const int failed = applyAndReport(bench, comparisons).first;
    EXPECT_EQ(failed, 0);
    EXPECT_LE(beyondHalfAgain * 20, checked)
        << beyondHalfAgain << " of " << checked << " pairs beyond 1.5 times git's changed lines";
    std::string twice;
    for (const std::string &b : beyondTwice)
        twice += "\n  " + b;
    EXPECT_TRUE(beyondTwice.empty()) << "beyond twice git's changed lines:" << twice;
    std::cout << "version pairs: " << checked << " checked of " << pairs.size() << ", "
              << beyondHalfAgain << " beyond 1.5 times git's changed lines, " << beyondTwice.size()
              << " beyond twice\n";
}

// The structural rows of two texts in a language, moves on, histogram standing in.
DiffRowList structuralRows(const char *language, const char *left, const char *right)
{
    const DiffOptions options =
        defaultDiffOptions().copyWith({.algorithm = DiffAlgorithm::semantic,
                                       .detectMoves = true,
                                       .semanticLanguage = QString::fromLatin1(language)});
    return compareTextLines(QString::fromUtf8(left).split(QLatin1Char('\n')),
                            QString::fromUtf8(right).split(QLatin1Char('\n')), options,
                            DiffAlgorithm::histogram);
}

const DiffRow *rowOfLeftLine(const QList<DiffRow> &rows, int line)
{
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const DiffRow &r) { return r.leftLine == line; });
    return row == rows.end() ? nullptr : &*row;
}

// Unchanged declarations stay where they are: paired with themselves as the same,
// never moved, removed or added, whatever is added or moved around them.
TEST(StructuralCorpus, UnchangedDeclarationsAreNeverMovedRemovedOrAdded)
{
    registerBuiltInFrontEnds();
    struct Case
    {
        const char *name;
        const char *language;
        const char *left;
        const char *right;
        std::vector<int> unchangedLeftLines; // 1-based; each must be a same row with a partner
        int changedLines;                    // in the unified output
        int movedRows;
    };
    const Case cases[] = {
        {"four C functions, the last moved to the top: only it moves",
         "c",
         "int a(void)\n{\n    return 1;\n}\n\nint b(void)\n{\n    return 2;\n}\n\n"
         "int c(void)\n{\n    return 3;\n}\n\nint d(void)\n{\n    return 4;\n}\n",
         "int d(void)\n{\n    return 4;\n}\n\nint a(void)\n{\n    return 1;\n}\n\n"
         "int b(void)\n{\n    return 2;\n}\n\nint c(void)\n{\n    return 3;\n}\n",
         {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14},
         10,
         8},
        {"a Python import fallback added at the top: the functions below stay",
         "python",
         "import os\n\ndef f():\n    return 1\n\ndef g():\n    return 2\n\ndef h():\n"
         "    return 3\n",
         "import os\ntry:\n    import json\nexcept ImportError:\n    json = None\n\n"
         "def f():\n    return 1\n\ndef g():\n    return 2\n\ndef h():\n    return 3\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         4,
         0},
        {"a Go function added: the package line stays",
         "go",
         "package p\n\nfunc a() int {\n\treturn 1\n}\n",
         "package p\n\nfunc z() int {\n\treturn 0\n}\n\nfunc a() int {\n\treturn 1\n}\n",
         {1, 2, 3, 4, 5},
         4,
         0},
    };
    for (const Case &c : cases) {
        const DiffRowList rows = structuralRows(c.language, c.left, c.right);
        EXPECT_TRUE(std::any_of(rows->begin(), rows->end(),
                                [](const DiffRow &row) { return row.isHeader; }))
            << c.name << ": no structural rows";
        for (const int line : c.unchangedLeftLines) {
            const DiffRow *row = rowOfLeftLine(*rows, line);
            ASSERT_TRUE(row) << c.name << ": left line " << line;
            EXPECT_TRUE(row->status == DiffStatus::same && row->rightLine)
                << c.name << ": left line " << line << " is "
                << diffStatusName(row->status).toStdString();
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeTextDiffOutput(*rows, QStringLiteral("a/x"), QStringLiteral("b/x"),
                            HeadlessFormat::unified, out);
        EXPECT_EQ(changedLines(out.data()), c.changedLines) << c.name << "\n"
                                                            << out.data().toStdString();
        EXPECT_EQ(std::count_if(rows->begin(), rows->end(),
                                [](const DiffRow &r) {
                                    return r.status == DiffStatus::moved && !r.isHeader;
                                }),
                  c.movedRows)
            << c.name;
    }
}

// Lines that differ in layout only pair with their own partners: a closing brace with
// the brace of its own depth, a re-indented Python block with its old lines. Each
// listed left line must be a same row next to the listed right line, and a case is
// identical (every row same) only when its layout alone changed.
TEST(StructuralCorpus, LinesDifferingInLayoutPairWithTheirOwnPartners)
{
    registerBuiltInFrontEnds();
    struct Case
    {
        const char *name;
        const char *language;
        const char *left;
        const char *right;
        std::vector<std::pair<int, int>> partners; // left line, right line (1-based)
        bool identical;
    };
    const Case cases[] = {
        {"a call and a method added after nested blocks: each brace keeps its depth",
         "java",
         "class A {\n    void f() {\n        try {\n            g();\n        } finally {\n"
         "            h();\n        }\n    }\n\n    void k() {\n    }\n}\n",
         "class A {\n    void f() {\n        try {\n            g();\n        } finally {\n"
         "            h();\n        }\n\n        done();\n    }\n\n    void e() {\n"
         "        x();\n    }\n\n    void k() {\n    }\n}\n",
         {{7, 7}, {8, 10}, {10, 16}, {11, 17}},
         false},
        {"a C function re-spaced with a comment removed: statements keep their partners",
         "c",
         "int f(int a, int b)\n{\n    int x = a+b; /* sum */\n    // twice\n    int y = x*2;\n"
         "    return y;\n}\n",
         "int f(int a, int b)\n{\n    int x = a + b;\n    int y = x * 2;\n    return y;\n}\n",
         {{3, 3}, {5, 4}, {6, 5}},
         true},
        {"a Python method body indented one level deeper throughout",
         "python",
         "class A:\n  def f(self, x):\n    if x:\n      return 1\n    return 2\n",
         "class A:\n    def f(self, x):\n        if x:\n            return 1\n        return 2\n",
         {{2, 2}, {3, 3}, {4, 4}, {5, 5}},
         true},
        {"a Python function indented one level shallower throughout",
         "python",
         "def f(x):\n        if x:\n                return 1\n        return 2\n",
         "def f(x):\n    if x:\n        return 1\n    return 2\n",
         {{2, 2}, {3, 3}, {4, 4}},
         true},
        {"Python blocks two spaces deep against four, after a call that a string spans",
         "python",
         "def f(x):\n  print(\"\"\"a\n\"\"\".format(x))\n  if x:\n    g(1,\n      2)\n",
         "def f(x):\n    print(\"\"\"a\n\"\"\".format(x))\n    if x:\n        g(1,\n"
         "          2)\n",
         {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}},
         true},
        {"a Python statement moved out of its block is a change",
         "python",
         "def f(x):\n    if x:\n        g()\n        h()\n",
         "def f(x):\n    if x:\n        g()\n    h()\n",
         {{3, 3}},
         false},
    };
    for (const Case &c : cases) {
        const DiffRowList rows = structuralRows(c.language, c.left, c.right);
        EXPECT_TRUE(
            std::any_of(rows->begin(), rows->end(), [](const DiffRow &r) { return r.isHeader; }))
            << c.name << ": no structural rows";
        for (const auto &[left, right] : c.partners) {
            const DiffRow *row = rowOfLeftLine(*rows, left);
            ASSERT_TRUE(row) << c.name << ": left line " << left;
            EXPECT_TRUE(row->status == DiffStatus::same && row->rightLine == right)
                << c.name << ": left line " << left << " is "
                << diffStatusName(row->status).toStdString() << " beside right line "
                << row->rightLine.value_or(0) << ", not " << right;
        }
        const bool identical = std::all_of(rows->begin(), rows->end(), [](const DiffRow &r) {
            return r.status == DiffStatus::same;
        });
        EXPECT_EQ(identical, c.identical) << c.name;
    }
}

// A side without its final line break: the rows count as changed only what changed
// besides the break (which is layout), the empty last line that stands for the break
// is never paired with a line of code, and the unified output still writes the last
// lines with "\ No newline at end of file" so that the patch gives the right file.
TEST(StructuralCorpus, AMissingFinalLineBreakChangesNoRowButTheLastLines)
{
    registerBuiltInFrontEnds();
    const char *const withBreak = "def f():\n    return 1\n\ndef g():\n    return 2\n";
    const char *const withoutBreak = "def f():\n    return 1\n\ndef g():\n    return 2";
    const char *const changedWithoutBreak = "def f():\n    return 1\n\ndef g():\n    return 3";
    struct Case
    {
        const char *left;
        const char *right;
        int changedRows;  // rows with lines that are not same
        int changedLines; // in the unified output
    };
    const Case cases[] = {
        {withBreak, withoutBreak, 0, 2},
        {withoutBreak, withBreak, 0, 2},
        {withBreak, changedWithoutBreak, 1, 2},
        {changedWithoutBreak, withBreak, 1, 2},
    };
    for (const Case &c : cases) {
        const DiffRowList rows = structuralRows("python", c.left, c.right);
        const std::string name = std::string(c.left) + " | " + c.right;
        EXPECT_EQ(std::count_if(
                      rows->begin(), rows->end(),
                      [](const DiffRow &r) { return !r.isHeader && r.status != DiffStatus::same; }),
                  c.changedRows)
            << name;
        for (const DiffRow &r : *rows)
            if (r.leftText && r.rightText && (r.leftText->isEmpty() != r.rightText->isEmpty()))
                ADD_FAILURE() << name << ": '" << r.leftText->toStdString() << "' paired with '"
                              << r.rightText->toStdString() << "'";
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeTextDiffOutput(*rows, QStringLiteral("a/x"), QStringLiteral("b/x"),
                            HeadlessFormat::unified, out);
        EXPECT_EQ(changedLines(out.data()), c.changedLines) << name << "\n"
                                                            << out.data().toStdString();
        EXPECT_TRUE(out.data().contains("\\ No newline at end of file")) << name;
    }
}

// Directive comments and line splices change what a program or its build does: the
// structural comparison reports them; the layout and comment edits that change
// nothing stay identical.
TEST(StructuralCorpus, LayoutThatIsCodeIsADifference)
{
    registerBuiltInFrontEnds();
    struct Case
    {
        const char *language;
        const char *left;
        const char *right;
        bool different;
    };
    const Case cases[] = {
        // Go: build constraints and compiler directives.
        {"go", "//go:build linux\n\npackage p\n\nfunc f() {}\n",
         "//go:build windows\n\npackage p\n\nfunc f() {}\n", true},
        {"go", "// +build linux\n\npackage p\n\nfunc f() {}\n",
         "// +build windows\n\npackage p\n\nfunc f() {}\n", true},
        {"go", "package p\n\n//go:noinline\nfunc f() {}\n", "package p\n\nfunc f() {}\n", true},
        {"go", "package p\n\n// f does it.\nfunc f() {}\n",
         "package p\n\n// f does that.\nfunc f() {}\n", false},
        {"go", "package p\n\nfunc f() {}\n", "package p\n\n\nfunc f() {\n}\n", false},
        // Go: the comment right before import "C" is the C code cgo compiles.
        {"go", "package p\n\n// #include <stdio.h>\nimport \"C\"\n\nfunc f() {}\n",
         "package p\n\n// #include <stdlib.h>\nimport \"C\"\n\nfunc f() {}\n", true},
        {"go", "package p\n\n/*\n#include <stdio.h>\n*/\nimport \"C\"\n\nfunc f() {}\n",
         "package p\n\n/*\n#include <stdlib.h>\n*/\nimport \"C\"\n\nfunc f() {}\n", true},
        {"go", "package p\n\n// a note\n\nimport \"C\"\n\n// f does it.\nfunc f() {}\n",
         "package p\n\n// another note\n\nimport \"C\"\n\n// f does that.\nfunc f() {}\n", false},
        // TypeScript and JavaScript: references and checker switches.
        {"typescript", "/// <reference path=\"a.d.ts\" />\nlet x = 1;\n",
         "/// <reference path=\"b.d.ts\" />\nlet x = 1;\n", true},
        {"typescript", "// @ts-ignore\nlet x: number = f();\n", "let x: number = f();\n", true},
        {"javascript", "// @ts-nocheck\nvar x = 1;\n", "var x = 1;\n", true},
        {"typescript", "// a note\nlet x = 1;\n", "// another note\nlet x = 1;\n", false},
        {"javascript", "function f() {\n  return 1;\n}\n", "function f() {\n\n    return 1;\n}\n",
         false},
        // JavaScript and TypeScript: a line break where automatic semicolon insertion
        // ends the statement.
        {"javascript", "function f() {\n  return\n    42;\n}\n",
         "function f() {\n  return 42;\n}\n", true},
        {"typescript", "function f() {\n  i\n  ++\n  j;\n}\n", "function f() {\n  i++\n  j;\n}\n",
         true},
        {"javascript", "function f() {\n  return a +\n    b;\n}\n",
         "function f() {\n  return a + b;\n}\n", false},
        // Java: a Unicode escape of a line break ends a line comment.
        {"java", "class A {\n  void f() {\n    int x = 1; // note \\u000a x = 2;\n  }\n}\n",
         "class A {\n  void f() {\n    int x = 1; // note u000a x = 2;\n  }\n}\n", true},
        // Java: escapes are read before comments and strings, so an escaped "*/" ends
        // a block comment and an escaped quote opens a string that holds a "//".
        {"java", "class A {\n  /* a \\u002a/ int y = 2; /* b */\n}\n",
         "class A {\n  /* a * / int y = 2; /* b */\n}\n", true},
        {"java", "class A {\n  String s = \\u0022a // b\\u0022; int y = 2;\n}\n",
         "class A {\n  String s = \\u0022a // c\\u0022; int y = 2;\n}\n", true},
        {"java", "class A {\n  int x = 1; // caf\\u00e9\n}\n",
         "class A {\n  int x = 1; // cafe\n}\n", false},
        {"java", "class A {\n  void f() {\n    int x = 1; // note\n  }\n}\n",
         "class A {\n  void f() {\n\n      int x = 1; // a note\n  }\n}\n", false},
        // Python: type comments, the interpreter line and the encoding declaration.
        {"python", "x = f()  # type: ignore\n", "x = f()\n", true},
        {"python", "#!/usr/bin/python2\nx = 1\n", "#!/usr/bin/python3\nx = 1\n", true},
        {"python", "# -*- coding: latin-1 -*-\nx = 1\n", "# -*- coding: utf-8 -*-\nx = 1\n", true},
        {"python", "# a note\nx = 1\n", "# another note\n\nx = 1\n", false},
        // C and C++: a backslash ending a line comment splices the next line into it.
        {"c", "int f(void)\n{\n    int x = 1; // note \\\n    x = 2;\n    return x;\n}\n",
         "int f(void)\n{\n    int x = 1; // note\n    x = 2;\n    return x;\n}\n", true},
        {"cpp", "int f()\n{\n    int x = 1; // note \\\n    x = 2;\n    return x;\n}\n",
         "int f()\n{\n    int x = 1; // note\n    x = 2;\n    return x;\n}\n", true},
        {"c", "int f(void)\n{\n    return 1; // one\n}\n",
         "int f(void)\n{\n\n  return 1; // uno\n}\n", false},
    };
    for (const Case &c : cases) {
        const DiffRowList rows = structuralRows(c.language, c.left, c.right);
        const bool different = std::any_of(rows->begin(), rows->end(), [](const DiffRow &r) {
            return r.status != DiffStatus::same;
        });
        EXPECT_TRUE(
            std::any_of(rows->begin(), rows->end(), [](const DiffRow &r) { return r.isHeader; }))
            << c.language << ": no structural rows for\n"
            << c.left;
        EXPECT_EQ(different, c.different) << c.language << "\n" << c.left << "----\n" << c.right;
    }
}

} // namespace
} // namespace quorvane::corpus
