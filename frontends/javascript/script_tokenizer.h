#pragma once

#include "frontends/common/source_scanner.h"

#include <QString>

namespace quorvane {

const KeywordSet &javaScriptKeywords(); // 44 words
const KeywordSet &typeScriptKeywords(); // those and 11 more

// The token list of a JavaScript or TypeScript text, ending with one eof token.
// Inserts ";" where a line break ends a statement, tells regular-expression literals
// from division, and keeps a template literal with its embedded expressions as one
// string token. Accepts every text; a template nested too deep raises FrontEndError.
TokenList tokenizeScript(const QString &text, const KeywordSet &keywords = javaScriptKeywords());

} // namespace quorvane
