/*
 * Reads a script's token list into declarations and the statements of function bodies, for
 * JavaScript and, with a flag set, TypeScript. parseItem tries the item forms in turn, and
 * finishDecl then stores the tokens outside the bodies as the declaration's text, so header and
 * body changes show up separately. Function bodies and namespaces go to an inner parser over their
 * own tokens, which inherits the nesting depth. All readers share the position m_pos, and a reader
 * that only tries a form must put it back on failure. Counting loops become a while loop plus an
 * initialiser, which waits in m_pendingBefore until the statement that encloses or precedes it in
 * the list is built.
 */
#include "javascript_parser.h"

#include "engine/usir_node.h"
#include "frontends/common/front_end_error.h"
#include "frontends/common/shared_line_digest.h"

#include <algorithm>

namespace quorvane {

namespace {

// Drops the first and last character, whichever quotes they are, and leaves escapes inside as
// written. Text shorter than two characters is returned unchanged.
QString unquote(const QString &text)
{
    return text.size() >= 2 ? text.mid(1, text.size() - 2) : text;
}

// These words open an item in parseItemAt. Recovery stops in front of such a word without
// consuming it, so the next parseItem can read the declaration it starts.
bool isStopWord(const SourceToken &t)
{
    if (t.kind != TokKind::keyword)
        return false;
    static const QStringList words = {QStringLiteral("function"), QStringLiteral("class"),
                                      QStringLiteral("const"),    QStringLiteral("let"),
                                      QStringLiteral("var"),      QStringLiteral("import"),
                                      QStringLiteral("export")};
    return words.contains(t.text);
}

} // namespace

namespace {

// A statement ends on its last token's line and at a stray closing bracket; a "," ends a
// returned value; a loop body without braces is no rewrite of its own, and "else if" stays
// an if.
const StatementForms kScriptForms{.lastLine = StatementForms::LastLine::tokenLine,
                                  .strayCloserEndsStatement = true,
                                  .commaEndsExpression = true,
                                  .marksUnbracedWhile = false,
                                  .elseIfStaysBare = true,
                                  .bareReturnEndsAtNext = true};

} // namespace

JavaScriptParser::JavaScriptParser(TokenList tokens, bool typeScriptMode, int depth)
    : BraceStatementParser(std::move(tokens), depth, kScriptForms)
    , m_typeScript(typeScriptMode)
{
}

// ---------------------------------------------------------------------------------
// Items

std::vector<ParsedDecl> JavaScriptParser::parseItems(bool outermost)
{
    return runItemLoop(
        outermost, [this] { return parseItem(); },
        [this] {
            while (is(TokKind::semi))
                advance();
        },
        [this](int) { recoverToNextItem(); });
}

void JavaScriptParser::recoverToNextItem()
{
    while (!isAtEnd() && !isStopWord(current()))
        advance();
}

std::optional<ParsedDecl> JavaScriptParser::parseItem()
{
    // The position is taken before any decorator or export word is consumed, so those tokens end
    // up in the text that finishDecl stores.
    const int startPos = m_pos;
    std::optional<ParsedDecl> decl = parseItemAt();
    if (decl)
        finishDecl(*decl, startPos);
    return decl;
}

std::optional<ParsedDecl> JavaScriptParser::parseItemAt()
{
    // A declaration starts at its first decorator: the decorators belong to it.
    const int start = current().line;
    while (is(TokKind::at))
        skipDecorator();
    if (isAtEnd())
        return std::nullopt;
    // The pair async and function is matched as a unit. parseKeywordItem consumes the first word
    // of a pair, so parseFunction finds function as the current token in both cases.
    static const KeywordItem items[] = {{nullptr, "import", &JavaScriptParser::parseImport},
                                        {nullptr, "export", &JavaScriptParser::parseExport},
                                        {nullptr, "class", &JavaScriptParser::parseClassBody},
                                        {"async", "function", &JavaScriptParser::parseFunction},
                                        {nullptr, "function", &JavaScriptParser::parseFunction}};
    if (std::optional<ParsedDecl> item = parseKeywordItem(start, items))
        return item;
    // This has to come before the test for const below: "const enum E" starts with const and would
    // otherwise be read as a constant.
    if (m_typeScript)
        if (std::optional<ParsedDecl> ts = parseTypeScriptItem(start))
            return ts;
    if (isKeyword(QStringLiteral("const")) || isKeyword(QStringLiteral("let")) ||
        isKeyword(QStringLiteral("var")))
        return parseVariable(start, current().text == QLatin1String("const"));
    // A statement that declares nothing is passed over and yields no item, though the position has
    // moved on.
    skipStatement();
    return std::nullopt;
}

// Called for top-level items and for class members alike. The kinds without a case keep the text
// their own reader gave them: a variable's value, a type alias's right side or the tokens of a
// declare.
void JavaScriptParser::finishDecl(ParsedDecl &decl, int fromPos) const
{
    switch (decl.kind) {
    // An interface is a class without member nodes: its body stays in the text.
    case DeclKind::functionDecl:
    case DeclKind::classDecl:
        // A class collects the ranges of its members one after another, and the ranges are put in
        // source order before the text between them is gathered.
        std::sort(decl.innerRanges.begin(), decl.innerRanges.end());
        decl.text = textOutside(fromPos, m_pos, decl.innerRanges);
        break;
    case DeclKind::enumDecl:
        decl.text = textOutside(fromPos, m_pos, {});
        break;
    default:
        break;
    }
}

// Walks from the current token to the source string of an import or export and returns it without
// quotes, or an empty string when a semi, the end or a from without a string comes first. The
// parameter end follows the tokens passed, and finally the line of the source string.
QString JavaScriptParser::walkModuleClause(int &end)
{
    while (true) {
        if (isAtEnd() || is(TokKind::semi))
            return QString();
        if (isKeyword(QStringLiteral("from"))) {
            advance();
            if (is(TokKind::string)) {
                const QString source = unquote(current().text);
                end = current().line;
                advance();
                return source;
            }
            return QString();
        }
        // The braces are passed as a group, so an imported or exported name inside them that reads
        // from is not taken for the keyword.
        if (is(TokKind::lbrace)) {
            skipBalanced(TokKind::lbrace, TokKind::rbrace);
            continue;
        }
        end = current().line;
        advance();
    }
}

ParsedDecl JavaScriptParser::parseImport(int start)
{
    ParsedDecl d = beginDecl(DeclKind::importDecl, start);
    int end = start;
    if (is(TokKind::string)) {
        d.importPath = unquote(current().text);
        end = current().line;
        advance();
    } else {
        d.importPath = walkModuleClause(end);
    }
    // Whatever stands between the source string and the semi is consumed without moving the end
    // line, which stays with the source.
    skipToStatementEnd();
    d.endLine = end;
    return d;
}

ParsedDecl JavaScriptParser::parseExport(int start)
{
    advance();
    // An export that declares nothing itself is recorded as an import declaration. Its path is the
    // module it re-exports from, or a fixed word when there is none: "export * from './a'" gives
    // ./a, while "export { b }" gives export.
    auto exportImport = [&](int end, const QString &source) {
        ParsedDecl d = makeDecl(DeclKind::importDecl, start);
        d.endLine = end;
        d.importPath = source;
        return d;
    };
    if (isKeyword(QStringLiteral("default"))) {
        advance();
        if (isKeyword(QStringLiteral("class"))) {
            ParsedDecl d = parseClassBody(start);
            // A class or function exported as default may have no name of its own; it then gets
            // the name default, so it can still be told apart by name.
            if (!d.name)
                d.name = QStringLiteral("default");
            return d;
        }
        const bool asyncFunction = isKeyword(QStringLiteral("async")) &&
                                   peekNext().kind == TokKind::keyword &&
                                   peekNext().text == QLatin1String("function");
        if (isKeyword(QStringLiteral("function")) || asyncFunction) {
            if (asyncFunction)
                advance();
            ParsedDecl d = parseFunction(start);
            if (!d.name)
                d.name = QStringLiteral("default");
            return d;
        }
        return exportImport(skipExpression(), QStringLiteral("default"));
    }
    if (is(TokKind::lbrace) || isText(TokKind::op, QStringLiteral("*"))) {
        int end = start;
        QString source = walkModuleClause(end);
        skipToStatementEnd();
        return exportImport(end, source.isEmpty() ? QStringLiteral("export") : source);
    }
    if (isKeyword(QStringLiteral("class")))
        return parseClassBody(start);
    if (isKeyword(QStringLiteral("async")) && peekNext().kind == TokKind::keyword &&
        peekNext().text == QLatin1String("function")) {
        advance();
        return parseFunction(start);
    }
    if (isKeyword(QStringLiteral("function")))
        return parseFunction(start);
    if (isKeyword(QStringLiteral("const")) || isKeyword(QStringLiteral("let")) ||
        isKeyword(QStringLiteral("var")))
        return parseVariable(start, current().text == QLatin1String("const"));
    return exportImport(skipExpression(), QStringLiteral("export"));
}

// Expects function to be the current token; callers step over async first. skipTypeAnnotation runs
// twice because it serves two places: type parameters between name and parameters, and the return
// type after them. A signature without a body runs to its semi.
ParsedDecl JavaScriptParser::parseFunction(int start)
{
    advance();
    if (isText(TokKind::op, QStringLiteral("*")))
        advance();
    ParsedDecl d = makeDecl(DeclKind::functionDecl, start);
    takeName(d);
    skipTypeAnnotation();
    skipBalanced(TokKind::lparen, TokKind::rparen);
    skipTypeAnnotation();
    if (is(TokKind::lbrace))
        readBody(d, d.innerRanges);
    else
        d.endLine = skipExpression();
    return d;
}

// Only the first declared name is read; in "let a = 1, b = 2" the part from the comma on belongs
// to the value of a. A destructuring pattern is passed as a group and leaves the name empty.
ParsedDecl JavaScriptParser::parseVariable(int start, bool constant)
{
    advance();
    std::optional<QString> name;
    if (is(TokKind::ident)) {
        name = current().text;
        advance();
    } else if (is(TokKind::lbrace)) {
        skipBalanced(TokKind::lbrace, TokKind::rbrace);
    } else if (is(TokKind::lbracket)) {
        skipBalanced(TokKind::lbracket, TokKind::rbracket);
    }
    skipTypeAnnotation();
    ParsedDecl d = makeDecl(constant ? DeclKind::constantDecl : DeclKind::variableDecl, start);
    d.name = name;
    if (!is(TokKind::eq)) {
        d.endLine = skipExpression();
        return d;
    }
    // The current token is still the equals sign here, so the value starts at m_pos + 1, and the
    // word function after async is at m_pos + 2.
    const SourceToken &next = peekNext();
    const bool functionExpression =
        next.kind == TokKind::keyword &&
        (next.text == QLatin1String("function") ||
         (next.text == QLatin1String("async") && at(m_pos + 2).kind == TokKind::keyword &&
          at(m_pos + 2).text == QLatin1String("function")));
    if (functionExpression) {
        advance();
        if (isKeyword(QStringLiteral("async")))
            advance();
        ParsedDecl f = parseFunction(start);
        skipToStatementEnd();
        // The variable's name replaces the function's own: "const f = function g() {}" is recorded
        // as function f, the name other code calls it by.
        f.name = name;
        return f;
    }
    advance();
    // tryArrowFunction puts the position back when it finds no arrow, so the value can be read
    // again from its first token below.
    if (std::optional<ParsedDecl> arrow = tryArrowFunction(start, name)) {
        skipToStatementEnd();
        return std::move(*arrow);
    }
    const int mark = m_pos;
    d.endLine = skipExpression();
    d.text = joinTokens(mark, m_pos);
    return d;
}

// Tries the value as an arrow function and rewinds to the saved position when it is none. For "(a
// + b) * c" the group is passed, no arrow follows, and the caller gets nothing with m_pos
// unchanged. An async that turns out to be a call is undone in the same way.
std::optional<ParsedDecl> JavaScriptParser::tryArrowFunction(int start,
                                                             const std::optional<QString> &name)
{
    const int saved = m_pos;
    if (isKeyword(QStringLiteral("async")))
        advance();
    if (is(TokKind::lparen)) {
        skipBalanced(TokKind::lparen, TokKind::rparen);
    } else if (is(TokKind::ident)) {
        advance();
    } else {
        m_pos = saved;
        return std::nullopt;
    }
    skipTypeAnnotation();
    if (!is(TokKind::arrow)) {
        m_pos = saved;
        return std::nullopt;
    }
    // The arrow is the current token, and beginDecl steps over it as it does over a keyword,
    // leaving the first token of the body.
    ParsedDecl d = beginDecl(DeclKind::functionDecl, start);
    d.name = name;
    if (is(TokKind::lbrace)) {
        readBody(d, d.innerRanges);
        return d;
    }
    const int line = current().line;
    const int from = m_pos;
    ParsedExpr e = parseExpression();
    d.endLine = e.endLine;
    // The body expression is marked as an inner range, so a change in it shows in the statements
    // and not in the header text.
    d.innerRanges.emplace_back(from, m_pos);
    const int end = e.endLine;
    // An expression body is stored as a block with one return, so "x => x + 1" has the same
    // statement shape as "x => { return x + 1; }".
    d.statements = {makeBlockStmt(line, end, {makeReturnStmt(line, end, std::move(e))})};
    return d;
}

ParsedDecl JavaScriptParser::parseClassBody(int start)
{
    ParsedDecl d = beginNamedDecl(DeclKind::classDecl, start);
    // Passes the heritage clause. Parentheses are skipped as a group, so in "extends mix({ a: 1
    // })" the brace of the argument is not taken for the start of the class body.
    while (!is(TokKind::lbrace) && !is(TokKind::semi) && !isAtEnd()) {
        if (is(TokKind::lparen))
            skipBalanced(TokKind::lparen, TokKind::rparen);
        else
            advance();
    }
    if (!is(TokKind::lbrace)) {
        d.endLine = start;
        return d;
    }
    advance();
    while (!isAtEnd() && !is(TokKind::rbrace)) {
        if (is(TokKind::semi)) {
            advance();
            continue;
        }
        const int before = m_pos;
        // Member errors are left to the item loop: a class that lost a member must not
        // pass for an unchanged one.
        if (std::optional<ParsedDecl> member = parseClassMember()) {
            finishDecl(*member, before);
            // The class takes over its members' body ranges, so its own text keeps their headers
            // and its fields but not the method bodies. A changed body thus shows in the member
            // and not in the header of the class. This must run before the member is moved.
            for (const auto &range : member->innerRanges)
                d.innerRanges.push_back(range);
            d.members.push_back(std::move(*member));
        } else if (m_pos == before && !isAtEnd()) {
            // A brace group no member rule reads (a static initialisation block) is
            // passed whole: its closing brace is not the class's.
            if (is(TokKind::lbrace))
                skipBalanced(TokKind::lbrace, TokKind::rbrace);
            else
                advance();
        }
    }
    d.endLine = endAt(TokKind::rbrace);
    return d;
}

std::optional<ParsedDecl> JavaScriptParser::parseClassMember()
{
    const int start = current().line;
    while (is(TokKind::at))
        skipDecorator();
    if (isAtEnd() || is(TokKind::rbrace))
        return std::nullopt;
    std::optional<QString> name;
    bool named = false;
    // Each of these words is a modifier unless "(", "=" or a semi follows, in which case it is the
    // member's name. In "static get x()" both words are passed and x is the name; in "get() {}"
    // the member is called get.
    while (isKeyword(QStringLiteral("static")) || isKeyword(QStringLiteral("async")) ||
           isKeyword(QStringLiteral("get")) || isKeyword(QStringLiteral("set"))) {
        const TokKind next = peekNext().kind;
        if (next == TokKind::lparen || next == TokKind::eq || next == TokKind::semi) {
            name = current().text;
            advance();
            named = true;
            break;
        }
        advance();
    }
    if (!named) {
        if (isText(TokKind::op, QStringLiteral("*")))
            advance();
        if (is(TokKind::lbracket)) {
            // A computed name such as "[Symbol.iterator]" is passed as a group, and the member
            // stays without a name.
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
        } else if (is(TokKind::ident) || is(TokKind::string) || is(TokKind::number) ||
                   (is(TokKind::keyword) && peekNext().kind == TokKind::lparen)) {
            // A reserved word is a method name too ("catch()", "delete()"); read as a
            // modifier, its body's braces would end the class early.
            name = current().text;
            advance();
        } else {
            // The caller goes on from wherever this stops. For "static { ... }" the first call
            // consumes static and returns nothing; the next call starts at the brace and consumes
            // nothing, which makes parseClassBody skip the whole group.
            return std::nullopt;
        }
    }
    skipTypeAnnotation();
    ParsedDecl d;
    d.startLine = start;
    d.name = name;
    if (is(TokKind::lparen)) {
        d.kind = DeclKind::functionDecl;
        skipBalanced(TokKind::lparen, TokKind::rparen);
        skipTypeAnnotation();
        if (is(TokKind::lbrace))
            readBody(d, d.innerRanges);
        else
            d.endLine = skipExpression();
        return d;
    }
    // A field gets no text of its own and no inner range, so its tokens, initialiser included,
    // stay in the text of the class.
    d.kind = DeclKind::variableDecl;
    d.endLine = skipExpression();
    return d;
}

// The first entry that matches wins. An entry without a before word is tested on the current token
// alone; a pair needs both words in a row, and its first is consumed so that the reader starts on
// its own keyword. Nothing is consumed when no entry matches.
template <size_t N>
std::optional<ParsedDecl> JavaScriptParser::parseKeywordItem(int start,
                                                             const KeywordItem (&items)[N])
{
    const SourceToken &t = current();
    if (t.kind != TokKind::keyword)
        return std::nullopt;
    for (const KeywordItem &item : items) {
        if (!item.before) {
            if (t.text == QLatin1String(item.keyword))
                return (this->*item.read)(start);
            continue;
        }
        if (t.text == QLatin1String(item.before) && peekNext().kind == TokKind::keyword &&
            peekNext().text == QLatin1String(item.keyword)) {
            advance();
            return (this->*item.read)(start);
        }
    }
    return std::nullopt;
}

std::optional<ParsedDecl> JavaScriptParser::parseTypeScriptItem(int start)
{
    static const KeywordItem items[] = {{nullptr, "declare", &JavaScriptParser::parseDeclare},
                                        {"abstract", "class", &JavaScriptParser::parseClassBody},
                                        {nullptr, "interface", &JavaScriptParser::parseInterface},
                                        {nullptr, "enum", &JavaScriptParser::parseEnum},
                                        {"const", "enum", &JavaScriptParser::parseEnum},
                                        {nullptr, "namespace", &JavaScriptParser::parseNamespace}};
    if (std::optional<ParsedDecl> item = parseKeywordItem(start, items))
        return item;
    // The word type can also be an ordinary name, as in "type = 5", so it counts as an alias only
    // when an identifier follows.
    if (isKeyword(QStringLiteral("type")) && peekNext().kind == TokKind::ident)
        return parseTypeAlias(start);
    return std::nullopt;
}

ParsedDecl JavaScriptParser::parseDeclare(int start)
{
    advance();
    ParsedDecl d = makeDecl(isKeyword(QStringLiteral("const")) ? DeclKind::constantDecl
                                                               : DeclKind::variableDecl,
                            start);
    const int mark = m_pos;
    // Looks ahead for the first identifier without moving. In "declare function f(x)" the word
    // function is a keyword token, so f becomes the name; the search stops at a parenthesis, brace
    // or semi, so no parameter or member can be taken for it.
    for (int i = m_pos;; ++i) {
        const SourceToken &t = at(i);
        if (t.kind == TokKind::eof || t.kind == TokKind::semi || t.kind == TokKind::lbrace ||
            t.kind == TokKind::lparen)
            break;
        if (t.kind == TokKind::ident) {
            d.name = t.text;
            break;
        }
    }
    bool braceFirst = false;
    for (int i = m_pos;; ++i) {
        const TokKind k = at(i).kind;
        if (k == TokKind::eof || k == TokKind::semi)
            break;
        if (k == TokKind::lbrace) {
            braceFirst = true;
            break;
        }
    }
    if (braceFirst) {
        // The body is dropped; its tokens stay in the text below.
        while (!is(TokKind::lbrace))
            advance();
        d.endLine = collectBlockTokens().back().line;
    } else {
        d.endLine = skipExpression();
    }
    // The closing semi is cut from the text, so its presence alone makes no difference. The range
    // starts after declare, which the prefix stands for.
    int to = m_pos;
    if (to > mark && at(to - 1).kind == TokKind::semi)
        --to;
    d.text = QStringLiteral("declare:") + joinTokens(mark, to);
    return d;
}

ParsedDecl JavaScriptParser::parseInterface(int start)
{
    ParsedDecl d = beginNamedDecl(DeclKind::classDecl, start);
    skipTypeAnnotation();
    while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi)) {
        if (is(TokKind::lparen))
            skipBalanced(TokKind::lparen, TokKind::rparen);
        else
            advance();
    }
    // The body is consumed without recording an inner range, so finishDecl takes its tokens into
    // the text and a changed member changes the interface.
    d.endLine = is(TokKind::lbrace) ? collectBlockTokens().back().line : endWithoutBody(start);
    return d;
}

