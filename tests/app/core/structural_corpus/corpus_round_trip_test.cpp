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
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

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
    EXPECT_EQ(failed, 0);
    std::cout << "corpus: " << files.size() << " files, " << pairs.size() << " pairs; checked "
              << comparisons.size() << " comparisons (every " << stride << ". pair, " << lines
              << " lines), " << structural << " structural, " << patched << " patches; diffs "
              << diffTime << " ms, all " << clock.elapsed() << " ms\n";
}

} // namespace
} // namespace quorvane::corpus
