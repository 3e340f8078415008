#pragma once

#include "frontends/common/brace_statement_parser.h"
#include "frontends/common/parsed_decl.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// The recursive-descent parser of Rust: items, impl and trait members, struct fields,
// and the statements of function bodies. Shallow: it looks for the keywords that open
// declarations and skips balanced groups; what no rule reads stays in the enclosing
// declaration's header text or, at the top level, between declarations.
class RustParser : public BraceStatementParser
{
public:
    explicit RustParser(TokenList tokens, int depth = 0);

    // The item loop. Only the outermost loop counts items and catches errors: a nested
    // loop lets them reach it, so that a part that failed is never dropped silently from
    // a declaration that survives.
    std::vector<ParsedDecl> parseItems(bool outermost = true);
    std::optional<ParsedDecl> parseItem();
    void recoverToNextItem();

    // Statements of a body token list, read by a fresh parser.
    StmtList parseStatementsOf(TokenList body) override;

private:
    // Reads the declaration at its keyword and fills in its token range and header.
    std::optional<ParsedDecl> parseDeclarationAt(bool member);
    std::optional<ParsedDecl> dispatchItem();
    std::optional<ParsedDecl> dispatchMember();
    // Past the keyword: the record of that kind starting on the given line.

    ParsedDecl parseUse(int start);
    std::optional<ParsedDecl> parseExtern(int start);
    ParsedDecl parseFn(int start);
    ParsedDecl parseStruct(int start);
    // Fields from `{` to its brace, where the declaration then ends.
    void parseFields(ParsedDecl &decl);
    void skipFieldType();
    ParsedDecl parseEnum(int start);
    ParsedDecl parseTrait(int start);
    ParsedDecl parseImpl(int start);
    // Members from `{` to its brace, where the declaration then ends.
    void parseImplBody(ParsedDecl &decl);
    ParsedDecl parseMod(int start);
    ParsedDecl parseTypeAlias(int start);
    ParsedDecl parseConstOrStatic(int start, bool constant);
    ParsedDecl parseMacroRules(int start);
    void takeName(ParsedDecl &decl) override;

    bool isOp(const char *text) const { return isOperator(QLatin1String(text)); }
    void skipAttributes();
    void skipModifiers();
    QString collectValueText();

    // Attributes, labels, loop, match and unsafe blocks.
    StmtPtr parseOwnStatement(int line) override;
    StmtPtr parseAttributeStatement();
    // Rust's headers stand without parentheses; "if let" and "while let" bind.
    StmtPtr parseIf() override;
    StmtPtr parseWhile() override;
    StmtPtr parseFor() override;
    StmtPtr parseLoop();
    StmtPtr parseBracedStatement();
    StmtPtr blockOrEmpty(int line);
    // A loop or if header up to its body's "{". A pattern before "in" or "=" (after
    // "for" or "let") is read whole, braces included, and kept in the text.
    ParsedExpr parseCondition(const QString &patternEnd = QString());
    // The condition of an if or while; after "let", with the let rule recorded.
    ParsedExpr parseLetOrCondition(QStringList &ids, const QString &letRule);
    ParsedExpr expressionRecord(int from, int to, int startLine, int endLine) override;
};

} // namespace quorvane
