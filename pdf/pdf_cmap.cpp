#include "pdf_cmap.h"

#include "pdf/pdf_lexer.h"
#include "pdf/pdf_xref.h"

#include <algorithm>

namespace quorvane {

namespace {

// Codes longer than eight bytes cannot be told apart as integers; no CMap has
// codes of more than four bytes.
constexpr int kMaxCodeBytes = 8;

quint64 codeValue(const QByteArray &bytes)
{
    quint64 value = 0;
    const qsizetype from = std::max<qsizetype>(0, bytes.size() - kMaxCodeBytes);
    for (qsizetype i = from; i < bytes.size(); ++i)
        value = (value << 8) | quint8(bytes.constData()[i]);
    return value;
}

// A destination string's bytes as UTF-16 code units, two bytes each; an odd last
// byte is a unit of its own.
QString codeUnits(const QByteArray &bytes)
{
    QString text;
    text.reserve(int((bytes.size() + 1) / 2));
    const char *data = bytes.constData();
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t((quint8(data[i]) << 8) | quint8(data[i + 1]))));
    if (i < bytes.size())
        text.append(QChar(char16_t(quint8(data[i]))));
    return text;
}

bool isString(const PdfToken &token)
{
    return token.type == TokenType::string;
}

QList<PdfToken> sectionTokens(PdfLexer &lexer, const char *endKeyword)
{
    QList<PdfToken> tokens;
    for (;;) {
        PdfToken token = lexer.nextToken();
        if (token.type == TokenType::eof || token.isKeyword(endKeyword))
            return tokens;
        tokens.append(std::move(token));
    }
}

void readCodespaces(const QList<PdfToken> &tokens, PdfCMapData &data)
{
    for (qsizetype i = 0; i + 1 < tokens.size(); i += 2) {
        if (!isString(tokens[i]) || !isString(tokens[i + 1]))
            continue;
        const int length = int(std::clamp<qsizetype>(tokens[i].bytes.size(), 1, kMaxCodeBytes));
        data.codespaceRanges.append(
            {length, codeValue(tokens[i].bytes), codeValue(tokens[i + 1].bytes)});
    }
}

void readCidRanges(const QList<PdfToken> &tokens, PdfCMapData &data)
{
    for (qsizetype i = 0; i + 2 < tokens.size(); i += 3) {
        if (isString(tokens[i]) && isString(tokens[i + 1]) &&
            tokens[i + 2].type == TokenType::integer)
            data.cidRanges.append({codeValue(tokens[i].bytes), codeValue(tokens[i + 1].bytes),
                                   tokens[i + 2].intValue});
    }
}

void readCidChars(const QList<PdfToken> &tokens, PdfCMapData &data)
{
    for (qsizetype i = 0; i + 1 < tokens.size(); i += 2) {
        if (isString(tokens[i]) && tokens[i + 1].type == TokenType::integer)
            data.cidSingles.insert(codeValue(tokens[i].bytes), tokens[i + 1].intValue);
    }
}

void readBfChars(const QList<PdfToken> &tokens, PdfCMapData &data)
{
    for (qsizetype i = 0; i + 1 < tokens.size(); i += 2) {
        if (isString(tokens[i]) && isString(tokens[i + 1]))
            data.bfSingles.insert(codeValue(tokens[i].bytes), codeUnits(tokens[i + 1].bytes));
    }
}

void readBfRanges(const QList<PdfToken> &tokens, PdfCMapData &data)
{
    qsizetype i = 0;
    while (tokens.size() - i >= 2) {
        if (!isString(tokens[i]) || !isString(tokens[i + 1])) {
            ++i;
            continue;
        }
        PdfBfRange range;
        range.low = codeValue(tokens[i].bytes);
        range.high = codeValue(tokens[i + 1].bytes);
        if (i + 2 >= tokens.size())
            return;
        const PdfToken &third = tokens[i + 2];
        if (isString(third)) {
            range.startUnits = codeUnits(third.bytes);
            data.bfRanges.append(std::move(range));
            i += 3;
        } else if (third.type == TokenType::arrayOpen) {
            i += 3;
            while (i < tokens.size() && tokens[i].type != TokenType::arrayClose) {
                if (isString(tokens[i]))
                    range.texts.append(codeUnits(tokens[i].bytes));
                ++i;
            }
            ++i; // the closing bracket
            data.bfRanges.append(std::move(range));
        } else {
            i += 3;
        }
    }
}

} // namespace

