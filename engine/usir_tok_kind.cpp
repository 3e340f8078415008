/*
 * Turns a token kind into its diagnostic text by using the enumerator's value as an index, so the
 * names must stand in the order of TokKind, one for each member.
 */
#include "usir_tok_kind.h"

namespace quorvane {

QString tokKindName(TokKind kind)
{
    static const char *const names[] = {
        "arrow",   "at",      "bang",     "colon",     "coloncolon", "comma",  "dedent",
        "dot",     "eof",     "eq",       "fatarrow",  "hash",       "ident",  "indent",
        "keyword", "lbrace",  "lbracket", "lparen",    "newline",    "number", "op",
        "other",   "ppBlock", "ppDefine", "ppInclude", "question",   "rbrace", "rbracket",
        "regex",   "rparen",  "semi",     "string",
    };
    return QStringLiteral("_TokKind.") + QLatin1String(names[static_cast<int>(kind)]);
}

} // namespace quorvane
