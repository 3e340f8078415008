// The statement level of the C and C++ parser: what C adds to the shared brace
// statements.
#include "c_parser.h"

namespace quorvane {

namespace {

// An "else" reaches this list when parseIf has not taken it with its "if"; it is then scanned as a
// statement that ends with its block.
bool isJumpWord(const QString &w)
{
    static const QStringList words = {QStringLiteral("break"), QStringLiteral("continue"),
                                      QStringLiteral("goto"),  QStringLiteral("switch"),
                                      QStringLiteral("case"),  QStringLiteral("default"),
                                      QStringLiteral("try"),   QStringLiteral("catch"),
                                      QStringLiteral("throw"), QStringLiteral("else")};
    return words.contains(w);
}

} // namespace

StmtList CParser::parseStatementsOf(TokenList body)
{
    // The current depth goes along, so nested bodies keep counting from it instead of from zero.
    CParser inner(std::move(body), m_cpp, m_depth);
    return inner.parseStatementList();
}

StmtPtr CParser::parseOwnStatement(int line)
{
    if (!isDirective())
        return nullptr;
    StmtPtr s = makeExprStmt(line, current().lastLine(), current().text);
    advance();
    return s;
}

bool CParser::statementEndsWithBlock() const
{
    // So "switch (x) { ... } y();" gives two statements, while "int a[] = {1}, b;" runs on to its
    // semicolon.
    return is(TokKind::keyword) && isJumpWord(current().text);
}

} // namespace quorvane
