#pragma once

#include "engine/usir_tok_kind.h"

#include <QString>
#include <vector>

namespace quorvane {

// One token of a front end's flat token list. Lines are 1-based.
struct SourceToken
{
    TokKind kind = TokKind::eof;
    QString text;
    int line = 1;

    bool operator==(const SourceToken &) const = default;
};

using TokenList = std::vector<SourceToken>;

} // namespace quorvane
