/*
 * Checks how a path picks a language, how diff rows group into change runs, and how a registered
 * front end turns source into a tree. The first three tests call plain functions over tables of
 * cases. The registry tests share state that outlives a test body, so each registers its own front
 * end, asks for a tree or a comparison, and unregisters it again before it ends.
 */
#include "engine/change_runs.h"
#include "engine/front_end_registry.h"
#include "engine/language_for_path.h"
#include "engine/line_diff.h"
#include "engine/text_comparison.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvane;

// The text after the last dot is looked up without regard to case, so "main.RS" gives rust and
// "x.tar.mjs" is decided by "mjs". A name without a dot has no extension: "Dockerfile" gives
// nothing, whereas "build.dockerfile" gives dockerfile.
TEST(LanguageForPath, ExtensionTable)
{
    const struct
    {
        const char *path;
        const char *language; // nullptr: none
    } cases[] = {
        {"src\\main.RS", "rust"},
        {"Makefile", nullptr},
        {"src.old\\Makefile", nullptr}, // the text after the last dot is "old\\makefile"
        {"a.", nullptr},
        {"Dockerfile", nullptr},
        {"build.dockerfile", "dockerfile"},
        {"x.tar.mjs", "javascript"},
        {"w.tsx", "typescript"},
        {"p.pyw", "python"},
        {"lib.h", "c"},
        {"lib.HXX", "cpp"},
        {"cfg.toml", "ini"},
        {"s.zsh", "bash"},
        {"f.fsx", "fsharp"},
        {"main.tf", "hcl"},
        {"icon.svg", "xml"},
        {"notes.txt", nullptr},
    };
    for (const auto &c : cases) {
        const auto got = languageForPath(QString::fromUtf8(c.path));
        if (c.language)
            EXPECT_EQ(got, QString::fromUtf8(c.language)) << c.path;
        else
            EXPECT_FALSE(got) << c.path;
    }
}

TEST(LanguageForPath, SemanticSetIsExactlyNineIds)
{
    for (const char *id :
         {"c", "cpp", "dart", "python", "go", "java", "javascript", "typescript", "rust"})
        EXPECT_TRUE(isSemanticLanguage(QString::fromLatin1(id))) << id;
    // The ids are matched exactly: "C" and "Rust" are refused although "c" and "rust" are in the
    // set.
    for (const char *id : {"ruby", "csharp", "kotlin", "", "C", "Rust"})
        EXPECT_FALSE(isSemanticLanguage(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(isSemanticLanguage(std::optional<QString>()));
}

// A run is a half-open range of row indexes. In "=-~=>" rows 1 and 2 give {1, 3} and row 4 gives
// {4, 5}. By default a changed header joins the run around it, so "+H+" is {0, 3}; with splitRuns
// it breaks the run into {0, 1} and {2, 3}.
TEST(ChangeRuns, MaximalRunsOfNonSameRows)
{
    // One row per character: = same, + added, - removed, ~ modified, > moved, H a
    // header row of a modified declaration, h one of an unchanged declaration.
    const struct
    {
        const char *rows;
        std::vector<ChangeRun> counted;
        std::vector<ChangeRun> split; // header rows in no run
    } cases[] = {
        {"", {}, {}},
        {"==", {}, {}},
        {"+", {{0, 1}}, {{0, 1}}},
        {"=-~=>", {{1, 3}, {4, 5}}, {{1, 3}, {4, 5}}},
        {"+=++", {{0, 1}, {2, 4}}, {{0, 1}, {2, 4}}},
        {"+H+", {{0, 3}}, {{0, 1}, {2, 3}}},
        {"H~=h=", {{0, 2}}, {{1, 2}}},
    };
    for (const auto &c : cases) {
        QList<DiffRow> rows;
        for (const char *p = c.rows; *p; ++p) {
            DiffRow r;
            r.isHeader = *p == 'H' || *p == 'h';
            // The position in the string is cast to the enum, so the characters must stand in the
            // order of the DiffStatus values. The header letters are not found there and get their
            // status from the second branch.
            r.status = QByteArray("=+-~>").indexOf(*p) >= 0
                           ? DiffStatus(QByteArray("=+-~>").indexOf(*p))
                           : (*p == 'H' ? DiffStatus::modified : DiffStatus::same);
            rows.push_back(r);
        }
        EXPECT_EQ(findChangeRuns(rows), c.counted) << c.rows;
        EXPECT_EQ(findChangeRuns(rows, HeaderRows::splitRuns), c.split) << c.rows;
    }
}

TEST(FrontEndRegistry, DispatchesAndFallsBackToNone)
{
    const QString lang = QStringLiteral("go");
    // The source text selects the outcome: an exception, an empty result or a file node.
    registerFrontEnd(lang, [](const QString &src) -> std::optional<UsirNode> {
        if (src == QStringLiteral("throw"))
            throw std::runtime_error("too deep");
        if (src == QStringLiteral("bad"))
            return std::nullopt;
        return makeUsirNode(usirFileEndLine(src), 0, QStringLiteral("usir.file"));
    });
    EXPECT_TRUE(hasFrontEnd(lang));
    const auto tree = parseSourceToUsir(lang, QStringLiteral("a\nb"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->endLine, 1);
    EXPECT_FALSE(parseSourceToUsir(lang, QStringLiteral("bad")));
    // The exception stays inside the call and comes back as an empty result.
    EXPECT_FALSE(parseSourceToUsir(lang, QStringLiteral("throw")));
    EXPECT_FALSE(parseSourceToUsir(QStringLiteral("dart"), QStringLiteral("x")));

    // Only the structural languages dispatch, whatever is registered.
    registerFrontEnd(QStringLiteral("ruby"), [](const QString &) {
        return std::optional<UsirNode>(makeUsirNode(0, 0, QStringLiteral("usir.file")));
    });
    EXPECT_FALSE(parseSourceToUsir(QStringLiteral("ruby"), QString()));
    unregisterFrontEnd(QStringLiteral("ruby"));
    unregisterFrontEnd(lang);
    EXPECT_FALSE(hasFrontEnd(lang));
}

TEST(FrontEndRegistry, ARegisteredFrontEndServesTheTextComparison)
{
    const QString lang = QStringLiteral("java");
    registerFrontEnd(lang, [](const QString &src) -> std::optional<UsirNode> {
        // makeUsirNode takes the end line before the start line.
        return makeUsirNode(usirFileEndLine(src), 0, QStringLiteral("usir.file"), std::nullopt,
                            {makeUsirNode(0, 0, QStringLiteral("usir.class"), std::nullopt,
                                          {makeUsirNameNode(QStringLiteral("A"), 1)})});
    });
    const DiffOptions options = defaultDiffOptions().copyWith(
        {.algorithm = DiffAlgorithm::semantic, .semanticLanguage = lang});
    const QStringList left{QStringLiteral("class A {}")};
    const QStringList right{QStringLiteral("class A { }")};
    const DiffRowList rows = compareTextLines(left, right, options, DiffAlgorithm::myers);
    // Unregistering comes before the assertions because a failed ASSERT leaves the test at once,
    // and because the last comparison needs the front end gone.
    unregisterFrontEnd(lang);
    ASSERT_FALSE(rows->empty());
    EXPECT_TRUE(rows->front().isHeader);
    EXPECT_EQ(rows->front().entityName, QStringLiteral("A"));
    // Without the front end the same request is a line diff.
    EXPECT_FALSE(compareTextLines(left, right, options, DiffAlgorithm::myers)->front().isHeader);
}
