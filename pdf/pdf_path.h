#pragma once

#include <QString>
#include <QVector>
#include <array>

namespace quorvane {

enum class PdfPathOpKind { moveTo, lineTo, quadTo, cubicTo, close };

struct PdfPathOp
{
    PdfPathOpKind kind = PdfPathOpKind::close;
    // Only the first pointCount() * 2 numbers are meaningful; the rest stay 0.
    std::array<double, 6> coords{};

    int pointCount() const;
    bool operator==(const PdfPathOp &other) const;
    size_t hash() const;
    QString toString() const;
};

// An outline: in device space from the interpreter, in font units from glyphs.
class PdfPath
{
public:
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadTo(double x1, double y1, double x2, double y2);
    void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void close();

    // A vector, not Qt 5's QList, which would allocate every element on its own:
    // glyph outlines append thousands of elements per page.
    const QVector<PdfPathOp> &ops() const { return m_ops; }
    bool isEmpty() const { return m_ops.isEmpty(); }
    bool operator==(const PdfPath &other) const { return m_ops == other.m_ops; }

private:
    QVector<PdfPathOp> m_ops;
};

} // namespace quorvane
