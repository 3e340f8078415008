#pragma once

#include "pdf/pdf_geometry.h"
#include "pdf/pdf_object.h"

#include <QByteArray>
#include <QVector>
#include <memory>
#include <optional>

namespace quorvane {

class PdfXref;

// A colour space of the fill or stroke colour operators, reduced to what a
// screen shows: device colours, a palette, or a special colour through its
// alternate space and tint transform.
class PdfColorSpace
{
public:
    // The space a cs/CS operand names: a device name, or an entry of the page's
    // ColorSpace resources. Unknown spaces read their operands by count.
    static std::shared_ptr<const PdfColorSpace> fromObject(const PdfObjectPtr &object,
                                                           PdfXref &xref);

    // The colour a set of sc/scn operands gives, by the count rule where this
    // space does not decide; none for a pattern (patterns are not drawn) or an
    // operand count the space cannot read.
    std::optional<PdfDeviceColor> colorOf(const QVector<double> &components) const;
    // The space's initial colour, set by cs/CS; none for a pattern, which
    // leaves the colour as it was.
    std::optional<PdfDeviceColor> initialColor() const;

    struct Function;

private:
    enum class Kind { byCount, gray, rgb, cmyk, indexed, tint, pattern };
    Kind m_kind = Kind::byCount;
    int m_inputs = 1;                            // components of a tint space
    std::shared_ptr<const PdfColorSpace> m_base; // alternate or palette base
    std::shared_ptr<const Function> m_function;  // tint transform, none when unread
    QByteArray m_palette;                        // indexed: base components per entry
    int m_highest = 0;
};

PdfDeviceColor pdfGrayColor(double v);
// The naive conversion a screen shows without a colour profile.
PdfDeviceColor pdfCmykColor(double c, double m, double y, double k);

// The colour of n operands by their count (1 gray, 3 RGB, 4 CMYK); none else.
std::optional<PdfDeviceColor> pdfColorByCount(const QVector<double> &components);

} // namespace quorvane
