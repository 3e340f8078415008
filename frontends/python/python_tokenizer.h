#pragma once

#include "frontends/common/source_token.h"

#include <QSet>
#include <QString>

namespace quorvane {

const QSet<QString> &pythonKeywords(); // 35 words

// The token list of a Python text, ending with one eof token. Makes the layout
// visible: a newline token ends each logical line, indent and dedent tokens follow the
// indentation stack. Brackets and a backslash continue a logical line over physical
// ones. Accepts every text.
TokenList tokenizePython(const QString &text);

} // namespace quorvane
