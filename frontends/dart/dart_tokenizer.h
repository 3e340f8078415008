#pragma once

#include "frontends/common/source_token.h"

#include <QString>

namespace quorvane {

// The token list of a Dart text, ending with one eof token. Comments and layout are
// dropped; every string (raw, triple-quoted, with interpolations) is one token as
// written. Accepts every text: what no rule reads becomes a one-character "other" token.
// interpolationDepth, when given, receives how deep string interpolations nest.
TokenList tokenizeDart(const QString &text, int *interpolationDepth = nullptr);

} // namespace quorvane
