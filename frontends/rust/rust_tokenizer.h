#pragma once

#include "frontends/common/source_token.h"

#include <QString>

namespace quorvane {

// The token list of a Rust text, ending with one eof token. Comments and white space
// are dropped; every literal is one string or number token as written. Lifetimes and
// loop labels are ident tokens with their apostrophe ("'a"), and a raw identifier keeps
// its "r#", so that every token stands in the text as written. Accepts every text.
TokenList tokenizeRust(const QString &text);

} // namespace quorvane
