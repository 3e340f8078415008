#pragma once

// The single stream decoders behind applyPdfFilters. Internal to the reader; the
// tests reach them here to try the output cap with small limits.

#include "pdf/pdf_filters.h"

#include <QByteArray>

namespace quorvane {

struct PdfPredictorParameters
{
    qint64 predictor = 1;
    qint64 colors = 1;
    qint64 bitsPerComponent = 8;
    qint64 columns = 1;
};

QByteArray inflatePdfStream(const QByteArray &data, qsizetype limit);
// Appends the inflated data to out; out is as it was when this raises.
void inflatePdfStreamOnto(const QByteArray &data, qsizetype limit, QByteArray &out);
QByteArray decodePdfLzw(const QByteArray &data, qint64 earlyChange, qsizetype limit);
QByteArray applyPdfPredictor(const QByteArray &data, const PdfPredictorParameters &parameters);
QByteArray decodePdfAsciiHex(const QByteArray &data);
QByteArray decodePdfAscii85(const QByteArray &data, qsizetype limit);
QByteArray decodePdfRunLength(const QByteArray &data, qsizetype limit);

// Raised by the decoders other than Flate when the cap is reached.
[[noreturn]] void throwPdfOutputTooLarge(const char *filter, qsizetype limit);

} // namespace quorvane
