#pragma once

#include "engine/quorvane_error.h"

namespace quorvane {

enum class PdfErrorKind { format, unsupportedFilter, encrypted, unsupportedFont, render };

// Malformed or unsupported PDF data. Code that tolerates bad PDF data catches this
// type only. Prints as "TypeName: message", the form the recovery message embeds.
class PdfException : public QuorvaneError
{
public:
    PdfErrorKind kind() const { return m_kind; }

protected:
    PdfException(const char *typeName, PdfErrorKind kind, const QString &message);

private:
    PdfErrorKind m_kind;
};

class PdfFormatException : public PdfException
{
public:
    explicit PdfFormatException(const QString &message)
        : PdfException("PdfFormatException", PdfErrorKind::format, message)
    {
    }
};

// A decoder's output reached its cap; to its callers one more format fault.
class PdfOutputTooLargeException : public PdfFormatException
{
public:
    using PdfFormatException::PdfFormatException;
};

class PdfUnsupportedFilterException : public PdfException
{
public:
    explicit PdfUnsupportedFilterException(const QString &message)
        : PdfException("PdfUnsupportedFilterException", PdfErrorKind::unsupportedFilter, message)
    {
    }
};

class PdfEncryptedException : public PdfException
{
public:
    explicit PdfEncryptedException(const QString &message)
        : PdfException("PdfEncryptedException", PdfErrorKind::encrypted, message)
    {
    }
};

class PdfUnsupportedFontException : public PdfException
{
public:
    explicit PdfUnsupportedFontException(const QString &message)
        : PdfException("PdfUnsupportedFontException", PdfErrorKind::unsupportedFont, message)
    {
    }
};

class PdfRenderException : public PdfException
{
public:
    explicit PdfRenderException(const QString &message)
        : PdfException("PdfRenderException", PdfErrorKind::render, message)
    {
    }
};

// Faults that are not bad data to skip but make the current unit of work (a page)
// fail: reading outside a buffer, an object stream that cannot be split.
enum class PdfDataErrorKind { outOfRange, brokenObjectStream };

class PdfDataError : public KindedError<PdfDataError, PdfDataErrorKind>
{
public:
    PdfDataError(PdfDataErrorKind kind, const QString &message)
        : KindedError("PdfDataError", kind, message,
                      kind == PdfDataErrorKind::outOfRange ? QStringLiteral("outOfRange")
                                                           : QStringLiteral("brokenObjectStream"))
    {
    }
};

// The text form of any error met while reading a file, as the recovery message
// embeds it.
QString pdfErrorText(const std::exception &error);

} // namespace quorvane
