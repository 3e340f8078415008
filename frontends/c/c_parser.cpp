/*
 * Reads a C or C++ token list into ParsedDecl records by recursive descent over one shared
 * position, m_pos. The item loop calls parseItem, and parseFinished picks parseItemAt for C or
 * parseCppMember for C++; these pass the leading storage words and choose a method by the next
 * keyword. Once a declaration is read, finish builds its text from the tokens passed, leaving out
 * the ranges recorded for members and bodies. A method that returns no declaration may still have
 * moved m_pos, so the member loops compare positions before they step on.
 */
#include "c_parser.h"

#include "frontends/common/front_end_error.h"
#include "frontends/common/shared_line_digest.h"

#include <QSet>
#include <algorithm>

namespace quorvane {

namespace {

using WordSet = QSet<QString>;

WordSet wordSet(std::initializer_list<const char *> words)
{
    WordSet set;
    for (const char *w : words)
        set.insert(QString::fromLatin1(w));
    return set;
}

// const and volatile count as storage words here, so that "const struct s v;" still reaches the
// struct test in parseItemAt once they are passed.
const WordSet &cStorageWords()
{
    static const WordSet set = wordSet({"extern", "static", "inline", "register", "auto", "const",
                                        "volatile", "restrict", "_Thread_local"});
    return set;
}

// Keywords that parseDeclaratorName passes over in C text while it looks for the name; a keyword
// outside this set ends the search with the name found so far.
const WordSet &cDeclaratorWords()
{
    static const WordSet set = wordSet(
        {"void",       "char",     "int",      "short",  "long",   "float",    "double", "signed",
         "unsigned",   "const",    "volatile", "struct", "union",  "enum",     "_Bool",  "_Complex",
         "_Imaginary", "register", "static",   "extern", "inline", "restrict", "auto"});
    return set;
}

// Words parseCppMember passes before it looks at the keyword that decides the kind. const is left
// out: "const struct s v;" then goes to parseDeclaratorName, whose own set holds both const and
// struct, and is read as a variable.
const WordSet &cppSpecifierWords()
{
    static const WordSet set = wordSet({"extern", "static", "inline", "register", "virtual",
                                        "explicit", "friend", "constexpr", "consteval", "constinit",
                                        "mutable", "thread_local", "noexcept", "_Thread_local"});
    return set;
}

const WordSet &cppDeclaratorWords()
{
    static const WordSet set =
        wordSet({"void",       "char",         "int",      "short",     "long",      "float",
                 "double",     "signed",       "unsigned", "const",     "volatile",  "struct",
                 "union",      "enum",         "class",    "typename",  "_Bool",     "_Complex",
                 "_Imaginary", "register",     "static",   "extern",    "inline",    "restrict",
                 "auto",       "bool",         "wchar_t",  "char16_t",  "char32_t",  "char8_t",
                 "virtual",    "explicit",     "friend",   "constexpr", "consteval", "constinit",
                 "mutable",    "thread_local", "decltype"});
    return set;
}

// Words that may follow a function's parameter list on the next line.
const WordSet &trailingQualifiers()
{
    static const WordSet set = wordSet({"const", "volatile", "noexcept", "override", "final",
                                        "throw", "try", "requires", "__attribute__", "__THROW"});
    return set;
}

bool isDirectiveKind(TokKind k)
{
    return k == TokKind::ppInclude || k == TokKind::ppDefine || k == TokKind::ppBlock;
}

// The kind is tested as well as the text, so a listed word that the tokenizer delivered as an
// identifier does not match.
bool inSet(const SourceToken &t, const WordSet &set)
{
    return t.kind == TokKind::keyword && set.contains(t.text);
}

// The name a "#define" directive defines.
QString defineName(const QString &written)
{
    const QString prefix = QStringLiteral("#define ");
    if (!written.startsWith(prefix))
        return QString();
    // The name ends at the first character that is no letter, digit or underscore, so "#define
    // MAX(a, b)" gives "MAX". The result is empty when no such character follows the prefix.
    int end = prefix.size();
    while (end < written.size() &&
           (written.at(end).isLetterOrNumber() || written.at(end) == QLatin1Char('_')))
        ++end;
    return written.mid(prefix.size(), end - prefix.size());
}

} // namespace

namespace {

// C's returned values are one expression: a "," ends it. A directive token reaches over
// its continuation lines.
const StatementForms kCForms{.lastLine = StatementForms::LastLine::tokenLastLine,
                             .commaEndsExpression = true,
                             .constexprIf = true,
                             .bareReturnEndsAtNext = true};

} // namespace

CParser::CParser(TokenList tokens, bool cppMode, int depth)
    : BraceStatementParser(std::move(tokens), depth, kCForms)
    , m_cpp(cppMode)
{
}

bool CParser::isDirective() const
{
    return isDirectiveKind(current().kind);
}

// "=" and "!" have token kinds of their own, so a test for kind op alone would miss them.
bool CParser::isOperator(const QString &text) const
{
    const TokKind k = current().kind;
    return (k == TokKind::op || k == TokKind::eq || k == TokKind::bang) && current().text == text;
}

// ---------------------------------------------------------------------------------
// Item loop

std::vector<ParsedDecl> CParser::parseItems(bool outermost)
{
    // A failed item is passed whole from where it began, so that the rest of a class
    // or a body is never read as top-level items.
    return runItemLoop(
        outermost, [this] { return parseItem(); }, [] {},
        [this](int before) {
            m_pos = before;
            skipStatement();
        });
}

std::optional<ParsedDecl> CParser::parseItem()
{
    return parseFinished(m_cpp, false);
}

// The start is noted before any storage word, specifier or attribute is passed, so "static int x;"
// keeps its "static" in the text although the methods below skip it. Nested declarations come
// through here as well: a class member or the declaration under a template header gets its own
// text before the outer one is finished.
std::optional<ParsedDecl> CParser::parseFinished(bool cppMember, bool inClassBody)
{
    const int from = m_pos;
    std::optional<ParsedDecl> decl = cppMember ? parseCppMember(inClassBody) : parseItemAt();
    if (decl)
        finish(*decl, from);
    return decl;
}

// Must run while m_pos still stands right after the declaration, since that is where the text
// ends. A constant is left alone because directiveDecl has already given it its replacement text,
// which the text of the whole directive would overwrite.
void CParser::finish(ParsedDecl &decl, int from) const
{
    if (decl.kind == DeclKind::constantDecl)
        return;
    std::sort(decl.innerRanges.begin(), decl.innerRanges.end());
    int to = m_pos;
    // A variable's text is its declaration without the ";" that ends it.
    if (decl.kind == DeclKind::variableDecl && to > from && at(to - 1).kind == TokKind::semi)
        --to;
    decl.text = textOutside(from, to, decl.innerRanges);
}

// A directive is a single token, so one advance passes it, and lastLine gives the end when it
// continues over several lines. The token's defineValue holds the path for an include and the
// replacement text for a define.
ParsedDecl CParser::directiveDecl()
{
    const SourceToken &t = current();
    ParsedDecl d;
    d.startLine = t.line;
    d.endLine = t.lastLine();
    if (t.kind == TokKind::ppInclude) {
        d.kind = DeclKind::importDecl;
        d.importPath = t.defineValue;
    } else if (t.kind == TokKind::ppDefine) {
        d.kind = DeclKind::constantDecl;
        const QString name = defineName(t.text);
        if (!name.isEmpty())
            d.name = name;
        // A definition shows its replacement text.
        d.text = t.defineValue;
    } else {
        d.kind = DeclKind::preprocessorDecl;
    }
    advance();
    return d;
}

// Has to be tried before the loops over storage words, which would take "extern" and the string
// and leave a bare "{". No inner range is recorded, because the declarations in the block are not
// members of this one.
std::optional<ParsedDecl> CParser::linkageDecl(int start)
{
    // extern "C" { ... }: the block's declarations follow as items of their own; its
    // closing brace is passed over where it stands.
    if (!(isKeyword(QStringLiteral("extern")) && peekNext().kind == TokKind::string &&
          at(m_pos + 2).kind == TokKind::lbrace))
        return std::nullopt;
    ParsedDecl d = beginDecl(DeclKind::annotationDecl, start);
    advance();
    d.endLine = current().line;
    advance();
    return d;
}

// Storage words are passed first so that the next keyword can decide: "static struct p { int x; }
// v;" goes to parseTagged just like the form without "static". A typedef is tested before that, as
// it has its own rule for finding the name.
std::optional<ParsedDecl> CParser::parseItemAt()
{
    if (isAtEnd())
        return std::nullopt;
    if (isDirective())
        return directiveDecl();
    const int start = current().line;
    if (std::optional<ParsedDecl> linkage = linkageDecl(start))
        return linkage;
    if (isKeyword(QStringLiteral("typedef")))
        return parseTypedef(start);
    // Stays on the first storage word, not on the type. parseDeclarationRest looks at this token
    // to tell a macro call from a declaration that opens with a keyword.
    const int itemFrom = m_pos;
    while (inSet(current(), cStorageWords())) {
        const bool external = current().text == QLatin1String("extern");
        advance();
        // In "extern "C" int f(void);" the string belongs to the linkage and would otherwise stop
        // the name search before "f".
        if (external && is(TokKind::string))
            advance();
    }
    if (isKeyword(QStringLiteral("struct")) || isKeyword(QStringLiteral("union")) ||
        isKeyword(QStringLiteral("enum")))
        return parseTagged(start, itemFrom);
    return parseFunctionOrVariable(start, itemFrom);
}

// The name search decides nothing about the kind; it only stops on the token from which
// parseDeclarationRest tells a function from a variable. Without a name the whole statement is
// passed, so that its remaining tokens are not read as a new item.
std::optional<ParsedDecl> CParser::parseFunctionOrVariable(int start, int itemFrom)
{
    const std::optional<QString> name = parseDeclaratorName(itemFrom);
    if (!name) {
        skipStatement();
        return std::nullopt;
    }
    return parseDeclarationRest(start, name, itemFrom);
}

// Called with the parser on "(". For "int f OF((int x));" the words read are "f" and "OF", the
// next token is a second "(", and the previous word "f" is returned.
std::optional<QString> CParser::nameAtParen(std::optional<QString> name,
                                            const std::optional<QString> &previous, int itemFrom)
{
    // A prototype wrapped in a macro, "int f OF((int x));", names the word before the
    // macro. "(*name)" declares a pointer named inside.
    if (peekNext().kind == TokKind::lparen && previous && m_pos > itemFrom + 1)
        return previous;
    if (!name && peekNext().kind == TokKind::op && peekNext().text.startsWith(QLatin1Char('*'))) {
        // The last identifier before the first ")" is the name: "int (*fp)(void);" gives "fp". The
        // group is then passed, which leaves the parser on the "(" of the parameter list. Without
        // an identifier the position does not change.
        for (int i = m_pos + 1; at(i).kind != TokKind::eof && at(i).kind != TokKind::rparen; ++i)
            if (at(i).kind == TokKind::ident)
                name = at(i).text;
        if (name)
            skipBalanced(TokKind::lparen, TokKind::rparen);
    }
    return name;
}

// Each plain identifier replaces the one before, so the last word ahead of the stopping token is
// the name: "size_t count = 0;" gives first "size_t", then "count". The parser is left on the
// stopping token, and the caller depends on that. previous holds the name before the latest
// change, for nameAtParen.
std::optional<QString> CParser::parseDeclaratorName(int itemFrom)
{
    std::optional<QString> name;
    std::optional<QString> previous;
    // Joins a part to the name read so far: "Foo::~Foo(" gives "Foo", then "Foo::~Foo". In
    // "std::string Foo::bar(" the plain word "Foo" replaces "std::string" before "bar" is joined,
    // so the result is "Foo::bar".
    auto qualify = [&](const QString &part) {
        previous = name;
        name = name ? *name + QStringLiteral("::") + part : part;
    };
    while (true) {
        const SourceToken &t = current();
        switch (t.kind) {
        case TokKind::lparen:
            return nameAtParen(name, previous, itemFrom);
        case TokKind::eof:
        case TokKind::eq:
        case TokKind::semi:
        case TokKind::comma:
        case TokKind::lbracket:
        case TokKind::lbrace:
            return name;
        // The enclosing block ends here before the declaration does, so a word already read is
        // dropped and the caller skips the statement.
        case TokKind::rbrace:
            return std::nullopt;
        case TokKind::ident:
            previous = name;
            name = t.text;
            advance();
            break;
        case TokKind::coloncolon: {
            advance();
            const SourceToken &next = current();
            if (next.kind == TokKind::ident) {
                qualify(next.text);
                advance();
            } else if (isOperator(QStringLiteral("~")) && peekNext().kind == TokKind::ident) {
                qualify(QLatin1Char('~') + peekNext().text);
                advance();
                advance();
            } else if (isKeyword(QStringLiteral("operator"))) {
                qualify(parseOperatorName());
            }
            break;
        }
        // The C branch comes first and always leaves the switch or returns, so the words below it
        // are looked at for C++ only.
        case TokKind::keyword:
            if (!m_cpp) {
                if (!cDeclaratorWords().contains(t.text))
                    return name;
                advance();
                break;
            }
            if (t.text == QLatin1String("operator")) {
                previous = name;
                name = parseOperatorName();
                break;
            }
            // The operand is passed with its parentheses; otherwise its "(" would be taken for the
            // start of a parameter list.
            if (t.text == QLatin1String("decltype")) {
                advance();
                skipBalanced(TokKind::lparen, TokKind::rparen);
                break;
            }
            if (cppDeclaratorWords().contains(t.text)) {
                advance();
                break;
            }
            return name;
        case TokKind::op:
            if (m_cpp && t.text == QLatin1String("~") && peekNext().kind == TokKind::ident) {
                previous = name;
                name = QLatin1Char('~') + peekNext().text;
                advance();
                advance();
                break;
            }
            // Arguments are passed without touching the name, so in "Foo<T>::bar(" the "::" still
            // joins to "Foo" and gives "Foo::bar".
            if (m_cpp && t.text == QLatin1String("<")) {
                skipTemplateArguments();
                break;
            }
            if (t.text == QLatin1String("*") || t.text == QLatin1String("**") ||
                t.text == QLatin1String("&") || (m_cpp && t.text == QLatin1String("&&"))) {
                advance();
                break;
            }
            return name;
        case TokKind::dot:
            advance();
            break;
        default:
            return name;
        }
    }
}

// Leaves the parser on the parameter list's "(". The call operator is handled first because its
// own "()" would otherwise be taken for that list: "operator()(int x)" gives "operator()" and
// stops at the second "(".
QString CParser::parseOperatorName()
{
    advance();
    QString text = QStringLiteral("operator");
    if (is(TokKind::lparen) && peekNext().kind == TokKind::rparen) {
        advance();
        advance();
        return text + QStringLiteral("()");
    }
    // Operator symbols, "[]", or the words of a conversion or allocation operator.
    for (int taken = 0; !isAtEnd() && taken < 8; ++taken) {
        // Symbols are joined directly and words with a space: "operator==" stays as written,
        // "operator bool" keeps its gap, and "operator new[]" takes "[" and "]" in one round. The
        // limit of eight rounds bounds how far a malformed name can reach.
        const TokKind k = current().kind;
        if (k == TokKind::op || k == TokKind::bang || k == TokKind::eq || k == TokKind::question ||
            k == TokKind::comma) {
            text += current().text;
        } else if (k == TokKind::lbracket && peekNext().kind == TokKind::rbracket) {
            text += QStringLiteral("[]");
            advance();
        } else if (k == TokKind::ident || k == TokKind::keyword || k == TokKind::coloncolon) {
            text += QLatin1Char(' ') + current().text;
        } else {
            break;
        }
        advance();
    }
    return text;
}

// Expects the parser where parseDeclaratorName stopped: "(" means a function, any other token a
// variable. itemFrom is the item's first token, storage words included.
ParsedDecl CParser::parseDeclarationRest(int start, const std::optional<QString> &name,
                                         int itemFrom)
{
    ParsedDecl d;
    d.startLine = start;
    d.name = name;
    if (is(TokKind::lparen)) {
        d.kind = DeclKind::functionDecl;
        const bool nameFirst = at(itemFrom).kind == TokKind::ident;
        const int paramsFrom = m_pos;
        skipBalanced(TokKind::lparen, TokKind::rparen);
        // Taken before old-style parameters are passed, so that it is the line of the list's own
        // ")".
        const int closeLine = at(m_pos - 1).line;
        if (!m_cpp)
            skipOldStyleParameters(paramsFrom);
        // A macro used as a statement, "Q_DECLARE_SHARED(QString)", ends at its ")"
        // when the next declaration begins on a later line.
        const SourceToken &next = current();
        // All conditions are needed. An item that opens with a keyword, such as "int f(void)", is
        // no macro call; a ":" on the next line starts an initialiser list; and a word such as
        // "const" or "override" there still belongs to this function. The text is compared
        // whatever the token's kind.
        if (nameFirst && next.line > closeLine &&
            (next.kind == TokKind::ident || next.kind == TokKind::keyword) &&
            !trailingQualifiers().contains(next.text)) {
            d.prototype = true;
            d.endLine = closeLine;
            return d;
        }
        bool initialisers = false;
        while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi) && !is(TokKind::rbrace) &&
               !isDirective()) {
            if (is(TokKind::lparen)) {
                // A group is passed whole and the loop starts over, so a "{" right after it ends
                // the loop as the body: in "A(int y) : b(y) { }" the brace follows ")" and is not
                // tested as an initialiser.
                skipBalanced(TokKind::lparen, TokKind::rparen);
                continue;
            }
            if (is(TokKind::colon))
                initialisers = true;
            advance();
            // A member initialised with braces, "b{y}", is no body.
            if (initialisers && is(TokKind::lbrace) &&
                (at(m_pos - 1).kind == TokKind::ident ||
                 (at(m_pos - 1).kind == TokKind::op && at(m_pos - 1).text == QLatin1String(">"))))
                skipBalanced(TokKind::lbrace, TokKind::rbrace);
        }
        if (is(TokKind::lbrace)) {
            readBodyInPlace(d, d.innerRanges);
            return d;
        }
        // No body was found, so the function counts as a prototype even if its ";" is missing; the
        // end is then the last token that was passed.
        d.prototype = true;
        d.endLine = m_pos > itemFrom ? at(m_pos - 1).lastLine() : start;
        if (is(TokKind::semi))
            d.endLine = endAt(TokKind::semi);
        return d;
    }
    d.kind = DeclKind::variableDecl;
    advanceToTopLevel(
        [](const SourceToken &t) { return t.kind == TokKind::semi || t.kind == TokKind::rbrace; });
    // A "}" that stops the scan belongs to the enclosing block, so the line comes from the token
    // before it. If nothing was passed there is no such token in this item, and the current line
    // is used.
    d.endLine = is(TokKind::semi) || m_pos == itemFrom ? current().line : at(m_pos - 1).line;
    accept(TokKind::semi);
    return d;
}

