/*
 * Checks the parts that front ends share, without parsing any language. Token lists and statement
 * records are built by hand and given straight to the token cursor, the line digests, the
 * statement normaliser and the tree builder. Normaliser tests compare either record pointers,
 * which shows what was left alone, or the compact text that show() makes. Rule ids gather in a
 * list that the caller owns and passes in, so the tests read it after the calls. Lines count from
 * one in tokens and records, and from zero in the built tree.
 */
#include "frontends/common/parser_base.h"
#include "frontends/common/shared_line_digest.h"
#include "frontends/common/statement_normaliser.h"
#include "frontends/common/usir_statement_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane {
namespace {

// The line defaults to 1, so only tests that look at lines need to give one.
SourceToken tok(TokKind kind, const char *text, int line = 1)
{
    return SourceToken{kind, QString::fromUtf8(text), line};
}

TEST(FrontEndFrame, AcceptanceGateAndLineCount)
{
    // The limit lies between the second and third rows: one failure beside nine parsed items
    // passes, one beside eight does not. A text with no items at all passes, while a single
    // failure with nothing parsed is refused.
    struct Case
    {
        int parsed, failed;
        bool accepted;
    } cases[] = {{0, 0, true},  {9, 1, true},  {8, 1, false},
                 {8, 2, false}, {0, 1, false}, {1, 0, true}};
    for (const Case &c : cases)
        EXPECT_EQ(passesAcceptanceGate(c.parsed, c.failed), c.accepted)
            << c.parsed << "/" << c.failed;
    // Empty text has no lines; other text has one more than its line feeds. A feed at the end
    // therefore opens another line, and "\r\n" counts once because only the feed is counted.
    EXPECT_EQ(sourceLineCount(QString()), 0);
    EXPECT_EQ(sourceLineCount(QStringLiteral("a")), 1);
    EXPECT_EQ(sourceLineCount(QStringLiteral("a\n")), 2);
    EXPECT_EQ(sourceLineCount(QStringLiteral("a\r\nb")), 2);
}

// Whole texts are counted eight units at a time: feeds anywhere in a group or in the
// tail, units that only look alike, and more feeds than one count lane holds.
TEST(FrontEndFrame, LineCountOfLongTexts)
{
    // Twelve units, four of them feeds. U+0A0A, U+0A00 and U+010A each contain the byte 0x0A
    // without being a feed, so a count by bytes would go wrong. As twelve is no multiple of eight,
    // each repeat also shifts the feeds within their groups.
    const QString pattern = QStringLiteral("a\nb\r\n\u0a0a\u0a00cd\n\n\u010a");
    // Lengths 1 to 36 give every tail from zero to seven units, behind zero to four full groups.
    for (int length = 1; length <= 3 * pattern.size(); ++length) {
        const QString text = pattern.repeated(3).left(length);
        EXPECT_EQ(sourceLineCount(text), 1 + text.count(QLatin1Char('\n'))) << length;
    }
    // This makes 0x7fff groups of eight, one group more, and a tail of five: 262149 units, each of
    // them a feed, so every lane counts up in every group.
    const QString feeds(8 * 0x7fff + 13, QLatin1Char('\n'));
    EXPECT_EQ(sourceLineCount(feeds), 1 + feeds.size());
    const QString mixed = pattern.repeated(40000);
    EXPECT_EQ(sourceLineCount(mixed), 1 + 4 * 40000);
}

TEST(FrontEndFrame, ParserMovesNeverPassTheEnd)
{
    // By index: f is 0, the outer braces are 1 and 5, the inner ones 2 and 4 around x, g is 6 and
    // the end token 7.
    ParserBase p({tok(TokKind::ident, "f"), tok(TokKind::lbrace, "{"), tok(TokKind::lbrace, "{"),
                  tok(TokKind::ident, "x", 2), tok(TokKind::rbrace, "}", 2),
                  tok(TokKind::rbrace, "}", 3), tok(TokKind::ident, "g", 4),
                  tok(TokKind::eof, "", 4)});
    // The upper bound may lie past the list: it stops at the end token, which adds no text.
    EXPECT_EQ(p.joinTokens(0, 100), QStringLiteral("f { { x } } g"));
    // A block is collected only from its "{", so the cursor first has to step over f.
    p.advance();
    const TokenList body = p.collectBlockTokens();
    // The outer braces are dropped and the inner ones kept: "{", "x", "}" and an added end token.
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(body.back().kind, TokKind::eof);
    EXPECT_EQ(body.back().line, 3); // the closing brace's line
    EXPECT_EQ(p.current().text, QStringLiteral("g"));
    // Not at "{": only a synthetic end on the current line, and no move.
    const TokenList none = p.collectBlockTokens();
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].line, 4);
    EXPECT_EQ(p.current().text, QStringLiteral("g"));
    p.advance();
    p.advance();
    // The first of these three moves goes from g to the end token; the other two must leave the
    // cursor there.
    p.advance();
    EXPECT_TRUE(p.isAtEnd());
    // Comparing addresses shows that at the end peekNext() gives the very same token and does not
    // read beyond the list.
    EXPECT_EQ(&p.peekNext(), &p.current());

    // An unclosed group runs to the end; a list without eof gets one.
    ParserBase open({tok(TokKind::lbrace, "{"), tok(TokKind::ident, "a", 2)});
    const TokenList unclosed = open.collectBlockTokens();
    ASSERT_EQ(unclosed.size(), 2u);
    EXPECT_EQ(unclosed.back().line, 2);
    EXPECT_TRUE(open.isAtEnd());
    ParserBase paren({tok(TokKind::lparen, "("), tok(TokKind::lparen, "("),
                      tok(TokKind::rparen, ")"), tok(TokKind::ident, "a")});
    // Two groups open and one closes, so the depth never returns to zero and the skip runs past
    // "a" to the end.
    paren.skipBalanced(TokKind::lparen, TokKind::rparen);
    EXPECT_TRUE(paren.isAtEnd());
}

