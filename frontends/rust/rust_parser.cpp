/*
 * Reads a list of Rust tokens by recursive descent into declaration records and, for function
 * bodies, statement records. parseItems drives the item loop; each round strips attributes and
 * modifiers, picks a reader by keyword, then completes the record with its token range and the
 * text that no inner record carries. All readers share the position m_pos and leave it behind what
 * they consumed. Module bodies and statement lists get a parser of their own, which counts token
 * positions from 0 in its own list but takes over the nesting depth.
 */
#include "rust_parser.h"

#include "frontends/common/front_end_error.h"
#include "frontends/common/shared_line_digest.h"

#include <algorithm>

namespace quorvane {

namespace {

// Tells where reading may resume after an item that failed. Only keyword tokens count, so an
// identifier with the same spelling does not stop the search. An item such as "unsafe fn" resumes
// at its "fn".
bool isRecoveryStop(const SourceToken &t)
{
    if (t.kind != TokKind::keyword)
        return false;
    static const QStringList words = {
        QStringLiteral("use"),   QStringLiteral("fn"),     QStringLiteral("struct"),
        QStringLiteral("union"), QStringLiteral("enum"),   QStringLiteral("trait"),
        QStringLiteral("impl"),  QStringLiteral("mod"),    QStringLiteral("type"),
        QStringLiteral("const"), QStringLiteral("static"), QStringLiteral("pub")};
    return words.contains(t.text);
}

// Lifetimes and loop labels both arrive as identifiers with a leading apostrophe, and this test
// does not tell them apart. A caller that needs a label also checks for the colon after it.
bool isLabel(const SourceToken &t)
{
    return t.kind == TokKind::ident && t.text.startsWith(QLatin1Char('\''));
}

// The last line a token covers: a literal may run over lines.
int tokenLastLine(const SourceToken &t)
{
    return t.line + lineFeedsIn(t.text);
}

// The name implTypeName reads from one side of an impl header: the last name before
// the first "<", or none.
std::optional<QString> implTypeName(const TokenList &tokens, int from, int to)
{
    // In "fmt::Display" the later name replaces the earlier one, which gives "Display"; "Vec<T>"
    // stops at the bracket with "Vec". Keywords other than "Self" are passed over, and a side
    // without a name, such as "()", gives none.
    std::optional<QString> name;
    for (int i = from; i < to; ++i) {
        const SourceToken &t = tokens[i];
        if (t.kind == TokKind::op && t.text == QLatin1String("<"))
            break;
        // A lifetime is no type name.
        if ((t.kind == TokKind::ident && !isLabel(t)) ||
            (t.kind == TokKind::keyword && t.text == QLatin1String("Self")))
            name = t.text;
    }
    return name;
}

// The token ranges the records were read from, in source order.
std::vector<std::pair<int, int>> tokenRanges(const std::vector<ParsedDecl> &records)
{
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(records.size());
    for (const ParsedDecl &r : records)
        ranges.emplace_back(r.tokenFrom, r.tokenTo);
    return ranges;
}

} // namespace

namespace {

// A statement ends on its last token's line; a "," ends a returned value.
const StatementForms kRustForms{.lastLine = StatementForms::LastLine::tokenLine,
                                .commaEndsExpression = true,
                                .bareReturnEndsAtNext = true};

} // namespace

// The depth is the nesting count of the parser that creates this one, so that nested bodies go on
// counting instead of starting again.
RustParser::RustParser(TokenList tokens, int depth)
    : BraceStatementParser(std::move(tokens), depth, kRustForms)
{
}

// ---------------------------------------------------------------------------------
// Items

std::vector<ParsedDecl> RustParser::parseItems(bool outermost)
{
    // parseItem may return no record although it consumed tokens. After a failed item,
    // recoverToNextItem moves on to the next item keyword, so that one broken item does not cost
    // those after it.
    return runItemLoop(
        outermost, [this] { return parseItem(); }, [] {}, [this](int) { recoverToNextItem(); });
}

void RustParser::recoverToNextItem()
{
    recoverToItemStart(isRecoveryStop);
}

std::optional<ParsedDecl> RustParser::parseItem()
{
    return parseDeclarationAt(false);
}

// Reads one item, or one member of an impl or trait. No record comes back at the end, at a closing
// brace, or when the dispatcher skipped something that makes no record; callers that loop must
// therefore watch m_pos to see whether anything was consumed.
std::optional<ParsedDecl> RustParser::parseDeclarationAt(bool member)
{
    skipAttributes();
    skipModifiers();
    if (isAtEnd() || is(TokKind::rbrace))
        return std::nullopt;
    // Taken after the modifiers, so that the record's range starts at the keyword.
    const int from = m_pos;
    std::optional<ParsedDecl> decl = member ? dispatchMember() : dispatchItem();
    if (!decl)
        return decl;
    decl->tokenFrom = from;
    decl->tokenTo = m_pos;
    // The readers fill innerRanges in their own way; the ranges are put in order before
    // textOutside uses them.
    std::sort(decl->innerRanges.begin(), decl->innerRanges.end());
    // A module's body text, read by its own parser, goes after the rest. A variable
    // shows its value or type instead.
    if (decl->kind != DeclKind::variableDecl && decl->kind != DeclKind::constantDecl)
        decl->text = textOutside(from, m_pos, decl->innerRanges) + decl->text;
    // Most readers note the line on which their last token starts. This raises the end to where
    // that token stops, and max leaves a later end as it is.
    if (m_pos > from)
        decl->endLine = std::max(decl->endLine, tokenLastLine(at(m_pos - 1)));
    return decl;
}

// Relies on skipModifiers having run: a "const" or "extern" that belongs to a function is gone by
// now, so "const" here opens a constant. The word macro_rules is an ordinary identifier and counts
// only with a "!" behind it.
std::optional<ParsedDecl> RustParser::dispatchItem()
{
    const int start = current().line;
    if (is(TokKind::keyword)) {
        const QString &w = current().text;
        if (w == QLatin1String("use"))
            return parseUse(start);
        if (w == QLatin1String("extern"))
            return parseExtern(start);
        if (w == QLatin1String("fn"))
            return parseFn(start);
        if (w == QLatin1String("struct") || w == QLatin1String("union"))
            return parseStruct(start);
        if (w == QLatin1String("enum"))
            return parseEnum(start);
        if (w == QLatin1String("trait"))
            return parseTrait(start);
        if (w == QLatin1String("impl"))
            return parseImpl(start);
        if (w == QLatin1String("mod"))
            return parseMod(start);
        if (w == QLatin1String("type"))
            return parseTypeAlias(start);
        if (w == QLatin1String("const"))
            return parseConstOrStatic(start, true);
        if (w == QLatin1String("static"))
            return parseConstOrStatic(start, false);
    }
    if (isText(TokKind::ident, QStringLiteral("macro_rules")) && peekNext().kind == TokKind::bang)
        return parseMacroRules(start);
    // Other tokens, such as a macro invocation, make no record. Inside a module they return as
    // part of the module's own text.
    skipStatement();
    return std::nullopt;
}

std::optional<ParsedDecl> RustParser::dispatchMember()
{
    const int start = current().line;
    if (isKeyword(QStringLiteral("fn")))
        return parseFn(start);
    if (isKeyword(QStringLiteral("type")))
        return parseTypeAlias(start);
    if (isKeyword(QStringLiteral("const")))
        return parseConstOrStatic(start, true);
    // A member of another kind, such as a macro invocation, makes no record. Its tokens lie in no
    // member's range, so they stay in the text of the impl or trait.
    skipStatement();
    return std::nullopt;
}

// Without a name at the current token the record stays unnamed and nothing is consumed.
void RustParser::takeName(ParsedDecl &d)
{
    // "union" is a keyword only where it opens a union: set types name methods so.
    if (is(TokKind::ident) || isKeyword(QStringLiteral("union"))) {
        d.name = current().text;
        advance();
    }
}

ParsedDecl RustParser::parseUse(int start)
{
    ParsedDecl d = beginDecl(DeclKind::importDecl, start);
    d.endLine = start;
    // The token texts are run together without spaces, so the source's layout does not reach the
    // path: "use std::{fmt, io};" gives "std::{fmt,io}".
    while (!isAtEnd() && !is(TokKind::semi)) {
        d.importPath += current().text;
        d.endLine = current().line;
        advance();
    }
    if (is(TokKind::semi))
        d.endLine = endAt(TokKind::semi);
    return d;
}

std::optional<ParsedDecl> RustParser::parseExtern(int start)
{
    if (peekNext().kind == TokKind::keyword && peekNext().text == QLatin1String("crate")) {
        ParsedDecl d = beginDecl(DeclKind::importDecl, start);
        advance();
        d.endLine = start;
        // "extern crate foo;" gives "foo"; when no identifier follows, the path is the word
        // "crate". A renaming with "as" is passed over here and reaches the record through the
        // text that parseDeclarationAt builds.
        d.importPath = is(TokKind::ident) ? current().text : QStringLiteral("crate");
        while (!isAtEnd() && !is(TokKind::semi)) {
            d.endLine = current().line;
            advance();
        }
        if (is(TokKind::semi))
            d.endLine = endAt(TokKind::semi);
        return d;
    }
    // A foreign block is no record: its tokens stay with what encloses it.
    advance();
    accept(TokKind::string);
    skipBalanced(TokKind::lbrace, TokKind::rbrace);
    return std::nullopt;
}

ParsedDecl RustParser::parseFn(int start)
{
    ParsedDecl d = beginNamedDecl(DeclKind::functionDecl, start);
    skipTypeParameters(true);
    skipBalanced(TokKind::lparen, TokKind::rparen);
    // Groups are passed whole, so the semicolon in a return type such as "[u8; 4]" is not taken
    // for the end of a prototype.
    while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi))
        skipAnyGroup();
    if (is(TokKind::lbrace)) {
        // readBody gets innerRanges so that the body's tokens can be kept out of the header text.
        readBody(d, d.innerRanges);
        return d;
    }
    d.endLine = current().line;
    d.prototype = true;
    accept(TokKind::semi);
    return d;
}

