#pragma once

#include "parser_base.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// Statement reading shared by the brace languages whose function bodies are copied out
// as token lists (Java, Dart): blocks, if, while, do and for loops and returns as
// records, every other statement kept as its tokens. Each language dispatches its own
// statement keywords in parseStatement and says which for headers loop over a sequence.
class BraceStatementParser : public ParserBase
{
public:
    explicit BraceStatementParser(TokenList tokens, int depth = 0);
    virtual ~BraceStatementParser() = default;

    // One statement; nothing only at eof. Blocks, if, while, do, for and return become
    // their records, everything else its tokens.
    StmtPtr parseStatement();

protected:
    // The statements of a body token list, read by a fresh parser of the language that
    // shares the nesting depth. Errors are not swallowed: a body cut short would let a
    // changed function pass for an unchanged one, so the whole item fails instead.
    template <typename Parser> StmtList parseBodyWith(TokenList body) const
    {
        Parser inner(std::move(body), m_depth);
        StmtList statements;
        while (!inner.isAtEnd()) {
            const int before = inner.position();
            StmtPtr s = inner.parseStatement();
            if (s && inner.position() > before) {
                statements.push_back(std::move(s));
            } else if (inner.position() == before) {
                // A stray closing brace: kept as text so that no token goes unseen.
                const SourceToken &t = inner.current();
                statements.push_back(makeExprStmt(t.line, t.line, t.text));
                inner.advance();
            }
        }
        return statements;
    }

    // The member loop of a type body, from after its "{" up to its "}" or eof (left
    // current): each member parseMember gives is kept with its token range, and nothing
    // given without progress skips one token.
    template <typename Member, typename Parse>
    void parseMemberLoop(std::vector<Member> &members, std::vector<std::pair<int, int>> &ranges,
                         Parse &&parseMember)
    {
        while (!isAtEnd() && !is(TokKind::rbrace)) {
            const int before = m_pos;
            if (std::optional<Member> member = parseMember()) {
                ranges.emplace_back(before, m_pos);
                members.push_back(std::move(*member));
            } else if (m_pos == before) {
                advance();
            }
        }
    }

    // A type's body: at ";" none, at "{" the members that readMembers reads up to the
    // closing "}", elsewhere none. Gives the declaration's end line; the ";" or "}" is
    // consumed.
    template <typename ReadMembers> int readTypeBody(int startLine, ReadMembers &&readMembers)
    {
        if (is(TokKind::semi)) {
            const int end = current().line;
            advance();
            return end;
        }
        if (!is(TokKind::lbrace))
            return startLine;
        advance();
        readMembers();
        const int end = current().line;
        if (is(TokKind::rbrace))
            advance();
        return end;
    }

    // The statement at the current token, kept as its tokens, ends with its first block
    // (a try or switch statement) rather than at a ";".
    virtual bool statementEndsWithBlock() const = 0;
    // "if (!c) a else b" is read as "if (c) b else a" ("if-neg-swap"), for languages that
    // rewrite there rather than in the normaliser.
    virtual bool swapsNegatedIf() const { return false; }
    // The rule id of a for loop over a sequence when [from, to) is such a header.
    virtual std::optional<QString> forEachRule(int from, int to) const = 0;
    // The current token opens a further clause of a try statement.
    virtual bool atTryClause() const;

    // The last line the tokens [from, to) reach (a literal may run over lines).
    int lastLineOf(int from, int to, int fallback) const;
    // Skips a member without a name: up to a ";" or past its brace group.
    void skipMember();
    // Passes tokens up to a ";" outside brackets (not consumed), or to a "}" that closes
    // the enclosing body.
    void skipToDeclarationEnd();

    StmtPtr parseBlock();
    StmtPtr parseSingleStatement(int fallbackLine);
    StmtPtr parseIf();
    StmtPtr parseWhile();
    // The test stays after the body: the body runs once before it.
    StmtPtr parseDoWhile();
    // The header is the loop's condition as written; only a loop with nothing but a test
    // is a while on that test.
    StmtPtr parseFor();
    StmtPtr parseReturn();
    // Tokens up to a ";" outside brackets, or up to a "}" closing the enclosing block;
    // endsWithBlock: also up to the end of the first block (a try with its clauses).
    StmtPtr scanStatement(int startLine, bool endsWithBlock);
    // A value up to a ";" or a closing bracket outside brackets. A "," there belongs to
    // type arguments ("new HashMap<K, V>()", "<K, V>{}") and does not end it.
    ParsedExpr parseExpression();
};

// The statement itself when it is a block, else a block holding it.
StmtPtr wrapInBlock(const StmtPtr &s);

} // namespace quorvane