PdfCMapData parsePdfCMap(const QByteArray &bytes)
{
    PdfCMapData data;
    PdfLexer lexer(bytes);
    for (;;) {
        const PdfToken token = lexer.nextToken();
        if (token.type == TokenType::eof)
            return data;
        if (token.type != TokenType::keyword)
            continue;
        if (token.text == "begincodespacerange")
            readCodespaces(sectionTokens(lexer, "endcodespacerange"), data);
        else if (token.text == "begincidrange")
            readCidRanges(sectionTokens(lexer, "endcidrange"), data);
        else if (token.text == "begincidchar")
            readCidChars(sectionTokens(lexer, "endcidchar"), data);
        else if (token.text == "beginbfchar")
            readBfChars(sectionTokens(lexer, "endbfchar"), data);
        else if (token.text == "beginbfrange")
            readBfRanges(sectionTokens(lexer, "endbfrange"), data);
    }
}

const PdfBfRange *PdfToUnicodeMap::rangeFor(quint64 code) const
{
    for (const PdfBfRange &range : m_ranges) {
        if (range.low <= code && code <= range.high)
            return &range;
    }
    return nullptr;
}

bool PdfToUnicodeMap::covers(quint64 code) const
{
    return m_singles.contains(code) || rangeFor(code);
}

QString PdfToUnicodeMap::textFor(quint64 code) const
{
    if (auto it = m_singles.constFind(code); it != m_singles.constEnd())
        return it.value();
    const PdfBfRange *range = rangeFor(code);
    if (!range)
        return {};
    const quint64 offset = code - range->low;
    if (!range->startUnits)
        return offset < quint64(range->texts.size()) ? range->texts[qsizetype(offset)] : QString();
    QString text = *range->startUnits;
    if (text.isEmpty())
        return text;
    const char16_t last = text.back().unicode();
    text.back() = QChar(char16_t((last + offset) & 0xFFFF));
    return text;
}

std::optional<PdfToUnicodeMap> readToUnicodeMap(const PdfDictionary &font, PdfXref &xref)
{
    const PdfObjectPtr entry = xref.resolve(font.get("ToUnicode"));
    const PdfStream *stream = entry->asStream();
    if (!stream)
        return std::nullopt;
    return PdfToUnicodeMap(parsePdfCMap(xref.decode(*stream).data));
}

PdfCMap PdfCMap::identity()
{
    PdfCMap cmap;
    cmap.m_isIdentity = true;
    return cmap;
}

PdfCMap PdfCMap::fromStream(const QByteArray &bytes)
{
    PdfCMapData data = parsePdfCMap(bytes);
    PdfCMap cmap;
    cmap.m_codespaceRanges = std::move(data.codespaceRanges);
    cmap.m_cidRanges = std::move(data.cidRanges);
    cmap.m_cidSingles = std::move(data.cidSingles);
    for (const PdfCodespaceRange &range : std::as_const(cmap.m_codespaceRanges)) {
        if (!cmap.m_codeLengths.contains(range.byteLength))
            cmap.m_codeLengths.append(range.byteLength);
    }
    std::sort(cmap.m_codeLengths.begin(), cmap.m_codeLengths.end());
    return cmap;
}

QList<std::pair<int, quint64>> PdfCMap::splitCodes(const QByteArray &bytes) const
{
    QList<std::pair<int, quint64>> codes;
    const qsizetype n = bytes.size();
    qsizetype at = 0;
    if (m_codeLengths.isEmpty()) {
        const int length = defaultCodeLength();
        for (; at < n; at += length) {
            const qsizetype take = std::min<qsizetype>(length, n - at);
            codes.append({int(take), codeValue(bytes.mid(at, take))});
        }
        return codes;
    }
    while (at < n) {
        bool matched = false;
        for (int length : m_codeLengths) {
            if (n - at < length)
                continue;
            const quint64 value = codeValue(bytes.mid(at, length));
            const bool inRange =
                std::any_of(m_codespaceRanges.begin(), m_codespaceRanges.end(), [&](const auto &r) {
                    return r.byteLength == length && r.low <= value && value <= r.high;
                });
            if (inRange) {
                codes.append({length, value});
                at += length;
                matched = true;
                break;
            }
        }
        if (!matched) {
            const qsizetype take = std::min<qsizetype>(m_codeLengths.front(), n - at);
            codes.append({int(take), codeValue(bytes.mid(at, take))});
            at += take;
        }
    }
    return codes;
}

qint64 PdfCMap::cidFor(quint64 code) const
{
    if (auto it = m_cidSingles.constFind(code); it != m_cidSingles.constEnd())
        return it.value();
    for (const PdfCidRange &range : m_cidRanges) {
        if (range.low <= code && code <= range.high)
            return range.firstCid + qint64(code - range.low);
    }
    return m_isIdentity ? qint64(code) : 0;
}

} // namespace quorvane