// A block read where it stands shows its reader the tokens and the end line that
// collectBlockTokens() gives, and leaves the position as that does and the list as it
// was, also when an error leaves a block nested in it.
TEST(FrontEndFrame, BlocksReadInPlaceAsTheirCopies)
{
    const TokenList nested = {tok(TokKind::lbrace, "{"),    tok(TokKind::ident, "x"),
                              tok(TokKind::lbrace, "{", 2), tok(TokKind::ident, "y", 2),
                              tok(TokKind::rbrace, "}", 2), tok(TokKind::rbrace, "}", 3),
                              tok(TokKind::ident, "g", 4),  tok(TokKind::eof, "", 4)};
    // In order: a nested block, an empty block, an unclosed block with a token in it, an unclosed
    // empty one, and a list that does not start at a block.
    const std::vector<TokenList> lists = {
        nested,
        {tok(TokKind::lbrace, "{"), tok(TokKind::rbrace, "}", 2), tok(TokKind::ident, "g", 2)},
        {tok(TokKind::lbrace, "{"), tok(TokKind::ident, "a", 2), tok(TokKind::eof, "", 5)},
        {tok(TokKind::lbrace, "{"), tok(TokKind::eof, "", 3)},
        {tok(TokKind::ident, "g"), tok(TokKind::eof, "", 3)},
    };
    for (size_t i = 0; i < lists.size(); ++i) {
        const TokenList &list = lists[i];
        ParserBase copy(list);
        const TokenList expected = copy.collectBlockTokens();
        ParserBase inPlace(list);
        TokenList seen;
        // While the reader runs, the parser behaves as if the block were its whole list, so
        // isAtEnd() turns true at the closing brace. The call returns the line of that end.
        const int line = inPlace.readBlockInPlace([&] {
            for (; !inPlace.isAtEnd(); inPlace.advance())
                seen.push_back(inPlace.current());
            // The loop stops before the end token, which is added here because the collected copy
            // ends with one too.
            seen.push_back(inPlace.current());
        });
        // For the list without a block, what the reader saw is not compared; the line, the
        // position and the token list still are.
        if (list.front().kind == TokKind::lbrace) {
            EXPECT_EQ(seen, expected) << "list " << i;
        }
        EXPECT_EQ(line, expected.back().line) << "list " << i;
        EXPECT_EQ(inPlace.position(), copy.position()) << "list " << i;
        EXPECT_EQ(inPlace.tokens(), copy.tokens()) << "list " << i;
    }

    ParserBase p(nested);
    // A copy by value, so that it keeps the state from before the blocks are read.
    const TokenList whole = p.tokens();
    EXPECT_THROW(p.readBlockInPlace([&] {
        p.advance();
        p.readBlockInPlace([&] {
            // The cursor stands at y, and the token after it is the inner "}", which the reader
            // sees as an end token. The throw then leaves two open blocks, and both closing braces
            // must be back in the list afterwards.
            EXPECT_TRUE(p.peekNext().kind == TokKind::eof);
            throw FrontEndError(FrontEndErrorKind::tooDeep, QStringLiteral("deep"));
        });
    }),
                 FrontEndError);
    EXPECT_EQ(p.tokens(), whole);
}

