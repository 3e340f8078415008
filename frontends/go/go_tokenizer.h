#pragma once

#include "frontends/common/source_token.h"

#include <QString>

namespace quorvane {

// The token list of a Go text, ending with one eof token. Inserts ";" at a line end
// after a token that can end a statement, drops comments and layout, and keeps every
// literal as one string or number token written as it stands. Accepts every text.
TokenList tokenizeGo(const QString &text);

// Whether a line break after the tokens so far ends a statement.
bool goNeedsSemicolon(const TokenList &tokens);

} // namespace quorvane
