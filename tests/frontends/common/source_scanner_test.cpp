#include "frontends/common/source_scanner.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvane {
namespace {

const ScanSyntax &testSyntax()
{
    static const KeywordSet keywords = makeKeywordSet({"if", "return", "abcdefgh"});
    static const OperatorTable operators("== = + ++ += <<= << <",
                                         {{";", TokKind::semi}, {"!", TokKind::bang}});
    static const ScanSyntax syntax{.keywords = &keywords, .operators = &operators};
    return syntax;
}

TokenList scan(const QString &text)
{
    return SourceScanner(text, testSyntax()).run();
}

// Every token's text is the text it was read from, and tokens of equal texts share one
// string while different texts never do.
void expectTextsAndSharing(const QString &text, const QStringList &expected)
{
    const TokenList tokens = scan(text);
    ASSERT_EQ(tokens.size(), size_t(expected.size()) + 1) << text.left(80).toStdString();
    std::map<QString, const QChar *> shared;
    for (int i = 0; i < expected.size(); ++i) {
        const QString &t = tokens[size_t(i)].text;
        ASSERT_EQ(t, expected[i]) << i;
        const auto [it, added] = shared.emplace(t, t.constData());
        EXPECT_EQ(it->second, t.constData()) << t.toStdString();
    }
    EXPECT_EQ(tokens.back().kind, TokKind::eof);
}

TEST(SourceScanner, TextsDifferingInAnyOneUnitStayApart)
{
    // Words of every length up to three words of four units, each next to ones that
    // differ from it only in one unit (first, middle or last, inside the overlapping
    // tail too), in its length, or in the order of its words.
    QStringList words;
    const QString base = QStringLiteral("abcdefghijkl");
    for (int length = 1; length <= base.size(); ++length) {
        const QString w = base.left(length);
        words << w;
        for (int at : {0, length / 2, length - 1}) {
            QString v = w;
            v[at] = QLatin1Char(at == 0 ? 'x' : 'y');
            words << v;
        }
    }
    words << QStringLiteral("efghabcd") << QStringLiteral("abcdabcd") << QStringLiteral("_")
          << QStringLiteral("__") << QStringLiteral("a1") << QStringLiteral("a2");
    // Each word twice, the second time after all the others.
    const QStringList expected = words + words;
    expectTextsAndSharing(expected.join(QLatin1Char(' ')), expected);
}

TEST(SourceScanner, OperatorsAndWordsKeepTextsAndKindsAcrossTableGrowth)
{
    // Far more distinct texts than a short text's first table holds; the table grows
    // while earlier texts keep being found and keywords keep their kind.
    QStringList expected;
    for (int i = 0; i < 3000; ++i)
        expected << QStringLiteral("w%1").arg(i) << QStringLiteral("if") << QStringLiteral("<<=")
                 << QStringLiteral("w%1").arg(i / 2) << QStringLiteral(";");
    expected << QStringLiteral("abcdefgh") << QStringLiteral("return") << QStringLiteral("!");
    const QString text = expected.join(QLatin1Char(' '));
    expectTextsAndSharing(text, expected);

    const TokenList tokens = scan(text);
    const std::map<QString, TokKind> kinds = {{QStringLiteral("if"), TokKind::keyword},
                                              {QStringLiteral("return"), TokKind::keyword},
                                              {QStringLiteral("abcdefgh"), TokKind::keyword},
                                              {QStringLiteral("<<="), TokKind::op},
                                              {QStringLiteral(";"), TokKind::semi},
                                              {QStringLiteral("!"), TokKind::bang},
                                              {QStringLiteral("w2999"), TokKind::ident},
                                              {QStringLiteral("w0"), TokKind::ident}};
    for (const SourceToken &t : tokens) {
        const auto it = kinds.find(t.text);
        if (it != kinds.end()) {
            EXPECT_EQ(t.kind, it->second) << t.text.toStdString();
        }
    }
}

TEST(SourceScanner, OperatorsReadLongestFirstAndUnknownCharactersAlone)
{
    struct Case
    {
        const char *text;
        QStringList texts;
        std::vector<TokKind> kinds;
    } cases[] = {
        {"a<<=b", {"a", "<<=", "b"}, {TokKind::ident, TokKind::op, TokKind::ident}},
        {"<<<", {"<<", "<"}, {TokKind::op, TokKind::op}},
        {"+++=", {"++", "+="}, {TokKind::op, TokKind::op}},
        {"===!", {"==", "=", "!"}, {TokKind::op, TokKind::eq, TokKind::bang}},
        {"(@)", {"(", "@", ")"}, {TokKind::lparen, TokKind::other, TokKind::rparen}},
        {"<<", {"<<"}, {TokKind::op}},
        {"<", {"<"}, {TokKind::op}},
        {"x<<", {"x", "<<"}, {TokKind::ident, TokKind::op}},
    };
    for (const Case &c : cases) {
        const TokenList tokens = scan(QString::fromLatin1(c.text));
        ASSERT_EQ(tokens.size(), c.kinds.size() + 1) << c.text;
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(tokens[i].text, c.texts[int(i)]) << c.text << " " << i;
            EXPECT_EQ(tokens[i].kind, c.kinds[i]) << c.text << " " << i;
        }
    }
}

TEST(SourceScanner, BlockCommentsEndAtTheirFirstCloseAndCountTheirLines)
{
    struct Case
    {
        const char *text;
        QStringList texts; // the tokens after the comment
        std::vector<int> lines;
    } cases[] = {
        {"/* a */ x", {"x"}, {1}},
        {"/** a\n * b\n **/ x\ny", {"x", "y"}, {3, 4}},
        {"/* * / *\n*/ x */", {"x", "*", "/"}, {2, 2, 2}},
        {"/*/ x */ y", {"y"}, {1}},
        {"/**/x", {"x"}, {1}},
        {"x /* a\n\n b *", {"x"}, {1}},
        {"x /* a\n\n", {"x"}, {1}},
        {"/* a\n */\n\n/* b */ x", {"x"}, {4}},
    };
    for (const Case &c : cases) {
        const TokenList tokens = scan(QString::fromLatin1(c.text));
        ASSERT_EQ(tokens.size(), c.lines.size() + 1) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(tokens[i].text, c.texts[int(i)]) << c.text << " " << i;
            EXPECT_EQ(tokens[i].line, c.lines[i]) << c.text << " " << i;
        }
    }
    // An unclosed comment runs to the end, its lines counted.
    EXPECT_EQ(scan(QStringLiteral("x /* a\n\n b *")).back().line, 3);
}

} // namespace
} // namespace quorvane
