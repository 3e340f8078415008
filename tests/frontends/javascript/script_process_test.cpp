// The program compares JavaScript structurally: a pair that differs only by a
// normalisation compares equal, a real change does not.
#include "tests/main/cli_process.h"

using namespace quorvane::cli_process;

namespace {

using ScriptCompareProcess = ProgramFixture;

// The last value is the expected exit code: 0 for equal, 1 for a difference. In forAgainstWhile
// the loop's start value moves in front of the while and i++ to the end of its body, so the pair
// is equal. In negationOfPartIsAChange the "!" covers a alone, so swapping the branches changes
// the behaviour: with a true and b false the left side calls y() and the right side calls x().
const SemanticPair kPairs[] = {
    {"forAgainstWhile",
     "function sum(xs) {\n  let t = 0;\n  for (let i = 0; i < xs.length; i++) {\n"
     "    t += xs[i];\n  }\n  return t;\n}\n",
     "function sum(xs) {\n  let t = 0;\n  let i = 0;\n  while (i < xs.length) {\n"
     "    t += xs[i];\n    i++;\n  }\n  return t;\n}\n",
     0},
    {"negatedIfSwapped",
     "function pick(a) {\n  if (!a.ready) {\n    wait();\n  } else {\n    go();\n  }\n}\n",
     "function pick(a) {\n  if (a.ready) {\n    go();\n  } else {\n    wait();\n  }\n}\n", 0},
    {"guardAgainstNested",
     "function run(job) {\n  if (!job) return;\n  start(job);\n  finish(job);\n}\n",
     "function run(job) {\n  if (job) {\n    start(job);\n    finish(job);\n  }\n}\n", 0},
    {"realChange",
     "function sum(xs) {\n  let t = 0;\n  for (let i = 0; i < xs.length; i++) {\n"
     "    t += xs[i];\n  }\n  return t;\n}\n",
     "function sum(xs) {\n  let t = 0;\n  for (let i = 1; i < xs.length; i++) {\n"
     "    t += xs[i];\n  }\n  return t;\n}\n",
     1},
    {"negationOfPartIsAChange",
     "function f(a, b) {\n  if (!a && b) {\n    x();\n  } else {\n    y();\n  }\n}\n",
     "function f(a, b) {\n  if (a && b) {\n    y();\n  } else {\n    x();\n  }\n}\n", 1},
    // Minified code: what shares a line with a rewritten declaration is compared too.
    {"minifiedChange", "function C(){if(a)x()}function F(){return 1}",
     "function C(){if(a)x()}function F(){return 2}", 1},
    {"minifiedRewrite", "function C(){if(a)x()}function F(){return 1}",
     "function C(){if(a){x()}}function F(){return 1}", 0},
};

TEST_F(ScriptCompareProcess, NormalisedPairsAreEqualAndRealChangesAreNot)
{
    // Each pair goes through the program's own exit code. EXPECT lets the remaining pairs run
    // after a failure, and the trace tells which pair failed.
    for (const SemanticPair &p : kPairs) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(semanticExitCode("a.js", "b.js", p.left, p.right), p.code);
    }
}

} // namespace
