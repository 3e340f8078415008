#pragma once

#include "engine/diff_model.h"
#include "engine/structural_rules.h"
#include "engine/usir_node.h"

#include <QStringList>
#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace quorvane::testing {

// A declaration node as a front end would build it: a name child and a body whose
// value is the declaration's text without comments, so the hash follows the code.
inline UsirNode declNode(const QStringList &lines, const QString &kind, const QString &name,
                         int start, int end, const QString &language = QStringLiteral("go"),
                         const QStringList &rules = {})
{
    std::vector<UsirNode> children{makeUsirNameNode(name, start + 1)};
    const QString body = stripCommentsCollapsed(lines.mid(start, end - start + 1), language);
    if (!body.isEmpty())
        children.push_back(makeUsirNode(end, start, QStringLiteral("usir.expr"), body));
    std::optional<QVariantMap> attrs;
    if (!rules.isEmpty())
        attrs = QVariantMap{{QStringLiteral("normRules"), rules}};
    return makeUsirNode(end, start, kind, std::nullopt, std::move(children), attrs);
}

inline UsirNode fileNode(const QStringList &lines, std::vector<UsirNode> decls)
{
    return makeUsirNode(lines.isEmpty() ? 0 : static_cast<int>(lines.size()) - 1, 0,
                        QStringLiteral("usir.file"), std::nullopt, std::move(decls));
}

// A toy front end: "fn NAME", "class NAME" or "enum NAME" opens a declaration that runs
// to the next line that is only "}"; "@rule=ID" on the opening line adds a rule; a
// first line "!" makes the source fail to parse.
inline std::optional<UsirNode> parseToy(const QString &source, const QString &language)
{
    const QStringList lines = source.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.first() == QLatin1String("!"))
        return std::nullopt;
    std::vector<UsirNode> decls;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList words = lines[i].trimmed().split(QLatin1Char(' '));
        static const QStringList openers{QStringLiteral("fn"), QStringLiteral("class"),
                                         QStringLiteral("enum")};
        if (words.size() < 2 || !openers.contains(words[0]))
            continue;
        int end = i;
        while (end < lines.size() && lines[end].trimmed() != QLatin1String("}"))
            ++end;
        if (end == lines.size())
            end = i;
        QStringList rules;
        for (const QString &w : words)
            if (w.startsWith(QLatin1String("@rule=")))
                rules.append(w.mid(6));
        const QString kind =
            QStringLiteral("usir.") +
            (words[0] == QLatin1String("fn") ? QStringLiteral("function") : words[0]);
        const QString name = words[1].section(QLatin1Char('('), 0, 0);
        decls.push_back(declNode(lines, kind, name, i, end, language, rules));
        i = end;
    }
    return makeUsirNode(usirFileEndLine(source), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(decls));
}

} // namespace quorvane::testing