// Moves the parser to the body's "{" when the tokens fit an old-style definition and otherwise
// leaves it where it was; paramsFrom is the list's "(".
void CParser::skipOldStyleParameters(int paramsFrom)
{
    // An old-style definition, "int f(a, b) int a; char *b; { ... }": a list of bare
    // names, then their declarations up to the body.
    bool names = m_pos - paramsFrom > 2;
    for (int i = paramsFrom + 1; names && i < m_pos - 1; ++i)
        names = at(i).kind == (((i - paramsFrom) % 2 == 1) ? TokKind::ident : TokKind::comma);
    if (!names || is(TokKind::semi) || is(TokKind::lbrace))
        return;
    // The search uses its own index, so a miss costs nothing. The ";" right before "{" shows that
    // declarations, not some other text, stand between the list and the body.
    int i = m_pos;
    while (at(i).kind != TokKind::eof && at(i).kind != TokKind::lbrace &&
           at(i).kind != TokKind::rbrace && !isDirectiveKind(at(i).kind))
        ++i;
    if (at(i).kind == TokKind::lbrace && at(i - 1).kind == TokKind::semi)
        m_pos = i;
}

// ---------------------------------------------------------------------------------
// C structs, unions, enums and typedefs

ParsedDecl CParser::parseTagged(int start, int itemFrom)
{
    const bool enumeration = isKeyword(QStringLiteral("enum"));
    advance();
    std::optional<QString> tag;
    if (is(TokKind::ident)) {
        tag = current().text;
        advance();
    }
    // Without a body the tag is just part of a type: "struct stat st;" becomes a variable "st" and
    // "struct node *next(void)" a function "next". The tag serves as the name when no other is
    // found, as in "struct node;".
    if (!is(TokKind::lbrace)) {
        const std::optional<QString> name = parseDeclaratorName(itemFrom);
        return parseDeclarationRest(start, name ? name : tag, itemFrom);
    }
    ParsedDecl d = makeDecl(enumeration ? DeclKind::enumDecl : DeclKind::recordDecl, start);
    d.name = tag;
    if (enumeration)
        parseEnumBody(d);
    else
        parseStructFields(d);
    // Names declared after the body, as in "struct p { int x; } a, *b;", get no declarations of
    // their own; they stay in the text of this one.
    skipDeclarators();
    d.endLine = is(TokKind::semi) ? current().line : at(m_pos - 1).line;
    accept(TokKind::semi);
    return d;
}

