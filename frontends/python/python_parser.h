#pragma once

#include "frontends/common/parsed_decl.h"
#include "frontends/common/parser_base.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// The recursive-descent parser of Python: top-level declarations, class members and
// the statements of function bodies, with blocks found through the newline, indent
// and dedent tokens. Shallow: what no rule reads is skipped at the top level (those
// lines are compared as text) and kept as statement text inside bodies.
class PythonParser : public ParserBase
{
public:
    explicit PythonParser(TokenList tokens);

    // The top-level item loop; an error abandons one item, which is counted.
    std::vector<ParsedDecl> parseItems();
    std::optional<ParsedDecl> parseItem();

    StmtPtr parseStatement();
    ParsedExpr buildExpression(int from, int to, int startLine, int endLine);

private:
    QStringList parseDecorators();
    // At "def" or "class": the record with its lines and name.
    // A function's or class's decorators become its annotations, white space collapsed.
    static void addDecorators(ParsedDecl &decl, const QStringList &decorators);
    ParsedDecl startDeclaration(DeclKind kind, int start);
    ParsedDecl parseFunction(int start);
    ParsedDecl parseClass(int start);
    ParsedDecl parseImport(int start);
    std::optional<ParsedDecl> parseVariable(int start);
    void parseClassBody(ParsedDecl &decl);
    std::optional<ParsedDecl> parseClassMember();
    static ParsedDecl statementEntry(StmtPtr statement);
    // The header text and end line of a declaration that began at fromPos.
    void finishDecl(ParsedDecl &decl, int fromPos) const;

    // The body after a ":": (end line, statements).
    std::pair<int, StmtList> parseBlock(int headerLine);
    StmtPtr parseSuite(int start);
    StmtPtr parseIf();
    StmtPtr parseWhile();
    StmtPtr parseFor();
    StmtPtr parseReturn();
    StmtPtr parseSimpleStatement();
    StmtPtr parseIndentedBlock();
    // After an indent: the statements through the dedent that closes it, end raised to
    // the last line they reach.
    void readStatementsToDedent(StmtList &statements, int &end);
    ParsedExpr parseCondition();
    ParsedExpr parseExpressionToEnd();
    ParsedExpr expressionOver(int from, int to, int fallbackLine);
    ParsedExpr buildExpression(int from, int to, int startLine, int endLine, bool knownPlain);

    // Steps over a ";" that separates statements on one line, then over a newline.
    void endSimpleStatement();
    // Over a header to its ":" (or the line's end) at bracket depth 0.
    void skipToHeaderColon();
    void skipLine();
    int skipToLineEnd();
    // At an indent: through the dedent that closes it.
    void skipIndentedBlock();
    void skipBlankLines();
    // The last line that the text tokens before position `to` reach (a literal may
    // run over lines); fallback when there are none since `from`.
    int lastTextLine(int from, int to, int fallback) const;
    bool isStatementSeparator() const;
    // The count of tokens inside when [from, to) is one parenthesised group that is no
    // tuple, else 0.
    int parenthesisedWhole(int from, int to) const;
    // The texts of the tokens [from, to) that stand in the text, one space apart.
    QString visibleText(int from, int to) const;
};

} // namespace quorvane
