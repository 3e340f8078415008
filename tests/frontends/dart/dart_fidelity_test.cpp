// Every token that is not layout or a comment must reach what the structural
// comparison compares: changing any one of them is reported, while a reformat that
// only moves whitespace and comments is not.
#include "dart_test_support.h"
#include "frontends/dart/dart_tokenizer.h"
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

namespace quorvane {
namespace {

const QString kDart = QStringLiteral("dart");

// Single-token changes tried per fixture file. Each is a whole comparison of the file;
// the sanitizer build, which runs ten times slower, checks memory on a smaller sample.
#ifdef __SANITIZE_ADDRESS__
constexpr size_t kSample = 40;
#else
constexpr size_t kSample = 300;
#endif

// The same kinds of code on single lines, as generators and minifiers write them:
// brace-less bodies followed by more code, declarations back to back.
QString singleLineSource()
{
    return QStringLiteral(
        R"(import 'a.dart' as a;class A extends B with M{int f(int a){if(a>0)return a;a=-a;)"
        R"(return a;}void g(){while(b)if(c)x();else y();z();}int get n=>1;set n(int v)=>)"
        R"(_n=v;}enum E{x,y(2);final int k;const E([this.k=0]);}mixin M on B{void h(){do )"
        R"(h();while(!q);for(var i=0;i<2;i++)if(!ok)return;}}typedef F=int Function(int);)"
        R"(final v=r'''a'b''';int k(bool c){if(c){return 1;}else{return 2;}})");
}

std::vector<fidelity::Mutation> allMutations(const QString &source)
{
    return fidelity::tokenMutations(source, tokenizeDart(source));
}

// Lines that start and end in code get a deeper indent, a trailing comment and a
// comment line after them: whitespace and comments only. Lines inside or ending in a
// comment or a string are left alone, since comment and string text is content too.
// splitLines: such lines also break after each "," and "{", with a comment there.
QString indentedWithComments(const QString &source, bool splitLines = false)
{
    enum class State { code, block, triple };
    State state = State::code;
    QString tripleQuote;
    QString out;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const bool startsInCode = state == State::code;
        bool lineComment = false;
        bool openString = false;
        for (int i = 0; i < line.size() && !lineComment; ++i) {
            const QStringView rest = QStringView(line).mid(i);
            if (state == State::block) {
                if (rest.startsWith(u"*/")) {
                    state = State::code;
                    ++i;
                }
            } else if (state == State::triple) {
                if (rest.startsWith(tripleQuote)) {
                    state = State::code;
                    i += 2;
                } else if (line[i] == QLatin1Char('\\')) {
                    ++i;
                }
            } else if (rest.startsWith(u"//")) {
                lineComment = true;
            } else if (rest.startsWith(u"/*")) {
                state = State::block;
                ++i;
            } else if (rest.startsWith(u"'''") || rest.startsWith(u"\"\"\"")) {
                state = State::triple;
                tripleQuote = rest.left(3).toString();
                i += 2;
            } else if (line[i] == QLatin1Char('"') || line[i] == QLatin1Char('\'')) {
                // A string with an interpolation may hold quotes of its own: leave the
                // line alone.
                const QChar quote = line[i];
                for (++i; i < line.size() && line[i] != quote; ++i)
                    if (line[i] == QLatin1Char('\\') || line[i] == QLatin1Char('$'))
                        openString = true;
            }
        }
        const bool plain =
            !openString && !line.contains(QLatin1Char('\'')) && !line.contains(QLatin1Char('"'));
        if (startsInCode && state == State::code && !lineComment && !openString) {
            QString code = line;
            if (splitLines && plain) {
                code.replace(QStringLiteral(", "), QStringLiteral(",\n        "));
                code.replace(QStringLiteral("{"), QStringLiteral("{ /* open */\n"));
            }
            out += QStringLiteral("  ") + code + QStringLiteral(" // note\n  // between\n");
        } else {
            out += line + QLatin1Char('\n');
        }
    }
    out.chop(1);
    return out;
}

class DartFidelity : public ::testing::Test
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_F(DartFidelity, TheFixturesParseWhole)
{
    for (const QString &name : dart_test::fixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString source = dart_test::fixture(name);
        EXPECT_GT(source.count(QLatin1Char('\n')), 200);
        const std::optional<UsirNode> tree = parseDartSource(source);
        ASSERT_TRUE(tree);
        EXPECT_GT(tree->children.size(), 10u);
        // Every top-level item was read as a declaration: no nameless leftovers.
        for (const UsirNode &item : tree->children)
            EXPECT_TRUE(item.kind == QLatin1String("usir.import") || !item.children.empty())
                << dart_test::dump(item).left(200).toStdString();
    }
}

TEST_F(DartFidelity, EveryTokenChangeOfTheFixturesIsReported)
{
    for (const QString &name : dart_test::fixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString source = dart_test::fixture(name);
        const std::vector<fidelity::Mutation> all = allMutations(source);
        ASSERT_GT(all.size(), 500u);
        fidelity::expectMutationsReported(
            source, kDart, fidelity::everyNth(all, std::max<size_t>(1, all.size() / kSample)));
    }
}

TEST_F(DartFidelity, EveryTokenChangeOfSingleLineCodeIsReported)
{
    const QString source = singleLineSource();
    const std::optional<UsirNode> tree = parseDartSource(source);
    ASSERT_TRUE(tree);
    ASSERT_GT(tree->children.size(), 4u);
    const std::vector<fidelity::Mutation> all = allMutations(source);
    ASSERT_GT(all.size(), 50u);
    fidelity::expectMutationsReported(source, kDart, all);
}

TEST_F(DartFidelity, ReformattingAndCommentsAreNotReported)
{
    for (const QString &name : dart_test::fixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString source = dart_test::fixture(name);
        const QString indented = indentedWithComments(source);
        const QString split = indentedWithComments(source, true);
        EXPECT_GT(split.count(QLatin1Char('\n')), indented.count(QLatin1Char('\n')) + 20);
        fidelity::expectReformatNotReported(source, indented, kDart);
        fidelity::expectReformatNotReported(source, split, kDart);
    }
}

} // namespace
} // namespace quorvane
