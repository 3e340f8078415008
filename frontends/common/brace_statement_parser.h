#pragma once

#include "parser_base.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// How the brace languages' statements differ where they are read alike.
struct StatementForms
{
    // The line a token range reaches: its last token's own line, the lines of its
    // last token's text (a literal over lines), or the last line the tokenizer gave the
    // token (a directive with its continuation lines).
    enum class LastLine { tokenLine, textLines, tokenLastLine };
    LastLine lastLine = LastLine::textLines;
    // A ")" or "]" no bracket opened ends a statement kept as tokens (and is one of its
    // own), rather than going into its text.
    bool strayCloserEndsStatement = false;
    // A "," outside brackets ends a returned value.
    bool commaEndsExpression = false;
    // A loop body without braces records "while-noblock".
    bool marksUnbracedWhile = true;
    // "else if" keeps the if as the else branch instead of a block around it.
    bool elseIfStaysBare = false;
    // "if constexpr (c)": the test is kept as written, never negated.
    bool constexprIf = false;
    // A "return" before "}" or the end ends on that token's line.
    bool bareReturnEndsAtNext = false;
    // The ";" after a returned value is its last line.
    bool returnEndsAtSemicolon = true;
};

// Statement reading shared by the brace languages: blocks, if, while, do and for loops
// and returns as records, every other statement kept as its tokens. A language adds
// its own statements in parseOwnStatement, replaces the forms its grammar writes
// otherwise (a header without parentheses) and says which for headers loop over a
// sequence; the table of forms holds the small differences.
class BraceStatementParser : public ParserBase
{
public:
    explicit BraceStatementParser(TokenList tokens, int depth = 0, StatementForms forms = {});

    // One statement; nothing only at eof or where no statement starts (a stray closing
    // bracket). Blocks, if, while, do, for and return become their records, everything
    // else its tokens.
    StmtPtr parseStatement();
    // The statements up to eof. Errors are not swallowed: a body cut short would let a
    // changed function pass for an unchanged one, so the whole item fails instead.
    StmtList parseStatementList();
    // A value up to a ";" or a closing bracket outside brackets (or a "," where the
    // forms say so). A "," in type arguments ("new HashMap<K, V>()") is inside them.
    ParsedExpr parseExpression();

protected:
    // The statements of a body token list, read by a fresh parser of the language that
    // shares the nesting depth.
    template <typename Parser> StmtList parseBodyWith(TokenList body) const
    {
        Parser inner(std::move(body), m_depth);
        return inner.parseStatementList();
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
        return endAt(TokKind::rbrace);
    }

    // The constants of an enum body, from after its "{" up to its "}", a ";" or eof (left
    // current): skipBefore passes what may stand before a constant (true: look again),
    // each constant's name goes into the declaration's member names and skipRest passes
    // what follows it. Everything else of them stays in the enum's header text.
    template <typename SkipBefore, typename SkipRest>
    void readEnumConstants(ParsedDecl &decl, SkipBefore &&skipBefore, SkipRest &&skipRest)
    {
        while (!isAtEnd() && !is(TokKind::rbrace) && !is(TokKind::semi)) {
            if (skipBefore())
                continue;
            if (!is(TokKind::ident)) {
                if (!isAtEnd() && !is(TokKind::rbrace) && !is(TokKind::semi))
                    advance();
                continue;
            }
            decl.memberNames.append(current().text);
            advance();
            skipRest();
        }
    }
    // The statements of a body token list, read by a parser of the language.
    virtual StmtList parseStatementsOf(TokenList body) = 0;
    // At "{": a function body, read into the declaration's statements up to its "}"; its
    // end line is the declaration's, its token range goes into ranges.
    void readBody(ParsedDecl &decl, std::vector<std::pair<int, int>> &ranges);
    // readBody for a language whose bodies this parser reads as a fresh one would (no
    // state of its own goes into them): the statements are read where they stand, with
    // no copy of the body's tokens.
    void readBodyInPlace(ParsedDecl &decl, std::vector<std::pair<int, int>> &ranges);
    // A statement of the language's own at the current token (at line), read before
    // the shared forms; none where the shared forms read it.
    virtual StmtPtr parseOwnStatement(int line)
    {
        (void)line;
        return nullptr;
    }
    // Reads the next statement of a list into statements; a stray token no statement
    // reads is kept as its text.
    virtual void appendNextStatement(StmtList &statements);
    // The statement at the current token, kept as its tokens, ends with its first block
    // (a try or switch statement) rather than at a ";".
    virtual bool statementEndsWithBlock() const { return false; }
    // "if (!c) a else b" is read as "if (c) b else a" ("if-neg-swap"), for languages that
    // rewrite there rather than in the normaliser.
    virtual bool swapsNegatedIf() const { return false; }
    // The rule id of a for loop over a sequence when [from, to) is such a header.
    virtual std::optional<QString> forEachRule(int from, int to) const
    {
        (void)from;
        (void)to;
        return std::nullopt;
    }
    // The current token opens a further clause of a try statement.
    virtual bool atTryClause() const;
    // The record of the expression of tokens [from, to).
    virtual ParsedExpr expressionRecord(int from, int to, int startLine, int endLine)
    {
        return buildExpressionRecord(from, to, startLine, endLine);
    }

    // The last line the tokens [from, to) reach, by the forms' measure; fallback for
    // none.
    virtual int lastLineOf(int from, int to, int fallback) const;
    // Ends a declaration read from token from up to here: its end line reaches its last
    // token, and its text is the tokens outside the member ranges.
    void finishDecl(ParsedDecl &decl, int from, std::vector<std::pair<int, int>> ranges) const;
    // Skips a member without a name: up to a ";" or past its brace group.
    void skipMember();
    // Passes tokens up to a ";" outside brackets (not consumed), or to a "}" that closes
    // the enclosing body.
    void skipToDeclarationEnd();

    StmtPtr parseBlock();
    virtual StmtPtr parseSingleStatement(int fallbackLine);
    virtual StmtPtr parseIf();
    virtual StmtPtr parseWhile();
    // The test stays after the body: the body runs once before it.
    StmtPtr parseDoWhile();
    // The header is the loop's condition as written; only a loop with nothing but a test
    // is a while on that test.
    virtual StmtPtr parseFor();
    // At "(": past it, the tokens up to its matching ")" and that ")"; the range of the
    // tokens inside. Elsewhere the empty range here; nothing moves.
    std::pair<int, int> readForHeader();
    StmtPtr parseReturn();
    // Tokens up to a ";" outside brackets, or up to a "}" closing the enclosing block;
    // endsWithBlock: also up to the end of the first block (a try with its clauses).
    // Nothing where no token is read.
    StmtPtr scanStatement(int startLine, bool endsWithBlock);

    StatementForms m_forms;
};

// The statement itself when it is a block, else a block holding it.
StmtPtr wrapInBlock(const StmtPtr &s);

} // namespace quorvane
