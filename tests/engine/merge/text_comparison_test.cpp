/*
 * Checks how a text comparison settles its options and gets its rows. The first test gives path
 * names alone to the function that settles languages for the semantic algorithm. The fixture's
 * tests write real files into a temporary directory, put their paths in a request and run the
 * whole comparison, from decoding to rows. One of them registers a toy front end for a while,
 * because the semantic algorithm needs a parser for the language it settles on.
 */
#include "structural_test_support.h"

#include "engine/front_end_registry.h"
#include "engine/line_diff.h"
#include "engine/text_comparison.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

const DiffOptions structural = DiffOptions().copyWith({.algorithm = DiffAlgorithm::semantic});

} // namespace

TEST(TextComparison, SemanticLanguagesSettleForThePair)
{
    struct Case
    {
        const char *left, *right;
        DiffAlgorithm algorithm;
        std::optional<QString> language, rightLanguage;
    };
    // The right language is set only where both names tell a language and the two differ: a.go
    // with b.go leaves it empty. Where only the right name tells one, as in a.txt with b.rs, it
    // becomes the language of the pair.
    const Case cases[] = {
        {"a.txt", "b.txt", DiffAlgorithm::patience, std::nullopt, std::nullopt},
        {"a.dart", "b.py", DiffAlgorithm::semantic, "dart", "python"},
        {"a.dart", "b.txt", DiffAlgorithm::semantic, "dart", std::nullopt},
        {"a.py", "b.txt", DiffAlgorithm::semantic, "python", std::nullopt},
        {"a.txt", "b.rs", DiffAlgorithm::semantic, "rust", std::nullopt},
        {"a.go", "b.go", DiffAlgorithm::semantic, "go", std::nullopt},
        {"https://h/a.js", "b", DiffAlgorithm::semantic, "javascript", std::nullopt},
    };
    for (const Case &c : cases) {
        const DiffOptions options = settleSemanticLanguages(
            structural, QLatin1String(c.left), QLatin1String(c.right), DiffAlgorithm::patience);
        EXPECT_EQ(options.algorithm, c.algorithm) << c.left << " " << c.right;
        EXPECT_EQ(options.semanticLanguage, c.language) << c.left << " " << c.right;
        EXPECT_EQ(options.rightSemanticLanguage, c.rightLanguage) << c.left << " " << c.right;
    }
    // Languages settled for other paths are replaced, and other algorithms are left alone.
    const DiffOptions stale =
        structural.copyWith({.semanticLanguage = QStringLiteral("go"),
                             .rightSemanticLanguage = QStringLiteral("rust")});
    // Both sides are Python here, so the old right language must be cleared and not just left
    // over. The fallback algorithm plays no part, since a language was found.
    EXPECT_EQ(settleSemanticLanguages(stale, "a.py", "b.py", DiffAlgorithm::myers),
              structural.copyWith({.semanticLanguage = QStringLiteral("python")}));
    const DiffOptions myers = DiffOptions().copyWith({.algorithm = DiffAlgorithm::myers});
    EXPECT_EQ(settleSemanticLanguages(myers, "a.py", "b.py", DiffAlgorithm::histogram), myers);
}

class TextComparisonFiles : public ::testing::Test
{
protected:
    // The file is closed when it goes out of scope, so its bytes are written out before the caller
    // uses the path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(TextComparisonFiles, ReadsBothSidesAndCompares)
{
    TextComparisonRequest request;
    request.left.path = write("l.txt", "a\r\nb\r\n");
    // The length is given because the bytes hold zeros, at which a plain C string would end: two
    // for the byte order mark and two for each of three characters make 8. The literal is split so
    // that the letter a is not read as one more hex digit of the escape before it.
    request.right.path = write("r.txt", QByteArray("\xFF\xFE"
                                                   "a\0\n\0c\0",
                                                   8));
    request.options.ignoreLineEndings = true;
    const TextComparison out = compareTexts(request);
    EXPECT_EQ(out.left.lines, QStringList({"a", "b", ""}));
    EXPECT_EQ(out.left.encoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(out.left.lineEnding, QStringLiteral("CRLF"));
    EXPECT_EQ(out.right.encoding, QStringLiteral("UTF-16 LE"));
    EXPECT_EQ(out.right.lineEnding, QStringLiteral("LF"));
    ASSERT_TRUE(out.rows);
    const QList<DiffRow> lineRows =
        computeLineDiff(*out.left.lines, *out.right.lines, request.options);
    EXPECT_EQ(*out.rows, lineRows);

    // A chosen encoding decodes as chosen and labels the side with it; in-memory
    // lines are compared as they are.
    request.left.chosenEncoding = QStringLiteral("Latin-1");
    // The lines are given here, so the path need not name a file.
    request.right = {QStringLiteral("unused"), {}, QStringList{"a", "b", ""}, {}};
    const TextComparison chosen = compareTexts(request);
    EXPECT_EQ(chosen.left.encoding, QStringLiteral("Latin-1"));
    EXPECT_FALSE(chosen.left.lineEnding);
    EXPECT_TRUE(chosen.right.fromMemory);
    EXPECT_FALSE(chosen.right.encoding);
    ASSERT_TRUE(chosen.rows);
    EXPECT_TRUE(std::all_of(chosen.rows->begin(), chosen.rows->end(),
                            [](const DiffRow &r) { return r.status == DiffStatus::same; }));
}

TEST_F(TextComparisonFiles, UnreadableSideGivesNoRows)
{
    TextComparisonRequest request;
    request.left.path = write("l.txt", "a\n");
    request.right.path = m_dir.filePath("missing.txt");
    const TextComparison out = compareTexts(request);
    EXPECT_TRUE(out.left.lines);
    EXPECT_FALSE(out.right.lines);
    EXPECT_FALSE(out.rows);
}

TEST_F(TextComparisonFiles, NamesTellTheLanguage)
{
    // A temporary copy of a fetched file keeps its name apart from its path.
    const QString go = QStringLiteral("go");
    // The registration outlives this call, so it is taken back below before the first ASSERT,
    // which could leave the test early.
    registerFrontEnd(go, [go](const QString &src) { return quorvane::testing::parseToy(src, go); });
    TextComparisonRequest request;
    // Neither file name has an extension, so only the separate name can tell Go.
    request.left = {write("l", "fn f() {\na();\n}"), QStringLiteral("https://h/f.go")};
    request.right = {write("r", "fn f() {\nb();\n}"), {}};
    request.options = structural;
    const TextComparison named = compareTexts(request);
    request.left.name.clear();
    const TextComparison unnamed = compareTexts(request);
    unregisterFrontEnd(go);
    EXPECT_EQ(named.options.semanticLanguage, go);
    ASSERT_TRUE(named.rows);
    EXPECT_TRUE(named.rows->front().isHeader);
    // Without a name no language is found, and the comparison falls back to the histogram line
    // diff, whose rows here start without a header.
    EXPECT_EQ(unnamed.options.algorithm, DiffAlgorithm::histogram);
    EXPECT_FALSE(unnamed.rows->front().isHeader);
}
