// Prints the syntax tree every front end builds of each file named on standard input
// (one "LANGUAGE PATH" a line): every node's kind, value, lines, attributes and hash,
// indented by depth. Not part of the product: frontend_trees.sh runs it over the real
// version pairs, so that a change of a front end can be checked to keep every tree.

#include "engine/front_end_registry.h"
#include "engine/text_decoding.h"
#include "frontends/registration/built_in_front_ends.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

using namespace quorvane;

namespace {

void printNode(QTextStream &out, const UsirNode &node, int depth)
{
    out << QString(depth * 2, QLatin1Char(' ')) << node.kind << ' ' << node.startLine + 1 << '-'
        << node.endLine + 1 << ' ' << QString::number(node.hash, 16);
    if (node.value)
        out << " = " << QString(*node.value).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    if (node.attrs)
        for (auto it = node.attrs->cbegin(); it != node.attrs->cend(); ++it)
            out << " [" << it.key() << ": " << it.value().toStringList().join(QLatin1Char(','))
                << it.value().toString() << ']';
    out << '\n';
    for (const UsirNode &child : node.children)
        printNode(out, child, depth + 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerBuiltInFrontEnds();
    QTextStream in(stdin);
    QTextStream out(stdout);
    QString line;
    while (in.readLineInto(&line)) {
        const int space = line.indexOf(QLatin1Char(' '));
        if (space < 0)
            continue;
        const QString language = line.left(space);
        const QString path = line.mid(space + 1);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const DecodedText text = decodeTextBytes(file.readAll());
        out << "== " << language << ' ' << path << '\n';
        const std::optional<UsirNode> tree =
            parseSourceToUsir(language, text.lines.join(QLatin1Char('\n')));
        if (tree)
            printNode(out, *tree, 0);
        else
            out << "no tree\n";
    }
    return 0;
}
