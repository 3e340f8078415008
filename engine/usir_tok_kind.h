#pragma once

#include <QString>

namespace quorvane {

// Token kinds shared by the front ends' tokenizers; each language uses a subset.
enum class TokKind {
    arrow,
    at,
    bang,
    colon,
    coloncolon,
    comma,
    dedent,
    dot,
    eof,
    eq,
    fatarrow,
    hash,
    ident,
    indent,
    keyword,
    lbrace,
    lbracket,
    lparen,
    newline,
    number,
    op,
    other,
    ppBlock,
    ppDefine,
    ppInclude,
    question,
    rbrace,
    rbracket,
    regex,
    rparen,
    semi,
    string,
};

// Diagnostic text form, "_TokKind.<member>".
QString tokKindName(TokKind kind);

} // namespace quorvane
