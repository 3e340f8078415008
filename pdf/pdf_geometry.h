#pragma once

#include <QString>

namespace quorvane {

// Affine transform in PDF's row-vector convention: (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f).
struct PdfMatrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static PdfMatrix identity() { return {}; }
    static PdfMatrix translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    // Applies this matrix, then other.
    PdfMatrix operator*(const PdfMatrix &o) const
    {
        return {a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
                c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
    }
    QString toString() const;
};

// Kept as given: a /MediaBox written corner-last stays that way.
struct PdfRect
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PdfRect &) const = default;
    QString toString() const;
};

struct PdfDeviceColor
{
    double r = 0, g = 0, b = 0;
    bool operator==(const PdfDeviceColor &) const = default;
    QString toString() const;
};

} // namespace quorvane
