#include "structural_test_support.h"

#include "engine/java_unicode_escapes.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorvane;

TEST(StructuralRules, StripLineComment)
{
    const struct
    {
        const char *line;
        const char *language;
        const char *out; // nullptr: unchanged
    } cases[] = {
        {"a = 1 // c", "go", "a = 1"},
        {"// only", "go", ""},
        {"", "go", ""},
        {"a = 1 # c", "go", nullptr},
        {"x = 1  # c", "python", "x = 1"},
        {"# c", "python", ""},
        {"a = 1 # c", "ruby", "a = 1"},
        {"s := \"http://x\"", "go", nullptr},
        {"s := \"a//b\" // c", "go", "s := \"a//b\""},
        {"x = '#'  # c", "python", "x = '#'"},
        {"x = \"a\\\"//\"", "c", nullptr},
        {"s = `a//b` // c", "javascript", "s = `a//b`"},
        {"r := `a\\` // c", "go", "r := `a\\`"}, // no escapes in a raw string
        {"fn f<'a>(x: &'a str) // c", "rust", "fn f<'a>(x: &'a str)"},
        {"let c = '\"'; // c", "rust", "let c = '\"';"},
        {"/* // */ x(); // c", "c", "/* // */ x();"},
        {"/* open // c", "c", nullptr},
        {"s = \"open // c", "java", nullptr}, // an unclosed literal keeps the line whole
    };
    for (const auto &c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(stripLineComment(line, QString::fromLatin1(c.language)),
                  c.out ? QString::fromUtf8(c.out) : line)
            << c.line;
    }
}

