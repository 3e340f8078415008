// The program compares Go structurally: a pair that differs only by a normalisation
// compares equal, a real change does not.
#include "tests/main/cli_process.h"

using namespace quorvane::cli_process;

namespace {

using GoCompareProcess = ProgramFixture;

// Exit code 0 stands for a pair that compares equal, 1 for a reported change.
// guardValueAgainstNoElse expects 1 because its left side returns err when ok is false while its
// right side has no branch for that case, so treating the two as equal would hide a change in
// behaviour.
const SemanticPair kPairs[] = {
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
    for (const SemanticPair &p : kPairs) {
        // The whole table runs inside one test, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(p.name);
        // A mismatch is recorded without ending the loop, so one run shows all the pairs that went
        // wrong.
        EXPECT_EQ(semanticExitCode("a.go", "b.go", p.left, p.right), p.code);
    }
}

} // namespace