// Groups are passed whole so that a "}" or ";" inside an initialiser does not end the scan. An
// unmatched "}" does end it, as it closes the block around this declaration.
void CParser::skipDeclarators()
{
    // "} a, *b = {0};" after a body: the declarators and their initialisers.
    while (!isAtEnd() && !is(TokKind::semi) && !is(TokKind::rbrace)) {
        if (is(TokKind::lparen))
            skipBalanced(TokKind::lparen, TokKind::rparen);
        else if (is(TokKind::lbrace))
            skipBalanced(TokKind::lbrace, TokKind::rbrace);
        else
            advance();
    }
}

// Starts on "{" and ends after "}". Only the names are collected; no inner range is recorded, so
// the values stay in the enum's text and a changed value shows there.
void CParser::parseEnumBody(ParsedDecl &decl)
{
    advance();
    while (!isAtEnd() && !is(TokKind::rbrace)) {
        if (is(TokKind::ident)) {
            decl.memberNames.append(current().text);
            advance();
            if (is(TokKind::eq)) {
                while (!isAtEnd() && !is(TokKind::comma) && !is(TokKind::rbrace)) {
                    // A comma inside parentheses must not end the value: "A = F(1, B), C" gives
                    // "A" and "C", where a plain scan would also list "B".
                    if (is(TokKind::lparen))
                        skipBalanced(TokKind::lparen, TokKind::rparen);
                    else
                        advance();
                }
            }
        } else {
            advance();
        }
    }
    accept(TokKind::rbrace);
}

