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
    // maxNesting below the default leaves room for parses that a length resolver
    // starts while this one is open: they share one stack.
    explicit PdfObjectParser(PdfLexer &lexer, PdfLengthResolver lengthResolver = {},
                             int maxNesting = kPdfMaxNesting)
        : m_lexer(lexer)
        , m_lengthResolver(std::move(lengthResolver))
        , m_maxNesting(maxNesting)
    {
    }
    void setLengthResolver(PdfLengthResolver resolver) { m_lengthResolver = std::move(resolver); }
    // The nesting of the stream whose length is being resolved, else 0.
    int depth() const { return m_depth; }
    int maxNesting() const { return m_maxNesting; }

    PdfObjectPtr parseObject(const PdfToken &token);
    PdfObjectPtr parseNextObject();
    PdfIndirectObject parseIndirectObjectAt(qsizetype offset);

private:
    PdfObjectPtr parseObject(const PdfToken &token, int depth);
    PdfObjectPtr parseAfterInteger(const PdfToken &token);
    PdfObjectPtr parseArray(int depth);
    PdfObjectPtr parseDictionaryOrStream(int depth);
    PdfObjectPtr readStreamBody(std::shared_ptr<const PdfDictionary> dictionary, int depth);

    PdfLexer &m_lexer;
    PdfLengthResolver m_lengthResolver;
    int m_maxNesting;
    int m_depth = 0;
};

} // namespace quorvane
