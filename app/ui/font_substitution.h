#pragma once

#include <QFont>
#include <QString>

namespace quorvane {

// Paths and byte dumps are shown in "Courier New"; this face has the same
// advance widths, so layouts measure alike wherever the program runs. The GUI
// tests install it too, so they measure the same cells.
inline void installFontSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

} // namespace quorvane