TEST(FrontEndFrame, TextOutsideLeavesOutTheGivenRanges)
{
    const ParserBase p({tok(TokKind::ident, "f"), tok(TokKind::lparen, "("),
                        tok(TokKind::rparen, ")"), tok(TokKind::lbrace, "{"),
                        tok(TokKind::ident, "x"), tok(TokKind::rbrace, "}"),
                        tok(TokKind::ident, "g"), tok(TokKind::eof, "")});
    const struct
    {
        // Positions are token indexes and the upper bound is left out: {3, 6} covers "{ x }". A
        // range may touch the one before it, or start before "from", as {0, 3} does in the case
        // that reads from 2 and so loses only ")".
        int from, to;
        std::vector<std::pair<int, int>> ranges;
        const char *text;
    } cases[] = {
        {0, 7, {}, "f ( ) { x } g"},
        {0, 7, {{3, 6}}, "f ( ) g"},
        {0, 7, {{1, 3}, {3, 6}}, "f g"},
        {0, 7, {{0, 2}, {4, 5}}, ") { } g"},
        {2, 5, {{0, 3}}, "{ x"},
        {0, 100, {{6, 7}}, "f ( ) { x }"}, // stops at the end token
        {0, 7, {{0, 7}}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.textOutside(c.from, c.to, c.ranges), QString::fromUtf8(c.text)) << c.text;
}

// A minified line of many tokens (its digests read the prefix sums), then short lines
// whose digests hash their few tokens where they stand; either way a range gets one
// digest, whatever was asked before it.
TEST(FrontEndFrame, SharedLineDigestsAgreeHoweverTheyAreMade)
{
    const auto tokens = [](const QString &lineTwoName, const QString &farName) {
        TokenList t;
        for (int i = 0; i < 200; ++i)
            t.push_back(tok(TokKind::ident, i == 190 ? "far" : "m", 1));
        if (!farName.isEmpty())
            t[190].text = farName;
        for (const char *text : {"a", "b", "f", "(", ")"})
            t.push_back(tok(TokKind::ident, text, 2));
        t.back().text = lineTwoName;
        t.push_back(tok(TokKind::semi, ";", 2));
        for (const char *text : {"g", ";", "c"})
            t.push_back(tok(text[0] == ';' ? TokKind::semi : TokKind::ident, text, 3));
        t.push_back(tok(TokKind::ident, "h", 4));
        t.push_back(tok(TokKind::ident, "k", 5));
        t.push_back(tok(TokKind::semi, ";", 5));
        t.push_back(tok(TokKind::string, "\"x\ny\"", 6)); // runs on to line 7
        t.push_back(tok(TokKind::ident, "z", 7));
        t.push_back(tok(TokKind::eof, "", 7));
        return t;
    };
    // The token range of a declaration, upper bound left out, with the first and last line it
    // stands on.
    struct Query
    {
        int from, to, startLine, endLine;
    };
    const int second = 200; // the first token of line 2
    const Query minified{100, 105, 1, 1};
    const std::vector<Query> shortOnes = {
        {second + 2, second + 5, 2, 2}, // "a b" before it, the ";" ending the line left out
        {second + 6, second + 7, 3, 3}, // "; c" after it: that ";" does not end the line
        {second + 9, second + 10, 4, 4},  {second + 10, second + 11, 5, 5},
        {second + 13, second + 14, 7, 7}, // the literal from line 6 stands on line 7 too
    };
    const TokenList base = tokens(QStringLiteral(")"), QString());
    // This object answers the short queries before the minified one, and longFirst below takes
    // them the other way round. Anything carried over from one query to the next would make the
    // two sets differ.
    const SharedLineDigest fresh(base);
    QStringList direct;
    for (const Query &q : shortOnes)
        direct << fresh.of(q.from, q.to, q.startLine, q.endLine);
    const QString minifiedDigest = fresh.of(minified.from, minified.to, 1, 1);
    EXPECT_EQ(direct, (QStringList{direct[0], direct[1], QString(), QString(), direct[4]}));
    for (const QString &d : {direct[0], direct[1], direct[4], minifiedDigest})
        EXPECT_FALSE(d.isEmpty());
    EXPECT_NE(direct[0], direct[1]);

    const SharedLineDigest longFirst(base);
    EXPECT_EQ(longFirst.of(minified.from, minified.to, 1, 1), minifiedDigest);
    QStringList afterLong;
    for (const Query &q : shortOnes)
        afterLong << longFirst.of(q.from, q.to, q.startLine, q.endLine);
    EXPECT_EQ(afterLong, direct);

    // What shares the lines reaches the digest, however far along the line; the
    // declaration's own tokens do not.
    const TokenList far = tokens(QStringLiteral(")"), QStringLiteral("other"));
    EXPECT_NE(SharedLineDigest(far).of(minified.from, minified.to, 1, 1), minifiedDigest);
    EXPECT_EQ(SharedLineDigest(far).of(shortOnes[0].from, shortOnes[0].to, 2, 2), direct[0]);
    const TokenList own = tokens(QStringLiteral("]"), QString());
    EXPECT_EQ(SharedLineDigest(own).of(shortOnes[0].from, shortOnes[0].to, 2, 2), direct[0]);
    TokenList mate = base;
    mate[second].text = QStringLiteral("A");
    EXPECT_NE(SharedLineDigest(mate).of(shortOnes[0].from, shortOnes[0].to, 2, 2), direct[0]);
    EXPECT_EQ(SharedLineDigest(mate).of(shortOnes[1].from, shortOnes[1].to, 3, 3), direct[1]);
}

// Ranges are token indexes with the upper bound left out. A name with its members, calls and
// subscripts counts as one operand, as does a whole group in parentheses. A range that ends on a
// dot, or whose brackets do not pair up within it, does not.
TEST(FrontEndFrame, SingleOperandShapes)
{
    const TokenList tokens = {
        tok(TokKind::ident, "a"),    tok(TokKind::dot, "."),    tok(TokKind::ident, "b"),
        tok(TokKind::lparen, "("),   tok(TokKind::ident, "c"),  tok(TokKind::rparen, ")"),
        tok(TokKind::lbracket, "["), tok(TokKind::number, "0"), tok(TokKind::rbracket, "]"),
        tok(TokKind::op, "&&"),      tok(TokKind::ident, "d"),  tok(TokKind::eof, "")};
    EXPECT_TRUE(isSingleOperand(tokens, 0, 1));   // a
    EXPECT_TRUE(isSingleOperand(tokens, 0, 6));   // a.b(c)
    EXPECT_TRUE(isSingleOperand(tokens, 0, 9));   // a.b(c)[0]
    EXPECT_TRUE(isSingleOperand(tokens, 3, 6));   // (c)
    EXPECT_FALSE(isSingleOperand(tokens, 0, 11)); // a.b(c)[0] && d
    EXPECT_FALSE(isSingleOperand(tokens, 0, 2));  // a.
    EXPECT_FALSE(isSingleOperand(tokens, 7, 9));  // 0]
    EXPECT_FALSE(isSingleOperand(tokens, 3, 5));  // unclosed (c
}

// The flag tells negateCondition() whether "!" can go straight before the text or needs
// parentheses around it.
ParsedExpr expr(const char *text, bool single = true)
{
    ParsedExpr e = makePlainExpr(1, 1, QString::fromUtf8(text));
    e.singleOperand = single;
    return e;
}

// Builds the condition "! operand" the way the normaliser expects it: the full text, plus the
// operand on its own, from which the negation can be taken off again.
ParsedExpr negated(const char *operand)
{
    ParsedExpr e = expr("! x", false);
    e.text = QStringLiteral("! ") + QString::fromUtf8(operand);
    e.negatedOperand = std::make_shared<ParsedExpr>(expr(operand));
    return e;
}

TEST(FrontEndFrame, NegatedConditionsKeepTheirMeaning)
{
    // Without the parentheses in the second case, "! a && b" would negate only a. The third takes
    // the stored operand instead of adding a second "!".
    EXPECT_EQ(negateCondition(expr("done")).text, QStringLiteral("! done"));
    EXPECT_EQ(negateCondition(expr("a && b", false)).text, QStringLiteral("! ( a && b )"));
    EXPECT_EQ(negateCondition(negated("ok")).text, QStringLiteral("ok"));
    EXPECT_TRUE(negateCondition(expr("done")).negatedOperand);
    // A language's own negation word.
    EXPECT_EQ(negateCondition(expr("done"), QStringLiteral("not")).text,
              QStringLiteral("not done"));
    EXPECT_EQ(negateCondition(expr("a and b", false), QStringLiteral("not")).text,
              QStringLiteral("not ( a and b )"));
}

// A record no rewrite reaches is kept as it is; one that holds a rewritten statement,
// in a block, a loop body or either branch of an if, is rebuilt around it.
TEST(FrontEndFrame, NormaliserRebuildsOnlyWhatARewriteReaches)
{
    const StmtPtr f = makeExprStmt(1, 1, QStringLiteral("f ( ) ;"));
    const StmtPtr g = makeExprStmt(2, 2, QStringLiteral("g ( ) ;"));
    const auto block = [](const StmtPtr &s) { return makeBlockStmt(1, 2, {s}); };
    // A negated test with an else branch has its branches swapped.
    const StmtPtr swapped = makeIfStmt(1, 2, negated("ok"), block(f), block(g));
    const StmtPtr plain = makeIfStmt(1, 2, expr("ok"), block(f), block(g));
    // The two functions belong together: the first puts a statement into a larger one, the second
    // fetches it from the same place.
    struct Wrap
    {
        std::function<StmtPtr(const StmtPtr &)> around;
        std::function<StmtPtr(const StmtPtr &)> inside;
    };
    // A while record keeps its body in thenBranch, so the loop and the if without an else are read
    // back alike.
    const Wrap wraps[] = {
        {block, [](const StmtPtr &s) { return s->statements[0]; }},
        {[&](const StmtPtr &s) { return makeWhileStmt(1, 2, expr("go"), block(s)); },
         [](const StmtPtr &s) { return s->thenBranch->statements[0]; }},
        {[&](const StmtPtr &s) { return makeIfStmt(1, 2, expr("c"), block(s), nullptr); },
         [](const StmtPtr &s) { return s->thenBranch->statements[0]; }},
        {[&](const StmtPtr &s) { return makeIfStmt(1, 2, expr("c"), block(f), block(s)); },
         [](const StmtPtr &s) { return s->elseBranch->statements[0]; }},
    };
    for (size_t i = 0; i < std::size(wraps); ++i) {
        const Wrap &w = wraps[i];
        QStringList rules;
        StatementNormaliser n(NormaliserRules{}, rules);
        // Wrapped twice, so that the result depends on passing through two levels.
        const StmtPtr kept = w.around(w.around(plain));
        // This compares pointers: an equal but newly made record would fail.
        EXPECT_EQ(n.normaliseStatement(kept), kept) << i;
        EXPECT_TRUE(rules.isEmpty()) << i;

        const StmtPtr rewritten = w.around(w.around(swapped));
        const StmtPtr out = n.normaliseStatement(rewritten);
        ASSERT_NE(out, rewritten) << i;
        const StmtPtr inner = w.inside(w.inside(out));
        EXPECT_EQ(inner->condition.text, QStringLiteral("ok")) << i;
        // The branches are exchanged, not copied: the former else branch still holds the same g.
        EXPECT_EQ(inner->thenBranch->statements[0], g) << i;
        EXPECT_EQ(rules, QStringList{QStringLiteral("if-neg-swap")}) << i;
        // The untouched branch of an enclosing if is the record it was.
        if (i == 3) {
            EXPECT_EQ(out->thenBranch, rewritten->thenBranch);
        }
    }
}

TEST(FrontEndFrame, GuardClauseOnlyWhereTheReturnEndsTheFunction)
{
    // Stands for "if (!ok) return;" with the rule id that its missing braces would have given it.
    const StmtPtr guard =
        makeIfStmt(1, 1, negated("ok"), makeBlockStmt(1, 1, {makeReturnStmt(1, 1, std::nullopt)}),
                   nullptr, {QStringLiteral("if-noblock")});
    const StmtList list = {guard, makeExprStmt(2, 2, QStringLiteral("a ( ) ;"))};
    {
        QStringList rules;
        StatementNormaliser n(NormaliserRules{}, rules);
        const StmtList out = n.normaliseStatementList(list, true);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->condition.text, QStringLiteral("ok"));
        EXPECT_EQ(out[0]->endLine, 2);
        // The guard's own "if-noblock" is dropped when the guard clause rule takes the statement
        // over.
        EXPECT_EQ(rules, QStringList{QStringLiteral("guard-clause")});
    }
    {
        // In a nested block the return leaves more than the block: no rewrite.
        QStringList rules;
        StatementNormaliser n(NormaliserRules{}, rules);
        const StmtList out = n.normaliseStatementList(list, false);
        ASSERT_EQ(out.size(), 2u);
        // The if stays a statement of its own and only has its branches swapped, so its
        // "if-noblock" is kept and comes first.
        EXPECT_EQ(rules,
                  (QStringList{QStringLiteral("if-noblock"), QStringLiteral("if-neg-swap")}));
    }
}

