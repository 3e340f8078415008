// Every token that is not layout or a comment must reach what the structural
// comparison compares: changing any one of them is reported, while a reformat that
// only moves whitespace and comments is not.
#include "frontends/java/java_tokenizer.h"
#include "frontends/registration/built_in_front_ends.h"
#include "java_test_support.h"
#include "tests/support/front_end_fidelity.h"
#include "tests/support/zip_entries.h"

namespace quorvane {
namespace {

const QString kJava = QStringLiteral("java");

// The JDK's sources as Debian's openjdk-17-source installs them.
const char kJdkSources[] = "/usr/lib/jvm/openjdk-17/lib/src.zip";

// Single-token changes tried per JDK file. Each is a whole comparison of a large file;
// the sanitizer build, which runs ten times slower, checks memory on a smaller sample.
#ifdef __SANITIZE_ADDRESS__
constexpr size_t kJdkSample = 40;
#else
constexpr size_t kJdkSample = 200;
#endif

// Declarations of every kind, every rewrite, records and sealed types.
QString fixtureSource()
{
    return QStringLiteral(R"(package org.example.shapes;

import java.util.*;
import static java.lang.Math.max;

/** Shapes. */
public sealed interface Shape permits Circle, Square, Shape.Empty {
    double area();
    default String label() { return "shape:" + area(); }
    record Empty() implements Shape {
        public double area() { return 0; }
    }
}

@SuppressWarnings({"unchecked", "rawtypes"})
final class Circle implements Shape {
    private static final double PI_ISH = 3.14159d;
    private final @Deprecated double r;
    static int made;
    static { made = 0; }
    Circle(double r) { this.r = r; made++; }
    public double area() {
        if (r <= 0) return 0;
        return PI_ISH * r * r;
    }
    <T extends Comparable<T>> T largest(List<? extends T> xs) throws IllegalStateException {
        T best = null;
        for (T x : xs) {
            if (best == null || x.compareTo(best) > 0) best = x;
        }
        if (best == null) {
            throw new IllegalStateException("empty");
        }
        return best;
    }
}

non-sealed class Square implements Shape {
    protected int side = 2, other;
    public double area() { return side * side; }
    int sign(int v) {
        if (v < 0) {
            return -1;
        } else {
            return v == 0 ? 0 : 1;
        }
    }
    void shrink() {
        if (!valid()) return;
        while (side > 1) side >>= 1;
        do { side--; } while (side > 0 && side % 2 != 0);
        for (int i = 0; i < 3; i++) other += i;
        for (;;) { if (other > 10) break; other++; }
    }
    boolean valid() {
        try (var in = open()) {
            return in.read() >= 0;
        } catch (IOException e) {
            log(e);
        } finally {
            close();
        }
        int kind = switch (side) { case 1 -> 1; default -> { yield side * 2; } };
        Runnable r = () -> { side += kind; };
        synchronized (this) { r.run(); }
        assert side != 0 : "zero";
        return !(side < 0) && kind != 0;
    }
}

enum Unit implements Comparable<Unit> {
    MM(0.001), CM(0.01) { @Override double scale() { return 100; } }, M(1);
    private final double factor;
    Unit(double f) { factor = f; }
    double scale() { return 1 / factor; }
}

record Point(int x, int y) implements Comparable<Point> {
    static final Point ORIGIN = new Point(0, 0);
    Point {
        if (x < 0) throw new IllegalArgumentException("x");
    }
    public int compareTo(Point o) { return Integer.compare(x * x + y * y, o.x * o.x + o.y * o.y); }
}

@interface Marker {
    String value() default "none";
    int[] levels() default {1, 2};
}
)");
}

// The same kinds of code on single lines, as generators write them: brace-less bodies
// followed by more code, declarations back to back.
QString singleLineSource()
{
    return QStringLiteral(
        R"(package p;import java.util.List;class A{int f(int a){if(a>0)return a;a=-a;return a}void )"
        R"(g(){while(b)if(c)x();else y();z();}}enum E{X,Y;int k=1;}interface I{void h();}class )"
        R"(B extends A{B(){super();}int n(){for(int i=0;i<2;i++)if(!ok)return 1;return 2}})");
}

std::vector<fidelity::Mutation> allMutations(const QString &source)
{
    return fidelity::tokenMutations(source, tokenizeJava(source));
}

// Lines that start and end in code get a deeper indent, a trailing comment and a
// comment line after them: whitespace and comments only. Lines inside or ending in a
// comment, a literal or a text block are left alone, since comment text is content too.
QString indentedWithComments(const QString &source)
{
    enum class State { code, block, textBlock };
    State state = State::code;
    QString out;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const bool startsInCode = state == State::code;
        bool lineComment = false;
        for (int i = 0; i < line.size() && !lineComment; ++i) {
            const QStringView rest = QStringView(line).mid(i);
            if (state == State::block) {
                if (rest.startsWith(u"*/")) {
                    state = State::code;
                    ++i;
                }
            } else if (state == State::textBlock) {
                if (rest.startsWith(u"\"\"\"")) {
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
            } else if (rest.startsWith(u"\"\"\"")) {
                state = State::textBlock;
                i += 2;
            } else if (line[i] == QLatin1Char('"') || line[i] == QLatin1Char('\'')) {
                const QChar quote = line[i];
                for (++i; i < line.size() && line[i] != quote; ++i)
                    if (line[i] == QLatin1Char('\\'))
                        ++i;
            }
        }
        if (startsInCode && state == State::code && !lineComment)
            out += QStringLiteral("  ") + line + QStringLiteral(" // note\n  // between\n");
        else
            out += line + QLatin1Char('\n');
    }
    out.chop(1);
    return out;
}

class JavaFidelity : public ::testing::Test
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_F(JavaFidelity, EveryTokenChangeOfTheFixturesIsReported)
{
    for (const QString &source : {fixtureSource(), singleLineSource()}) {
        const std::optional<UsirNode> tree = parseJavaSource(source);
        ASSERT_TRUE(tree);
        ASSERT_GT(tree->children.size(), 4u);
        const std::vector<fidelity::Mutation> all = allMutations(source);
        ASSERT_GT(all.size(), 40u);
        fidelity::expectMutationsReported(source, kJava, all);
    }
}

TEST_F(JavaFidelity, ReformattingAndCommentsAreNotReported)
{
    const QString source = fixtureSource();
    fidelity::expectReformatNotReported(source, indentedWithComments(source), kJava);
    // The shared reformat also splits argument lists; the fixture has no "(", "," or "{"
    // inside a literal but the one this drops.
    QString plain = source;
    plain.replace(QStringLiteral("{\"unchecked\", \"rawtypes\"}"), QStringLiteral("\"all\""));
    fidelity::expectReformatNotReported(plain, fidelity::reformatWithComments(plain), kJava);
}

// Released sources nobody here wrote: the original parses with every type read, a
// spread sample of single-token changes is all reported, and a reformat is not.
class JavaJdkFidelity : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(JavaJdkFidelity, ChangesAreReportedAndReformatsAreNot)
{
    const QString name = QString::fromLatin1(GetParam());
    const QHash<QString, QString> sources = test_support::readZipEntries(kJdkSources, {name});
    if (sources.isEmpty())
        GTEST_SKIP() << "no JDK sources installed (package openjdk-17-source)";
    const QString &source = sources[name];
    const std::optional<UsirNode> tree = parseJavaSource(source);
    ASSERT_TRUE(tree);
    ASSERT_FALSE(tree->children.empty());
    const std::vector<fidelity::Mutation> all = allMutations(source);
    fidelity::expectMutationsReported(
        source, kJava, fidelity::everyNth(all, std::max<size_t>(1, all.size() / kJdkSample)));
    fidelity::expectReformatNotReported(source, indentedWithComments(source), kJava);
}

// Every source of the JDK is read: none falls back to the line diff.
TEST(JavaJdkSources, AllPassTheAcceptanceGate)
{
    int files = 0;
    QStringList rejected;
    const bool read = test_support::forEachZipEntry(
        kJdkSources, [](const QString &name) { return name.endsWith(QLatin1String(".java")); },
        [&](const QString &name, const QString &text) {
            ++files;
            if (!parseJavaSource(text))
                rejected << name;
            return true;
        });
    if (!read)
        GTEST_SKIP() << "no JDK sources installed (package openjdk-17-source)";
    EXPECT_GT(files, 10000);
    EXPECT_TRUE(rejected.isEmpty()) << rejected.join(QLatin1Char(' ')).toStdString();
}

// Two large classes, sealed interfaces with an enum and nested records.
INSTANTIATE_TEST_SUITE_P(
    Files, JavaJdkFidelity,
    ::testing::Values("java.base/java/util/HashMap.java",
                      "java.base/java/util/concurrent/ConcurrentHashMap.java",
                      "java.base/java/lang/constant/DirectMethodHandleDesc.java",
                      "java.base/jdk/internal/misc/ThreadTracker.java"),
    [](const auto &tp) {
        QString name = QString::fromLatin1(tp.param).section(QLatin1Char('/'), -1);
        return name.remove(QStringLiteral(".java")).toStdString();
    });

} // namespace
} // namespace quorvane
