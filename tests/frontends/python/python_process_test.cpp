// The program compares Python structurally: a pair that differs only by a
// normalisation compares equal, a real change does not.
#include "tests/main/cli_process.h"

using namespace quorvane::cli_process;

namespace {

using PythonCompareProcess = ProgramFixture;

// The last value is the exit code expected: 0 for equal, 1 for changed. In negationOfPartSwapped
// "not" applies to a alone, so swapping the branches is no pure negation: with a true and b false
// the left side calls y() and the right side x().
const SemanticPair kPairs[] = {
    {"guardAgainstNested", "def f(x):\n    if not x:\n        return\n    a()\n    b()\n",
     "def f(x):\n    if x:\n        a()\n        b()\n", 0},
    {"whileTrueBreakAgainstWhileNot",
     "def f():\n    while True:\n        if done:\n            break\n        step()\n",
     "def f():\n    while not done:\n        step()\n", 0},
    {"returnsAgainstConditional",
     "def f(c):\n    if c:\n        return a\n    else:\n        return b\n",
     "def f(c):\n    return a if c else b\n", 0},
    {"forTargetChanged", "def f():\n    for x in a:\n        g(x)\n",
     "def f():\n    for x in b:\n        g(x)\n", 1},
    {"decoratorArgumentChanged",
     "@app.route('/x')\ndef f():\n    if not y:\n        return\n    g()\n",
     "@app.route('/y')\ndef f():\n    if not y:\n        return\n    g()\n", 1},
    {"exceptBodyChanged",
     "def f():\n    if not y:\n        return\n    try:\n        g()\n    except E:\n        "
     "h(1)\n",
     "def f():\n    if not y:\n        return\n    try:\n        g()\n    except E:\n        "
     "h(2)\n",
     1},
    {"negationOfPartSwapped",
     "def f(a, b):\n    if not a and b:\n        x()\n    else:\n        y()\n",
     "def f(a, b):\n    if a and b:\n        y()\n    else:\n        x()\n", 1},
};

// All pairs share one test, so the trace is what names the failing pair.
TEST_F(PythonCompareProcess, NormalisedPairsAreEqualAndRealChangesAreNot)
{
    for (const SemanticPair &p : kPairs) {
        SCOPED_TRACE(p.name);
        // Compares the exact exit code, so any other non-zero code fails a pair that expects 1. A
        // mismatch does not end the loop, and the remaining pairs still run.
        EXPECT_EQ(semanticExitCode("a.py", "b.py", p.left, p.right), p.code);
    }
}

} // namespace