// Each field's token range, its ";" included, is recorded as an inner range, so the record's own
// text keeps the tag, braces and declarators but not the fields.
void CParser::parseStructFields(ParsedDecl &decl)
{
    NestingGuard guard(m_depth);
    advance();
    while (!isAtEnd() && !is(TokKind::rbrace)) {
        const int before = m_pos;
        std::optional<ParsedDecl> field;
        if (isDirective())
            field = directiveDecl();
        else
            field = parseField(current().line);
        if (field) {
            // The field's text has to be built before the next field moves m_pos, which marks its
            // end.
            finish(*field, before);
            decl.innerRanges.emplace_back(before, m_pos);
            decl.members.push_back(std::move(*field));
        } else if (m_pos == before) {
            advance();
        }
    }
    accept(TokKind::rbrace);
}

// The name is the last identifier at depth 0 before the first bracket, colon or comma: "T
// buf[SIZE];" gives "buf", "T flags : 3;" gives "flags", and "T a, b;" gives "a". A ";" inside
// braces does not end the field, so a nested struct with all its content is one field.
std::optional<ParsedDecl> CParser::parseField(int line)
{
    const int from = m_pos;
    int depth = 0;
    bool capturing = true;
    ParsedDecl d = makeDecl(DeclKind::variableDecl, line);
    d.endLine = line;
    while (!isAtEnd()) {
        const TokKind k = current().kind;
        if (depth == 0 && k == TokKind::rbrace)
            break;
        if (depth == 0 && k == TokKind::semi) {
            d.endLine = current().line;
            advance();
            break;
        }
        if (k == TokKind::lparen || k == TokKind::lbrace || k == TokKind::lbracket) {
            ++depth;
            // Never set back to true, so an identifier after the bracket closes, such as "pos" in
            // "struct { int x; } pos;", is not taken as the name.
            capturing = false;
        } else if (k == TokKind::rparen || k == TokKind::rbrace || k == TokKind::rbracket) {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && (k == TokKind::colon || k == TokKind::comma)) {
            capturing = false;
        } else if (depth == 0 && capturing && k == TokKind::ident) {
            d.name = current().text;
        }
        d.endLine = current().lastLine();
        advance();
    }
    // A field without a plain name (a function pointer, an anonymous struct) is kept
    // all the same: its text is what it declares.
    if (m_pos == from)
        return std::nullopt;
    return d;
}

