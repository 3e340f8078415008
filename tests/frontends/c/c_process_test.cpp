// The program compares C and C++ structurally: a pair that differs only by a named
// rewrite compares equal, a real change does not.
#include "tests/main/cli_process.h"

using namespace quorvane::cli_process;

namespace {

class CCompareProcess : public ProgramFixture
{
protected:
    // Both sources go in under file names that share one extension, since the extension is what
    // picks the language; "c" gives a.c and b.c. The exit code comes back unchanged, so a caller
    // can tell equal, different and any other outcome apart.
    int exitCodeFor(const char *extension, const QByteArray &left, const QByteArray &right)
    {
        return semanticExitCode(QStringLiteral("a.") + QLatin1String(extension),
                                QStringLiteral("b.") + QLatin1String(extension), left, right);
    }
};

// The pairs of C and C++ sources, with the extension that picks the language.
struct Pair
{
    const char *name;
    const char *extension;
    const char *left;
    const char *right;
    // The exact exit code expected: 0 when the pair counts as equal, 1 when a change is reported.
    int code;
};

// The first entry must stay a pair that is equal structurally but different as text, because the
// line diff test below reads it by index. In forBound one character changes the result: with n = 3
// the left side returns 0+1+2 = 3 and the right side 0+1+2+3 = 6.
const Pair kPairs[] = {
    {"negatedIfSwapped", "c", "void f(int x)\n{\n    if (!x) a(); else b();\n}\n",
     "void f(int x)\n{\n    if (x) b(); else a();\n}\n", 0},
    {"bracelessWhile", "c", "void f(int n)\n{\n    while (n > 0)\n        n--;\n}\n",
     "void f(int n)\n{\n    while (n > 0) {\n        n--;\n    }\n}\n", 0},
    {"returnsAgainstConditional", "c",
     "int pick(int c, int a, int b)\n{\n    if (c)\n        return a;\n    else\n        return "
     "b;\n}\n",
     "int pick(int c, int a, int b)\n{\n    return c ? a : b;\n}\n", 0},
    {"changeInsideIncludeGuard", "h",
     "#ifndef LIB_H\n#define LIB_H\nint open_lib(const char *path);\n#endif\n",
     "#ifndef LIB_H\n#define LIB_H\nint open_lib(char *path);\n#endif\n", 1},
    {"forBound", "c",
     "int sum(int n)\n{\n    int t = 0;\n    for (int i = 0; i < n; i++)\n        t += i;\n    "
     "return t;\n}\n",
     "int sum(int n)\n{\n    int t = 0;\n    for (int i = 0; i <= n; i++)\n        t += i;\n    "
     "return t;\n}\n",
     1},
    {"accessLabel", "cpp",
     "class A {\npublic:\n    int get() { if (!ok) return 0; return v; }\n};\n",
     "class A {\nprivate:\n    int get() { if (!ok) return 0; return v; }\n};\n", 1},
    {"parameterType", "c", "void f(int x)\n{\n    if (!x) a(); else b();\n}\n",
     "void f(long x)\n{\n    if (x) b(); else a();\n}\n", 1},
    {"doWhileAgainstWhile", "c",
     "void f(int c)\n{\n    do {\n        step();\n    } while (c);\n}\n",
     "void f(int c)\n{\n    while (c) {\n        step();\n    }\n}\n", 1},
};

TEST_F(CCompareProcess, NormalisedPairsAreEqualAndRealChangesAreNot)
{
    for (const Pair &p : kPairs) {
        // All pairs share one loop and a failed expectation does not stop it, so the trace is what
        // names the failing pair.
        SCOPED_TRACE(p.name);
        EXPECT_EQ(exitCodeFor(p.extension, p.left, p.right), p.code);
    }
}

TEST_F(CCompareProcess, TheLineDiffSeesTheSwappedBranchesAsAChange)
{
    file(QStringLiteral("a.c"), kPairs[0].left);
    file(QStringLiteral("b.c"), kPairs[0].right);
    // The same text that gives 0 in the table is compared here with a line algorithm. Its if line
    // differs between the two files, so the result must be 1, which shows that the 0 comes from
    // the structural comparison.
    const RunResult r = compare(
        QStringLiteral("a.c"), QStringLiteral("b.c"),
        {QStringLiteral("--algo"), QStringLiteral("histogram"), QStringLiteral("--exit-code")});
    EXPECT_EQ(r.code, 1);
}

} // namespace
