// Pairs a structural comparison must not call identical: code the plain rules would
// drop from the tree (directive blocks, linkage blocks, storage words, parameter lists,
// qualifiers, initialiser lists, template headers, base clauses, access labels, enum
// values, alias targets, unnamed fields, loop headers) and rewrites that would equate
// code that behaves differently. Each sits in a function or class that a named rewrite
// already marks, where only the tree speaks for the declaration. Pairs that differ only
// by a rewrite or by layout stay equal.
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

struct HiddenCase
{
    const char *name;
    bool cpp;
    const char *left;
    const char *right;
    bool changed;
};

// A function the normaliser rewrites ("if (!a) return; g();" is a guard clause).
#define GUARDED "{ if (!a) return; g(); }"

const HiddenCase kCases[] = {
    // Conditional blocks and linkage blocks are read.
    {"insideIncludeGuard", false, "#ifndef H\n#define H\nint f(int);\n#endif\n",
     "#ifndef H\n#define H\nint f(long);\n#endif\n", true},
    {"insideConditionalInBody", false,
     "void f(void) {\n#ifdef A\n  if (!a) return;\n  g();\n#endif\n}",
     "void f(void) {\n#ifdef B\n  if (!a) return;\n  g();\n#endif\n}", true},
    {"insideLinkageBlock", false, "extern \"C\" {\nint f(void) " GUARDED "\nint k(int);\n}",
     "extern \"C\" {\nint f(void) " GUARDED "\nint k(char);\n}", true},
    {"pragmaInBody", false, "void f(void) {\n#pragma omp parallel\n  if (!a) return;\n  g();\n}",
     "void f(void) {\n#pragma omp single\n  if (!a) return;\n  g();\n}", true},
    // Declaration texts.
    {"storageWord", false, "static int f(void) " GUARDED, "int f(void) " GUARDED, true},
    {"parameterType", false, "int f(int a) " GUARDED, "int f(long a) " GUARDED, true},
    {"qualifier", true, "struct S { int f() const " GUARDED " };",
     "struct S { int f() " GUARDED " };", true},
    {"initialiserList", true, "S::S(int x) : a(x) " GUARDED, "S::S(int x) : a(x + 1) " GUARDED,
     true},
    {"templateHeader", true, "template <class T> int f(T a) " GUARDED,
     "template <typename T> int f(T a) " GUARDED, true},
    {"baseClause", true, "class A : public B { void f() " GUARDED " };",
     "class A : private B { void f() " GUARDED " };", true},
    {"accessLabel", true, "class A { public: void f() " GUARDED " };",
     "class A { private: void f() " GUARDED " };", true},
    {"enumValueInClass", true, "class A { enum { X = 1 }; void f() " GUARDED " };",
     "class A { enum { X = 2 }; void f() " GUARDED " };", true},
    {"aliasTargetInClass", true, "class A { typedef int T; void f() " GUARDED " };",
     "class A { typedef long T; void f() " GUARDED " };", true},
    {"unnamedMember", true, "class A { int (*cb)(int); void f() " GUARDED " };",
     "class A { int (*cb)(long); void f() " GUARDED " };", true},
    {"loopHeader", false, "void f(int n) { for (int i = 0; i < n; i++) { if (!a) return; g(); } }",
     "void f(int n) { for (int i = 0; i <= n; i++) { if (!a) return; g(); } }", true},
    {"declaratorAfterStruct", false, "struct S { int a; } s; int f(void) " GUARDED,
     "struct S { int a; } t; int f(void) " GUARDED, true},
    // Code that shares a line with a rewritten declaration.
    {"afterBracelessBody", false, "int f(void){if(a)x();return 1;}int z=1;",
     "int f(void){if(a)x();return 1;}int z=2;", true},
    {"statementAfterIf", false, "void f(void){if(a)x();y(1);}", "void f(void){if(a)x();y(2);}",
     true},
    // Rewrites that would change behaviour.
    {"negationOfOneOperand", false, "void f(void) { if (!a && b) x(); else y(); }",
     "void f(void) { if (a && b) y(); else x(); }", true},
    {"guardValueKept", false, "int f(int c) { if (!c) return 1; g(); return 0; }",
     "int f(int c) { if (c) { g(); return 0; } }", true},
    {"doWhileAgainstWhile", false, "void f(void) { do { x(); } while (c); }",
     "void f(void) { while (c) { x(); } }", true},
    {"functionLikeMacro", false, "#define F(x) x\nint f(void) " GUARDED,
     "#define F (x) x\nint f(void) " GUARDED, true},
    // Equal under a named rewrite or layout.
    {"guardValueAsElse", false, "int f(int c) { if (!c) return 1; g(); return 0; }",
     "int f(int c) { if (c) { g(); return 0; } else { return 1; } }", false},
    {"negatedIfSwapped", false, "void f(void) { if (!x) a(); else b(); }",
     "void f(void) { if (x) b(); else a(); }", false},
    {"bracelessWhile", false, "void f(void) { while (x) x--; }",
     "void f(void) { while (x) { x--; } }", false},
    {"foldedReturn", false, "int f(int c) { if (c) { return a; } else { return b; } }",
     "int f(int c) { return c ? a : b; }", false},
    {"layoutInDirective", false, "#define  N   10 /* ten */\nint f(void) " GUARDED,
     "#define N 10\nint f(void) " GUARDED, false},
};

class CHiddenChanges : public ::testing::TestWithParam<HiddenCase>
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(CHiddenChanges, Table)
{
    const HiddenCase &c = GetParam();
    const std::optional<QList<DiffRow>> rows =
        fidelity::compareStructurally(QString::fromUtf8(c.left), QString::fromUtf8(c.right),
                                      c.cpp ? QStringLiteral("cpp") : QStringLiteral("c"));
    ASSERT_TRUE(rows) << "no structural answer";
    EXPECT_EQ(fidelity::anyChange(*rows), c.changed) << fidelity::changedRows(*rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, CHiddenChanges, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

} // namespace
} // namespace quorvane
