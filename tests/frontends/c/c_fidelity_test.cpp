// Every token that is not layout or a comment must reach what the structural
// comparison compares: changing any one of them is reported, while a reformat that
// only moves white space, line breaks outside directives and comments is not. Run on
// fixtures written here and on released sources from the system's packages.
#include "frontends/c/c_tokenizer.h"
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

#include <QFile>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Every declaration form and every rewrite of the C front end.
QString cSource()
{
    return QStringLiteral(R"(/* A fixture. */
#ifndef FIXTURE_H
#define FIXTURE_H
#include <stdio.h>
#include "local.h"
#define LIMIT 100
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#ifdef __cplusplus
extern "C" {
#endif
typedef unsigned long size_type;
typedef int (*compare_fn)(const void *, const void *);
typedef struct node { struct node *next; int value; } node_t;
typedef enum { RED = 1, GREEN = 2 } colour;
struct point { int x, y; int (*cb)(int); char **names; unsigned flag : 3; } origin = {0, 0};
enum mode { READ, WRITE = 4, APPEND };
static const int primes[] = { 2, 3, 5, 7 };
extern int counter;
int lookup(const char *key, size_type len);
static int clamp(int v, int lo, int hi)
{
    if (!v) return lo;
    if (v < lo) {
        return lo;
    } else if (v > hi) {
        return hi;
    }
    return v;
}
int sum(const int *xs, int n)
{
    int total = 0;
    for (int i = 0; i < n; i++)
        total += xs[i] * 2;
    while (n > 0) n--;
    do {
        total = total - 1;
    } while (total > LIMIT);
#ifdef DEBUG
    printf("%d\n", total);
#endif
    switch (n) { case 1: total++; break; default: total--; }
    return total > 0 ? total : -total;
}
void walk(node_t *p, void (*visit)(node_t *))
{
    if (!p->next)
        return;
    for (;;) {
        if (p == NULL) break;
        visit(p);
        p = p->next;
    }
    goto done;
done:
    ;
}
#ifdef __cplusplus
}
#endif
#endif /* FIXTURE_H */
)");
}

// C++ declarations: classes with access labels and inline members, templates,
// namespaces, operators, constructors with initialiser lists, enums and aliases.
QString cppSource()
{
    return QStringLiteral(R"(#pragma once
#include <vector>
#include <string>
namespace store {
using Key = std::string;
using namespace std;
template <typename T, int N = 4>
class Buffer : public Base<T>, private Counter {
public:
    explicit Buffer(int size) : m_size(size), m_items{} {}
    ~Buffer() override { clear(); }
    Buffer &operator=(const Buffer &other) = delete;
    bool operator==(const Buffer &o) const noexcept { return m_size == o.m_size; }
    T &operator[](int i) { return m_items[i]; }
    static constexpr int kLimit = N * 2;
    [[nodiscard]] int size() const { return m_size; }
    void add(const T &item)
    {
        if (!item.valid()) return;
        for (auto &x : m_items) {
            if (x == item) return;
        }
        m_items.push_back(item);
    }
protected:
    virtual void clear() { m_items.clear(); }
private:
    int m_size = 0;
    std::vector<T> m_items;
    friend class Reader;
};
enum class Kind : unsigned char { Plain, Shared = 3 };
struct Pair { int a; int b; };
inline int pick(bool c, int a, int b)
{
    if (c) {
        return a;
    } else {
        return b;
    }
}
int Buffer<int>::count = 0;
} // namespace store
int store::total(const std::vector<int> &v)
{
    int t = 0;
    for (std::size_t i = 0; i < v.size(); ++i) t += v[i];
    try { check(t); } catch (const std::exception &e) { t = -1; }
    return t;
}
)");
}

// Code on single lines: brace-less bodies followed by more code, declarations back
// to back, the way generated sources are written.
QString singleLineCSource()
{
    return QStringLiteral(
        "int f(int a){if(a)return 1;return 2;}int g(int b){while(b)b--;return b;}"
        "static int z=1;struct s{int x;}t;int h(void){for(;;)if(z)break;else z++;return z?1:0;}"
        "#define NOT_A_DIRECTIVE 1\n"
        "int k(int c){do c++;while(c<3);if(!c)return 0;else return c;}enum e{A,B=2};");
}

QString singleLineCppSource()
{
    return QStringLiteral(
        "namespace n{class C:public B{public:int m(int a){if(a)return 1;return 2;}private:int "
        "v=0;};template<class T>T id(T x){return x?x:T();}}int main(){n::C c;return "
        "c.m(1)<2?0:1;}");
}

// Directive lines hide their tokens behind one token; blanking the "#" that opens
// them shows each word, so that mutations reach into directives too.
std::vector<fidelity::Mutation> allMutations(const QString &source, bool cpp)
{
    QStringList lines = source.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const int at = static_cast<int>(line.indexOf(QLatin1Char('#')));
        if (at >= 0 && line.left(at).trimmed().isEmpty())
            line[at] = QLatin1Char(' ');
    }
    const QString shown = lines.join(QLatin1Char('\n'));
    return fidelity::tokenMutations(shown,
                                    tokenizeC(shown, cpp ? cppKeywords() : cKeywords(), cpp));
}