// A statement list in a compact form: blocks in braces, ifs with their condition.
QString show(const StmtPtr &s)
{
    switch (s->kind) {
    case StmtKind::block: {
        QStringList parts;
        for (const StmtPtr &child : s->statements)
            parts << show(child);
        return QLatin1Char('{') + parts.join(QLatin1Char(' ')) + QLatin1Char('}');
    }
    case StmtKind::ifStmt:
        return QStringLiteral("if(") + s->condition.text + QLatin1Char(')') + show(s->thenBranch) +
               (s->elseBranch ? QStringLiteral(" else ") + show(s->elseBranch) : QString());
    case StmtKind::returnStmt:
        return s->value ? QStringLiteral("return ") + s->value->text : QStringLiteral("return");
    // A loop would also end up here and show only its text, so lists given to show() should hold
    // none.
    default:
        return s->text;
    }
}

QString show(const StmtList &list)
{
    QStringList parts;
    for (const StmtPtr &s : list)
        parts << show(s);
    return parts.join(QLatin1Char(' '));
}

// A returned value never vanishes: the guard's return becomes the else branch, which
// keeps what the code does wherever the guard stands. Only a bare return at the
// function's tail goes.
TEST(FrontEndFrame, GuardClauseKeepsAReturnedValue)
{
    // Builds "if (!ok) { return value; }", or a bare return when no value is given.
    auto guardReturning = [](std::optional<ParsedExpr> value) {
        return makeIfStmt(1, 1, negated("ok"),
                          makeBlockStmt(1, 1, {makeReturnStmt(1, 1, std::move(value))}), nullptr);
    };
    const StmtPtr bare = guardReturning(std::nullopt);
    const StmtPtr valued = guardReturning(expr("v"));
    const StmtPtr call = makeExprStmt(2, 2, QStringLiteral("a ( ) ;"));
    const struct
    {
        const char *name;
        StmtList list;
        // Tells whether the end of the list is also the end of the function, which is what makes a
        // bare return there redundant.
        bool functionTail;
        bool acceptsValue;
        const char *out;
    } cases[] = {
        {"bareAtTail", {bare, call}, true, false, "if(ok){a ( ) ;}"},
        {"bareInside", {bare, call}, false, false, "if(ok){} else {return} a ( ) ;"},
        {"valueAtTail", {valued, call}, true, true, "if(ok){a ( ) ;} else {return v}"},
        {"valueInside", {valued, call}, false, true, "if(ok){a ( ) ;} else {return v}"},
        {"valueNotAccepted", {valued, call}, true, false, "if(ok){} else {return v} a ( ) ;"},
        // The rest inherits the place of the list: a bare guard in it goes only at the tail.
        {"restAtTail", {valued, bare, call}, true, true, "if(ok){if(ok){a ( ) ;}} else {return v}"},
        {"restInside",
         {valued, bare, call},
         false,
         true,
         "if(ok){if(ok){} else {return} a ( ) ;} else {return v}"},
    };
    for (const auto &c : cases) {
        QStringList rules;
        NormaliserRules options;
        options.guardAcceptsValue = c.acceptsValue;
        StatementNormaliser n(options, rules);
        EXPECT_EQ(show(n.normaliseStatementList(c.list, c.functionTail)).toStdString(),
                  std::string(c.out))
            << c.name;
    }
}

