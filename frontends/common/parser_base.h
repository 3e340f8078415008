#pragma once

#include "front_end_error.h"
#include "parsed_decl.h"
#include "parsed_records.h"
#include "shared_line_digest.h"
#include "source_token.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// State and small moves every recursive-descent parser shares: a token list that ends
// with exactly one eof token, the current position (never past that token) and the
// two counts the acceptance gate reads.
// How an expression record is read where languages differ.
struct ExpressionForms
{
    bool conditionals = true;   // "c ? a : b" is read into its parts
    bool repeatedBangs = false; // "!" may stand again before the operand ("!!a")
};

class ParserBase
{
public:
    explicit ParserBase(TokenList tokens);
    virtual ~ParserBase() = default;

    const TokenList &tokens() const { return m_tokens; }
    int position() const { return m_pos; }
    void setPosition(int pos) { m_pos = pos; }
    int parsedCount() const { return m_parsed; }
    int failedCount() const { return m_failed; }

    const SourceToken &current() const { return m_tokens[m_pos]; }
    // Indices before the first token give it, those past the last give the last.
    const SourceToken &at(int index) const
    {
        if (index < 0)
            return m_tokens.front();
        if (index >= static_cast<int>(m_tokens.size()))
            return m_tokens.back();
        return m_tokens[index];
    }
    bool isAtEnd() const { return current().kind == TokKind::eof; }
    void advance()
    {
        if (!isAtEnd())
            ++m_pos;
    }
    // The token after the current one; the last token itself at the end.
    const SourceToken &peekNext() const { return at(m_pos + 1); }
    bool is(TokKind kind) const { return current().kind == kind; }
    bool isKeyword(const QString &word) const;
    bool isText(TokKind kind, const QString &text) const;
    // An operator token ("=" and "!" have kinds of their own) of that text.
    template <typename Text> bool isOperator(const Text &text) const
    {
        const TokKind k = current().kind;
        return (k == TokKind::op || k == TokKind::eq || k == TokKind::bang) &&
               current().text == text;
    }

    // A record of kind that starts on startLine.
    static ParsedDecl makeDecl(DeclKind kind, int startLine);
    // Past the keyword at the current token: a record of kind that starts on startLine.
    ParsedDecl beginDecl(DeclKind kind, int startLine);
    // An identifier at the current token names decl and is passed.
    virtual void takeName(ParsedDecl &decl);
    // beginDecl, then the name that follows the keyword.
    ParsedDecl beginNamedDecl(DeclKind kind, int startLine)
    {
        ParsedDecl d = beginDecl(kind, startLine);
        takeName(d);
        return d;
    }

    // At an open token: consumes through its matching close (or to eof), counting only
    // the two kinds. Does nothing elsewhere.
    // Passes the current token when it is of kind; tells whether it was.
    bool accept(TokKind kind)
    {
        if (!is(kind))
            return false;
        advance();
        return true;
    }
    // The current token's line; the token is passed when it is of kind.
    int endAt(TokKind kind)
    {
        const int line = current().line;
        accept(kind);
        return line;
    }
    void skipBalanced(TokKind open, TokKind close);
    // At "(", "[" or "{": past its balanced group. Elsewhere one token on.
    void skipAnyGroup();
    // Passes a parenthesis or bracket group, type arguments at "<", else one token.
    void skipTypePart();
    // Past one statement: up to and over its ";" outside braces, or through the brace
    // block it ends with; stops before a "}" that closes an enclosing block.
    void skipStatement();
    // Texts of tokens [from, to), one space between them, stopping at eof.
    QString joinTokens(int from, int to) const;
    // joinTokens of [from, to) without the tokens of the given ranges, which are sorted
    // and [from, to) each: a declaration's text outside the bodies that its statements
    // stand for.
    QString textOutside(int from, int to, const std::vector<std::pair<int, int>> &ranges) const;
    // At "{": the tokens up to the matching "}" (consumed, not collected) plus a
    // synthetic eof on the closing line. Elsewhere: just that eof; nothing moves.
    TokenList collectBlockTokens();
    // At "{": readBlock reads the block's tokens where they stand, as a parser of
    // collectBlockTokens() would read them (positions stay those of the whole list): the
    // matching "}", or the end where none closes the block, stands in meanwhile as the
    // list's end, on the line that list's end would have. Then on past that "}". Gives
    // that line. Elsewhere nothing is read and the current line is given.
    template <typename ReadBlock> int readBlockInPlace(ReadBlock &&readBlock)
    {
        if (!is(TokKind::lbrace))
            return current().line;
        const int open = m_pos;
        const int close = blockEnd(open);
        const bool closed = m_tokens[close].kind == TokKind::rbrace;
        const int endLine =
            closed || close == open + 1 ? m_tokens[close].line : m_tokens[close - 1].line;
        {
            const StandInEnd end(m_tokens[close], endLine);
            m_pos = open + 1;
            readBlock();
        }
        m_pos = closed ? close + 1 : close;
        return endLine;
    }

