// The program compares Rust structurally: a pair that differs only by a named rule
// compares equal, a real change does not.
#include "tests/main/cli_process.h"

using namespace quorvane::cli_process;

namespace {

using RustCompareProcess = ProgramFixture;

// The last value is the expected exit code: 0 for equal, 1 for a difference. In
// guardValueAgainstNestedWithoutElse the rewrite keeps `return Err(e)` as an else branch, which
// the nested form lacks, so the answer is 1. In loopBreakAgainstWhileOfTheTest the break condition
// `done(q)` turns into `! done(q)` for the while, so a loop on plain `done(q)` differs. In
// negationOfPartIsAChange the "!" covers just `a`, so swapping the branches does not make up for
// dropping it.
const SemanticPair kPairs[] = {
    {"negatedIfSwapped",
     "fn pick(a: &A) {\n    if !a.ready {\n        wait();\n    } else {\n        go();\n    "
     "}\n}\n",
     "fn pick(a: &A) {\n    if a.ready {\n        go();\n    } else {\n        wait();\n    }\n}\n",
     0},
    {"guardAgainstNested",
     "fn run(job: &Job) {\n    if !job.ok() {\n        return;\n    }\n    start(job);\n"
     "    finish(job);\n}\n",
     "fn run(job: &Job) {\n    if job.ok() {\n        start(job);\n        finish(job);\n    "
     "}\n}\n",
     0},
    {"loopBreakAgainstWhile",
     "fn drain(q: &mut Q) {\n    loop {\n        if done(q) {\n            break;\n        }\n"
     "        step(q);\n    }\n}\n",
     "fn drain(q: &mut Q) {\n    while !done(q) {\n        step(q);\n    }\n}\n", 0},
    {"operatorChange", "fn add(a: u8, b: u8) -> u8 {\n    a + b\n}\n",
     "fn add(a: u8, b: u8) -> u8 {\n    a - b\n}\n", 1},
    {"implTraitArgument",
     "impl From<u8> for X {\n    fn from(v: u8) -> Self {\n        X(v)\n    }\n}\n",
     "impl From<u16> for X {\n    fn from(v: u8) -> Self {\n        X(v)\n    }\n}\n", 1},
    {"guardValueAgainstNestedWithoutElse",
     "fn check(c: bool, e: E) -> Result<(), E> {\n    if !c {\n        return Err(e);\n    }\n"
     "    work();\n    Ok(())\n}\n",
     "fn check(c: bool, e: E) -> Result<(), E> {\n    if c {\n        work();\n        Ok(())\n"
     "    }\n}\n",
     1},
    {"loopBreakAgainstWhileOfTheTest",
     "fn drain(q: &mut Q) {\n    loop {\n        if done(q) {\n            break;\n        }\n"
     "        step(q);\n    }\n}\n",
     "fn drain(q: &mut Q) {\n    while done(q) {\n        step(q);\n    }\n}\n", 1},
    {"negationOfPartIsAChange",
     "fn f(a: bool, b: bool) {\n    if !a && b {\n        x();\n    } else {\n        y();\n    "
     "}\n}\n",
     "fn f(a: bool, b: bool) {\n    if a && b {\n        y();\n    } else {\n        x();\n    "
     "}\n}\n",
     1},
};

// Judges by the exit code alone, so it covers the verdict of the program and not the rows it would
// show.
TEST_F(RustCompareProcess, NormalisedPairsAreEqualAndRealChangesAreNot)
{
    for (const SemanticPair &p : kPairs) {
        SCOPED_TRACE(p.name);
        // A wrong code does not end the loop, so one run lists each failing pair under its traced
        // name.
        EXPECT_EQ(semanticExitCode("a.rs", "b.rs", p.left, p.right), p.code);
    }
}

} // namespace