ParsedDecl JavaScriptParser::parseEnum(int start)
{
    ParsedDecl d = beginNamedDecl(DeclKind::enumDecl, start);
    if (!is(TokKind::lbrace)) {
        d.endLine = skipExpression();
        return d;
    }
    advance();
    int depth = 1;
    d.endLine = start;
    // Names are collected only at depth 1, directly inside the enum's braces. For "{ A = f(1, 2),
    // B }" the value of A is passed by groups, so the comma inside the parentheses does not end
    // it, and the names are A and B. A quoted name keeps its quotes.
    while (!isAtEnd()) {
        if (is(TokKind::lbrace)) {
            advance();
            ++depth;
        } else if (is(TokKind::rbrace)) {
            // The line is updated at each closing brace; an enum cut off by the end of the text
            // keeps the last one seen, or its start line.
            d.endLine = current().line;
            advance();
            if (depth == 1)
                break;
            --depth;
        } else if (depth == 1 && (is(TokKind::ident) || is(TokKind::string))) {
            d.memberNames.append(current().text);
            advance();
            if (is(TokKind::eq)) {
                advance();
                while (!isAtEnd() && !is(TokKind::comma) && !is(TokKind::rbrace))
                    skipAnyGroup();
            }
            accept(TokKind::comma);
        } else {
            advance();
        }
    }
    return d;
}