    // After a failed item: on to a token that isStop says starts an item, or past a "}"
    // that may close the failed one.
    template <typename IsStop> void recoverToItemStart(IsStop &&isStop)
    {
        while (!isAtEnd()) {
            if (isStop(current()))
                return;
            if (is(TokKind::rbrace)) {
                advance();
                return;
            }
            advance();
        }
    }

    // On over tokens, brackets nesting, to one that isStop says ends the run outside
    // every bracket (or to eof); a closer with nothing open is passed over.
    template <typename IsStop> void advanceToTopLevel(IsStop &&isStop)
    {
        int depth = 0;
        while (!isAtEnd() && !(depth == 0 && isStop(current()))) {
            if (isOpenBracket(current().kind))
                ++depth;
            else if (isCloseBracket(current().kind))
                depth = std::max(0, depth - 1);
            advance();
        }
    }

    // The first index of [from, to) outside every bracket at which isHit(index) holds,
    // else -1. Every such index up to it is asked, in order.
    template <typename IsHit> int findAtTopLevel(int from, int to, IsHit &&isHit) const
    {
        int depth = 0;
        for (int i = from; i < to; ++i) {
            const TokKind k = at(i).kind;
            if (isOpenBracket(k))
                ++depth;
            else if (isCloseBracket(k))
                --depth;
            else if (depth == 0 && isHit(i))
                return i;
        }
        return -1;
    }

    // Appends a statement that read tokens from before on; a stray token no statement
    // reads (a closing bracket) is kept as a statement of its own text, so that no
    // token goes unseen.
    void keepStatement(StmtList &statements, int before, StmtPtr statement);

    // Expressions of the languages with a conditional "c ? a : b" and a "!" negation.
    // At "(": the condition up to the matching ")" (both consumed, only parentheses
    // counted). Elsewhere the empty expression; nothing moves.
    ParsedExpr parseParenCondition();
    // The record of tokens [from, to): conditional parts for a top-level conditional, a
    // negated operand when a leading "!" applies to the whole of it.
    ParsedExpr buildExpressionRecord(int from, int to, int startLine, int endLine,
                                     ExpressionForms forms = {});
    // The text of the tokens [from, to) that a statement or an expression keeps.
    virtual QString statementText(int from, int to) const { return joinTokens(from, to); }
    // The operand that a leading "!" of [from, to) negates as a whole, without the
    // parentheses of a group that spans it; none where the "!" applies to a part only
    // ("!a && b"). repeatedBangs: "!" may stand again before the operand, "!!a" negating
    // "!a".
    std::optional<std::pair<int, int>> negatedOperand(int from, int to,
                                                      bool repeatedBangs = false) const;
    // Positions of the outermost "?" and its ":" in [from, to), or none.
    std::optional<std::pair<int, int>> findConditional(int from, int to) const;
    // At "<": past the type parameters or arguments it opens, where ">>" and ">>>" close
    // two and three; stops before a ";" or "{". skipGroups: a bracket or parenthesis
    // group inside is passed whole ("Fn(A) -> B", "[T; N]").
    void skipTypeParameters(bool skipGroups = false);