// Deeper indentation, a space after "(", a line break after "," and "{", a comment at
// each line end and a comment line between lines; directive lines and literals keep
// their text, and nothing goes inside a block comment or after a continuation.
QString reformat(const QString &source)
{
    QString out;
    bool inComment = false;
    bool continued = false;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const bool directive = continued || line.trimmed().startsWith(QLatin1Char('#'));
        const bool continues = line.endsWith(QLatin1Char('\\'));
        QString l;
        QChar quote;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
            if (inComment) {
                l += c;
                if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                    l += next;
                    ++i;
                    inComment = false;
                }
            } else if (!quote.isNull()) {
                l += c;
                if (c == QLatin1Char('\\') && !next.isNull()) {
                    l += next;
                    ++i;
                } else if (c == quote) {
                    quote = QChar();
                }
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                l += QStringLiteral("/*");
                ++i;
                inComment = true;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                l += line.mid(i);
                break;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
                l += c;
            } else if (!directive && c == QLatin1Char('(')) {
                l += QStringLiteral("( ");
            } else if (!directive && c == QLatin1Char(',')) {
                l += QStringLiteral(" ,\n        ");
            } else if (!directive && c == QLatin1Char('{')) {
                l += QStringLiteral("{\n   ");
            } else {
                l += c;
            }
        }
        out += QStringLiteral("    ") + l;
        if (!inComment && !continues) {
            out += QStringLiteral("  // note\n\n  // between\n");
        } else {
            out += QLatin1Char('\n');
        }
        continued = continues;
    }
    out.chop(1);
    return out;
}

class CFidelity : public ::testing::Test
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }

    static QString language(bool cpp) { return cpp ? QStringLiteral("cpp") : QStringLiteral("c"); }

    static void expectEveryTokenChangeReported(const QString &source, bool cpp,
                                               size_t atLeast = 100)
    {
        ASSERT_TRUE(fidelity::compareStructurally(source, source, language(cpp)));
        const std::vector<fidelity::Mutation> all = allMutations(source, cpp);
        ASSERT_GT(all.size(), atLeast);
        fidelity::expectMutationsReported(source, language(cpp), all);
    }

    static void expectReformatNotReported(const QString &source, bool cpp)
    {
        fidelity::expectReformatNotReported(source, reformat(source), language(cpp));
    }
};

TEST_F(CFidelity, EveryTokenChangeInTheFixturesIsReported)
{
    expectEveryTokenChangeReported(cSource(), false);
    expectEveryTokenChangeReported(cSource(), true);
    expectEveryTokenChangeReported(cppSource(), true);
    expectEveryTokenChangeReported(singleLineCSource(), false, 25);
    expectEveryTokenChangeReported(singleLineCppSource(), true, 25);
}

TEST_F(CFidelity, ReformattingAndCommentsAreNotReported)
{
    expectReformatNotReported(cSource(), false);
    expectReformatNotReported(cppSource(), true);
}

struct RealFile
{
    const char *path;
    bool cpp;
    const char *package;
};

const RealFile kRealFiles[] = {
    {"/usr/include/zlib.h", false, "zlib1g-dev"},
    {"/usr/share/doc/zlib1g-dev/examples/example.c", false, "zlib1g-dev"},
    {"/usr/share/doc/zlib1g-dev/examples/gzlog.c", false, "zlib1g-dev"},
    {"/usr/share/doc/libpng-dev/examples/pngtest.c", false, "libpng-dev"},
    {"/usr/src/googletest/googletest/src/gtest.cc", true, "googletest"},
    {"/usr/include/x86_64-linux-gnu/qt5/QtCore/qstring.h", true, "qtbase5-dev"},
};

// Single-token changes tried per file. Each is a whole comparison of a large file; the
// sanitizer build, which runs ten times slower, checks memory on a smaller sample.
#ifdef __SANITIZE_ADDRESS__
constexpr size_t kFileSample = 20;
#else
constexpr size_t kFileSample = 200;
#endif

class CRealFiles : public ::testing::TestWithParam<RealFile>
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }

    QString read()
    {
        QFile file(QString::fromLatin1(GetParam().path));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }
};

// A fixed sample of single-token changes, spread over the whole file.
TEST_P(CRealFiles, TokenChangesAreReported)
{
    const QString source = read();
    if (source.isEmpty())
        GTEST_SKIP() << GetParam().path << " not installed (package " << GetParam().package << ")";
    const bool cpp = GetParam().cpp;
    const QString lang = cpp ? QStringLiteral("cpp") : QStringLiteral("c");
    const std::optional<QList<DiffRow>> same = fidelity::compareStructurally(source, source, lang);
    ASSERT_TRUE(same) << "the original does not pass the gate";
    EXPECT_FALSE(fidelity::anyChange(*same));
    const std::vector<fidelity::Mutation> all = allMutations(source, cpp);
    ASSERT_GT(all.size(), kFileSample);
    fidelity::expectMutationsReported(source, lang,
                                      fidelity::everyNth(all, all.size() / kFileSample));
}

TEST_P(CRealFiles, ReformattingAndCommentsAreNotReported)
{
    const QString source = read();
    if (source.isEmpty())
        GTEST_SKIP() << GetParam().path << " not installed (package " << GetParam().package << ")";
    fidelity::expectReformatNotReported(
        source, reformat(source), GetParam().cpp ? QStringLiteral("cpp") : QStringLiteral("c"));
}

INSTANTIATE_TEST_SUITE_P(Packages, CRealFiles, ::testing::ValuesIn(kRealFiles), [](const auto &tp) {
    QString name = QString::fromLatin1(tp.param.path).section('/', -1);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return name.toStdString();
});

} // namespace
} // namespace quorvane
