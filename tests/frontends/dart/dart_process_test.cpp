// The program compares Dart structurally: a pair that differs only by a normalisation
// compares equal, a real change does not.
#include "tests/main/cli_process.h"

using namespace quorvane::cli_process;

namespace {

using DartCompareProcess = ProgramFixture;

// The last value is the exit code expected from the program: 0 when the pair compares equal, 1
// when it differs. In singleLineChange the edit from -a to +a follows an if without braces on the
// same line, so a parser that dropped the rest of that line would wrongly give 0.
const SemanticPair kPairs[] = {
    {"bracelessWhile", "void g() { while (x) step(); }\n", "void g() { while (x) { step(); } }\n",
     0},
    {"negatedIfSwapped", "void g() {\n  if (!ok) a(); else b();\n}\n",
     "void g() {\n  if (ok) b(); else a();\n}\n", 0},
    {"returnsAgainstTernary",
     "int f(bool c) {\n  if (c) {\n    return 1;\n  } else {\n    return 2;\n  }\n}\n",
     "int f(bool c) {\n  return c ? 1 : 2;\n}\n", 0},
    {"getterValue", "class A {\n  int get length => 3;\n}\n",
     "class A {\n  int get length => 4;\n}\n", 1},
    {"extendsClause", "class A extends B {\n  void f() {}\n}\n",
     "class A extends C {\n  void f() {}\n}\n", 1},
    {"annotation", "class A {\n  @override\n  String toString() => 'A';\n}\n",
     "class A {\n  @Deprecated('no')\n  String toString() => 'A';\n}\n", 1},
    {"doWhileAgainstWhile", "void g() {\n  do {\n    step();\n  } while (c);\n}\n",
     "void g() {\n  while (c) {\n    step();\n  }\n}\n", 1},
    {"partialNegationSwapped",
     "void g() {\n  if (!a && b) {\n    x();\n  } else {\n    y();\n  }\n}\n",
     "void g() {\n  if (a && b) {\n    y();\n  } else {\n    x();\n  }\n}\n", 1},
    // Generated code on one line: what follows a brace-less body is compared too.
    {"singleLineChange", "int f(int a){if(a>0)return a;a=-a;return a;}",
     "int f(int a){if(a>0)return a;a=+a;return a;}", 1},
    {"singleLineRewrite", "void f(){if(a)x();else y();}", "void f(){if(a){x();}else{y();}}", 0},
};

// Checks the result from outside, through the exit code alone, so it covers the path from two
// files to the verdict.
TEST_F(DartCompareProcess, NormalisedPairsAreEqualAndRealChangesAreNot)
{
    for (const SemanticPair &p : kPairs) {
        // The rows share one test, so the trace is what tells which pair failed.
        SCOPED_TRACE(p.name);
        // Both names end in .dart, and no language is passed here. EXPECT lets the remaining pairs
        // run after a failure.
        EXPECT_EQ(semanticExitCode("a.dart", "b.dart", p.left, p.right), p.code);
    }
}

} // namespace
