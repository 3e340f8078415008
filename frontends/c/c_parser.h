#pragma once

#include "frontends/common/brace_statement_parser.h"
#include "frontends/common/parsed_decl.h"

#include <optional>
#include <vector>

namespace quorvane {

// The recursive-descent parser of C and C++: top-level declarations, struct fields,
// class and namespace members, and the statements of function bodies. Shallow: it
// finds declarations, their names and their lines, and keeps every token it does not
// understand as declaration or statement text.
class CParser : public BraceStatementParser
{
public:
    CParser(TokenList tokens, bool cppMode, int depth = 0);

    bool cppMode() const { return m_cpp; }

    // The top-level item loop. Only the outermost loop counts items and catches errors:
    // a nested loop (a namespace body) lets them reach it, so a failing part is never
    // dropped silently from a declaration that survives.
    std::vector<ParsedDecl> parseItems(bool outermost = true);
    std::optional<ParsedDecl> parseItem();

    // Statements of a body token list, read by a fresh parser.
    StmtList parseStatementsOf(TokenList body) override;

private:
    std::optional<ParsedDecl> parseItemAt();
    std::optional<ParsedDecl> parseCppMember(bool inClassBody);
    std::optional<ParsedDecl> parseFinished(bool cppMember, bool inClassBody);
    void finish(ParsedDecl &decl, int from) const;

    ParsedDecl directiveDecl();
    std::optional<ParsedDecl> linkageDecl(int start);
    std::optional<ParsedDecl> parseFunctionOrVariable(int start, int itemFrom);
    // The declared name: the last identifier before the declarator's "(", "=", ";", ",",
    // "[" or "{"; in C++ also qualified names, destructors and operators.
    std::optional<QString> parseDeclaratorName(int itemFrom);
    std::optional<QString> nameAtParen(std::optional<QString> name,
                                       const std::optional<QString> &previous, int itemFrom);
    ParsedDecl parseDeclarationRest(int start, const std::optional<QString> &name, int itemFrom);
    // A C struct, union or enum, with a body or as the type of what it declares.
    ParsedDecl parseTagged(int start, int itemFrom);
    void parseEnumBody(ParsedDecl &decl);
    void skipDeclarators();
    void skipOldStyleParameters(int paramsFrom);
    void parseStructFields(ParsedDecl &decl);
    std::optional<ParsedDecl> parseField(int line);
    ParsedDecl parseTypedef(int start);
    std::optional<QString> parseTypedefName();
    ParsedDecl parseCppEnum(int start);
    ParsedDecl parseCppClass(int start);
    void parseClassBody(ParsedDecl &decl);
    ParsedDecl parseUsing(int start);
    ParsedDecl parseNamespace(int start);
    std::optional<ParsedDecl> parseTemplate(int start, bool inClassBody);
    void skipTemplateArguments();
    QString parseOperatorName();
    void skipAttributes();
    bool isDirective() const;
    bool isOperator(const QString &text) const;

    // Directives stand as statements of their own.
    StmtPtr parseOwnStatement(int line) override;
    // Jumps, switch, try and catch end with their first block.
    bool statementEndsWithBlock() const override;
    // A C++ try statement ends with its block; each handler is a statement of its own.
    bool atTryClause() const override { return false; }

    bool m_cpp = false;
};

} // namespace quorvane
