// Three-way merge and structural comparison on generated inputs.
#include "engine/structural_matcher.h"
#include "engine/three_way_merge.h"
#include "engine/usir_node.h"

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

QStringList generatedLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(
            QStringLiteral("    value_%1 = compute(%2, %3);").arg(i).arg(i % 97).arg(i % 13));
    return lines;
}

// Every `every`-th line (shifted by `offset`) edited.
QStringList edited(QStringList lines, int every, int offset)
{
    for (int i = offset; i < lines.size(); i += every)
        lines[i] += QStringLiteral(" // edited");
    return lines;
}

void BM_ThreeWayMerge(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const QStringList base = generatedLines(n);
    const QStringList left = edited(base, 100, 3);
    const QStringList right = edited(base, 100, 51);
    for (auto _ : state)
        benchmark::DoNotOptimize(threeWayMerge(base, left, right));
}
BENCHMARK(BM_ThreeWayMerge)->Arg(20000)->Unit(benchmark::kMillisecond);

// A file of `count` five-line functions; the tree hashes each function's text.
std::pair<QStringList, UsirNode> functions(int count, int changeEvery)
{
    QStringList lines;
    std::vector<UsirNode> decls;
    for (int f = 0; f < count; ++f) {
        const int start = static_cast<int>(lines.size());
        const QString body = changeEvery > 0 && f % changeEvery == 0
                                 ? QStringLiteral("    return x * %1 + 1;").arg(f)
                                 : QStringLiteral("    return x * %1;").arg(f);
        lines << QStringLiteral("fn f%1(x) {").arg(f) << QStringLiteral("    // step") << body
              << QStringLiteral("}") << QString();
        decls.push_back(makeUsirNode(
            start + 3, start, QStringLiteral("usir.function"), std::nullopt,
            {makeUsirNameNode(QStringLiteral("f%1").arg(f), start + 1),
             makeUsirNode(start + 2, start + 2, QStringLiteral("usir.return"), body.trimmed())}));
    }
    UsirNode root = makeUsirNode(static_cast<int>(lines.size()) - 1, 0, QStringLiteral("usir.file"),
                                 std::nullopt, std::move(decls));
    return {lines, root};
}

void BM_SemanticDiffTrees(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const auto [left, leftRoot] = functions(n, 0);
    const auto [right, rightRoot] = functions(n, 20);
    const QString lang = QStringLiteral("go");
    const DiffOptions options = defaultDiffOptions().copyWith(
        {.algorithm = DiffAlgorithm::semantic, .semanticLanguage = lang});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            semanticDiffTrees(left, right, lang, leftRoot, options, lang, rightRoot));
}
BENCHMARK(BM_SemanticDiffTrees)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
