/*
 * Reads a Go token list into declaration records and statement trees. parseItems loops over the
 * top level, where parseItem chooses a reader by keyword and parseGroup repeats a spec reader over
 * a parenthesised list. Each finished record goes through addRecord, which also notes its token
 * range in m_recordRanges; the two lists must stay in step, because parseItems pairs them by index
 * for the shared line digests. Function bodies come back through parseStatementsOf in a nested
 * parser, where parseIf and parseFor rely on scanHeader to tell the brace of a body from the
 * braces of literals and types.
 */
#include "go_parser.h"

#include "frontends/common/front_end_error.h"
#include "frontends/common/shared_line_digest.h"

#include <algorithm>

namespace quorvane {

namespace {

bool isKeywordText(const SourceToken &t, const char *word)
{
    return t.kind == TokKind::keyword && t.text == QLatin1String(word);
}

// After either of these words a "{" opens a type body, not a block. parseFunc and scanHeader need
// this to step over such braces on their way to the real body.
bool isTypeBodyKeyword(const SourceToken &t)
{
    return isKeywordText(t, "struct") || isKeywordText(t, "interface");
}

bool startsItem(const SourceToken &t)
{
    return isKeywordText(t, "func") || isKeywordText(t, "type") || isKeywordText(t, "const") ||
           isKeywordText(t, "var") || isKeywordText(t, "import") || isKeywordText(t, "package");
}

int tokenEndLine(const SourceToken &t)
{
    return t.kind == TokKind::string ? t.line + lineFeedsIn(t.text) : t.line;
}

// Drops the first and last character without looking at them, so it expects a whole string token;
// a text shorter than two characters comes back unchanged.
QString unquote(const QString &text)
{
    return text.size() >= 2 ? text.mid(1, text.size() - 2) : text;
}

} // namespace

namespace {

// A returned list of values runs to its end; the ";" after it is often only a line
// break, so the values' last line is the statement's.
const StatementForms kGoForms{.bareReturnEndsAtNext = true, .returnEndsAtSemicolon = false};

} // namespace

GoParser::GoParser(TokenList tokens, int depth)
    : BraceStatementParser(std::move(tokens), depth, kGoForms)
{
}

// ---------------------------------------------------------------------------------
// Items

std::vector<ParsedDecl> GoParser::parseItems()
{
    std::vector<ParsedDecl> items;
    std::vector<std::pair<int, int>> ranges;
    while (!isAtEnd()) {
        while (is(TokKind::semi))
            advance();
        if (isAtEnd())
            break;
        const int before = m_pos;
        // Starts the ranges afresh for each item, so that index i below means the same record in
        // both lists. It also throws away ranges noted by an item that failed halfway.
        m_recordRanges.clear();
        try {
            // The records stay local to parseItem until it returns. If the third spec of a "var
            // (...)" group throws, the first two are lost with it, and the group is handled as one
            // failed item.
            std::vector<ParsedDecl> records = parseItem();
            for (size_t i = 0; i < records.size(); ++i) {
                items.push_back(std::move(records[i]));
                ranges.push_back(m_recordRanges[i]);
                countParsed();
            }
            // Guarantees progress: an item that gave no record and read no token would otherwise
            // be tried again forever.
            if (records.empty() && m_pos == before)
                advance();
        } catch (const FrontEndError &) {
            recoverFromFailedItem(before, [&] { recoverToNextItem(); });
        }
    }
    setSharedLineDigests(items, ranges);
    return items;
}

// Stops on the next token that can begin an item, without moving if the current one already does.
// Brackets are not counted, so a "var" inside a function body is a stopping place too.
void GoParser::recoverToNextItem()
{
    while (!isAtEnd() && !startsItem(current()))
        advance();
}

// Returns a list because one keyword can introduce a whole group of specs. A package clause yields
// no record, only m_packageName, and a statement that starts with none of the item keywords is
// skipped without a record.
std::vector<ParsedDecl> GoParser::parseItem()
{
    std::vector<ParsedDecl> records;
    if (isKeyword(QStringLiteral("package"))) {
        advance();
        if (is(TokKind::ident)) {
            m_packageName = current().text;
            advance();
        }
        skipStatement();
    } else if (isKeyword(QStringLiteral("import"))) {
        parseGroup(records, &GoParser::parseImportSpec);
    } else if (isKeyword(QStringLiteral("func"))) {
        // Taken before parseFunc moves on, so that the record's range includes the "func" keyword.
        const int from = m_pos;
        addRecord(records, parseFunc(), from);
    } else if (isKeyword(QStringLiteral("type"))) {
        parseGroup(records, &GoParser::parseTypeSpec);
    } else if (isKeyword(QStringLiteral("const"))) {
        parseGroup(records, &GoParser::parseConstSpec);
    } else if (isKeyword(QStringLiteral("var"))) {
        parseGroup(records, &GoParser::parseVarSpec);
    } else {
        skipStatement();
    }
    return records;
}

// Call this with m_pos just past the record's last token, as the range ends there. It is the one
// place that appends to both records and m_recordRanges, which keeps them the same length.
void GoParser::addRecord(std::vector<ParsedDecl> &records, ParsedDecl decl, int from)
{
    // A record's lines run to where its last token ends: a literal may go on over
    // lines, and its text is the record's.
    const int last = lastLineOf(from, m_pos, at(from).line);
    decl.endLine = std::max(decl.endLine, last);
    records.push_back(std::move(decl));
    m_recordRanges.emplace_back(from, m_pos);
}

// Joins tokens with single spaces and leaves out a ";" at the end or before a closing brace or
// parenthesis, where it may be just a line break. "x := f();" becomes "x := f ( )", and a function
// literal reads the same whether its "}" stands on its own line or not.
QString GoParser::joinCode(int from, int to) const
{
    // A range that is nothing but ";" keeps it, since the rule below would leave an empty text.
    // The empty init of "if ; ok {" comes here.
    if (to - from == 1 && at(from).kind == TokKind::semi)
        return at(from).text;
    QString out;
    for (int i = from; i < to; ++i) {
        const SourceToken &t = at(i);
        if (t.kind == TokKind::eof)
            break;
        if (t.kind == TokKind::semi &&
            (i + 1 == to || at(i + 1).kind == TokKind::rbrace || at(i + 1).kind == TokKind::rparen))
            continue;
        if (!out.isEmpty())
            out.append(QLatin1Char(' '));
        out.append(t.text);
    }
    return out;
}

// Tokens are in source order, so looking at the last two is enough to find where the range ends.
// An empty range has no token to ask and gives the fallback.
int GoParser::lastLineOf(int from, int to, int fallback) const
{
    if (to <= from)
        return fallback;
    int line = at(from).line;
    for (int i = std::max(from, to - 2); i < to; ++i)
        line = std::max(line, tokenEndLine(at(i)));
    return line;
}

void GoParser::parseGroup(std::vector<ParsedDecl> &records,
                          void (GoParser::*spec)(std::vector<ParsedDecl> &))
{
    // Asked before the keyword is passed, because afterwards nothing tells an import from the
    // other groups.
    const bool import = isKeyword(QStringLiteral("import"));
    const int keyword = m_pos;
    advance();
    if (!is(TokKind::lparen)) {
        // A spec reader may add nothing. Without this count, the range of an earlier record would
        // be changed, or back() called on an empty list.
        const size_t before = records.size();
        (this->*spec)(records);
        // A single spec owns its keyword.
        if (records.size() > before)
            m_recordRanges.back().first = keyword;
        // What else stands on the line of a single import is passed with it.
        if (import)
            skipStatement();
        return;
    }
    advance();
    while (!isAtEnd() && !is(TokKind::rparen)) {
        while (is(TokKind::semi))
            advance();
        if (isAtEnd() || is(TokKind::rparen))
            break;
        const int before = m_pos;
        (this->*spec)(records);
        // A spec reader can return without reading anything, as parseImportSpec does on a number;
        // stepping over that token keeps the loop moving.
        if (m_pos == before)
            advance();
        while (is(TokKind::semi))
            advance();
    }
    accept(TokKind::rparen);
}

// Accepts an optional alias before the path: for f "fmt" the importPath is fmt, while the text
// covers the alias as well. Without a path string no record is made, though an alias may already
// have been read.
void GoParser::parseImportSpec(std::vector<ParsedDecl> &records)
{
    const int from = m_pos;
    ParsedDecl d = makeDecl(DeclKind::importDecl, current().line);
    if (is(TokKind::ident) || is(TokKind::dot))
        advance();
    if (!is(TokKind::string))
        return;
    d.importPath = unquote(current().text);
    d.endLine = current().line;
    advance();
    d.text = joinTokens(from, m_pos);
    addRecord(records, std::move(d), from);
}

void GoParser::parseConstSpec(std::vector<ParsedDecl> &records)
{
    parseValueSpec(records, true);
}

void GoParser::parseVarSpec(std::vector<ParsedDecl> &records)
{
    parseValueSpec(records, false);
}

// Leaves the ";" or ")" that ends the spec current, so that parseGroup can see whether the group
// goes on or closes.
void GoParser::skipSpecRest()
{
    while (!isAtEnd() && !is(TokKind::semi) && !is(TokKind::rparen))
        skipAnyGroup();
}

// One spec gives one record, named after its first identifier. For "a, b = 1, 2" the name is a,
// and b is found only in the text "a , b = 1 , 2".
void GoParser::parseValueSpec(std::vector<ParsedDecl> &records, bool constant)
{
    const int from = m_pos;
    ParsedDecl d;
    d.kind = constant ? DeclKind::constantDecl : DeclKind::variableDecl;
    d.startLine = d.endLine = current().line;
    const bool named = is(TokKind::ident);
    if (named)
        d.name = current().text;
    // Skipped even when there is no name, so that the caller moves past a spec that yields no
    // record.
    skipSpecRest();
    if (!named)
        return;
    d.text = joinCode(from, m_pos);
    addRecord(records, std::move(d), from);
}

void GoParser::parseTypeSpec(std::vector<ParsedDecl> &records)
{
    const int from = m_pos;
    ParsedDecl d;
    d.startLine = d.endLine = current().line;
    takeName(d);
    // The brackets may hold type parameters or belong to an array or slice type. Either way they
    // stay in the record's text, which is cut from the token range starting at from.
    skipBalanced(TokKind::lbracket, TokKind::rbracket);
    accept(TokKind::eq);
    std::vector<std::pair<int, int>> bodies;
    if (isTypeBodyKeyword(current())) {
        d.kind = DeclKind::classDecl;
        // An interface's members are methods, a struct's fields.
        const DeclKind memberKind = current().text == QLatin1String("interface")
                                        ? DeclKind::functionDecl
                                        : DeclKind::variableDecl;
        advance();
        if (is(TokKind::lbrace)) {
            const int open = m_pos;
            const TokenList body = collectBlockTokens();
            d.endLine = body.back().line;
            bodies.emplace_back(open, m_pos);
            // One member per line: the body splits at every ";".
            int first = 0;
            // An eof closes a member just as ";" does, so the single field of "struct { x int }"
            // is not lost. With "x int ; ; y int" the second ";" finds i equal to first and adds
            // no empty member.
            for (int i = 0; i < static_cast<int>(body.size()); ++i) {
                const TokKind k = body[i].kind;
                if (k != TokKind::semi && k != TokKind::eof)
                    continue;
                if (i > first) {
                    ParsedDecl m = makeDecl(memberKind, body[first].line);
                    // A field's tag can be a raw string over several lines, so the end is taken
                    // from where the last token stops.
                    m.endLine = tokenEndLine(body[i - 1]);
                    for (int j = first; j < i; ++j) {
                        if (j > first)
                            m.text += QLatin1Char(' ');
                        m.text += body[j].text;
                    }
                    d.members.push_back(std::move(m));
                }
                first = i + 1;
            }
        }
    } else {
        d.kind = DeclKind::typeAliasDecl;
    }
    skipSpecRest();
    // With a body, only the tokens around it go into the text, as its own tokens are already held
    // by the members.
    d.text = bodies.empty() ? joinCode(from, m_pos) : textOutside(from, m_pos, bodies);
    addRecord(records, std::move(d), from);
}

// Expects "func" as the current token. A receiver is put in front of the name, so method Push on
// *Stack[T] is named "Stack.Push"; a plain function keeps its bare name.
ParsedDecl GoParser::parseFunc()
{
    const int from = m_pos;
    ParsedDecl d;
    d.kind = DeclKind::functionDecl;
    d.startLine = d.endLine = current().line;
    advance();
    std::optional<QString> receiver;
    if (is(TokKind::lparen))
        receiver = parseReceiver();
    if (is(TokKind::ident)) {
        d.name = receiver ? *receiver + QLatin1Char('.') + current().text : current().text;
        advance();
    }
    skipBalanced(TokKind::lbracket, TokKind::rbracket);
    skipBalanced(TokKind::lparen, TokKind::rparen);
    // The result type may hold braces of its own (an interface or struct type); the
    // body is the brace after it.
    while (!isAtEnd() && !is(TokKind::semi) && !is(TokKind::lbrace)) {
        // Parenthesised results are passed as one group, so a brace inside them, as in "(s
        // struct{}, err error)", is not taken for the body.
        if (is(TokKind::lparen)) {
            skipBalanced(TokKind::lparen, TokKind::rparen);
        } else if (is(TokKind::lbracket)) {
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
        } else if (isTypeBodyKeyword(current())) {
            advance();
            skipBalanced(TokKind::lbrace, TokKind::rbrace);
        } else {
            advance();
        }
    }
    std::vector<std::pair<int, int>> bodies;
    if (is(TokKind::lbrace)) {
        readBody(d, bodies);
    }
    // Cut while m_pos still stands on the ";" of a function without a body, before endAt looks for
    // that ";" to set the last line.
    d.text = textOutside(from, m_pos, bodies);
    if (bodies.empty()) {
        d.endLine = endAt(TokKind::semi);
    }
    return d;
}

// The type is the last identifier before ")" or "[". In "(s *Stack[T])" s is replaced by Stack and
// the loop stops at the bracket, so T cannot replace it in turn. Empty parentheses give no name,
// and the function is then named without a prefix.
std::optional<QString> GoParser::parseReceiver()
{
    advance();
    std::optional<QString> last;
    while (!isAtEnd() && !is(TokKind::rparen) && !is(TokKind::lbracket)) {
        if (is(TokKind::ident))
            last = current().text;
        advance();
    }
    while (!isAtEnd() && !is(TokKind::rparen)) {
        if (is(TokKind::lbracket))
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
        else
            advance();
    }
    accept(TokKind::rparen);
    return last;
}

// Braces and parentheses are passed as groups, so a ";" inside them does not end the statement.
// The closing ";" is consumed as well.
void GoParser::skipStatement()
{
    while (!isAtEnd() && !is(TokKind::semi)) {
        if (is(TokKind::lbrace))
            skipBalanced(TokKind::lbrace, TokKind::rbrace);
        else if (is(TokKind::lparen))
            skipBalanced(TokKind::lparen, TokKind::rparen);
        else
            advance();
    }
    accept(TokKind::semi);
}

// ---------------------------------------------------------------------------------
// Statements

StmtList GoParser::parseStatementsOf(TokenList body)
{
    // The inner parser starts from the current m_depth, so nesting goes on counting across
    // function bodies instead of restarting at zero.
    GoParser inner(std::move(body), m_depth);
    return inner.parseStatementList();
}

void GoParser::appendNextStatement(StmtList &statements)
{
    // A lone ";" is an empty statement or just a line break, and adds nothing to the list.
    if (is(TokKind::semi)) {
        advance();
        return;
    }
    BraceStatementParser::appendNextStatement(statements);
}

// Decides by walking back from the "{" at index brace. In "for _, x := range []T{a, b} {" the
// first brace follows T, "]" and "[" with "range" before them, so it opens a literal; the second
// follows "}", which is no type name, so it opens the body.
bool GoParser::opensCompositeLiteral(int brace) const
{
    // "struct{...}{": the literal of a type written out in the header.
    if (brace == m_typeBodyEnd)
        return true;
    // A slice, array or map type before the brace: "[]T{", "[N]*pkg.T{", "map[K]V{".
    // After a plain name or an index the brace opens the body, as the compiler reads
    // it: such literals must be parenthesised in a header.
    int i = brace - 1;
    if (at(i).kind != TokKind::ident)
        return false;
    --i;
    if (at(i).kind == TokKind::dot && at(i - 1).kind == TokKind::ident)
        i -= 2;
    // Steps back over pointer and channel marks, so that "[]*T{" and "[]chan T{" also lead to the
    // bracket.
    while (i > 0 && ((at(i).kind == TokKind::op &&
                      (at(i).text == QLatin1String("*") || at(i).text == QLatin1String("<-"))) ||
                     isKeywordText(at(i), "chan")))
        --i;
    if (at(i).kind != TokKind::rbracket)
        return false;
    // Walk back over the bracket groups of the type ("[][]T", "map[K][]V").
    while (i > 0 && at(i).kind == TokKind::rbracket) {
        int depth = 0;
        for (; i >= 0; --i) {
            if (at(i).kind == TokKind::rbracket)
                ++depth;
            else if (at(i).kind == TokKind::lbracket && --depth == 0)
                break;
        }
        --i;
    }
    // The brackets begin the token list, so there is no value before them that they could index.
    if (i < 0)
        return true;
    const SourceToken &before = at(i);
    if (isKeywordText(before, "map"))
        return true;
    switch (before.kind) {
    case TokKind::ident:
    case TokKind::number:
    case TokKind::string:
    case TokKind::rparen:
    case TokKind::rbrace:
        return false; // an index expression
    default:
        return true;
    }
}

// Returns the header's tokens as a half-open range and leaves the body's "{" current, or eof if
// there is none. A ";" does not stop it, as if and for headers may contain some. Braces inside
// parentheses or brackets never open the body and are passed whole.
std::pair<int, int> GoParser::scanHeader()
{
    const int from = m_pos;
    int depth = 0;
    bool funcLiteral = false;
    while (!isAtEnd()) {
        const TokKind k = current().kind;
        if (k == TokKind::lparen || k == TokKind::lbracket) {
            ++depth;
            advance();
        } else if (k == TokKind::rparen || k == TokKind::rbracket) {
            depth = std::max(0, depth - 1);
            advance();
        } else if (k == TokKind::lbrace) {
            if (depth == 0 && m_pos > from) {
                if (isTypeBodyKeyword(at(m_pos - 1))) {
                    skipBalanced(TokKind::lbrace, TokKind::rbrace);
                    // Remembered for opensCompositeLiteral: in "struct{}{}" the second brace
                    // stands exactly here and is taken as the literal's.
                    m_typeBodyEnd = m_pos;
                    continue;
                }
                // Must come before the literal test. In "func() struct{} { ... }() {" the
                // function's brace also stands at m_typeBodyEnd; passing it as a literal would
                // leave funcLiteral set, and the real body would then be skipped.
                if (funcLiteral) {
                    funcLiteral = false;
                    skipBalanced(TokKind::lbrace, TokKind::rbrace);
                    continue;
                }
                if (opensCompositeLiteral(m_pos)) {
                    skipBalanced(TokKind::lbrace, TokKind::rbrace);
                    continue;
                }
                break;
            }
            // With nothing before it, as in "for {", the brace is the body and the header is
            // empty.
            if (depth == 0)
                break;
            skipBalanced(TokKind::lbrace, TokKind::rbrace);
        } else {
            // Noted only outside brackets, since the braces of a function literal inside them are
            // skipped anyway.
            if (depth == 0 && isKeywordText(current(), "func"))
                funcLiteral = true;
            advance();
        }
    }
    return {from, m_pos};
}

StmtPtr GoParser::parseIf()
{
    const int line = current().line;
    advance();
    const auto [from, to] = scanHeader();
    // The init statement ends at the last ";" outside brackets; the condition follows.
    int semi = -1;
    int depth = 0;
    for (int i = from; i < to; ++i) {
        const TokKind k = at(i).kind;
        if (isOpenBracket(k))
            ++depth;
        else if (isCloseBracket(k))
            depth = std::max(0, depth - 1);
        else if (k == TokKind::semi && depth == 0)
            semi = i;
    }
    // Without an init semi stays -1 and the condition starts at from. In "x := f(); x > 0" with x
    // at index 10, semi is 15 and the condition starts at 16.
    const int condFrom = semi + 1 > from ? semi + 1 : from;
    const int condLine = condFrom < to ? at(condFrom).line : line;
    ParsedExpr condition =
        expressionRecord(condFrom, to, condLine, lastLineOf(condFrom, to, condLine));
    // A missing body becomes an empty block, so thenBranch can be read for its last line below.
    StmtPtr thenBranch = is(TokKind::lbrace) ? parseBlock() : makeBlockStmt(line, line, {});
    StmtPtr elseBranch;
    if (isKeyword(QStringLiteral("else"))) {
        advance();
        if (isKeyword(QStringLiteral("if"))) {
            // An else-if chain nests without brackets.
            NestingGuard guard(m_depth);
            elseBranch = parseIf();
        } else if (is(TokKind::lbrace))
            elseBranch = parseBlock();
    }
    // Worked out before the branches are moved into the statement, after which they could no
    // longer be asked.
    const int end = elseBranch ? elseBranch->endLine : thenBranch->endLine;
    StmtPtr ifStmt =
        makeIfStmt(line, end, std::move(condition), std::move(thenBranch), std::move(elseBranch));
    if (semi < 0)
        return ifStmt;
    // The init statement scopes its names over the if alone: an if with one is a block
    // of the two, so that no rewrite moves other statements into that scope.
    StmtPtr init = makeExprStmt(at(from).line, at(semi).line, joinCode(from, semi + 1));
    return makeBlockStmt(line, end, {std::move(init), std::move(ifStmt)});
}

// Every for becomes a while statement whose condition is the entire header. A "for {" has no
// header and gets the condition "true".
StmtPtr GoParser::parseFor()
{
    const int line = current().line;
    advance();
    const auto [from, to] = scanHeader();
    // The header stays whole: init, condition and post statement, or a range clause.
    ParsedExpr condition =
        from < to ? makePlainExpr(at(from).line, lastLineOf(from, to, line), joinTokens(from, to))
                  : makePlainExpr(line, line, QStringLiteral("true"));
    StmtPtr body = is(TokKind::lbrace) ? parseBlock() : makeBlockStmt(line, line, {});
    // body is passed without std::move because body->endLine is read in the same argument list,
    // whose order of evaluation is not fixed.
    return makeWhileStmt(line, body->endLine, std::move(condition), body,
                         {QStringLiteral("for→while")});
}

// Go has no "?:" operator, so the shared builder is told not to look for conditional expressions.
ParsedExpr GoParser::expressionRecord(int from, int to, int startLine, int endLine)
{
    return buildExpressionRecord(from, to, startLine, endLine, {.conditionals = false});
}

} // namespace quorvane
