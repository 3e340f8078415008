/*
 * Reads a Dart token list into declaration records in one forward pass over a shared cursor. The
 * item loop skips annotations and modifiers, picks a reader by the leading word and treats what
 * has no such word as a function or variable; class and enum bodies use that same path for their
 * members. A function or variable is read in two steps, first a scan for the name and then the
 * tail that decides its kind and body. Readers note where an item began before its modifiers and
 * which token ranges are bodies or members, so that the remaining tokens can form the header text.
 * The statement hooks at the end tell the shared brace parser what is special to Dart.
 */
#include "dart_parser.h"

#include "frontends/common/front_end_error.h"
#include "frontends/common/shared_line_digest.h"

#include <algorithm>

namespace quorvane {

namespace {

bool isOneOf(const SourceToken &t, TokKind kind, std::initializer_list<const char *> words)
{
    if (t.kind != kind)
        return false;
    for (const char *w : words)
        if (t.text == QLatin1String(w))
            return true;
    return false;
}

// Functions and variables open with no fixed word, so they cannot serve as a place to pick up
// again after a failed item.
bool isItemStopWord(const SourceToken &t)
{
    return isOneOf(
        t, TokKind::keyword,
        {"class", "mixin", "extension", "enum", "typedef", "import", "export", "library", "part"});
}

// Words the tokenizer marks as keywords that Dart lets stand as names of members.
bool isBuiltInIdentifier(const SourceToken &t)
{
    return isOneOf(t, TokKind::keyword,
                   {"show",     "hide",   "on",       "of",        "async",     "sync",
                    "await",    "yield",  "get",      "set",       "part",      "library",
                    "import",   "export", "mixin",    "extension", "typedef",   "factory",
                    "operator", "static", "abstract", "external",  "covariant", "required",
                    "deferred", "late",   "Function", "dynamic",   "as",        "implements"});
}

} // namespace

QString dartStringContent(const QString &literal)
{
    QString s = literal;
    if (s.startsWith(QLatin1Char('r')))
        s.remove(0, 1);
    if (s.isEmpty())
        return QString();
    const QChar q = s[0];
    // The length test comes first because s[1] and s[2] exist only in longer literals, and because
    // the empty string '' must not be taken for the start of a triple quote. For '''a''' three
    // characters go from each end and "a" is left. Escapes are kept as written.
    const int quotes = s.size() >= 6 && s[1] == q && s[2] == q ? 3 : 1;
    // A text too short to hold both its quotes, such as a single quote mark, gives an empty
    // string.
    if (s.size() < 2 * quotes)
        return QString();
    return s.mid(quotes, s.size() - 2 * quotes);
}

DartParser::DartParser(TokenList tokens, int depth)
    : BraceStatementParser(std::move(tokens), depth)
{
}

// ---------------------------------------------------------------------------------
// Items

std::vector<ParsedDecl> DartParser::parseItems()
{
    // These three lists run in parallel: the item, its token range with the end excluded, and
    // whether it is a leftover. Whatever adds an item must add to all three, since the merge below
    // and the digests at the end rely on matching positions.
    std::vector<ParsedDecl> items;
    std::vector<std::pair<int, int>> itemTokens;
    std::vector<bool> leftover;
    // Tokens no declaration takes (a failed item, a head without a name, stray
    // brackets) still reach the tree, as one nameless item per run of them.
    auto keepLeftover = [&](int from, int to) {
        if (to <= from)
            return;
        // Two leftovers merge only when they touch: ranges 10 to 12 and 12 to 15 become one item
        // for 10 to 15. A declaration between them starts a new run.
        if (!leftover.empty() && leftover.back() && itemTokens.back().second == from) {
            ParsedDecl &last = items.back();
            last.text += QLatin1Char(' ') + joinTokens(from, to);
            last.endLine = std::max(last.endLine, lastLineOf(from, to, at(from).line));
            itemTokens.back().second = to;
            return;
        }
        ParsedDecl d = makeDecl(DeclKind::variableDecl, at(from).line);
        d.endLine = lastLineOf(from, to, d.startLine);
        d.text = joinTokens(from, to);
        items.push_back(std::move(d));
        itemTokens.emplace_back(from, to);
        leftover.push_back(true);
    };
    while (!isAtEnd()) {
        const int before = m_pos;
        try {
            if (std::optional<ParsedDecl> item = parseItem()) {
                items.push_back(std::move(*item));
                itemTokens.emplace_back(before, m_pos);
                leftover.push_back(false);
                countParsed();
                continue;
            }
            // A failed item that consumed nothing would be tried again at the same token without
            // end, so one token is passed over here and kept as a leftover.
            if (m_pos == before)
                advance();
        } catch (const FrontEndError &) {
            recoverFromFailedItem(before, [&] { recoverToNextItem(); });
        }
        keepLeftover(before, m_pos);
    }
    setSharedLineDigests(items, itemTokens);
    return items;
}

void DartParser::recoverToNextItem()
{
    recoverToItemStart(isItemStopWord);
}

void DartParser::skipAnnotation()
{
    if (!is(TokKind::at))
        return;
    // Takes the name, then its type arguments, then its argument list, as in "@a.b<T>(x)".
    advance();
    // A dotted name: a name after it is the declaration's own.
    while (is(TokKind::ident) || is(TokKind::keyword)) {
        advance();
        if (!is(TokKind::dot))
            break;
        advance();
    }
    skipTypeParameters();
    skipBalanced(TokKind::lparen, TokKind::rparen);
}

void DartParser::skipModifiers(bool member)
{
    // The loop lets annotations and modifiers come in any order and number. Top-level "final" and
    // "const" are not skipped here unless they lead to a class or mixin; for variables,
    // scanMemberName steps over them.
    while (true) {
        if (is(TokKind::at)) {
            skipAnnotation();
        } else if (isOneOf(current(), TokKind::keyword,
                           {"abstract", "external", "static", "late", "covariant", "required",
                            "factory", "deferred"}) &&
                   !isBuiltInName()) {
            advance();
        } else if (member && isOneOf(current(), TokKind::keyword, {"const", "final"})) {
            advance();
        } else if (!member && atClassModifiers()) {
            // atClassModifiers has already seen "class" or "mixin" behind the modifiers, so this
            // stops on that word and leaves it for parseItem to choose by.
            while (!isKeyword(QStringLiteral("class")) && !isKeyword(QStringLiteral("mixin")))
                advance();
        } else {
            return;
        }
    }
}

bool DartParser::isBuiltInName() const
{
    // "static get(...)" or "abstract = 1": the word names the member. A record type
    // after a modifier ("static (int, int) f()") is followed by the name.
    const TokKind next = peekNext().kind;
    // What follows the matching bracket decides. In "static (int, int) f()" a name follows, so
    // "static" is a modifier before a record type; in "factory(int x) {" a brace follows, so the
    // word is a name. A question mark counts as part of a nullable record type. Brackets that do
    // not close before the end also make the word a name.
    if (next == TokKind::lparen) {
        int depth = 0;
        for (int i = m_pos + 1; at(i).kind != TokKind::eof; ++i) {
            if (at(i).kind == TokKind::lparen)
                ++depth;
            else if (at(i).kind == TokKind::rparen && --depth == 0) {
                const SourceToken &after = at(i + 1);
                return after.kind != TokKind::ident && after.kind != TokKind::question;
            }
        }
        return true;
    }
    // A modifier must be followed by more of the declaration, so a word directly before one of
    // these tokens is the name itself.
    return next == TokKind::eq || next == TokKind::semi || next == TokKind::arrow ||
           next == TokKind::comma;
}

bool DartParser::atClassModifiers() const
{
    // This looks ahead without moving the cursor, because "sealed", "base" and "interface" are
    // ordinary identifiers elsewhere: "base mixin M" passes, "base x = 1;" does not.
    int i = m_pos;
    bool any = false;
    while (isOneOf(at(i), TokKind::ident, {"sealed", "base", "interface"}) ||
           isOneOf(at(i), TokKind::keyword, {"final", "abstract"})) {
        any = true;
        ++i;
    }
    // At least one modifier is required. Without that, a plain "class" would pass too, and
    // skipModifiers would loop on it without advancing.
    return any && isOneOf(at(i), TokKind::keyword, {"class", "mixin"});
}

std::optional<ParsedDecl> DartParser::parseItem()
{
    // Keeps the place of the first annotation or modifier while the cursor moves on; the readers
    // pass it to finishDecl as the start of the declaration.
    const int from = m_pos;
    skipModifiers(false);
    // Annotations or modifiers with nothing after them make no declaration; the item loop keeps
    // their tokens as a leftover.
    if (isAtEnd())
        return std::nullopt;
    // A declaration starts at its first annotation or modifier: they belong to it.
    const int startLine = at(from).line;
    if (isOneOf(current(), TokKind::keyword, {"import", "export", "library", "part"}))
        return parseDirective(from, startLine);
    if (isOneOf(current(), TokKind::keyword, {"class", "mixin", "extension"}))
        return parseClassBody(from, startLine);
    if (isKeyword(QStringLiteral("enum")))
        return parseEnum(from, startLine);
    if (isKeyword(QStringLiteral("typedef")))
        return parseTypedef(from, startLine);
    return parseFunctionOrVariable(from, startLine);
}

void DartParser::endAtSemicolon(ParsedDecl &decl, int from)
{
    // Declarations ended this way have no body or member ranges to hold out, so the empty list
    // leaves their tokens in the header text.
    decl.endLine = endAt(TokKind::semi);
    finishDecl(decl, from, {});
}

ParsedDecl DartParser::parseDirective(int from, int startLine)
{
    ParsedDecl d = beginDecl(DeclKind::importDecl, startLine);
    // Only a string right after the directive word is the path. "library a;" and "part of
    // 'x.dart';" have another word there and get no path, and a second string in a conditional
    // import is left to the header text.
    if (is(TokKind::string)) {
        d.importPath = dartStringContent(current().text);
        advance();
    }
    while (!isAtEnd() && !is(TokKind::semi)) {
        if (is(TokKind::lparen))
            skipBalanced(TokKind::lparen, TokKind::rparen);
        else
            advance();
    }
    endAtSemicolon(d, from);
    return d;
}

ParsedDecl DartParser::parseTypedef(int from, int startLine)
{
    ParsedDecl d = beginDecl(DeclKind::typeAliasDecl, startLine);
    // "typedef F = …" names F; the older "typedef int F(int x)" names the word before
    // the parameters. Either way the name is the last identifier before the first "="
    // or "(".
    std::optional<QString> last;
    // Set at the first "=" or "(", so later ones cannot change the name. In "typedef int F(int x)"
    // last holds F when the bracket is reached. A typedef with neither token stays without a name.
    bool named = false;
    while (!isAtEnd() && !is(TokKind::semi)) {
        if (!named && (is(TokKind::eq) || is(TokKind::lparen))) {
            d.name = last;
            named = true;
        }
        if (is(TokKind::ident))
            last = current().text;
        // Brackets are passed over whole so that names inside them never reach last: in "typedef
        // F<T> = List<T>" the T must not replace F before the "=" is seen.
        if (is(TokKind::lparen))
            skipBalanced(TokKind::lparen, TokKind::rparen);
        else if (isOperator(QStringLiteral("<")))
            skipTypeParameters();
        else
            advance();
    }
    endAtSemicolon(d, from);
    return d;
}

ParsedDecl DartParser::parseEnum(int from, int startLine)
{
    ParsedDecl d = beginNamedDecl(DeclKind::enumDecl, startLine);
    while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi)) {
        if (isOperator(QStringLiteral("<")))
            skipTypeParameters();
        else
            advance();
    }
    std::vector<std::pair<int, int>> memberRanges;
    d.endLine = readTypeBody(startLine, [&] {
        // The two callbacks give the shared enum reader the Dart parts: the first skips an
        // annotation before a constant and tells whether there was one, the second skips what may
        // follow the constant's name.
        readEnumConstants(
            d,
            [&] {
                if (!is(TokKind::at))
                    return false;
                skipAnnotation();
                return true;
            },
            [&] {
                // Covers "a(1)", "a<int>(1)" and a named constructor as in "a<int>.named(1)",
                // which is why an argument list is looked for on both sides of the dot.
                skipTypeParameters();
                skipBalanced(TokKind::lparen, TokKind::rparen);
                if (is(TokKind::dot)) {
                    advance();
                    accept(TokKind::ident);
                    skipBalanced(TokKind::lparen, TokKind::rparen);
                }
            });
        // Members can follow only after the semicolon that closes the constants; an enum without
        // it has constants alone.
        if (is(TokKind::semi)) {
            advance();
            parseMembers(d, memberRanges);
        }
    });
    finishDecl(d, from, std::move(memberRanges));
    return d;
}