// Three shapes are told apart by the token after the header: ";" for a unit struct, "(" for a
// tuple struct, "{" for named fields. Tuple fields get no member records; their types stay in the
// struct's text.
ParsedDecl RustParser::parseStruct(int start)
{
    ParsedDecl d = beginNamedDecl(DeclKind::classDecl, start);
    skipTypeParameters(true);
    while (!isAtEnd() && !is(TokKind::semi) && !is(TokKind::lparen) && !is(TokKind::lbrace))
        advance();
    if (is(TokKind::semi)) {
        d.endLine = current().line;
        advance();
    } else if (is(TokKind::lparen)) {
        skipBalanced(TokKind::lparen, TokKind::rparen);
        d.endLine = at(m_pos - 1).line;
        // A tuple struct may have its where clause between the parenthesis and the semicolon.
        while (!isAtEnd() && !is(TokKind::semi)) {
            d.endLine = current().line;
            advance();
        }
        if (is(TokKind::semi))
            d.endLine = endAt(TokKind::semi);
    } else if (is(TokKind::lbrace)) {
        parseFields(d);
    } else {
        d.endLine = start;
    }
    d.innerRanges = tokenRanges(d.members);
    return d;
}

// Expects the opening brace at the current token. Fields do not pass through parseDeclarationAt,
// so their token ranges are set here.
void RustParser::parseFields(ParsedDecl &d)
{
    advance();
    while (!isAtEnd() && !is(TokKind::rbrace)) {
        const int before = m_pos;
        skipAttributes();
        if (isKeyword(QStringLiteral("pub"))) {
            advance();
            skipBalanced(TokKind::lparen, TokKind::rparen);
        }
        if (is(TokKind::rbrace))
            break;
        if (is(TokKind::ident) && peekNext().kind == TokKind::colon) {
            ParsedDecl f;
            f.kind = DeclKind::variableDecl;
            f.name = current().text;
            f.startLine = f.endLine = current().line;
            // The range starts at the name, so that the field's attributes and "pub" stay in the
            // struct's text and a change of visibility shows there.
            f.tokenFrom = m_pos;
            // Steps over the name and the colon, so that the text holds just the type.
            advance();
            advance();
            const int mark = m_pos;
            skipFieldType();
            f.text = joinTokens(mark, m_pos);
            f.tokenTo = m_pos;
            d.members.push_back(std::move(f));
        } else {
            skipFieldType();
        }
        accept(TokKind::comma);
        // Forces progress when no branch consumed a token, or the loop would not end.
        if (m_pos == before)
            advance();
    }
    accept(TokKind::rbrace);
    d.endLine = at(m_pos - 1).line;
}

