#pragma once

#include "frontends/common/brace_statement_parser.h"
#include "frontends/common/parsed_decl.h"

#include <optional>
#include <vector>

namespace quorvane {

// The recursive-descent parser of JavaScript and TypeScript: top-level declarations,
// class members, and the statements of function bodies. Shallow: what no rule knows is
// skipped at the top level and kept as statement text inside bodies.
class JavaScriptParser : public BraceStatementParser
{
public:
    JavaScriptParser(TokenList tokens, bool typeScriptMode, int depth = 0);

    bool typeScriptMode() const { return m_typeScript; }

    // The top-level item loop. Only the outermost loop counts items and catches
    // errors: a nested loop lets them reach it, so a failing part is never dropped
    // silently from a declaration that survives.
    std::vector<ParsedDecl> parseItems(bool outermost = true);
    std::optional<ParsedDecl> parseItem();
    void recoverToNextItem();

    // Statements of a body token list, read by a fresh parser.
    StmtList parseStatementsOf(TokenList body) override;

private:
    std::optional<ParsedDecl> parseItemAt();
    ParsedDecl parseImport(int start);
    ParsedDecl parseExport(int start);
    ParsedDecl parseFunction(int start);
    ParsedDecl parseVariable(int start, bool constant);
    std::optional<ParsedDecl> tryArrowFunction(int start, const std::optional<QString> &name);
    ParsedDecl parseClassBody(int start);
    std::optional<ParsedDecl> parseClassMember();
    // An item that a keyword opens, the word that may stand before that keyword ("async
    // function", "abstract class", "const enum"), and the item's reader.
    struct KeywordItem
    {
        const char *before;
        const char *keyword;
        ParsedDecl (JavaScriptParser::*read)(int start);
    };
    // The item of the first entry whose words stand at the current token; none when none do.
    template <size_t N>
    std::optional<ParsedDecl> parseKeywordItem(int start, const KeywordItem (&items)[N]);
    std::optional<ParsedDecl> parseTypeScriptItem(int start);
    ParsedDecl parseDeclare(int start);
    ParsedDecl parseInterface(int start);
    ParsedDecl parseEnum(int start);
    ParsedDecl parseNamespace(int start);
    ParsedDecl parseTypeAlias(int start);
    // A declaration without a body ends with its ";" (passed), else on its first line.
    int endWithoutBody(int start);

    void skipDecorator();
    int skipExpression();
    void skipToStatementEnd();
    void skipTypeAnnotation();
    // Walks an import or re-export clause; the source text, and end updated.
    QString walkModuleClause(int &end);

    // Skips empty statements; puts a for loop's initialiser before the loop.
    void appendNextStatement(StmtList &statements) override;
    StmtPtr parseSingleStatement(int fallbackLine) override;
    // Jumps, throw, try, catch, finally and switch end with their first block.
    bool statementEndsWithBlock() const override;
    bool atTryClause() const override { return false; }
    StmtPtr parseFor() override;

    void finishDecl(ParsedDecl &decl, int fromPos) const;

    bool m_typeScript = false;
    // A for loop that rewrites into two statements (its initialiser, then the loop)
    // hands the first one here for the enclosing list.
    StmtPtr m_pendingBefore;
};

} // namespace quorvane