ParsedDecl DartParser::parseClassBody(int from, int startLine)
{
    ParsedDecl d = makeDecl(DeclKind::classDecl, startLine);
    const bool extension = isKeyword(QStringLiteral("extension"));
    advance();
    if (isKeyword(QStringLiteral("class")))
        advance(); // "mixin class"
    // "type" is an ordinary identifier, so the next token decides. In "extension type Id(int v)" a
    // name follows and the word is skipped; in "extension type on A" the keyword "on" follows, so
    // "type" is the extension's own name.
    if (extension && isText(TokKind::ident, QStringLiteral("type")) &&
        (peekNext().kind == TokKind::ident ||
         (peekNext().kind == TokKind::keyword && peekNext().text == QLatin1String("const"))))
        advance(); // "extension type"
    takeName(d);
    // Stops at a semicolon as well as a brace, since "class A = B with C;" has no body.
    while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi))
        skipTypePart();
    std::vector<std::pair<int, int>> memberRanges;
    d.endLine = readTypeBody(startLine, [&] { parseMembers(d, memberRanges); });
    finishDecl(d, from, std::move(memberRanges));
    return d;
}

void DartParser::parseMembers(ParsedDecl &decl, std::vector<std::pair<int, int>> &memberRanges)
{
    // Errors are left to the item loop: a type that lost a member must not pass for an
    // unchanged one. What no member takes stays in the type's header text.
    parseMemberLoop(decl.members, memberRanges, [this] { return parseClassMember(); });
}