// Begins as an alias and changes to a record or enum only if a body follows the tag. "typedef
// struct node { int x; } Node;" is a record named "Node"; the tag is used only when no name
// follows.
ParsedDecl CParser::parseTypedef(int start)
{
    advance();
    ParsedDecl d = makeDecl(DeclKind::typeAliasDecl, start);
    const bool record = isKeyword(QStringLiteral("struct")) || isKeyword(QStringLiteral("union"));
    const bool enumeration = isKeyword(QStringLiteral("enum"));
    std::optional<QString> tag;
    if (record || enumeration) {
        advance();
        if (is(TokKind::ident)) {
            tag = current().text;
            advance();
        }
        if (is(TokKind::lbrace)) {
            if (record) {
                d.kind = DeclKind::recordDecl;
                parseStructFields(d);
            } else {
                d.kind = DeclKind::enumDecl;
                parseEnumBody(d);
            }
        }
    }
    const std::optional<QString> name = parseTypedefName();
    d.name = name ? name : tag;
    d.endLine = isAtEnd() || is(TokKind::semi) ? current().line : at(m_pos - 1).line;
    accept(TokKind::semi);
    return d;
}

// Brackets and braces are passed whole, so the size in "typedef int vec[N];" does not replace
// "vec". Outside parentheses the last identifier counts, but a name found inside a group wins over
// it.
std::optional<QString> CParser::parseTypedefName()
{
    std::optional<QString> pointerName;
    std::optional<QString> last;
    while (!isAtEnd() && !is(TokKind::semi) && !is(TokKind::rbrace)) {
        if (is(TokKind::lparen)) {
            advance();
            while (is(TokKind::op) && current().text.startsWith(QLatin1Char('*')))
                advance();
            // Only the first such name is kept: in "typedef int (*cmp)(T a, T b);" the first group
            // gives "cmp", and the "T" that opens the second group must not replace it.
            if (is(TokKind::ident) && !pointerName)
                pointerName = current().text;
            // Starts at 1 because the group's "(" is already behind the parser; stars and name, if
            // present, have been passed or are passed here.
            int depth = 1;
            while (!isAtEnd() && depth > 0) {
                if (is(TokKind::lparen))
                    ++depth;
                else if (is(TokKind::rparen))
                    --depth;
                advance();
            }
        } else if (is(TokKind::lbracket)) {
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
        } else if (is(TokKind::lbrace)) {
            skipBalanced(TokKind::lbrace, TokKind::rbrace);
        } else {
            if (is(TokKind::ident))
                last = current().text;
            advance();
        }
    }
    return pointerName ? pointerName : last;
}