ParsedDecl JavaScriptParser::parseNamespace(int start)
{
    // Namespaces nest by creating parsers inside parsers. The guard counts this level in m_depth,
    // which is handed to the inner parser so that the count continues there.
    NestingGuard guard(m_depth);
    ParsedDecl d = beginDecl(DeclKind::namespaceDecl, start);
    QString name;
    // A dotted name is joined into one: "namespace A.B" gives A.B as a single declaration, not two
    // nested ones.
    while (is(TokKind::ident) || is(TokKind::dot) || is(TokKind::string)) {
        name += current().text;
        advance();
    }
    if (!name.isEmpty())
        d.name = name;
    if (is(TokKind::lbrace)) {
        TokenList body = collectBlockTokens();
        // The end line has to be read before the token list is moved into the inner parser.
        d.endLine = body.back().line;
        JavaScriptParser inner(std::move(body), true, m_depth);
        d.members = inner.parseItems(false);
    } else {
        d.endLine = endWithoutBody(start);
    }
    return d;
}

// For a declaration that has no body: takes a semi if one is there and returns its line, otherwise
// consumes nothing and returns the start line.
int JavaScriptParser::endWithoutBody(int start)
{
    if (!is(TokKind::semi))
        return start;
    const int end = current().line;
    advance();
    return end;
}

