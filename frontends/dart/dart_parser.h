#pragma once

#include "dart_decls.h"
#include "frontends/common/parser_base.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// The recursive-descent parser of Dart: directives, classes, mixins, extensions, enums,
// typedefs, functions and variables, the members of type bodies, and the statements of
// function bodies. Shallow: it finds where declarations begin and end and keeps every
// token of them, without checking Dart syntax. It turns "if (!c) a else b" into
// "if (c) b else a" while it reads the if.
class DartParser : public ParserBase
{
public:
    explicit DartParser(TokenList tokens, int depth = 0);

    // The top-level item loop; it alone counts items and catches errors, so a member
    // or body that fails abandons its whole item rather than vanishing from it.
    std::vector<DartDecl> parseItems();
    std::optional<DartDecl> parseItem();
    void recoverToNextItem();

    StmtList parseStatementsOf(TokenList body);
    StmtPtr parseStatement();

    bool isOperator(const QString &text) const;
    void skipAnnotation();
    void skipTypeArguments() { skipTypeParameters(); }

private:
    struct MemberHead
    {
        std::optional<QString> name;
        bool withParameters = true; // false for a getter
    };

    void skipModifiers(bool member);
    // "sealed", "base", "interface", "final" and "abstract" before "class" or "mixin".
    bool atClassModifiers() const;
    // A modifier word followed by what follows a name: the word is the member's name.
    bool isBuiltInName() const;
    DartDecl parseDirective(int from, int startLine);
    DartDecl parseTypedef(int from, int startLine);
    DartDecl parseEnum(int from, int startLine);
    DartDecl parseClassBody(int from, int startLine);
    // The member loop of a type body, from after its "{"; leaves "}" or eof current.
    void parseMembers(DartDecl &decl, std::vector<std::pair<int, int>> &memberRanges);
    std::optional<DartDecl> parseClassMember();
    std::optional<DartDecl> parseFunctionOrVariable(int from, int startLine);
    std::optional<MemberHead> scanMemberName();
    void parseMemberTail(DartDecl &decl, bool withParameters,
                         std::vector<std::pair<int, int>> &bodyRange);
    void skipMember();
    // Passes tokens up to a ";" outside brackets (not consumed), or to a "}" that closes
    // the enclosing body.
    void skipToDeclarationEnd();
    // Sets the end line to the last line the tokens [from, position) reach (a string
    // may run over lines) and the header to the tokens outside the given ranges.
    void finishDecl(DartDecl &decl, int from, std::vector<std::pair<int, int>> ranges) const;
    int lastLineOf(int from, int to, int fallback) const;

    StmtPtr parseBlock();
    StmtPtr parseSingleStatement(int fallbackLine);
    StmtPtr parseIf();
    StmtPtr parseWhile();
    StmtPtr parseDoWhile();
    StmtPtr parseFor();
    StmtPtr parseReturn();
    // Tokens up to a ";" outside brackets, or up to a "}" closing the enclosing block;
    // endsWithBlock: also up to the end of the first block (switch, try with its
    // clauses, await for).
    StmtPtr scanStatement(int startLine, bool endsWithBlock);
    ParsedExpr parseExpression();
};

// A directive's string without its "r" and quotes.
QString dartStringContent(const QString &literal);

} // namespace quorvane
