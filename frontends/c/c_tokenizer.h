#pragma once

#include "frontends/common/source_scanner.h"

#include <QString>

namespace quorvane {

using CKeywordSet = KeywordSet;

const CKeywordSet &cKeywords();   // 38 words
const CKeywordSet &cppKeywords(); // those and 46 more

bool isCIdentStart(QChar c);

// The token list of a C or C++ text, ending with one eof token. Comments are dropped.
// Every directive line becomes one token whose text is the directive as written
// (comments removed, runs of white space made one space), so that nothing a directive
// says is lost and the code between conditional directives is read like any other:
// "#include" gives a ppInclude (defineValue: the target), "#define" a ppDefine
// (defineValue: the replacement text), every other directive a ppBlock. endLine is a
// directive's last line after continuations. "::" is one token in C++ mode only.
// Accepts every text.
TokenList tokenizeC(const QString &text, const CKeywordSet &keywords = cKeywords(),
                    bool cppMode = false);

} // namespace quorvane