std::optional<ParsedDecl> DartParser::parseClassMember()
{
    NestingGuard guard(m_depth);
    const int from = m_pos;
    skipModifiers(true);
    // Modifiers left before the closing brace have no declaration to belong to, so no member is
    // made of them.
    if (isAtEnd() || is(TokKind::rbrace))
        return std::nullopt;
    return parseFunctionOrVariable(from, at(from).line);
}

std::optional<ParsedDecl> DartParser::parseFunctionOrVariable(int from, int startLine)
{
    std::optional<MemberHead> head = scanMemberName();
    // No head means the scan ran into a closing brace; a head without a name means it stopped
    // before finding one. In both cases no declaration is made, and the caller decides what
    // becomes of the tokens.
    if (!head || !head->name) {
        skipMember();
        return std::nullopt;
    }
    ParsedDecl d;
    d.startLine = startLine;
    d.name = std::move(head->name);
    // Stays empty for variables and for functions without a body, so their initialisers and
    // signatures remain in the header text.
    std::vector<std::pair<int, int>> bodyRange;
    parseMemberTail(d, head->withParameters, bodyRange);
    finishDecl(d, from, std::move(bodyRange));
    return d;
}

std::optional<DartParser::MemberHead> DartParser::scanMemberName()
{
    // Each identifier overwrites the name, so the last one before a stopping token wins: "int x =
    // 1" first stores int and then x, and "A.named(" ends with named. The cursor is left just
    // behind the name or at the token that stopped the scan.
    MemberHead head;
    const int start = m_pos;
    bool afterFunction = false;
    while (true) {
        const SourceToken &t = current();
        const TokKind k = t.kind;
        // The flag lives for one token only. In "void Function(int) cb" it marks the bracket right
        // after "Function" as parameter types, so the scan goes on to cb instead of ending there.
        const bool wasFunction = afterFunction;
        afterFunction = false;
        if (k == TokKind::eof || k == TokKind::eq || k == TokKind::arrow || k == TokKind::semi ||
            k == TokKind::comma || k == TokKind::lbrace)
            return head;
        if (k == TokKind::lparen) {
            // A record type before the name, or the parameter types of a function type.
            if (m_pos == start || wasFunction) {
                skipBalanced(TokKind::lparen, TokKind::rparen);
                continue;
            }
            return head;
        }
        if (k == TokKind::rbrace)
            return std::nullopt;
        if (k == TokKind::ident) {
            head.name = t.text;
            advance();
        } else if (k == TokKind::keyword) {
            // In "int get size" the type was stored as the name and size now replaces it. A "get"
            // without a name after it is not taken here, so a method called get can still be found
            // further down.
            if ((t.text == QLatin1String("get") || t.text == QLatin1String("set")) &&
                (peekNext().kind == TokKind::ident || isBuiltInIdentifier(peekNext()))) {
                // A getter or setter, after its type when it has one.
                head.withParameters = t.text == QLatin1String("set");
                advance();
                head.name = current().text;
                advance();
                return head;
            }
            // "operator(" is a member with that name; anything else after the word is the symbol
            // being defined.
            if (t.text == QLatin1String("operator") && peekNext().kind != TokKind::lparen) {
                advance();
                if (is(TokKind::op) || is(TokKind::eq) || is(TokKind::bang)) {
                    head.name = current().text;
                    advance();
                } else if (is(TokKind::lbracket)) {
                    // The index operators come as separate tokens, so their names are put together
                    // here: "[]" for reading and "[]=" when an equals sign follows.
                    advance();
                    accept(TokKind::rbracket);
                    head.name = QStringLiteral("[]");
                    if (is(TokKind::eq)) {
                        advance();
                        head.name = QStringLiteral("[]=");
                    }
                } else {
                    // The return type was stored as the name by now. Clearing it keeps "bool
                    // operator" without a usable symbol from being recorded as a member called
                    // bool.
                    head.name.reset();
                }
                return head;
            }
            if (isOneOf(
                    t, TokKind::keyword,
                    {"void", "dynamic", "Function", "var", "final", "const", "this", "super"})) {
                afterFunction = t.text == QLatin1String("Function");
                // A built-in word is a name only when a parameter list, type parameters or the end
                // of the name follows. Otherwise the scan stops at it.
                advance();
            } else if (isBuiltInIdentifier(t) &&
                       (isBuiltInName() || peekNext().kind == TokKind::lparen ||
                        (peekNext().kind == TokKind::op &&
                         peekNext().text == QLatin1String("<")))) {
                head.name = t.text;
                advance();
            } else {
                return head;
            }
        } else if (k == TokKind::dot || k == TokKind::question || k == TokKind::bang) {
            advance();
        } else if (isOperator(QStringLiteral("<"))) {
            // Type arguments are skipped whole so that their names are not taken: "Map<String,
            // int> m" yields m. This may also pass a method's own type parameters, as in "f<T>(",
            // before parseMemberTail looks for them.
            skipTypeParameters();
        } else if (k == TokKind::lbracket) {
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
        } else {
            return head;
        }
    }
}