// A literal or block comment left open on one line goes on over the next lines: a
// marker there is text, so two lines that differ after it are never made equal.
TEST(StructuralRules, StripLineCommentsCarriesOpenLiteralsAndComments)
{
    const struct
    {
        QStringList lines;
        const char *language;
        QStringList out;
    } cases[] = {
        {{"const u = `", "https://a.example/x // y", "`; // c", "f(); // d"},
         "javascript",
         {"const u = `", "https://a.example/x // y", "`;", "f();"}},
        {{"def f():", "    \"\"\"Docs", "    # not a comment", "    \"\"\"", "    x = 1  # c"},
         "python",
         {"def f():", "    \"\"\"Docs", "    # not a comment", "    \"\"\"", "    x = 1"}},
        // Three quotes open and close a Python literal; a lone quote inside is text.
        {{"s = \"\"\"He said \"hi # there", "a \" b # c", "\"\"\"  # d", "'''x''' # e"},
         "python",
         {"s = \"\"\"He said \"hi # there", "a \" b # c", "\"\"\"", "'''x'''"}},
        {{"/* open", "still // inside", "*/ g(); // c"},
         "c",
         {"/* open", "still // inside", "*/ g();"}},
        // A character literal never spans lines: the next line is read afresh.
        {{"char c = 'x", "h(); // c"}, "c", {"char c = 'x", "h();"}},
        {{"let s = \"a", "b // c\"; // d"}, "rust", {"let s = \"a", "b // c\";"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stripLineComments(c.lines, QString::fromLatin1(c.language)), c.out)
            << c.lines.join(QLatin1Char('|')).toStdString();

    // The whole-declaration text keeps the literal's lines too.
    const QStringList left = {"const u = `", "https://a.example/x", "`;"};
    const QStringList right = {"const u = `", "https://b.example/x", "`;"};
    const QString js = QStringLiteral("javascript");
    EXPECT_NE(stripCommentsCollapsed(left, js), stripCommentsCollapsed(right, js));
    EXPECT_NE(stripCommentsTokens(left, js), stripCommentsTokens(right, js));
}

TEST(StructuralRules, StripCommentsCollapsed)
{
    const struct
    {
        QStringList lines;
        const char *language;
        const char *out;
    } cases[] = {
        {{"  a  =  1 // c", "", "// x", "\tb"}, "go", "a = 1 b"},
        {{"s = \"a  b\"  // c"}, "go", "s = \"a  b\""},
        {{"if x:", "    a  =  1  # c", "", "    # only"}, "python", "if x:\n    a = 1"},
        {{}, "go", ""},
        // A block comment inside a line is layout, like the whitespace it stands for.
        {{"f(a, /* old */ b);"}, "c", "f(a, b);"},
        {{"/* one", "two */ x  =  1;"}, "c", "/* one x = 1;"},
        {{"s = \"/* kept */\";"}, "javascript", "s = \"/* kept */\";"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stripCommentsCollapsed(c.lines, QString::fromLatin1(c.language)),
                  QString::fromUtf8(c.out))
            << c.out;
    EXPECT_EQ(stripCommentsTokens({"g(a, b) // c", "  h ( )"}, QStringLiteral("go")),
              QStringLiteral("g(a,b)h()"));
}

TEST(StructuralRules, KindsNamesAndLabels)
{
    const struct
    {
        const char *kind;
        EntityKind entity;
    } kinds[] = {
        {"usir.function", EntityKind::function},    {"usir.class", EntityKind::class_},
        {"usir.enum", EntityKind::enum_},           {"usir.import", EntityKind::import},
        {"usir.variable", EntityKind::variable},    {"usir.constant", EntityKind::constant},
        {"usir.type_alias", EntityKind::typeAlias}, {"usir.annotation", EntityKind::annotation},
        {"rust.macro", EntityKind::other},          {"ts.namespace", EntityKind::other},
    };
    for (const auto &k : kinds)
        EXPECT_EQ(entityKindOf(makeUsirNode(0, 0, QString::fromLatin1(k.kind))), k.entity)
            << k.kind;

    const auto child = [](const char *kind, std::optional<QString> value) {
        return makeUsirNode(0, 0, QString::fromLatin1(kind), std::move(value));
    };
    const struct
    {
        std::vector<UsirNode> children;
        std::optional<QString> name;
    } names[] = {
        {{child("usir.name", QStringLiteral("f"))}, QStringLiteral("f")},
        {{child("usir.expr", QStringLiteral("x")), child("type_identifier", QStringLiteral("T"))},
         QStringLiteral("T")},
        {{child("usir.name", std::nullopt), child("identifier", QStringLiteral("id"))},
         QStringLiteral("id")},
        {{child("qualified_name", QStringLiteral("a::b"))}, QStringLiteral("a::b")},
        {{child("usir.expr", QStringLiteral("x"))}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto &n : names) {
        const UsirNode node =
            makeUsirNode(0, 0, QStringLiteral("usir.function"), std::nullopt, n.children);
        EXPECT_EQ(declarationName(node), n.name);
    }

    const UsirNode ruled =
        makeUsirNode(0, 0, QStringLiteral("usir.function"), std::nullopt, {},
                     QVariantMap{{QStringLiteral("normRules"),
                                  QStringList{"ternary→if", "for-of→while", "for-in→while",
                                              "do-while→while", "if-neg-swap", "if-noblock",
                                              "while-noblock", "return-if-fold", "new-rule"}}});
    EXPECT_EQ(normRuleLabels(ruled),
              QStringList({"ternary ↔ if/else", "for ↔ while", "do-while ↔ while", "negated if",
                           "implicit braces", "folded return", "new-rule"}));
    EXPECT_TRUE(normRuleLabels(makeUsirNode(0, 0, QStringLiteral("usir.class"))).isEmpty());
}

// In scripts a regular-expression literal is a literal wherever an operand may stand,
// and the lines a literal runs over keep their leading white space and their breaks:
// none of that is layout or a comment.
TEST(StructuralRules, ScriptLiteralsAreNotLayout)
{
    const struct
    {
        const char *name;
        QStringList left;
        QStringList right;
        bool equal;
    } cases[] = {
        {"slashesInClass", {"/[//]/; g(1);"}, {"/[//]/; g(2);"}, false},
        {"regexAfterIf", {"if (a) /x/.test(s); // c"}, {"if (a) /x/.test(s); // d"}, true},
        {"regexAfterReturn",
         {"return /[//]/.test(s) && g(1)"},
         {"return /[//]/.test(s) && g(2)"},
         false},
        {"regexSpaces", {"r = /a  b/;"}, {"r = /a b/;"}, false},
        {"divisionThenComment", {"x = a / b; // one"}, {"x = a / b; // two"}, true},
        {"divisionAfterCall", {"x = f(a) / 2 // c /"}, {"x = f(a) / 2 // d /"}, true},
        {"regexOnNextLine",
         {"return (", "/[//]/.test(s) && g(1))"},
         {"return (", "/[//]/.test(s) && g(2))"},
         false},
        {"regexAfterStatementEndedByLineBreak",
         {"x = a", "/[//]/.test(s) && g(1)"},
         {"x = a", "/[//]/.test(s) && g(2)"},
         false},
        {"templateIndent", {"t = `a", "  b`;"}, {"t = `a", "b`;"}, false},
        {"templateEmptyLine", {"t = `a", "", "b`;"}, {"t = `a", "b`;"}, false},
        {"templateTrailingSpace", {"t = `a  ", "b`;"}, {"t = `a", "b`;"}, false},
        {"continuedString", {"s = \"a\\", "  b\";"}, {"s = \"a\\", "b\";"}, false},
        {"indentOutsideLiteral",
         {"  t = `a", "  b`;", "    f();"},
         {"t = `a", "  b`;", "f();"},
         true},
    };
    const QString js = QStringLiteral("javascript");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stripCommentsCollapsed(c.left, js) == stripCommentsCollapsed(c.right, js),
                  c.equal);
        EXPECT_EQ(stripCommentsTokens(c.left, js) == stripCommentsTokens(c.right, js), c.equal);
        EXPECT_EQ(lineForms(c.left, js).forms == lineForms(c.right, js).forms, c.equal);
    }
}

// Escapes are read once, after an even number of backslashes only, and the map gives
// where each character was written.
TEST(StructuralRules, JavaUnicodeEscapesAreReadAsTheCompilerReadsThem)
{
    const struct
    {
        const char *text;
        const char16_t *out;
        std::vector<int> writtenAt;
    } cases[] = {
        {"a\\u0041b", u"aAb", {0, 1, 7, 8}},
        {"\\uuu002a/", u"*/", {0, 8, 9}},
        {"\\\\u0041", u"\\\\u0041", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"\\\\\\u0041", u"\\\\A", {0, 1, 2, 8}},
        {"\\u005cu0041", u"\\u0041", {0, 6, 7, 8, 9, 10, 11}},
        {"//\\u000Ax", u"//\rx", {0, 1, 2, 8, 9}},
        {"\\u00g1", u"\\u00g1", {0, 1, 2, 3, 4, 5, 6}},
        {"\\u", u"\\u", {0, 1, 2}},
    };
    for (const auto &c : cases) {
        std::vector<int> at;
        EXPECT_EQ(translateJavaUnicodeEscapes(QString::fromLatin1(c.text), &at),
                  QString::fromUtf16(c.out))
            << c.text;
        EXPECT_EQ(at, c.writtenAt) << c.text;
    }
}

// The forms made once for a whole file serve a stretch of it only where they are the
// stretch's own: every declaration-like block (a line and those indented below it) and
// every stretch of a few sizes from every line of real files and of a sample with
// continuation lines, literals over several lines and lines shallower than the
// stretch's first, served or not, never gives other forms than lineForms of the
// stretch alone.
TEST(StructuralRules, FileFormsOfAStretchAreTheStretchsOwn)
{
    const QStringList sample = {
        "import os",
        "class A:",
        "    def f(self, a,",
        "          b):",
        "        x = (1 +",
        "  2)",
        "        s = '''one",
        "    two'''  # c",
        "        if x:",
        "\treturn s",
        "    # comment",
        "",
        "    def g(self):",
        "        return \\",
        "            3",
        "  y = 2",
        "z = 3",
    };
    const struct
    {
        const char *language;
        const char *path; // nullptr: the sample
    } files[] = {
        {"python", nullptr},
        {"python", "/usr/lib/python3.11/argparse.py"},
        {"python", "/usr/lib/python3.11/textwrap.py"},
        {"cpp", "/usr/include/c++/12/bits/stl_vector.h"},
    };
    int read = 0;
    for (const auto &f : files) {
        QStringList lines = sample;
        if (f.path) {
            QFile file(QString::fromLatin1(f.path));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        }
        ++read;
        const QString language = QString::fromLatin1(f.language);
        const FileLineForms whole = fileLineForms(lines, language);
        const auto check = [&](int from, int count) {
            const std::optional<LineForms> ready = whole.stretch(from, count);
            if (!ready)
                return false;
            const LineForms own = lineForms(lines.mid(from, count), language);
            EXPECT_EQ(ready->forms, own.forms) << f.path << " " << from << " " << count;
            EXPECT_EQ(ready->tokens, own.tokens) << f.path << " " << from << " " << count;
            if (whole.serves(from, count)) {
                for (int i = 0; i < count; ++i)
                    EXPECT_EQ(whole.formHashes[size_t(from + i)], qHash(own.forms[i]));
            }
            return true;
        };
        const auto indentOf = [](const QString &line) {
            int i = 0;
            while (i < line.size() && line[i].isSpace())
                ++i;
            return i;
        };
        int blocks = 0;
        int blocksServed = 0;
        for (int from = 0; from < lines.size(); ++from) {
            if (lines[from].trimmed().isEmpty())
                continue;
            int to = from + 1;
            while (to < lines.size() &&
                   (lines[to].trimmed().isEmpty() || indentOf(lines[to]) > indentOf(lines[from])))
                ++to;
            ++blocks;
            if (check(from, to - from))
                ++blocksServed;
            for (const int count : {1, 2, 5, 17})
                if (from + count <= lines.size())
                    check(from, count);
        }
        // Most blocks of a real file start with nothing open above them.
        EXPECT_GT(blocksServed, blocks / 2) << (f.path ? f.path : "sample");
    }
    EXPECT_GT(read, 0);
}