// Stops before the comma or brace that ends the field. In "HashMap<K, V>" the comma lies between
// angle brackets, which are passed as a group, so it does not cut the type short.
void RustParser::skipFieldType()
{
    while (!isAtEnd() && !is(TokKind::comma) && !is(TokKind::rbrace)) {
        if (isOpenBracket(current().kind)) {
            skipAnyGroup();
        } else if (isOp("<")) {
            const int before = m_pos;
            skipTypeParameters(true);
            // skipTypeParameters may leave the position unchanged; then the "<" is passed as a
            // single token.
            if (m_pos == before)
                advance();
        } else {
            advance();
        }
    }
}

// Only the variants' names become data of their own: "enum E { A, B(i32), C = 4 }" gives A, B and
// C. Payloads and values stay in the enum's text.
ParsedDecl RustParser::parseEnum(int start)
{
    ParsedDecl d = beginNamedDecl(DeclKind::enumDecl, start);
    skipTypeParameters(true);
    while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi))
        advance();
    if (is(TokKind::lbrace)) {
        advance();
        while (!isAtEnd() && !is(TokKind::rbrace)) {
            skipAttributes();
            if (is(TokKind::rbrace) || isAtEnd())
                break;
            // This also takes the commas between variants.
            if (!is(TokKind::ident)) {
                advance();
                continue;
            }
            d.memberNames.append(current().text);
            advance();
            // Payloads and values are skipped before the next name is looked for; otherwise the
            // type in "B(i32)" or a constant in "C = BASE" would be listed as a variant.
            if (is(TokKind::lparen) || is(TokKind::lbrace))
                skipAnyGroup();
            if (is(TokKind::eq)) {
                while (!isAtEnd() && !is(TokKind::comma) && !is(TokKind::rbrace))
                    skipAnyGroup();
            }
        }
        d.endLine = endAt(TokKind::rbrace);
    } else {
        d.endLine = endAt(TokKind::semi);
    }
    return d;
}

