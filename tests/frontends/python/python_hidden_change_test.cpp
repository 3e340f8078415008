// Pairs that a structural comparison could call identical although they behave
// differently: each must be reported, while pairs that differ only by layout or a
// named rewrite compare equal.
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// A pair of Python sources and the verdict expected from comparing them.
struct HiddenCase
{
    const char *name;
    const char *left;
    const char *right;
    // True when the comparison must report at least one change, false when the two sides must
    // compare equal.
    bool changed;
};

// A guard clause gives the function a rule, so its tree alone decides.
#define GUARD "    if not y:\n        return\n"

// Some pairs differ only in when a statement runs. In whileElseAgainstWhileNot, leaving the loop
// by break skips the else part, so e() is not called once d is true, whereas "while not d" ends
// normally and calls it. In guardWithValue both sides return 0 for a false y and otherwise call
// h() and return g(), so that rewrite must stay equal. In hashAfterQuoteInDocstring the "#" is
// docstring text, so the changed letter after it counts.
const HiddenCase kCases[] = {
    {"defMovedOutOfModuleBlock", "if X:\n    def f():\n" GUARD "        g()\n",
     "if X:\n    pass\ndef f():\n" GUARD "    g()\n", true},
    {"whileElseAgainstWhileNot",
     "def f():\n    while True:\n        if d: break\n        s()\n    else:\n        e()\n",
     "def f():\n    while not d:\n        s()\n    else:\n        e()\n", true},
    {"classStatementIndent",
     "class A:\n    if X:\n        a = 1\n        b = 2\n    def m(self, y):\n" GUARD
     "        g()\n",
     "class A:\n    if X:\n        a = 1\n    b = 2\n    def m(self, y):\n" GUARD "        g()\n",
     true},
    {"stringSpaces", "def f(y):\n" GUARD "    g('a  b')\n", "def f(y):\n" GUARD "    g('a b')\n",
     true},
    {"docstringLine", "def f(y):\n    '''a\n    b'''\n" GUARD "    g()\n",
     "def f(y):\n    '''a\n    c'''\n" GUARD "    g()\n", true},
    {"statementAfterSameLineBody", "def f(y):\n" GUARD "    if y: a(); b(1)\n",
     "def f(y):\n" GUARD "    if y: a(); b(2)\n", true},
    {"parameterDefault", "def f(y, z=1):\n" GUARD "    g()\n", "def f(y, z=2):\n" GUARD "    g()\n",
     true},
    {"returnAnnotation", "def f(y) -> int:\n" GUARD "    g()\n",
     "def f(y) -> str:\n" GUARD "    g()\n", true},
    {"baseClass", "class A(B):\n    def m(self, y):\n" GUARD "        g()\n",
     "class A(C):\n    def m(self, y):\n" GUARD "        g()\n", true},
    {"hashAfterQuoteInDocstring", "def f():\n    \"\"\"He said \"hi # there\n    \"\"\"\n",
     "def f():\n    \"\"\"He said \"hi # thera\n    \"\"\"\n", true},
    {"continuationLine", "def f(y):\n" GUARD "    x = 1 + \\\n        2\n",
     "def f(y):\n" GUARD "    x = 1 + \\\n        3\n", true},
    // Layout and named rewrites stay equal.
    {"semicolonsAgainstLines", "def f(y):\n" GUARD "    a(); b()\n",
     "def f(y):\n" GUARD "    a()\n    b()\n", false},
    {"sameLineBodyAgainstBlock", "def f(y):\n" GUARD "    if y: a(); b()\n",
     "def f(y):\n" GUARD "    if y:\n        a()\n        b()\n", false},
    {"guardWithValue", "def f(y):\n    if not y:\n        return 0\n    h()\n    return g()\n",
     "def f(y):\n    if y:\n        h()\n        return g()\n    else:\n        return 0\n", false},
};

class PythonHiddenChanges : public ::testing::TestWithParam<HiddenCase>
{
protected:
    // Runs before every row, so the front ends are registered again for each one in the same
    // process, ahead of the comparison that asks for "python".
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(PythonHiddenChanges, Table)
{
    const HiddenCase &c = GetParam();
    const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
        QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("python"));
    // A missing result means no structural comparison took place, which is not the same as finding
    // no change. It must fail even the rows that expect equality, and it must stop the test before
    // rows is dereferenced.
    ASSERT_TRUE(rows) << "no structural answer";
    // Checks both directions, so a false alarm fails as surely as a missed change. The changed
    // rows are printed only on failure.
    EXPECT_EQ(fidelity::anyChange(*rows), c.changed) << fidelity::changedRows(*rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, PythonHiddenChanges, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

} // namespace
} // namespace quorvane
