/*
 * Formats doubles independently of the user's locale, using exponent notation where shorter.
 */
#include "pdf/pdf_number_text.h"

#include <QLocale>

namespace quorvane {

QString pdfNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace quorvane
