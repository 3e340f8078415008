/*
 * Turns comparison figures into short chip texts; QString::number writes them in the C locale, so
 * 12.34 percent gives 12.3% everywhere.
 */
#include "views/documents/image/image_statistics_texts.h"

namespace quorvane {

QString rmseChipText(double rms)
{
    return QStringLiteral("RMSE\u2009") + QString::number(rms, 'f', 1);
}

QString maxDeltaChipText(int maxDelta)
{
    return QStringLiteral("Max\u2009\u0394\u2009") + QString::number(maxDelta);
}

QString percentDifferingChipText(double percent)
{
    return QString::number(percent, 'f', 1) + QStringLiteral("%\u2009differ");
}

} // namespace quorvane
