/*
 * Checks matrix products, the text forms of the geometry types, and how recorded path operations
 * compare, hash and print. The two paths share coordinates on purpose, so that only the kind of
 * operation can tell them apart.
 */
#include "pdf/pdf_geometry.h"
#include "pdf/pdf_path.h"
#include "tests/pdf/pdf_test_support.h"

using namespace quorvane;

namespace {

TEST(PdfGeometry, MatrixProductOrderAndIdentity)
{
    const PdfMatrix m{2, 0.5, -1, 3, 10, 20};
    EXPECT_EQ((m * PdfMatrix::identity()).toString(), m.toString());
    EXPECT_EQ((PdfMatrix::identity() * m).toString(), m.toString());
    EXPECT_EQ(m.toString(), QStringLiteral("PdfMatrix(2, 0.5, -1, 3, 10, 20)"));
    // Scale first, then translate: the translation is not scaled.
    const PdfMatrix scale{2, 0, 0, 2, 0, 0};
    EXPECT_EQ((scale * PdfMatrix::translation(5, 7)).toString(),
              QStringLiteral("PdfMatrix(2, 0, 0, 2, 5, 7)"));
    // The left factor acts first, so here the offset is scaled as well: 5 * 2 = 10 and 7 * 2 = 14.
    EXPECT_EQ((PdfMatrix::translation(5, 7) * scale).toString(),
              QStringLiteral("PdfMatrix(2, 0, 0, 2, 10, 14)"));
    EXPECT_EQ((PdfRect{600, 800, 0, 0}).toString(), QStringLiteral("PdfRect(600, 800, 0, 0)"));
    EXPECT_EQ((PdfDeviceColor{1, 0.25, 0}).toString(),
              QStringLiteral("PdfDeviceColor(1, 0.25, 0)"));
}

TEST(PdfGeometry, PathOperations)
{
    PdfPath a;
    a.moveTo(1, 2);
    a.cubicTo(1, 2, 3, 4, 5, 6);
    a.close();
    PdfPath b;
    b.lineTo(1, 2);
    b.quadTo(1, 2, 3, 4);
    b.close();
    EXPECT_EQ(a.ops()[0], (PdfPathOp{PdfPathOpKind::moveTo, {1, 2}}));
    // Both operations hold 1, 2, but one is a moveTo and the other a lineTo, so equality must look
    // at the kind too.
    EXPECT_FALSE(a.ops()[0] == b.ops()[0]);
    EXPECT_EQ(a.ops()[2], b.ops()[2]);
    EXPECT_EQ(a.ops()[0].hash(), (PdfPathOp{PdfPathOpKind::moveTo, {1, 2}}).hash());
    EXPECT_EQ(a.ops()[1].toString(), QStringLiteral("cubicTo(1, 2, 3, 4, 5, 6)"));
    EXPECT_EQ(b.ops()[1].toString(), QStringLiteral("quadTo(1, 2, 3, 4)"));
    EXPECT_EQ(a.ops()[2].toString(), QStringLiteral("close"));
}

} // namespace
