#pragma once

#include "frontends/common/source_token.h"

#include <QString>

namespace quorvane {

// The token list of a Java text, ending with one eof token. Comments and layout are
// dropped; every literal (text blocks included) is one token as written. Accepts every
// text: what no rule reads becomes a one-character "other" token.
TokenList tokenizeJava(const QString &text);

} // namespace quorvane
