#pragma once

#include "pdf/pdf_lexer.h"
#include "pdf/pdf_object.h"

#include <functional>
#include <optional>

namespace quorvane {

// Gives the integer an indirect /Length refers to, or nothing.
using PdfLengthResolver = std::function<std::optional<qint64>(const PdfReference &)>;

// Arrays and dictionaries nested deeper than this fail the parse instead of the stack.
inline constexpr int kPdfMaxNesting = 1000;

class PdfObjectParser
{
public:
    explicit PdfObjectParser(PdfLexer &lexer, PdfLengthResolver lengthResolver = {})
        : m_lexer(lexer)
        , m_lengthResolver(std::move(lengthResolver))
    {
    }

    PdfObjectPtr parseObject(const PdfToken &token);
    PdfObjectPtr parseNextObject();
    PdfIndirectObject parseIndirectObjectAt(qsizetype offset);

private:
    PdfObjectPtr parseObject(const PdfToken &token, int depth);
    PdfObjectPtr parseAfterInteger(const PdfToken &token);
    PdfObjectPtr parseArray(int depth);
    PdfObjectPtr parseDictionaryOrStream(int depth);
    PdfObjectPtr readStreamBody(std::shared_ptr<const PdfDictionary> dictionary);

    PdfLexer &m_lexer;
    PdfLengthResolver m_lengthResolver;
};

} // namespace quorvane