void DartParser::parseMemberTail(ParsedDecl &d, bool withParameters,
                                 std::vector<std::pair<int, int>> &bodyRange)
{
    skipTypeParameters();
    // A getter has no parameter list, so a bracket after its name is not read as one.
    if (withParameters)
        skipBalanced(TokKind::lparen, TokKind::rparen);
    if (is(TokKind::colon)) {
        // An initializer list or a redirection.
        while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi) && !is(TokKind::arrow)) {
            // Arguments are skipped whole, so that a closure's brace or arrow inside "super(() =>
            // 1)" does not end the initializer list.
            if (is(TokKind::lparen))
                skipBalanced(TokKind::lparen, TokKind::rparen);
            else
                advance();
        }
    }
    while (isKeyword(QStringLiteral("async")) || isKeyword(QStringLiteral("sync"))) {
        advance();
        // The star of "async*" and "sync*" is a token of its own.
        if (isOperator(QStringLiteral("*")))
            advance();
    }
    if (is(TokKind::lbrace)) {
        d.kind = DeclKind::functionDecl;
        readBody(d, bodyRange);
        return;
    }
    if (is(TokKind::arrow)) {
        d.kind = DeclKind::functionDecl;
        // The body range starts at the arrow and runs past the semicolon, so neither the arrow nor
        // the value shows up in the header text.
        const int open = m_pos;
        advance();
        const int e = current().line;
        ParsedExpr value = parseExpression();
        int end = e;
        if (is(TokKind::semi))
            end = endAt(TokKind::semi);
        // The value may end on a later line than its first token, and the semicolon may be
        // missing, so the larger line counts.
        end = std::max(end, value.endLine);
        d.endLine = end;
        bodyRange.emplace_back(open, m_pos);
        // An arrow body is stored as a block with one return: "=> a" has the same statements as "{
        // return a; }".
        d.statements = {makeBlockStmt(e, end, {makeReturnStmt(e, end, std::move(value))})};
        return;
    }
    if (is(TokKind::eq)) {
        d.kind = DeclKind::variableDecl;
        skipToDeclarationEnd();
        d.endLine = endAt(TokKind::semi);
        return;
    }
    if (is(TokKind::semi)) {
        d.kind = DeclKind::variableDecl;
        d.endLine = current().line;
        advance();
        return;
    }
    // "int a, b;" declares variables; anything else without a body is left as written.
    d.kind = is(TokKind::comma) ? DeclKind::variableDecl : DeclKind::functionDecl;
    // In "int a, b;" the scan stopped at the comma, so one declaration named a is made and b stays
    // in its header text.
    skipToDeclarationEnd();
    d.endLine = endAt(TokKind::semi);
}

