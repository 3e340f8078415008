// Every token that is not layout or a comment must reach what the structural
// comparison compares: changing any one of them is reported, while changing only the
// spaces inside lines, blank lines and comments is not.
#include "frontends/python/python_tokenizer.h"
#include "frontends/registration/built_in_front_ends.h"
#include "python_test_support.h"
#include "tests/support/front_end_fidelity.h"

#include <QFile>
#include <QProcess>
#include <QSet>

namespace quorvane {
namespace {

const fidelity::CommentSyntax kHashComments{QStringLiteral("#"), QString(), QString()};

// Small fixtures for the forms the released files use little: match, decorators with
// arguments, nested functions and classes, compound statements with bodies, and the
// rewrites.
QString fixtureSource()
{
    return QStringLiteral(R"(import os, sys
from .util import (first,
                   second as other)
LIMIT: int = 10
table = {"a": 1, 'b': [2, 3]}
flags = a.b[0] = 5

@app.route('/x/<id>', methods=["GET"])
@cache(timeout=30)
async def handler(request, *, id: int = 0, **extra) -> Response:
    """Answer one request."""
    if not request.user:
        return deny(403)
    try:
        data = await load(id)
    except (KeyError, ValueError) as err:
        log.warning("no %s", err)
        raise NotFound() from err
    else:
        data.touch()
    finally:
        release(id)
    with open(path, "rb") as f, lock:
        body = f.read()
    return Response(body if data else b"", status=200)


def outer(items, key=lambda v: v.name):
    def inner(x):
        if not x:
            return None
        return key(x) * 2
    class Local(Base):
        size = 3
        def get(self): return self.size
    total = 0
    for i, item in enumerate(items):
        total += inner(item) or 0
    while True:
        if total > LIMIT: break
        total = total ** 2 // 3
    match command.split():
        case [action]:
            run(action)
        case [action, obj] if obj != "":
            run(action, obj)
        case _:
            pass
    return total if total >= 0 else -total


class Store(dict, metaclass=Meta):
    """A store."""
    kind = "store"
    if sys.platform == "win32":
        sep = "\\"
    @property
    def size(self) -> int:
        return len(self)
    @staticmethod
    def make(*args):
        if args:
            return Store(*args)
        else:
            return Store()
    class Error(Exception): pass
)");
}

// Code written on as few lines as Python allows: same-line bodies followed by more
// code, semicolons, and declarations back to back.
QString singleLineSource()
{
    return QStringLiteral("import os; import sys\n"
                          "def f(x): y = x + 1; return y * 2\n"
                          "def g(a, b): return a if b else -a\n"
                          "class K: x = 1; y = [2, 3]; z = x\n"
                          "def h(n):\n"
                          "    while n: n -= 1; print(n)\n"
                          "    if n > 2: a(); b(n)\n"
                          "    else: c(); d(n)\n"
                          "    for k in range(n): e(k); f2(k)\n"
                          "    try: g(1); g(2)\n"
                          "    except E: h2(3)\n"
                          "    return n; q = 5\n"
                          "v = 1; w = 2\n");
}

std::vector<fidelity::Mutation> allMutations(const QString &source)
{
    return fidelity::tokenMutations(source, tokenizePython(source), kHashComments);
}

// The source with a space added between tokens inside lines, a comment at the end of
// each logical line and a blank and a comment line after it. Literals and the
// indentation stay as they are.
QString reformatInsideLines(const QString &source)
{
    const TokenList tokens = tokenizePython(source);
    // Lines that a literal runs over stay as they are: the line comparison reads such
    // a line as the literal's text.
    QSet<int> frozen;
    for (const SourceToken &t : tokens)
        for (int i = 0, n = static_cast<int>(t.text.count(QLatin1Char('\n'))); n > 0 && i <= n; ++i)
            frozen.insert(t.line + i);
    QString out;
    int line = 1;
    int cursor = 0;
    bool lineEnded = false;
    for (const SourceToken &t : tokens) {
        if (t.kind == TokKind::newline) {
            lineEnded = true;
            continue;
        }
        if (t.text.isEmpty())
            continue;
        const int at = static_cast<int>(source.indexOf(t.text, cursor));
        if (at < 0)
            break;
        QString gap = source.mid(cursor, at - cursor);
        const int lineBreak = static_cast<int>(gap.indexOf(QLatin1Char('\n')));
        const bool keep = frozen.contains(line);
        if (lineEnded && lineBreak >= 0) {
            gap.insert(lineBreak + 1, QStringLiteral("\n# between\n"));
            if (!keep && !gap.left(lineBreak).contains(QLatin1Char('#')))
                gap.insert(lineBreak, QStringLiteral("  # note"));
        } else if (cursor > 0 && lineBreak < 0 && !keep && !gap.contains(QLatin1Char('\\'))) {
            gap += QLatin1Char(' ');
        }
        out += gap + t.text;
        line = t.line + static_cast<int>(t.text.count(QLatin1Char('\n')));
        cursor = at + static_cast<int>(t.text.size());
        lineEnded = false;
    }
    return out + source.mid(cursor);
}

// The path of a file that a Debian package installs, as dpkg lists it.
QString packagedFile(const QString &package, const QString &name)
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), package});
    if (!dpkg.waitForFinished(30000) || dpkg.exitCode() != 0)
        return QString();
    const QStringList paths = QString::fromUtf8(dpkg.readAllStandardOutput()).split('\n');
    for (const QString &path : paths)
        if (path.endsWith(QLatin1Char('/') + name))
            return path;
    return QString();
}