// ---------------------------------------------------------------------------------
// C++ members

void CParser::skipAttributes()
{
    while (is(TokKind::lbracket) && peekNext().kind == TokKind::lbracket)
        skipBalanced(TokKind::lbracket, TokKind::rbracket);
}

// Does nothing unless the parser stands on "<", so callers need not test for it. It leaves the
// parser after the matching ">".
void CParser::skipTemplateArguments()
{
    if (!isOperator(QStringLiteral("<")))
        return;
    advance();
    int depth = 1;
    while (!isAtEnd() && depth > 0) {
        // A "{" or ";" means that the "<" never closed, for example because it was a comparison;
        // stopping here keeps the body or the end of the statement for the caller.
        if (is(TokKind::lbrace) || is(TokKind::semi))
            return;
        // Parentheses are passed whole so that the ">" in "(a > b)" does not close the list.
        if (is(TokKind::lparen)) {
            skipBalanced(TokKind::lparen, TokKind::rparen);
            continue;
        }
        // Shift tokens count twice, as the tokenizer may join two brackets: "<vector<int>>" goes
        // to depth 1, 2 and then 0 at ">>".
        if (is(TokKind::op)) {
            const QString &t = current().text;
            if (t == QLatin1String("<"))
                ++depth;
            else if (t == QLatin1String("<<"))
                depth += 2;
            else if (t == QLatin1String(">"))
                --depth;
            else if (t == QLatin1String(">>"))
                depth -= 2;
        }
        advance();
    }
}