ParsedDecl RustParser::parseTrait(int start)
{
    ParsedDecl d = beginNamedDecl(DeclKind::classDecl, start);
    skipTypeParameters(true);
    // Passes supertraits and a where clause. Type arguments go as a group, so that nothing between
    // their brackets is taken for the start of the body.
    while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi)) {
        if (isOp("<"))
            skipTypeParameters(true);
        else
            advance();
    }
    if (is(TokKind::lbrace))
        parseImplBody(d);
    else
        d.endLine = endAt(TokKind::semi);
    d.innerRanges = tokenRanges(d.members);
    return d;
}

// An impl has no name of its own, so one is made from its header. For "impl<T> Display for Vec<T>"
// the generics are skipped, "for" splits the rest, and the sides give "impl:Display:Vec"; "impl
// Point" gives "impl:Point". A side without a name becomes "?".
ParsedDecl RustParser::parseImpl(int start)
{
    ParsedDecl d = beginDecl(DeclKind::classDecl, start);
    skipTypeParameters(true);
    const int headerFrom = m_pos;
    int forAt = -1;
    while (!isAtEnd() && !is(TokKind::lbrace) && !isKeyword(QStringLiteral("where"))) {
        // The first "for" splits the header; a later one, as in "dyn for<'a> Fn(&'a u8)", belongs
        // to the type.
        if (forAt < 0 && isKeyword(QStringLiteral("for")))
            forAt = m_pos;
        advance();
    }
    // The name ends before the where clause, so that its bounds change the impl's text but not its
    // name.
    const int headerTo = m_pos;
    if (isKeyword(QStringLiteral("where"))) {
        while (!isAtEnd() && !is(TokKind::lbrace)) {
            if (isOp("<"))
                skipTypeParameters(true);
            else
                advance();
        }
    }
    auto part = [&](int a, int b) {
        return implTypeName(m_tokens, a, b).value_or(QStringLiteral("?"));
    };
    d.name = forAt < 0 ? QStringLiteral("impl:") + part(headerFrom, headerTo)
                       : QStringLiteral("impl:") + part(headerFrom, forAt) + QLatin1Char(':') +
                             part(forAt + 1, headerTo);
    if (is(TokKind::lbrace))
        parseImplBody(d);
    else
        d.endLine = start;
    d.innerRanges = tokenRanges(d.members);
    return d;
}