ParsedDecl JavaScriptParser::parseTypeAlias(int start)
{
    ParsedDecl d = beginDecl(DeclKind::typeAliasDecl, start);
    // parseTypeScriptItem has already checked that an identifier follows the word type, so the
    // current token is the name.
    d.name = current().text;
    advance();
    skipTypeAnnotation();
    if (is(TokKind::eq)) {
        advance();
        const int mark = m_pos;
        d.endLine = skipExpression();
        // skipExpression consumes the semi as well; stepping back over it keeps it out of the
        // alias's text.
        int to = m_pos;
        if (to > mark && at(to - 1).kind == TokKind::semi)
            --to;
        d.text = joinTokens(mark, to);
    } else {
        d.endLine = skipExpression();
    }
    return d;
}

// ---------------------------------------------------------------------------------
// Skipping

void JavaScriptParser::skipDecorator()
{
    advance();
    while (is(TokKind::ident) || is(TokKind::dot))
        advance();
    skipBalanced(TokKind::lparen, TokKind::rparen);
    // Semis between a decorator and what it decorates are dropped, so that the declaration is
    // still read as the decorated one.
    while (is(TokKind::semi))
        advance();
}

int JavaScriptParser::skipExpression()
{
    // The end line is that of the last token the expression covers (a group's closing
    // bracket), so a declaration spread over several lines owns all of them and a
    // reformat inside it compares as the declaration it is.
    int end = current().line;
    while (!isAtEnd() && !is(TokKind::semi)) {
        skipAnyGroup();
        end = at(m_pos - 1).line;
    }
    accept(TokKind::semi);
    return end;
}

