/*
 * Builds objects by recursive descent over a lexer owned by the caller, whose position advances as
 * objects are read. One token selects the branch; containers recurse with a growing depth, and a
 * dictionary followed by the stream keyword becomes a stream. Where more tokens are needed to
 * decide, the position is saved and restored if the guess fails. Much malformed input is
 * tolerated, but excessive nesting, a missing object at the end of input, an unterminated stream
 * or a bad object header throws PdfFormatException.
 */
#include "pdf/pdf_object_parser.h"

#include "pdf/pdf_exception.h"

namespace quorvane {

namespace {

bool isStreamEndSpace(int c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

} // namespace

PdfObjectPtr PdfObjectParser::parseObject(const PdfToken &token)
{
    return parseObject(token, 0);
}

PdfObjectPtr PdfObjectParser::parseNextObject()
{
    return parseObject(m_lexer.nextToken(), 0);
}

// The depth counts the containers already open around this token; the public entry points start at
// 0.
PdfObjectPtr PdfObjectParser::parseObject(const PdfToken &token, int depth)
{
    switch (token.type) {
    case TokenType::integer:
        return parseAfterInteger(token);
    case TokenType::real:
        return makePdfReal(token.realValue);
    case TokenType::name:
        return makePdfName(token.text);
    case TokenType::string:
        return makePdfString(token.bytes);
    case TokenType::arrayOpen:
        return parseArray(depth + 1);
    case TokenType::dictOpen:
        return parseDictionaryOrStream(depth + 1);
    case TokenType::arrayClose:
    case TokenType::dictClose:
        return PdfNull::instance();
    case TokenType::keyword:
        if (token.text == "true")
            return std::make_shared<PdfBoolean>(true);
        if (token.text == "false")
            return std::make_shared<PdfBoolean>(false);
        // Unknown keywords become null as well, so one stray word does not end the parse.
        return PdfNull::instance();
    case TokenType::eof:
        break;
    }
    throw PdfFormatException(QStringLiteral("Unexpected end of input"));
}

// An integer may begin a reference such as "12 0 R", which takes two more tokens to tell. In "[1 2
// 3]" the parser reads 2 and 3 after the 1, finds no R and rewinds to just after the 1, so that
// both are read again as items.
PdfObjectPtr PdfObjectParser::parseAfterInteger(const PdfToken &token)
{
    const qsizetype saved = m_lexer.position();
    const PdfToken second = m_lexer.nextToken();
    if (second.type == TokenType::integer && m_lexer.nextToken().isKeyword("R"))
        return makePdfReference(token.intValue, second.intValue);
    m_lexer.setPosition(saved);
    return makePdfInteger(token.intValue);
}

PdfObjectPtr PdfObjectParser::parseArray(int depth)
{
    // The limit itself is allowed: with 1000, the 1000th level parses and the 1001st throws.
    if (depth > m_maxNesting)
        throw PdfFormatException(QStringLiteral("Objects nested too deeply"));
    QList<PdfObjectPtr> items;
    for (;;) {
        const PdfToken token = m_lexer.nextToken();
        // The end of input closes the array too, keeping the items read so far.
        if (token.type == TokenType::arrayClose || token.type == TokenType::eof)
            break;
        items.append(parseObject(token, depth));
    }
    return std::make_shared<PdfArray>(std::move(items));
}

PdfObjectPtr PdfObjectParser::parseDictionaryOrStream(int depth)
{
    if (depth > m_maxNesting)
        throw PdfFormatException(QStringLiteral("Objects nested too deeply"));
    auto dictionary = std::make_shared<PdfDictionary>();
    for (;;) {
        const PdfToken token = m_lexer.nextToken();
        if (token.type == TokenType::dictClose || token.type == TokenType::eof)
            break;
        // Anything other than a name in key position is skipped until a key or the end turns up.
        if (token.type != TokenType::name)
            continue;
        // Input ending after a key throws here, while "<< /A 1" without a closer still gives a
        // dictionary.
        dictionary->set(token.text, parseObject(m_lexer.nextToken(), depth));
    }
    const qsizetype saved = m_lexer.position();
    if (m_lexer.nextToken().isKeyword("stream"))
        return readStreamBody(std::move(dictionary), depth);
    m_lexer.setPosition(saved);
    return dictionary;
}

PdfObjectPtr PdfObjectParser::readStreamBody(std::shared_ptr<const PdfDictionary> dictionary,
                                             int depth)
{
    const QByteArray &data = m_lexer.data();
    const qsizetype size = data.size();
    qsizetype start = m_lexer.position();
    // At most one CR and one LF belong to the keyword's line; further bytes are stream data.
    if (start < size && data.constData()[start] == '\r')
        ++start;
    if (start < size && data.constData()[start] == '\n')
        ++start;

    std::optional<qint64> length;
    const PdfObjectPtr &lengthEntry = (*dictionary)["Length"];
    if (const PdfNumber *number = lengthEntry->asNumber())
        length = number->intValue();
    else if (const PdfReference *reference = lengthEntry->asReference();
             reference && m_lengthResolver) {
        // Published through depth() while the resolver runs, so a parse it starts can allow for
        // the stack already in use.
        m_depth = depth;
        length = m_lengthResolver(*reference);
        m_depth = 0;
    }

    qsizetype end = -1;
    // Comparing with size - start avoids the overflow that adding a huge length to start could
    // cause. The length counts only if "endstream" follows it, after optional space: with start
    // 100 and length 20, a line feed at 120 and the keyword at 121 confirm an end of 120.
    if (length && *length >= 0 && *length <= size - start) {
        qsizetype after = start + qsizetype(*length);
        while (after < size &&
               isStreamEndSpace(static_cast<unsigned char>(data.constData()[after])))
            ++after;
        if (after + 9 <= size && data.mid(after, 9) == "endstream")
            end = start + qsizetype(*length);
    }
    // Without a confirmed length, the first "endstream" marks the end and one line break before it
    // is dropped. With the keyword at 150 and CR LF at 148 and 149, the data end at 148.
    if (end < 0) {
        const qsizetype keyword = data.indexOf("endstream", start);
        if (keyword < 0)
            throw PdfFormatException(QStringLiteral("Unterminated stream (no endstream)"));
        end = keyword;
        if (end > start && data.constData()[end - 1] == '\n')
            --end;
        if (end > start && data.constData()[end - 1] == '\r')
            --end;
    }
    // Searching again from end passes over any space before the keyword, whichever way end was
    // found.
    const qsizetype keyword = data.indexOf("endstream", end);
    m_lexer.setPosition(keyword >= 0 ? keyword + 9 : end);
    return std::make_shared<PdfStream>(std::move(dictionary), data.mid(start, end - start));
}

// Leaves the lexer just after the object; a following "endobj" is not consumed.
PdfIndirectObject PdfObjectParser::parseIndirectObjectAt(qsizetype offset)
{
    m_lexer.setPosition(offset);
    const PdfToken number = m_lexer.nextToken();
    const PdfToken generation = m_lexer.nextToken();
    const PdfToken keyword = m_lexer.nextToken();
    if (number.type != TokenType::integer || generation.type != TokenType::integer ||
        !keyword.isKeyword("obj")) {
        throw PdfFormatException(QStringLiteral("Expected \"N G obj\" at offset ") +
                                 QString::number(offset) + QStringLiteral(", got ") +
                                 number.toString() + QLatin1Char(' ') + generation.toString() +
                                 QLatin1Char(' ') + keyword.toString());
    }
    PdfIndirectObject result;
    result.objectNumber = number.intValue;
    result.generation = generation.intValue;
    result.object = parseNextObject();
    return result;
}

} // namespace quorvane
