#pragma once

#include "engine/usir_tok_kind.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace quorvane {

// One token of a front end's flat token list. Lines are 1-based.
struct SourceToken
{
    TokKind kind = TokKind::eof;
    QString text;
    int line = 1;
    // C and C++ directive tokens: the last line a token covers (0: its own line) and a
    // directive's value (a define's replacement text).
    int endLine = 0;
    QString defineValue;

    int lastLine() const { return std::max(line, endLine); }
    bool operator==(const SourceToken &) const = default;
};

using TokenList = std::vector<SourceToken>;

// Source numbers are written in ASCII digits only.
inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

inline bool isDigit(QChar c)
{
    return isDigit(c.unicode());
}

inline bool isHexDigit(QChar c)
{
    return isHexDigit(c.unicode());
}

inline bool isOpenBracket(TokKind k)
{
    return k == TokKind::lparen || k == TokKind::lbracket || k == TokKind::lbrace;
}

inline bool isCloseBracket(TokKind k)
{
    return k == TokKind::rparen || k == TokKind::rbracket || k == TokKind::rbrace;
}

} // namespace quorvane