// Reads one item of a class body, a namespace or the top level. The order matters: labels, stray
// semicolons and linkage blocks are recognised before specifiers are passed, and the deciding
// keyword is looked at after them, so "friend class X;" reaches parseCppClass.
std::optional<ParsedDecl> CParser::parseCppMember(bool inClassBody)
{
    if (isAtEnd())
        return std::nullopt;
    if (isDirective())
        return directiveDecl();
    const int start = current().line;
    if (inClassBody &&
        (isKeyword(QStringLiteral("public")) || isKeyword(QStringLiteral("private")) ||
         isKeyword(QStringLiteral("protected"))) &&
        peekNext().kind == TokKind::colon) {
        ParsedDecl d = makeDecl(DeclKind::annotationDecl, start);
        d.endLine = peekNext().line;
        advance();
        advance();
        return d;
    }
    // Nothing is returned, but the position has moved, which tells parseClassBody not to skip
    // another token.
    if (is(TokKind::semi)) {
        advance();
        return std::nullopt;
    }
    if (std::optional<ParsedDecl> linkage = linkageDecl(start))
        return linkage;
    const int itemFrom = m_pos;
    while (true) {
        // Attributes are tried before every specifier, because the two may alternate, as in
        // "[[nodiscard]] static [[maybe_unused]] inline".
        skipAttributes();
        if (!inSet(current(), cppSpecifierWords()))
            break;
        const bool external = current().text == QLatin1String("extern");
        advance();
        if (external && is(TokKind::string))
            advance();
    }
    if (isAtEnd() || is(TokKind::rbrace))
        return std::nullopt;
    if (isKeyword(QStringLiteral("template")))
        return parseTemplate(start, inClassBody);
    if (isKeyword(QStringLiteral("namespace")) && !inClassBody)
        return parseNamespace(start);
    if (isKeyword(QStringLiteral("using")))
        return parseUsing(start);
    if (isKeyword(QStringLiteral("typedef")))
        return parseTypedef(start);
    if (isKeyword(QStringLiteral("class")) || isKeyword(QStringLiteral("struct")) ||
        isKeyword(QStringLiteral("union")))
        return parseCppClass(start);
    if (isKeyword(QStringLiteral("enum")))
        return parseCppEnum(start);
    return parseFunctionOrVariable(start, itemFrom);
}

// The declaration below the header is read by a recursive call and becomes the only member. Its
// range is left out of the template's text, so that text is the header alone. The guard covers
// headers stacked on one another, each of which adds a level.
std::optional<ParsedDecl> CParser::parseTemplate(int start, bool inClassBody)
{
    NestingGuard guard(m_depth);
    advance();
    skipTemplateArguments();
    // The last header token is the closing ">", or "template" itself in "template class
    // Foo<int>;", where there are no arguments to pass.
    const int headerEnd = at(m_pos - 1).line;
    const int innerFrom = m_pos;
    std::optional<ParsedDecl> inner = parseFinished(true, inClassBody);
    if (!inner)
        return std::nullopt;
    ParsedDecl d = makeDecl(DeclKind::templateDecl, start);
    d.endLine = std::max(inner->endLine, headerEnd);
    d.templateLine = start;
    d.headerEndLine = headerEnd;
    d.innerRanges.emplace_back(innerFrom, m_pos);
    d.members.push_back(std::move(*inner));
    return d;
}

// The name may have several parts, so "namespace a::b {" gives "a::b"; a namespace without one
// keeps its name unset.
ParsedDecl CParser::parseNamespace(int start)
{
    NestingGuard guard(m_depth);
    ParsedDecl d = beginDecl(DeclKind::namespaceDecl, start);
    QString name;
    while (is(TokKind::ident) || is(TokKind::coloncolon)) {
        name += current().text;
        advance();
    }
    if (!name.isEmpty())
        d.name = name;
    if (is(TokKind::lbrace)) {
        // Members are read where they stand, as the items of a nested loop.
        const int open = m_pos;
        d.endLine = readBlockInPlace([&] { d.members = parseItems(false); });
        d.innerRanges.emplace_back(open, m_pos);
        return d;
    }
    // No block follows in an alias such as "namespace fs = std::filesystem;": the name is "fs" and
    // the target remains in the text.
    while (!isAtEnd() && !is(TokKind::semi) && !is(TokKind::rbrace))
        advance();
    d.endLine = endAt(TokKind::semi);
    return d;
}

// Whether this is an alias is known only once "=" turns up, so the first identifier is kept as a
// name for the time being. "using Id = int;" keeps "Id", while "using std::swap;" drops "std"
// again and gets the path "std::swap".
ParsedDecl CParser::parseUsing(int start)
{
    advance();
    ParsedDecl d = makeDecl(DeclKind::importDecl, start);
    if (isKeyword(QStringLiteral("namespace")))
        advance();
    else if (is(TokKind::ident))
        d.name = current().text;
    QString path;
    bool alias = false;
    int end = start;
    while (!isAtEnd() && !is(TokKind::semi) && !is(TokKind::rbrace)) {
        if (is(TokKind::eq))
            alias = true;
        path += current().text;
        end = current().line;
        advance();
    }
    if (is(TokKind::semi))
        end = endAt(TokKind::semi);
    d.endLine = end;
    if (alias) {
        d.kind = DeclKind::typeAliasDecl;
    } else {
        d.name.reset();
        d.importPath = path;
    }
    return d;
}