    // The top-level item loop: parseItem reads one item or none, skipBetween passes what
    // stands between items. Only the outermost loop counts items and catches errors: a
    // nested loop (a namespace body) lets them reach it, so a failing part is never
    // dropped silently from a declaration that survives. recover(before) moves on after
    // an item that began at before and failed. Outermost items get the digest of the
    // other tokens on their lines: those of the range the item was read from, or of the
    // range its parser gave it (tokenFrom, tokenTo) where the item's own tokens start
    // after what precedes them (attributes, modifiers).
    template <typename ParseItem, typename SkipBetween, typename Recover>
    std::vector<ParsedDecl> runItemLoop(bool outermost, ParseItem parseItem,
                                        SkipBetween skipBetween, Recover recover)
    {
        std::vector<ParsedDecl> items;
        std::vector<std::pair<int, int>> itemTokens;
        while (!isAtEnd()) {
            skipBetween();
            if (isAtEnd())
                break;
            const int before = m_pos;
            if (!outermost) {
                if (std::optional<ParsedDecl> item = parseItem())
                    items.push_back(std::move(*item));
                else if (m_pos == before)
                    advance();
                continue;
            }
            try {
                if (std::optional<ParsedDecl> item = parseItem()) {
                    item->endLine = std::max(item->endLine, endLineBefore(m_pos));
                    items.push_back(std::move(*item));
                    if (item->tokenTo > item->tokenFrom)
                        itemTokens.emplace_back(item->tokenFrom, item->tokenTo);
                    else
                        itemTokens.emplace_back(before, m_pos);
                    countParsed();
                } else if (m_pos == before) {
                    advance();
                }
            } catch (const FrontEndError &) {
                recoverFromFailedItem(before, [&] { recover(before); });
            }
        }
        if (outermost)
            setSharedLineDigests(items, itemTokens);
        return items;
    }

    // After an item that began at before failed: counted, then on by recover, and past
    // before in any case (recovery may stop on the very token the item began with).
    template <typename Recover> void recoverFromFailedItem(int before, Recover &&recover)
    {
        countFailed();
        recover();
        if (m_pos <= before) {
            m_pos = before;
            advance();
        }
    }
    // Each item gets the digest of the other tokens on its lines, those of its range.
    void setSharedLineDigests(std::vector<ParsedDecl> &items,
                              const std::vector<std::pair<int, int>> &ranges) const;

protected:
    // An eof token on line in place of the token at slot, which comes back when it goes.
    class StandInEnd
    {
    public:
        StandInEnd(SourceToken &slot, int line)
            : m_slot(slot)
            , m_saved(std::move(slot))
        {
            slot = SourceToken{TokKind::eof, QString(), line};
        }
        ~StandInEnd() { m_slot = std::move(m_saved); }
        StandInEnd(const StandInEnd &) = delete;
        StandInEnd &operator=(const StandInEnd &) = delete;

    private:
        SourceToken &m_slot;
        SourceToken m_saved;
    };
    // The index of the "}" that matches the "{" at open, or of the end where none does.
    int blockEnd(int open) const;

    // The line on which the token before pos ends: a literal may go on over lines, and
    // a directive over its continuation lines; the item it ends owns them.
    int endLineBefore(int pos) const;

    void countParsed() { ++m_parsed; }
    void countFailed() { ++m_failed; }

    TokenList m_tokens;
    int m_pos = 0;
    int m_parsed = 0;
    int m_failed = 0;
    int m_depth = 0; // recursion depth of the nested steps
};

// The gate every entry applies: too many abandoned top-level items reject the parse.
bool passesAcceptanceGate(int parsed, int failed);

// 0 for the empty text, else 1 + the number of line feeds.
int sourceLineCount(const QString &text);

// True when brackets of any kind, and indentation, nest deeper than the recursion bound
// anywhere in the list. Entries reject such a text at once: no declaration of it could be read
// whole, and the flat scans over it would repeat at every level.
bool nestsTooDeep(const TokenList &tokens);

// True when tokens [from, to) form one operand: a parenthesised group, or a name
// (or this/super) followed only by member accesses, index groups and calls.
bool isSingleOperand(const TokenList &tokens, int from, int to);

} // namespace quorvane
