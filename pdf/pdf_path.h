#pragma once

#include <QList>
#include <QString>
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

    const QList<PdfPathOp> &ops() const { return m_ops; }
    bool isEmpty() const { return m_ops.isEmpty(); }
    bool operator==(const PdfPath &other) const { return m_ops == other.m_ops; }

private:
    QList<PdfPathOp> m_ops;
};

} // namespace quorvane