TEST(FrontEndFrame, BuilderShowsDoWhileBodyFirstAndConditionalsAsIf)
{
    // The text alone does not make a conditional: the builder needs the three parts set below to
    // show it as an if.
    ParsedExpr cond = expr("c ? a : b", false);
    cond.condition = std::make_shared<ParsedExpr>(expr("c"));
    cond.thenExpr = std::make_shared<ParsedExpr>(expr("a"));
    cond.elseExpr = std::make_shared<ParsedExpr>(expr("b"));
    // The last argument marks a loop whose test runs after its body, which puts the block before
    // the test in the tree.
    const StmtPtr loop = makeWhileStmt(2, 4, expr("more ( )"), makeBlockStmt(2, 4, {}),
                                       {QStringLiteral("do-while→while")}, true);
    struct
    {
        std::vector<UsirNode> statements;
        QStringList rules;
    } built;
    appendFunctionBody(built.statements, built.rules, {loop, makeReturnStmt(5, 5, cond)},
                       NormaliserRules{});
    ASSERT_EQ(built.statements.size(), 2u);
    const UsirNode &w = built.statements[0];
    EXPECT_EQ(w.kind, QStringLiteral("usir.while"));
    // Records count lines from one and the tree from zero, so 2 to 4 becomes 1 to 3.
    EXPECT_EQ(w.startLine, 1);
    EXPECT_EQ(w.endLine, 3);
    ASSERT_EQ(w.children.size(), 2u);
    EXPECT_EQ(w.children[0].kind, QStringLiteral("usir.block"));
    EXPECT_EQ(w.children[1].value, QStringLiteral("more ( )"));
    ASSERT_EQ(built.statements[1].children.size(), 1u);
    EXPECT_EQ(built.statements[1].children[0].kind, QStringLiteral("usir.if"));
    // The loop brought its id along in its record, while "ternary→if" is added as the return is
    // built; the ids follow the order of the statements.
    EXPECT_EQ(built.rules,
              (QStringList{QStringLiteral("do-while→while"), QStringLiteral("ternary→if")}));
    QStringList scratch;
    // With the flag off, the same conditional stays a plain expression although its three parts
    // are set.
    UsirStatementBuilder plain(scratch, false);
    EXPECT_EQ(plain.buildExpression(cond).kind, QStringLiteral("usir.expr"));
}

} // namespace
} // namespace quorvane