// Reads the braces of an impl or a trait, starting at the opening one. The guard counts the
// nesting level while the members are read.
void RustParser::parseImplBody(ParsedDecl &d)
{
    NestingGuard guard(m_depth);
    advance();
    while (!isAtEnd() && !is(TokKind::rbrace)) {
        const int before = m_pos;
        // Member errors are left to the item loop: an impl that lost a member must not
        // pass for an unchanged one.
        if (std::optional<ParsedDecl> member = parseDeclarationAt(true))
            d.members.push_back(std::move(*member));
        // A round that consumed nothing must still move on, or the loop would not end.
        if (m_pos == before && !isAtEnd())
            advance();
    }
    accept(TokKind::rbrace);
    d.endLine = at(m_pos - 1).line;
}

// "mod a;" yields a module without members. A braced body is copied out and read by a second
// parser with the same item loop, so modules nest to the depth the guard allows.
ParsedDecl RustParser::parseMod(int start)
{
    NestingGuard guard(m_depth);
    ParsedDecl d = beginNamedDecl(DeclKind::namespaceDecl, start);
    if (is(TokKind::semi)) {
        d.endLine = current().line;
        advance();
        return d;
    }
    if (!is(TokKind::lbrace)) {
        d.endLine = start;
        return d;
    }
    const int open = m_pos;
    TokenList body = collectBlockTokens();
    // Must come before the move below, and needs at least one token in the body.
    d.endLine = body.back().line;
    RustParser inner(std::move(body), m_depth);
    d.members = inner.parseItems(false);
    // What the body holds besides its items (macro invocations, foreign blocks, the
    // items' attributes and modifiers) is the module's own text.
    const QString rest =
        inner.textOutside(0, static_cast<int>(inner.tokens().size()), tokenRanges(d.members));
    // The members' ranges count in the inner parser's list and mean nothing here, so the whole
    // body is left out as one range of this parser. For "mod m { foo!(); fn f() {} }"
    // parseDeclarationAt then puts "mod m" in front of the braces and foo!();, while f is a
    // member.
    d.innerRanges = {{open, m_pos}};
    d.text = rest.isEmpty() ? QStringLiteral(" { }")
                            : QStringLiteral(" { ") + rest + QStringLiteral(" }");
    return d;
}

// Also reads the associated types of impls and traits, which dispatchMember sends here.
ParsedDecl RustParser::parseTypeAlias(int start)
{
    ParsedDecl d = beginNamedDecl(DeclKind::typeAliasDecl, start);
    d.endLine = current().line;
    skipTypeParameters(true);
    while (!isAtEnd() && !is(TokKind::semi)) {
        const int before = m_pos;
        if (is(TokKind::lbrace)) {
            skipBalanced(TokKind::lbrace, TokKind::rbrace);
        } else if (isOp("<")) {
            skipTypeParameters(true);
        } else {
            d.endLine = current().line;
            advance();
        }
        // Guards against a group skip that did not move.
        if (m_pos == before)
            advance();
    }
    if (is(TokKind::semi))
        d.endLine = endAt(TokKind::semi);
    return d;
}

ParsedDecl RustParser::parseConstOrStatic(int start, bool constant)
{
    ParsedDecl d = beginDecl(constant ? DeclKind::constantDecl : DeclKind::variableDecl, start);
    bool mutableStatic = false;
    if (!constant && isKeyword(QStringLiteral("mut"))) {
        mutableStatic = true;
        advance();
    }
    takeName(d);
    d.text = collectValueText();
    // "mut" changes what the program may do with the static.
    if (mutableStatic)
        d.text = d.text.isEmpty() ? QStringLiteral("mut") : QStringLiteral("mut ") + d.text;
    d.endLine = endAt(TokKind::semi);
    return d;
}

ParsedDecl RustParser::parseMacroRules(int start)
{
    ParsedDecl d = beginDecl(DeclKind::macroDecl, start);
    // beginDecl has consumed the word macro_rules; this steps over the "!".
    advance();
    takeName(d);
    if (is(TokKind::lbrace) || is(TokKind::lparen) || is(TokKind::lbracket)) {
        // A braced definition ends at its brace, the others at their semicolon.
        const bool braced = is(TokKind::lbrace);
        skipAnyGroup();
        // The rules stay unread: they reach the record as text through parseDeclarationAt.
        d.endLine = at(m_pos - 1).line;
        if (!braced)
            accept(TokKind::semi);
    } else {
        d.endLine = current().line;
    }
    return d;
}

