// The program compares Go structurally: a pair that differs only by a normalisation
// compares equal, a real change does not.
#include "tests/main/cli_process.h"

using namespace quorvane::cli_process;

namespace {

class GoCompareProcess : public ProgramFixture
{
protected:
    int exitCodeFor(const QByteArray &left, const QByteArray &right)
    {
        file("a.go", left);
        file("b.go", right);
        const RunResult r = compare(
            QStringLiteral("a.go"), QStringLiteral("b.go"),
            {QStringLiteral("--algo"), QStringLiteral("semantic"), QStringLiteral("--exit-code")});
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        return r.code;
    }
};

struct Pair
{
    const char *name;
    const char *left;
    const char *right;
    int code;
};

const Pair kPairs[] = {
    {"negatedIfSwapped",
     "package p\n\nfunc pick(ok bool) {\n\tif !ok {\n\t\twait()\n\t} else {\n\t\tgo_()\n\t}\n}\n",
     "package p\n\nfunc pick(ok bool) {\n\tif ok {\n\t\tgo_()\n\t} else {\n\t\twait()\n\t}\n}\n",
     0},
    {"guardAgainstNested",
     "package p\n\nfunc run(ok bool) {\n\tif !ok {\n\t\treturn\n\t}\n\tstart()\n\tfinish()\n}\n",
     "package p\n\nfunc run(ok bool) {\n\tif ok {\n\t\tstart()\n\t\tfinish()\n\t}\n}\n", 0},
    {"forHeaderBound",
     "package p\n\nfunc sum(n int) (t int) {\n\tfor i := 0; i < n; i++ {\n\t\tt += i\n\t}\n"
     "\treturn\n}\n",
     "package p\n\nfunc sum(n int) (t int) {\n\tfor i := 0; i <= n; i++ {\n\t\tt += i\n\t}\n"
     "\treturn\n}\n",
     1},
    {"parameterType", "package p\n\nfunc f(a int) {\n\tg(a)\n}\n",
     "package p\n\nfunc f(a int64) {\n\tg(a)\n}\n", 1},
    {"importAlias", "package p\n\nimport f \"fmt\"\n", "package p\n\nimport g \"fmt\"\n", 1},
    {"statementUnderBracedResult", "package p\n\nfunc f() interface{} {\n\tg(1)\n\treturn nil\n}\n",
     "package p\n\nfunc f() interface{} {\n\tg(2)\n\treturn nil\n}\n", 1},
    {"guardValueAgainstNoElse",
     "package p\n\nfunc run(ok bool) error {\n\tif !ok {\n\t\treturn err\n\t}\n\tstart()\n"
     "\treturn nil\n}\n",
     "package p\n\nfunc run(ok bool) error {\n\tif ok {\n\t\tstart()\n\t\treturn nil\n\t}\n}\n", 1},
    {"pointerReceiver", "package p\n\nfunc (s *S) M() {}\n", "package p\n\nfunc (s S) M() {}\n", 1},
};

TEST_F(GoCompareProcess, NormalisedPairsAreEqualAndRealChangesAreNot)
{
    for (const Pair &p : kPairs) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(exitCodeFor(p.left, p.right), p.code);
    }
}

} // namespace