void JavaScriptParser::skipToStatementEnd()
{
    while (!isAtEnd() && !is(TokKind::semi))
        skipAnyGroup();
    accept(TokKind::semi);
}

// Passes two optional parts, type parameters and then a colon with its type, and does nothing when
// neither is there. The token that ends the type stays current, because callers test it next:
// parseVariable for the equals sign, tryArrowFunction for the arrow.
void JavaScriptParser::skipTypeAnnotation()
{
    if (isText(TokKind::op, QStringLiteral("<")))
        skipTypeParameters();
    if (!is(TokKind::colon))
        return;
    advance();
    while (!isAtEnd() && !is(TokKind::eq) && !is(TokKind::semi) && !is(TokKind::lbrace) &&
           !is(TokKind::arrow) && !is(TokKind::comma) && !is(TokKind::rparen))
        skipTypePart();
}

// ---------------------------------------------------------------------------------
// Statements

StmtList JavaScriptParser::parseStatementsOf(TokenList body)
{
    // The inner parser keeps the language mode and starts at the current depth, so blocks within
    // blocks go on counting toward the same nesting limit.
    JavaScriptParser inner(std::move(body), m_typeScript, m_depth);
    return inner.parseStatementList();
}

void JavaScriptParser::appendNextStatement(StmtList &statements)
{
    if (is(TokKind::semi)) {
        advance();
        return;
    }
    const int before = m_pos;
    StmtPtr s = parseStatement();
    // parseFor leaves a counting loop's initialiser here. It is added ahead of the loop statement
    // just parsed, since it has to run first.
    if (m_pendingBefore) {
        statements.push_back(std::move(m_pendingBefore));
        m_pendingBefore.reset();
    }
    keepStatement(statements, before, std::move(s));
}