// ---------------------------------------------------------------------------------
// Statements

StmtList DartParser::parseStatementsOf(TokenList body)
{
    return parseBodyWith<DartParser>(std::move(body));
}

bool DartParser::statementEndsWithBlock() const
{
    // These statements end at a closing brace rather than a semicolon. "await" counts only before
    // "for", since "await f();" is an ordinary expression statement.
    return isOneOf(current(), TokKind::keyword, {"try", "switch"}) ||
           (isKeyword(QStringLiteral("await")) && isOneOf(peekNext(), TokKind::keyword, {"for"}));
}

bool DartParser::atTryClause() const
{
    // These words carry on the try before them, so a try may go on after its first closing brace,
    // as in "try { } on E catch (e) { }".
    return isOneOf(current(), TokKind::keyword, {"on", "catch", "finally"});
}

std::optional<QString> DartParser::forEachRule(int from, int to) const
{
    // The first semicolon or "in" outside brackets decides. "var x in xs" meets "in" and gets the
    // rule; "var i = 0; i < n; i++" meets a semicolon and gets none, as does a header with
    // neither.
    const int hit = findAtTopLevel(from, to, [&](int i) {
        const SourceToken &t = at(i);
        return t.kind == TokKind::semi ||
               (t.kind == TokKind::keyword && t.text == QLatin1String("in"));
    });
    if (hit >= 0 && at(hit).kind == TokKind::keyword)
        return QStringLiteral("for-in→while");
    return std::nullopt;
}

} // namespace quorvane
