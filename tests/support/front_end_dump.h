#pragma once

// Compact text forms of tokens and trees, for the table tests of the front ends.

#include "engine/usir_node.h"
#include "engine/usir_tok_kind.h"
#include "frontends/common/source_token.h"

#include <QString>
#include <QStringList>

namespace quorvane::test_support {

// Tokens as "kind:text@line" with kinds spelled short, eof left out.
inline QString renderTokens(const TokenList &tokens)
{
    QStringList parts;
    for (const SourceToken &t : tokens) {
        if (t.kind == TokKind::eof)
            continue;
        QString kind = tokKindName(t.kind);
        kind = kind.mid(kind.lastIndexOf(QLatin1Char('.')) + 1);
        parts << kind + QLatin1Char(':') + t.text + QLatin1Char('@') + QString::number(t.line);
    }
    return parts.join(QLatin1Char(' '));
}

// A tree as kind without "usir.", value in quotes, children in parentheses. Lines are
// left out; tests that care check them directly. A shared-line digest shows as its
// kind alone: its value is an opaque hash.
inline QString dumpTree(const UsirNode &node)
{
    QString out = node.kind.startsWith(QLatin1String("usir.")) ? node.kind.mid(5) : node.kind;
    if (node.value && node.kind != QLatin1String("usir.shared_line"))
        out += QLatin1Char('"') + *node.value + QLatin1Char('"');
    if (!node.children.empty()) {
        QStringList parts;
        for (const UsirNode &child : node.children)
            parts << dumpTree(child);
        out += QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

} // namespace quorvane::test_support