// ---------------------------------------------------------------------------------
// Skipping

void RustParser::skipAttributes()
{
    while (is(TokKind::hash)) {
        advance();
        accept(TokKind::bang);
        if (!is(TokKind::lbracket))
            return;
        skipBalanced(TokKind::lbracket, TokKind::rbracket);
    }
}

void RustParser::skipModifiers()
{
    // Repeats because modifiers combine. In "pub(crate) const unsafe extern "C" fn f" it takes
    // "pub" with its parentheses, "const" because "unsafe" follows, "unsafe", then "extern" with
    // its string because "fn" follows, and stops at "fn".
    while (true) {
        if (isKeyword(QStringLiteral("pub"))) {
            advance();
            skipBalanced(TokKind::lparen, TokKind::rparen);
        } else if (isKeyword(QStringLiteral("unsafe")) || isKeyword(QStringLiteral("async")) ||
                   isKeyword(QStringLiteral("move"))) {
            advance();
        } else if (isKeyword(QStringLiteral("const")) && peekNext().kind == TokKind::keyword &&
                   (peekNext().text == QLatin1String("fn") ||
                    peekNext().text == QLatin1String("unsafe") ||
                    peekNext().text == QLatin1String("async") ||
                    peekNext().text == QLatin1String("extern"))) {
            advance();
        } else if (isKeyword(QStringLiteral("extern")) && peekNext().kind == TokKind::string &&
                   at(m_pos + 2).kind == TokKind::keyword &&
                   at(m_pos + 2).text == QLatin1String("fn")) {
            // Both the word and its ABI string go. Without "fn" behind them they open a foreign
            // block, which is left for parseExtern.
            advance();
            advance();
        } else {
            return;
        }
    }
}

// Starts behind the name, so a type annotation is part of the text. The semicolon is left for the
// caller, which takes the end line from it.
QString RustParser::collectValueText()
{
    const int mark = m_pos;
    advanceToTopLevel([](const SourceToken &t) { return t.kind == TokKind::semi; });
    return joinTokens(mark, m_pos);
}

// ---------------------------------------------------------------------------------
// Statements

StmtList RustParser::parseStatementsOf(TokenList body)
{
    // The tokens keep their source lines, so the statements need no shift of line numbers.
    RustParser inner(std::move(body), m_depth);
    return inner.parseStatementList();
}

// Handles the statements that are particular to Rust. A null result means that nothing was
// consumed and the statement is of another form.
StmtPtr RustParser::parseOwnStatement(int line)
{
    if (is(TokKind::hash))
        return parseAttributeStatement();
    if (isLabel(current()) && peekNext().kind == TokKind::colon) {
        // The label of the loop or block that follows, kept as its own statement.
        const int mark = m_pos;
        advance();
        advance();
        return makeExprStmt(line, line, joinTokens(mark, m_pos));
    }
    if (isKeyword(QStringLiteral("loop")))
        return parseLoop();
    // Both are kept whole as text; the statements inside their braces get no records.
    if (isKeyword(QStringLiteral("match")) || isKeyword(QStringLiteral("unsafe")))
        return parseBracedStatement();
    return nullptr;
}

StmtPtr RustParser::parseAttributeStatement()
{
    // An attribute is kept as a statement of its own: it changes what follows it.
    const int line = current().line;
    const int mark = m_pos;
    advance();
    accept(TokKind::bang);
    skipBalanced(TokKind::lbracket, TokKind::rbracket);
    return makeExprStmt(line, at(m_pos - 1).line, joinTokens(mark, m_pos));
}

// Gives an empty block on the given line when no brace follows, so that callers can read endLine
// without a null check.
StmtPtr RustParser::blockOrEmpty(int line)
{
    if (is(TokKind::lbrace))
        return parseBlock();
    return makeBlockStmt(line, line, {});
}

ParsedExpr RustParser::parseLetOrCondition(QStringList &ids, const QString &letRule)
{
    if (!isKeyword(QStringLiteral("let")))
        return parseCondition();
    // The "let" is not consumed here, so the condition's text keeps it: "let Some(x) = opt". The
    // rule id records which form the condition had.
    ids << letRule;
    return parseCondition(QStringLiteral("="));
}