QString readPackagedFile(const QString &package, const QString &name)
{
    QFile file(packagedFile(package, name));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

struct Released
{
    const char *package;
    const char *file;
};

// The standard library as Debian ships it (argparse and inspect come with the
// minimal part of the runtime).
const Released kReleased[] = {{"libpython3.11-minimal", "python3.11/argparse.py"},
                              {"libpython3.11-minimal", "python3.11/inspect.py"},
                              {"libpython3.11-stdlib", "python3.11/_pydecimal.py"}};

// Single-token changes tried per released file. Each is a whole comparison of a large
// file; the sanitizer build, which runs ten times slower, checks memory on a smaller
// sample.
#ifdef __SANITIZE_ADDRESS__
constexpr size_t kLibrarySample = 40;
#else
constexpr size_t kLibrarySample = 300;
#endif

class PythonFidelity : public ::testing::Test
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_F(PythonFidelity, EveryTokenChangeInTheFixturesIsReported)
{
    for (const QString &source : {fixtureSource(), singleLineSource()}) {
        ASSERT_TRUE(parsePythonSource(source));
        const std::vector<fidelity::Mutation> all = allMutations(source);
        ASSERT_GT(all.size(), 60u);
        fidelity::expectMutationsReported(source, QStringLiteral("python"), all);
    }
}

class PythonReleasedFidelity : public ::testing::TestWithParam<Released>
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(PythonReleasedFidelity, TokenChangesAreReported)
{
    const Released &r = GetParam();
    const QString source =
        readPackagedFile(QString::fromLatin1(r.package), QString::fromLatin1(r.file));
    if (source.isEmpty())
        GTEST_SKIP() << r.file << " not installed (package " << r.package << ")";
    const std::optional<UsirNode> tree = parsePythonSource(source);
    ASSERT_TRUE(tree);
    ASSERT_GT(tree->children.size(), 20u) << "no declarations read";
    const std::vector<fidelity::Mutation> all = allMutations(source);
    fidelity::expectMutationsReported(
        source, QStringLiteral("python"),
        fidelity::everyNth(all, std::max<size_t>(1, all.size() / kLibrarySample)));
}

INSTANTIATE_TEST_SUITE_P(Files, PythonReleasedFidelity, ::testing::ValuesIn(kReleased),
                         [](const auto &tp) {
                             QString name = QString::fromLatin1(tp.param.file).section('/', -1);
                             return name.remove('.').remove('_').toStdString();
                         });

TEST_F(PythonFidelity, SpacesInsideLinesBlankLinesAndCommentsAreNotReported)
{
    std::vector<QString> sources = {fixtureSource(), singleLineSource()};
    for (const Released &r : kReleased) {
        const QString source =
            readPackagedFile(QString::fromLatin1(r.package), QString::fromLatin1(r.file));
        if (!source.isEmpty())
            sources.push_back(source);
    }
    for (const QString &source : sources) {
        const QString reformatted = reformatInsideLines(source);
        ASSERT_NE(reformatted, source);
        ASSERT_TRUE(parsePythonSource(reformatted));
        fidelity::expectReformatNotReported(source, reformatted, QStringLiteral("python"));
    }
}

} // namespace
} // namespace quorvane
