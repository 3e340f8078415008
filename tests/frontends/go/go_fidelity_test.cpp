// Every token that is not layout or a comment must reach what the structural
// comparison compares: changing any one of them is reported, while a reformat that
// only moves whitespace and comments is not.
#include "frontends/go/go_tokenizer.h"
#include "frontends/registration/built_in_front_ends.h"
#include "go_test_support.h"
#include "tests/support/front_end_fidelity.h"

#include <QFile>
#include <QProcess>

namespace quorvane {
namespace {

// Every declaration form, generics, results written with braces, receivers of each
// kind, the statement forms and the rewrites.
QString goSource()
{
    return QStringLiteral(R"(package store

import (
	"errors"
	f "fmt"
	_ "embed"
	. "math"
)

const (
	KindA Kind = iota
	KindB
	limit = 1 << 10
)

var (
	ErrMissing = errors.New("missing")
	counter, total int
	table = map[string]int{"a": 1, "b": 2}
)

type Kind int

type Number interface {
	~int | ~float64
}

type Pair[K comparable, V any] struct {
	Key   K `json:"key"`
	Value V
	next  *Pair[K, V]
}

type Reader = interface{ Read(p []byte) (int, error) }

type Store[K comparable, V any] struct {
	items map[K]V
	f.Stringer
}

func New[K comparable, V any]() *Store[K, V] {
	return &Store[K, V]{items: make(map[K]V)}
}

func (s *Store[K, V]) Get(k K) (V, error) {
	v, ok := s.items[k]
	if !ok {
		return v, ErrMissing
	}
	return v, nil
}

func (s Store[K, V]) Len() int { return len(s.items) }

func Sum[T Number](xs ...T) (total T) {
	for i := 0; i < len(xs); i++ {
		total += xs[i] * 2
	}
	for _, x := range []T{1, 2} {
		total -= x
	}
	for total > 100 {
		total /= 2
	}
	return
}

func classify(n int) string {
	if v := n % 3; v == 0 {
		return "fizz"
	} else if n > 10 {
		return "big"
	} else {
		return f.Sprint(n, Pi)
	}
}

func visit(seen map[int]bool, n int) interface{ Done() bool } {
	if seen[n] {
		return nil
	}
	seen[n] = true
	switch {
	case n&^1 == 0:
		counter++
	default:
		total--
	}
	ch := make(chan int, 1)
	ch <- n
	go func() { <-ch }()
	defer f.Println(0x1F, 0o17, 1e3, 2.5i, 'x')
	return struct{ done bool }{true}
}

func guard(ok bool) error {
	if !ok {
		return ErrMissing
	}
	counter = 0
	return nil
}
)");
}

// Generated code on one line: declarations back to back, bodies followed by more code.
QString minifiedSource()
{
    return QStringLiteral(
        R"(package m;import "os";const a,b=1,2;var x=[]int{1,2};type T struct{a int;b string};)"
        R"(func (t *T) M(n int) int{if !t.ok(){return 0};for i:=0;i<n;i++{t.a+=i};return t.a};)"
        R"(func F() interface{ G() }{if x:=os.Args;len(x)>1{return nil};return T{}};var y=2)");
}

std::vector<fidelity::Mutation> allMutations(const QString &source)
{
    return fidelity::tokenMutations(source, tokenizeGo(source));
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Where the package puts a file, asked of dpkg; empty when it is not installed.
QString packagedFile(const QString &package, const QString &suffix)
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), package});
    if (!dpkg.waitForFinished(10000))
        return QString();
    const QStringList files = QString::fromUtf8(dpkg.readAllStandardOutput()).split('\n');
    for (const QString &f : files)
        if (f.endsWith(suffix))
            return f;
    return QString();
}

// A few hundred changes per released file; the sanitizer build, many times slower,
// runs a smaller sample of the same spread.
#ifdef __SANITIZE_ADDRESS__
constexpr size_t kSamplePerFile = 40;
#else
constexpr size_t kSamplePerFile = 250;
#endif

class GoFidelity : public ::testing::Test
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_F(GoFidelity, EveryTokenChangeInTheFixturesIsReported)
{
    const std::pair<QString, size_t> sources[] = {{goSource(), 200}, {minifiedSource(), 50}};
    for (const auto &[source, atLeast] : sources) {
        ASSERT_TRUE(parseGoSource(source));
        const std::vector<fidelity::Mutation> all = allMutations(source);
        ASSERT_GT(all.size(), atLeast);
        fidelity::expectMutationsReported(source, QStringLiteral("go"), all);
    }
}

TEST_F(GoFidelity, ChangesInReleasedSourcesAreReported)
{
    const struct
    {
        const char *package;
        const char *suffix;
    } files[] = {{"golang-1.19-src", "/src/strings/strings.go"},
                 {"golang-1.19-src", "/src/bufio/bufio.go"},
                 {"golang-1.19-src", "/src/net/http/server.go"},
                 {"golang-gopkg-yaml.v3-dev", "/yaml.v3/decode.go"}};
    int read = 0;
    for (const auto &file : files) {
        const QString path =
            packagedFile(QString::fromLatin1(file.package), QString::fromLatin1(file.suffix));
        const QString source = readFile(path);
        if (source.isEmpty())
            continue;
        ++read;
        SCOPED_TRACE(path.toStdString());
        const std::optional<UsirNode> tree = parseGoSource(source);
        ASSERT_TRUE(tree);
        ASSERT_GT(tree->children.size(), 10u) << "no declarations read";
        const std::vector<fidelity::Mutation> all = allMutations(source);
        fidelity::expectMutationsReported(source, QStringLiteral("go"),
                                          fidelity::everyNth(all, all.size() / kSamplePerFile));
    }
    if (read == 0)
        GTEST_SKIP() << "no Go sources installed (packages golang-1.19-src, "
                        "golang-gopkg-yaml.v3-dev)";
}

TEST_F(GoFidelity, ReformattingAndCommentsAreNotReported)
{
    fidelity::expectReformatNotReported(goSource(), fidelity::reformatWithComments(goSource()),
                                        QStringLiteral("go"));
    // Spaces and comments only: a one-line source keeps its one line.
    QString spaced = minifiedSource();
    spaced.replace(QStringLiteral(";"), QStringLiteral(" /* c */ ; "));
    spaced.replace(QStringLiteral("{"), QStringLiteral("{  "));
    fidelity::expectReformatNotReported(minifiedSource(), spaced, QStringLiteral("go"));
}

} // namespace
} // namespace quorvane
