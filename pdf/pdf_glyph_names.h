#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvane {

// The Unicode text of a glyph name: the Latin names of the core fonts, the Mac
// symbols, ligature names joined by "_", suffixes after "." and the uniXXXX and
// uXXXX[XX] forms. Empty when the name says nothing.
QString glyphNameToUnicode(const QByteArray &name);

// The base letter of an accented Latin letter name (Aacute gives A), or none.
std::optional<QByteArray> foldAccent(const QByteArray &name);

} // namespace quorvane
