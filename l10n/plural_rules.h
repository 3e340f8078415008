#pragma once

#include <QString>

namespace quorvane {

// The CLDR plural category ("zero", "one", "two", "few", "many" or "other") of an
// integer under a language's rules, e.g. "one" for 0 in French, "many" for 1000000.
QString pluralCategory(const QString &localeName, qint64 n);

// The short compact form of an integer in a language: plain digits for small
// counts, "1.5K", "1,5 k" or "1.2万" style for large ones.
QString formatCompactNumber(const QString &localeName, qint64 n);

} // namespace quorvane