// The underlying type is passed up to the "{" or, in a declaration without a body such as "enum
// class Color : int;", up to the ";". It stays in the text, so a change of type is still visible.
ParsedDecl CParser::parseCppEnum(int start)
{
    advance();
    if (isKeyword(QStringLiteral("class")) || isKeyword(QStringLiteral("struct")))
        advance();
    skipAttributes();
    ParsedDecl d = makeDecl(DeclKind::enumDecl, start);
    takeName(d);
    if (is(TokKind::colon))
        while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi) && !is(TokKind::rbrace))
            advance();
    if (is(TokKind::lbrace)) {
        parseEnumBody(d);
        skipDeclarators();
    }
    d.endLine = is(TokKind::semi) ? current().line : at(m_pos - 1).line;
    accept(TokKind::semi);
    return d;
}

// Covers definitions, forward declarations and the type part of a declaration that uses the tag.
// The tokens after the run of words decide between them.
ParsedDecl CParser::parseCppClass(int start)
{
    ParsedDecl d = beginDecl(DeclKind::classDecl, start);
    // The name is the last of a run of words ("class Q_CORE_EXPORT QString {"), unless
    // the run declares something of that type ("struct stat st;").
    std::vector<QString> words;
    while (true) {
        skipAttributes();
        if (is(TokKind::ident)) {
            words.push_back(current().text);
            advance();
            // Passes the arguments of a macro between the keyword and the name. An empty "()" is
            // left, since in "struct foo f();" it is a parameter list.
            if (is(TokKind::lparen) && peekNext().kind != TokKind::rparen)
                skipBalanced(TokKind::lparen, TokKind::rparen);
        } else if (isKeyword(QStringLiteral("final"))) {
            advance();
        } else {
            break;
        }
    }
    // A body, a base clause or the "<" of a specialisation can only follow the name being defined,
    // so the last word of the run is that name.
    const bool defines =
        is(TokKind::lbrace) || is(TokKind::colon) || isOperator(QStringLiteral("<"));
    if (!words.empty()) {
        if (defines || words.size() == 1) {
            d.name = words.back();
        } else {
            // Step back to the word after the type name: it starts the next item.
            d.name = words.front();
            int back = static_cast<int>(words.size()) - 1;
            // For "struct stat st;" the words are "stat" and "st", so back is 1 and one step
            // returns to "st". This declaration ends after "stat", and "st;" is read next as an
            // item of its own.
            while (back > 0 && m_pos > 0) {
                --m_pos;
                if (current().kind == TokKind::ident)
                    --back;
            }
            d.endLine = at(m_pos - 1).line;
            return d;
        }
    }
    if (isOperator(QStringLiteral("<")))
        skipTemplateArguments();
    // The base clause is passed here and so belongs to the class's text; the scan stops on the
    // body's "{" without taking it.
    if (is(TokKind::colon)) {
        while (!isAtEnd() && !is(TokKind::lbrace) && !is(TokKind::semi) && !is(TokKind::rbrace)) {
            if (isOperator(QStringLiteral("<")))
                skipTemplateArguments();
            else if (is(TokKind::lparen))
                skipBalanced(TokKind::lparen, TokKind::rparen);
            else
                advance();
        }
    }
    if (!is(TokKind::lbrace)) {
        d.endLine = endAt(TokKind::semi);
        return d;
    }
    parseClassBody(d);
    // The line of "}" stands as the end if no ";" follows the declarators; otherwise the ";"
    // decides.
    d.endLine = at(m_pos - 1).line;
    skipDeclarators();
    if (is(TokKind::semi))
        d.endLine = endAt(TokKind::semi);
    return d;
}

// Nested classes return here through parseFinished, and the guard counts each level. Every
// member's range is recorded, so a change inside a member appears in that member and not in the
// class's own text.
void CParser::parseClassBody(ParsedDecl &decl)
{
    NestingGuard guard(m_depth);
    advance();
    // Member errors reach the item loop: a class that lost a member must not pass for
    // an unchanged one, and the rest of its body is never read as top-level items.
    while (!isAtEnd() && !is(TokKind::rbrace)) {
        const int before = m_pos;
        if (std::optional<ParsedDecl> member = parseFinished(true, true)) {
            decl.innerRanges.emplace_back(before, m_pos);
            decl.members.push_back(std::move(*member));
        } else if (m_pos == before) {
            if (is(TokKind::lbrace))
                skipBalanced(TokKind::lbrace, TokKind::rbrace);
            else
                advance();
        }
    }
    accept(TokKind::rbrace);
}

} // namespace quorvane