StmtPtr RustParser::parseIf()
{
    // An else-if chain nests without brackets.
    NestingGuard guard(m_depth);
    const int a = current().line;
    advance();
    QStringList ids;
    ParsedExpr condition = parseLetOrCondition(ids, QStringLiteral("if-let"));
    StmtPtr thenBranch = blockOrEmpty(a);
    StmtPtr elseBranch;
    // An "else" that neither a block nor an if follows is left to the next statement,
    // which keeps it as text.
    if (isKeyword(QStringLiteral("else")) &&
        (peekNext().kind == TokKind::lbrace ||
         (peekNext().kind == TokKind::keyword && peekNext().text == QLatin1String("if")))) {
        advance();
        elseBranch = is(TokKind::lbrace) ? parseBlock() : parseIf();
    }
    // With an else branch the statement reaches to the end of that branch, through the whole chain
    // of else-ifs.
    const int end = elseBranch ? elseBranch->endLine : thenBranch->endLine;
    return makeIfStmt(a, end, std::move(condition), std::move(thenBranch), std::move(elseBranch),
                      std::move(ids));
}

StmtPtr RustParser::parseWhile()
{
    const int a = current().line;
    advance();
    QStringList ids;
    ParsedExpr condition = parseLetOrCondition(ids, QStringLiteral("while-let"));
    StmtPtr body = blockOrEmpty(a);
    return makeWhileStmt(a, body->endLine, std::move(condition), body, std::move(ids));
}

StmtPtr RustParser::parseFor()
{
    const int a = current().line;
    advance();
    // The loop variable stays in the condition: it is what the body reads.
    ParsedExpr condition = parseCondition(QStringLiteral("in"));
    StmtPtr body = blockOrEmpty(a);
    return makeWhileStmt(a, body->endLine, std::move(condition), body,
                         {QStringLiteral("for-in→while")});
}

StmtPtr RustParser::parseLoop()
{
    const int a = current().line;
    advance();
    StmtPtr body = blockOrEmpty(a);
    // The source has no test to read, so a plain "true" on the loop's own line stands in for one.
    return makeWhileStmt(a, body->endLine, makePlainExpr(a, a, QStringLiteral("true")), body,
                         {QStringLiteral("loop→while")});
}

StmtPtr RustParser::parseBracedStatement()
{
    const int line = current().line;
    const int mark = m_pos;
    // Parentheses are passed whole, so that the brace in "match f(S { a: 1 }) {" is not taken for
    // the match's own. A semicolon or closing brace stops the search in a broken statement.
    while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi) && !is(TokKind::rbrace)) {
        if (is(TokKind::lparen))
            skipAnyGroup();
        else
            advance();
    }
    if (is(TokKind::lbrace))
        skipAnyGroup();
    accept(TokKind::semi);
    const int end = m_pos > mark ? at(m_pos - 1).line : line;
    return makeExprStmt(line, end, joinTokens(mark, m_pos));
}

// Reads up to the body's brace, in two stages when a pattern comes first. Without the first stage
// the brace in "if let P { x, y } = p {" would pass for the start of the body. The record covers
// pattern and expression together.
ParsedExpr RustParser::parseCondition(const QString &patternEnd)
{
    const int a = current().line;
    const int mark = m_pos;
    if (!patternEnd.isEmpty()) {
        // The pattern runs to the first "=" or "in" outside its groups.
        while (!isAtEnd()) {
            if (is(TokKind::eq) && patternEnd == QLatin1String("=")) {
                advance();
                break;
            }
            if (isKeyword(patternEnd)) {
                advance();
                break;
            }
            if (isOpenBracket(current().kind))
                skipAnyGroup();
            else if (is(TokKind::rbrace) || is(TokKind::semi))
                break;
            else
                advance();
        }
    }
    // Groups go whole, so a closure's braces inside call parentheses do not end the condition.
    while (!isAtEnd() && !is(TokKind::lbrace))
        skipAnyGroup();
    // An empty condition has no last token and ends on its start line.
    const int end = m_pos > mark ? at(m_pos - 1).line : a;
    return expressionRecord(mark, m_pos, a, end);
}

ParsedExpr RustParser::expressionRecord(int from, int to, int startLine, int endLine)
{
    // "!" may stand again before the operand: in "!!a" it negates "!a".
    return buildExpressionRecord(from, to, startLine, endLine,
                                 {.conditionals = false, .repeatedBangs = true});
}

} // namespace quorvane
