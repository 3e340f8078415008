#pragma once

#include "frontends/common/brace_statement_parser.h"
#include "frontends/common/parsed_decl.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// The recursive-descent parser of Dart: directives, classes, mixins, extensions, enums,
// typedefs, functions and variables, the members of type bodies, and the statements of
// function bodies. Shallow: it finds where declarations begin and end and keeps every
// token of them, without checking Dart syntax. It turns "if (!c) a else b" into
// "if (c) b else a" while it reads the if.
class DartParser : public BraceStatementParser
{
public:
    explicit DartParser(TokenList tokens, int depth = 0);

    // The top-level item loop; it alone counts items and catches errors, so a member
    // or body that fails abandons its whole item rather than vanishing from it.
    std::vector<ParsedDecl> parseItems();
    std::optional<ParsedDecl> parseItem();
    void recoverToNextItem();

    StmtList parseStatementsOf(TokenList body) override;

    void skipAnnotation();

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
    ParsedDecl parseDirective(int from, int startLine);
    ParsedDecl parseTypedef(int from, int startLine);
    ParsedDecl parseEnum(int from, int startLine);
    ParsedDecl parseClassBody(int from, int startLine);
    // The member loop of a type body, from after its "{"; leaves "}" or eof current.
    void parseMembers(ParsedDecl &decl, std::vector<std::pair<int, int>> &memberRanges);
    std::optional<ParsedDecl> parseClassMember();
    std::optional<ParsedDecl> parseFunctionOrVariable(int from, int startLine);
    std::optional<MemberHead> scanMemberName();
    void parseMemberTail(ParsedDecl &decl, bool withParameters,
                         std::vector<std::pair<int, int>> &bodyRange);
    // Ends a directive or typedef at its ";" (or eof), which is consumed.
    void endAtSemicolon(ParsedDecl &decl, int from);

    // try, switch and await for run to the end of their block.
    bool statementEndsWithBlock() const override;
    bool swapsNegatedIf() const override { return true; }
    // A for header with "in" outside brackets before any ";".
    std::optional<QString> forEachRule(int from, int to) const override;
    // A try runs on through its on, catch and finally clauses.
    bool atTryClause() const override;
};

// A directive's string without its "r" and quotes.
QString dartStringContent(const QString &literal);

} // namespace quorvane