bool JavaScriptParser::statementEndsWithBlock() const
{
    if (!is(TokKind::keyword))
        return false;
    static const QStringList words = {QStringLiteral("break"),  QStringLiteral("continue"),
                                      QStringLiteral("throw"),  QStringLiteral("try"),
                                      QStringLiteral("switch"), QStringLiteral("catch"),
                                      QStringLiteral("finally")};
    return words.contains(current().text);
}

// Where only one statement may stand, as after an if without braces, a rewritten for loop would be
// two. Both go into one block here: "if (a) for (i = 0; i < 3; i++) f();" becomes an if whose
// block holds the initialiser and the while. Left pending, the initialiser would be placed before
// the if and run unconditionally.
StmtPtr JavaScriptParser::parseSingleStatement(int fallbackLine)
{
    StmtPtr s = BraceStatementParser::parseSingleStatement(fallbackLine);
    if (!m_pendingBefore)
        return s;
    StmtPtr first = std::move(m_pendingBefore);
    m_pendingBefore.reset();
    const int from = first->startLine;
    return makeBlockStmt(from, s->endLine, {first, s});
}

namespace {

// Searches the half-open range at every bracket depth. A continue that belongs to a nested loop or
// function is found too, which merely keeps the outer loop in its header form.
bool containsKeyword(const TokenList &tokens, int from, int to, const QString &word)
{
    for (int i = from; i < to; ++i)
        if (tokens[i].kind == TokKind::keyword && tokens[i].text == word)
            return true;
    return false;
}

// A function or class made inside a loop may capture the loop's variable.
bool makesClosures(const TokenList &tokens, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (tokens[i].kind == TokKind::arrow ||
            (tokens[i].kind == TokKind::keyword && (tokens[i].text == QLatin1String("function") ||
                                                    tokens[i].text == QLatin1String("class"))))
            return true;
    return false;
}

} // namespace

