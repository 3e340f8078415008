/*
 * Reads a Java token list by recursive descent into declaration records. The item loop calls
 * parseItem, which passes annotations and modifiers and then chooses by the next word; type bodies
 * go through parseBody to parseMember, which comes back to the class and enum methods for nested
 * types. The methods share one position, m_pos. A declaration's first token index is taken before
 * its annotations and handed down as "from", so that finishDecl gets the whole range. The hooks at
 * the end serve the shared statement reader.
 */
#include "java_parser.h"

#include "frontends/common/front_end_error.h"
#include "frontends/common/shared_line_digest.h"

#include <algorithm>

namespace quorvane {

namespace {

// The words are compared with whole tokens, so "non-sealed" counts only when it arrives as one
// keyword token.
bool isModifierWord(const QString &w)
{
    static const QStringList words = {
        QStringLiteral("public"),   QStringLiteral("private"),      QStringLiteral("protected"),
        QStringLiteral("static"),   QStringLiteral("final"),        QStringLiteral("abstract"),
        QStringLiteral("native"),   QStringLiteral("synchronized"), QStringLiteral("transient"),
        QStringLiteral("volatile"), QStringLiteral("strictfp"),     QStringLiteral("default"),
        QStringLiteral("sealed"),   QStringLiteral("non-sealed")};
    return words.contains(w);
}

// Words the tokenizer marks as keywords that Java lets stand as names.
bool isContextualName(const SourceToken &t)
{
    if (t.kind != TokKind::keyword)
        return false;
    static const QStringList words = {QStringLiteral("record"), QStringLiteral("var"),
                                      QStringLiteral("yield"), QStringLiteral("sealed"),
                                      QStringLiteral("permits")};
    return words.contains(t.text);
}

bool isItemStopWord(const SourceToken &t)
{
    if (t.kind != TokKind::keyword)
        return false;
    static const QStringList words = {QStringLiteral("class"),  QStringLiteral("interface"),
                                      QStringLiteral("enum"),   QStringLiteral("record"),
                                      QStringLiteral("import"), QStringLiteral("package")};
    return words.contains(t.text);
}

bool isOneOfKeywords(const SourceToken &t, std::initializer_list<const char *> words)
{
    if (t.kind != TokKind::keyword)
        return false;
    for (const char *w : words)
        if (t.text == QLatin1String(w))
            return true;
    return false;
}

} // namespace

JavaParser::JavaParser(TokenList tokens, int depth)
    : BraceStatementParser(std::move(tokens), depth)
{
}

// "@interface" arrives as two tokens. The annotation loops test for it, since they would otherwise
// take its "@" for the start of an annotation.
bool JavaParser::isAnnotationTypeStart() const
{
    const SourceToken &next = peekNext();
    return is(TokKind::at) && next.kind == TokKind::keyword &&
           next.text == QLatin1String("interface");
}

// ---------------------------------------------------------------------------------
// Items

std::vector<ParsedDecl> JavaParser::parseItems()
{
    return runItemLoop(
        true, [this] { return parseItem(); }, [] {}, [this](int) { recoverToNextItem(); });
}

void JavaParser::recoverToNextItem()
{
    recoverToItemStart(isItemStopWord);
}

bool JavaParser::atModifier() const
{
    if (current().kind != TokKind::keyword || !isModifierWord(current().text))
        return false;
    // "sealed" is a name where a name would stand.
    if (current().text == QLatin1String("sealed")) {
        // In "sealed interface Shape" a keyword follows, so it is a modifier; in "sealed = x" it
        // is a name and must be left for parseTypeAndName.
        const TokKind next = peekNext().kind;
        return next == TokKind::keyword || next == TokKind::ident || next == TokKind::at;
    }
    return true;
}

bool JavaParser::atRecordStart() const
{
    // "record" opens a declaration only before a name: "record Point(" does, while a call or
    // method written "record(" does not.
    return isKeyword(QStringLiteral("record")) && peekNext().kind == TokKind::ident;
}

QStringList JavaParser::parseAnnotations()
{
    QStringList names;
    while (is(TokKind::at) && !isAnnotationTypeStart()) {
        advance();
        // A dotted name: a name after it is the declaration's own.
        QString name;
        while (is(TokKind::ident) || isContextualName(current())) {
            name += current().text;
            advance();
            // Without this stop, "@Override String name" would take "String" into the annotation's
            // name. "@a.b.C" goes on after each dot and gives "a.b.C".
            if (!is(TokKind::dot))
                break;
            name += current().text;
            advance();
        }
        skipBalanced(TokKind::lparen, TokKind::rparen);
        // An "@" with no name after it is passed but adds no entry.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList JavaParser::parseAnnotationsAndModifiers()
{
    // An annotation after a modifier belongs to the declaration all the same.
    QStringList names;
    // Alternates until neither fits, so "public @Deprecated static" yields "Deprecated" and leaves
    // the position on the first token after "static". Modifiers are not returned; they stay within
    // the declaration's token range.
    while (true) {
        if (is(TokKind::at) && !isAnnotationTypeStart())
            names += parseAnnotations();
        else if (atModifier())
            advance();
        else
            return names;
    }
}

std::optional<ParsedDecl> JavaParser::parseItem()
{
    // Kept from before the annotations, as both the start line and the header text are to cover
    // them.
    const int from = m_pos;
    QStringList annotations = parseAnnotationsAndModifiers();
    if (isAtEnd())
        return std::nullopt;
    // A declaration starts at its first annotation or modifier: they belong to it.
    const int startLine = at(from).line;
    // Tested after the annotations, since a package clause may carry some; their names are dropped
    // with it.
    if (isKeyword(QStringLiteral("package"))) {
        skipPackage();
        return std::nullopt;
    }
    if (isKeyword(QStringLiteral("import")))
        return parseImport(from, startLine);
    if (isAnnotationTypeStart() || isKeyword(QStringLiteral("class")) ||
        isKeyword(QStringLiteral("interface")) || atRecordStart())
        return parseClassDeclaration(from, startLine, std::move(annotations));
    if (isKeyword(QStringLiteral("enum")))
        return parseEnumDeclaration(from, startLine, std::move(annotations));
    // No declaration starts here. The annotations and modifiers read above have been passed all
    // the same.
    return std::nullopt;
}

void JavaParser::skipPackage()
{
    while (!isAtEnd() && !is(TokKind::semi))
        advance();
    accept(TokKind::semi);
}

ParsedDecl JavaParser::parseImport(int from, int startLine)
{
    ParsedDecl d = beginDecl(DeclKind::importDecl, startLine);
    // A static import names a member, a plain one a type: not the same import.
    if (isKeyword(QStringLiteral("static"))) {
        d.importPath = QStringLiteral("static ");
        advance();
    }
    // Token texts are joined without spaces, so line breaks or blanks inside the dotted name make
    // no difference to the path.
    while (!isAtEnd() && !is(TokKind::semi)) {
        d.importPath += current().text;
        advance();
    }
    // The end line is settled in this method, as an import does not go through finishDecl: the
    // later of what endAt gives and the last line its tokens cover.
    d.endLine = endAt(TokKind::semi);
    // An import keeps no text of its own.
    d.endLine = std::max(d.endLine, lastLineOf(from, m_pos, d.endLine));
    return d;
}

// Must be called on the kind word ("class", "interface", "record" or "enum"), which the first
// advance passes. Stops on the "{" of the body, or on ";" or eof when there is none.
void JavaParser::readTypeHead(ParsedDecl &decl)
{
    advance();
    takeName(decl);
    while (!is(TokKind::lbrace) && !is(TokKind::semi) && !isAtEnd())
        skipTypePart();
}

ParsedDecl JavaParser::parseClassDeclaration(int from, int startLine, QStringList annotations)
{
    ParsedDecl d = makeDecl(DeclKind::classDecl, startLine);
    d.annotations = std::move(annotations);
    // Passes the "@" of "@interface", so that readTypeHead starts on the kind word here too.
    accept(TokKind::at);
    readTypeHead(d);
    // Collects the token ranges the members take up; finishDecl needs them to keep member tokens
    // out of the type's header text.
    std::vector<std::pair<int, int>> memberRanges;
    d.endLine = readTypeBody(startLine, [&] { parseBody(d, memberRanges); });
    finishDecl(d, from, std::move(memberRanges));
    return d;
}

ParsedDecl JavaParser::parseEnumDeclaration(int from, int startLine, QStringList annotations)
{
    ParsedDecl d = makeDecl(DeclKind::enumDecl, startLine);
    d.annotations = std::move(annotations);
    readTypeHead(d);
    std::vector<std::pair<int, int>> memberRanges;
    // In "enum E { A(1) { ... }, B; void f() {} }" the constants come first. The arguments and the
    // body of A are skipped as balanced groups, so methods in that body do not become members of
    // E. Annotation names on constants are not collected.
    d.endLine = readTypeBody(startLine, [&] {
        readEnumConstants(
            d,
            [&] {
                parseAnnotations();
                return false;
            },
            [&] {
                skipBalanced(TokKind::lparen, TokKind::rparen);
                skipBalanced(TokKind::lbrace, TokKind::rbrace);
            });
        // Members can follow the constants only after a ";". Without one, the enum has constants
        // alone.
        if (is(TokKind::semi)) {
            advance();
            parseBody(d, memberRanges);
        }
    });
    finishDecl(d, from, std::move(memberRanges));
    return d;
}

void JavaParser::parseBody(ParsedDecl &decl, std::vector<std::pair<int, int>> &memberRanges)
{
    // Errors are left to the item loop: a type that lost a member must not pass for an
    // unchanged one. What no member takes (initializer blocks, stray ";") stays in the
    // type's header text.
    parseMemberLoop(decl.members, memberRanges, [this] { return parseMember(); });
}

std::optional<ParsedDecl> JavaParser::parseMember()
{
    // Nested types come back to this method through parseBody, so the guard on m_depth follows how
    // deep types are nested.
    NestingGuard guard(m_depth);
    const int from = m_pos;
    QStringList annotations = parseAnnotationsAndModifiers();
    // Modifiers or annotations with nothing after them before the closing brace make no member.
    // The "}" is left in place for the loop that reads the body.
    if (isAtEnd() || is(TokKind::rbrace))
        return std::nullopt;
    const int startLine = at(from).line;
    // An initializer block. For "static { ... }" the modifier has already been passed, so both
    // forms arrive here at the brace.
    if (is(TokKind::lbrace)) {
        skipBalanced(TokKind::lbrace, TokKind::rbrace);
        return std::nullopt;
    }
    if (isAnnotationTypeStart() || isKeyword(QStringLiteral("class")) ||
        isKeyword(QStringLiteral("interface")) || atRecordStart())
        return parseClassDeclaration(from, startLine, std::move(annotations));
    if (isKeyword(QStringLiteral("enum")))
        return parseEnumDeclaration(from, startLine, std::move(annotations));
    return parseMethodOrField(from, startLine, std::move(annotations));
}

std::optional<ParsedDecl> JavaParser::parseMethodOrField(int from, int startLine,
                                                         QStringList annotations)
{
    // The type parameters of a generic method or constructor, as in "<T> T pick(T a)", stand
    // before the type.
    if (isOperator(QStringLiteral("<")))
        skipTypeParameters();
    std::optional<QString> name = parseTypeAndName();
    // Nothing here can be named, so the member is skipped and gives no record.
    if (!name) {
        skipMember();
        return std::nullopt;
    }
    ParsedDecl d;
    d.startLine = startLine;
    d.name = std::move(name);
    d.annotations = std::move(annotations);
    std::vector<std::pair<int, int>> bodyRange;
    // A name followed directly by "{" is a compact record constructor.
    if (is(TokKind::lparen) || is(TokKind::lbrace)) {
        d.kind = DeclKind::functionDecl;
        if (is(TokKind::lparen)) {
            skipBalanced(TokKind::lparen, TokKind::rparen);
            // Java allows array brackets after the parameter list, as in "String f()[]".
            while (is(TokKind::lbracket))
                skipBalanced(TokKind::lbracket, TokKind::rbracket);
            if (isKeyword(QStringLiteral("throws")))
                while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi))
                    advance();
            if (isKeyword(QStringLiteral("default")))
                skipToDeclarationEnd(); // an annotation element's default value
        }
        // A body gives the statements and its token range. Abstract, native and most interface
        // methods end at ";" instead and keep an empty statement list.
        if (is(TokKind::lbrace)) {
            readBody(d, bodyRange);
        } else {
            d.endLine = endAt(TokKind::semi);
        }
    } else {
        // One record stands for the whole field declaration: "String a = x, b;" is named "a", and
        // the rest shows only in its header text.
        d.kind = DeclKind::variableDecl;
        skipToDeclarationEnd();
        d.endLine = endAt(TokKind::semi);
    }
    finishDecl(d, from, std::move(bodyRange));
    return d;
}

// The last name seen before a stopping token is the declared one; earlier ones belong to the type.
// In "Map<String, List> counts = x" the name is first "Map", the angle brackets are skipped as a
// group with their comma, then "counts" replaces it and "=" ends the loop. A constructor has no
// type, so its single name is the result.
std::optional<QString> JavaParser::parseTypeAndName()
{
    std::optional<QString> name;
    while (true) {
        const TokKind k = current().kind;
        if (k == TokKind::eof || k == TokKind::lparen || k == TokKind::eq || k == TokKind::semi ||
            k == TokKind::comma || k == TokKind::lbrace)
            return name;
        // The type's body closes before the declaration is complete, so a name already seen is
        // dropped.
        if (k == TokKind::rbrace)
            return std::nullopt;
        if (k == TokKind::ident || isContextualName(current())) {
            name = current().text;
            advance();
        } else if (isKeyword(QStringLiteral("void")) || k == TokKind::dot ||
                   isOperator(QStringLiteral("..."))) {
            advance();
        } else if (isOperator(QStringLiteral("<"))) {
            skipTypeParameters();
        } else if (k == TokKind::lbracket) {
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
        } else if (k == TokKind::at && !isAnnotationTypeStart()) {
            parseAnnotations(); // a type annotation: its tokens stay in the header
        } else {
            // A token that fits no type ends the search; if no name came before it, the caller
            // skips the member.
            return name;
        }
    }
}

// ---------------------------------------------------------------------------------
// Statements

StmtList JavaParser::parseStatementsOf(TokenList body)
{
    return parseBodyWith<JavaParser>(std::move(body));
}

bool JavaParser::statementEndsWithBlock() const
{
    return isOneOfKeywords(current(), {"break", "continue", "throw", "try", "switch", "assert",
                                       "synchronized", "yield"});
}

std::optional<QString> JavaParser::forEachRule(int from, int to) const
{
    // The colon of a conditional is no for-each colon.
    int questions = 0;
    // Each "?" lets one later ":" pass. In "x = c ? a : b; ..." the colon brings the count from 1
    // to 0 and the ";" is the hit, so no rule applies. In "T x : c ? a : b" the first colon meets
    // a count of 0 and marks a for-each.
    const int hit = findAtTopLevel(from, to, [&](int i) {
        const TokKind k = at(i).kind;
        if (k == TokKind::question)
            ++questions;
        return k == TokKind::semi || (k == TokKind::colon && questions-- == 0);
    });
    if (hit >= 0 && at(hit).kind == TokKind::colon)
        return QStringLiteral("for-each→while");
    return std::nullopt;
}

} // namespace quorvane
