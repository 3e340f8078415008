// The program compares Java structurally: a pair that differs only by a normalisation
// compares equal, a real change does not.
#include "tests/main/cli_process.h"

using namespace quorvane::cli_process;

namespace {

using JavaCompareProcess = ProgramFixture;

// Each row gives a name, the two sources and the expected exit code: 0 for equal, 1 for a real
// change. The rows with 1 are near misses of a rewrite. In partialNegationSwapped the `!` covers
// only `a`, so the branches may not be swapped: with a and b both false, the left runs y() and the
// right runs x(). In doWhileAgainstWhile, a first more() that is false still lets the left call
// step() once, while the right never calls it.
const SemanticPair kPairs[] = {
    {"bracelessIfElse",
     "class A {\n  void f(int a) {\n    if (a > 0)\n      up();\n    else\n      down();\n  }\n}\n",
     "class A {\n  void f(int a) {\n    if (a > 0) {\n      up();\n    } else {\n      down();\n"
     "    }\n  }\n}\n",
     0},
    {"negatedIfSwapped",
     "class A {\n  void f() {\n    if (!ready) {\n      waitFor();\n    } else {\n      go();\n"
     "    }\n  }\n}\n",
     "class A {\n  void f() {\n    if (ready) {\n      go();\n    } else {\n      waitFor();\n"
     "    }\n  }\n}\n",
     0},
    {"returnsAgainstTernary",
     "class A {\n  int f(boolean c) {\n    if (c) {\n      return 1;\n    } else {\n"
     "      return 2;\n    }\n  }\n}\n",
     "class A {\n  int f(boolean c) {\n    return c ? 1 : 2;\n  }\n}\n", 0},
    {"guardAgainstNested",
     "class A {\n  void run(Job job) {\n    if (!job.ok()) return;\n    start(job);\n"
     "    finish(job);\n  }\n}\n",
     "class A {\n  void run(Job job) {\n    if (job.ok()) {\n      start(job);\n"
     "      finish(job);\n    }\n  }\n}\n",
     0},
    {"forBound",
     "class A {\n  void f(int n) {\n    for (int i = 0; i < n; i++) {\n      use(i);\n    }\n"
     "  }\n}\n",
     "class A {\n  void f(int n) {\n    for (int i = 0; i <= n; i++) {\n      use(i);\n    }\n"
     "  }\n}\n",
     1},
    {"annotationArgument", "class A {\n  @Timeout(5)\n  void f() {\n    run();\n  }\n}\n",
     "class A {\n  @Timeout(50)\n  void f() {\n    run();\n  }\n}\n", 1},
    {"doWhileAgainstWhile",
     "class A {\n  void f() {\n    do {\n      step();\n    } while (more());\n  }\n}\n",
     "class A {\n  void f() {\n    while (more()) {\n      step();\n    }\n  }\n}\n", 1},
    {"partialNegationSwapped",
     "class A {\n  void f() {\n    if (!a && b) {\n      x();\n    } else {\n      y();\n    }\n"
     "  }\n}\n",
     "class A {\n  void f() {\n    if (a && b) {\n      y();\n    } else {\n      x();\n    }\n"
     "  }\n}\n",
     1},
    // Generated code on one line: what follows a brace-less body is compared too.
    {"singleLineChange", "class A{int f(int a){if(a>0)return a;a=-a;return a;}}",
     "class A{int f(int a){if(a>0)return a;a=+a;return a;}}", 1},
    {"singleLineRewrite", "class A{void f(){if(a)x();else y();}}",
     "class A{void f(){if(a){x();}else{y();}}}", 0},
};

// Checks the verdict through an exit code, so it covers the way from two sources to the program's
// result rather than the shape of a tree. Unlike the tests that call the comparison directly, it
// registers no front ends.
TEST_F(JavaCompareProcess, NormalisedPairsAreEqualAndRealChangesAreNot)
{
    for (const SemanticPair &p : kPairs) {
        // The rows share one test, so the trace is what identifies the failing pair.
        SCOPED_TRACE(p.name);
        // A non-fatal check lets the remaining pairs run after a mismatch.
        EXPECT_EQ(semanticExitCode("A.java", "B.java", p.left, p.right), p.code);
    }
}

} // namespace
