#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvane {

// The seven user-interface languages, in the order the resolution walks them:
// de, en, es, fr, ja, pt, zh.
const QStringList &supportedLocales();

// The language code of a locale tag ("pt-BR", "zh_Hant_TW", "iw"): the first
// subtag in lower case, with withdrawn ISO 639 codes replaced ("iw" -> "he").
QString languageCodeOf(const QString &locale);

// True when the locale's language code is one of the seven; region and script are ignored.
bool isSupportedLocale(const QString &locale);

// The user-interface locale when the user follows the system language: the first
// supported locale with the device's language code, else "en" (also with no device locale).
QString resolveAppLocale(const std::optional<QString> &deviceLocale,
                         const QStringList &supported = supportedLocales());

} // namespace quorvane