// Rewrites each for loop as a while. The body is parsed before m_pendingBefore is set, so the
// initialiser of a loop nested directly in it has already been placed by parseSingleStatement and
// cannot be overwritten. The tokens stay in m_tokens, so header and body can be searched again by
// position afterwards.
StmtPtr JavaScriptParser::parseFor()
{
    const int a = current().line;
    advance();
    bool awaited = false;
    if (isKeyword(QStringLiteral("await"))) {
        awaited = true;
        advance();
    }
    const auto [headerFrom, headerTo] = readForHeader();
    const int bodyFrom = m_pos;
    StmtPtr body = wrapInBlock(parseSingleStatement(a));
    const int bodyTo = m_pos;

    // The header's first marker at bracket depth 0 names the loop form; the positions of
    // the two ";" of a counting loop split it.
    QString ruleId = QStringLiteral("for→while");
    bool headerIsCounting = true;
    std::vector<int> semis;
    bool decided = false;
    // Returning false for each token keeps the walk going to the end of the header, so both semis
    // are recorded. Once the first marker has decided the form, a later in, as in "for (; k in o;
    // )", no longer changes it.
    findAtTopLevel(headerFrom, headerTo, [&](int i) {
        const SourceToken &t = at(i);
        if (t.kind == TokKind::semi) {
            semis.push_back(i);
            decided = true;
        } else if (!decided && t.kind == TokKind::keyword &&
                   (t.text == QLatin1String("of") || t.text == QLatin1String("in"))) {
            ruleId = t.text == QLatin1String("of") ? QStringLiteral("for-of→while")
                                                   : QStringLiteral("for-in→while");
            headerIsCounting = false;
            decided = true;
        }
        return false;
    });
    const int end = body->endLine;
    // A counting loop is its initialiser followed by a while on its test whose body
    // ends with the update. A "continue" would skip an update, and a closure would
    // see one shared variable instead of one per turn where the header declares it
    // with let or const; such a loop, and every other form, keeps its header as the
    // loop's condition.
    const bool perTurnBinding =
        at(headerFrom).kind == TokKind::keyword && (at(headerFrom).text == QLatin1String("let") ||
                                                    at(headerFrom).text == QLatin1String("const"));
    const bool counting =
        headerIsCounting && semis.size() == 2 && !awaited &&
        (semis[1] + 1 >= headerTo ||
         !containsKeyword(m_tokens, bodyFrom, bodyTo, QStringLiteral("continue"))) &&
        !(perTurnBinding && makesClosures(m_tokens, headerFrom, bodyTo));
    if (!counting) {
        // The whole header becomes the condition, and the rule id tells the loop forms apart. "for
        // await (const x of xs)" gets the header's tokens with await in front, so it differs from
        // the same loop without await.
        QString header = joinTokens(headerFrom, headerTo);
        if (awaited)
            header = QStringLiteral("await ") + header;
        return makeWhileStmt(a, end, makePlainExpr(a, a, header), body, {ruleId});
    }
    // The semis cut the header into three half-open ranges. For "i = 0; i < 3; i++" they are the
    // tokens before the first semi, those between the two, and those from after the second up to
    // headerTo; each may be empty.
    const int initTo = semis[0];
    const int testFrom = semis[0] + 1;
    const int testTo = semis[1];
    const int updateFrom = semis[1] + 1;
    // An empty test never ends the loop, so "for (;;)" gets the condition true.
    ParsedExpr test = testFrom < testTo ? buildExpressionRecord(testFrom, testTo, at(testFrom).line,
                                                                at(testTo - 1).line)
                                        : makePlainExpr(a, a, QStringLiteral("true"));
    StmtList statements = body->statements;
    // The update becomes the last statement of the body, with a semi added to its text as for a
    // statement written on its own.
    if (updateFrom < headerTo)
        statements.push_back(makeExprStmt(at(updateFrom).line, at(headerTo - 1).line,
                                          joinTokens(updateFrom, headerTo) + QStringLiteral(" ;")));
    StmtPtr loopBody = makeBlockStmt(body->startLine, body->endLine, std::move(statements));
    // The initialiser cannot be returned along with the loop, so it is left for
    // appendNextStatement or parseSingleStatement to place. An empty one leaves nothing pending.
    if (headerFrom < initTo)
        m_pendingBefore = makeExprStmt(a, a, joinTokens(headerFrom, initTo) + QStringLiteral(" ;"));
    return makeWhileStmt(a, end, std::move(test), loopBody, {ruleId});
}

} // namespace quorvane
