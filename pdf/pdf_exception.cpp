/*
 * Gives the PDF exceptions their shared base: each kind becomes a text name, each message is
 * prefixed with its type name for display, and a caught std::exception is turned into text.
 */
#include "pdf/pdf_exception.h"

namespace quorvane {

namespace {

QString pdfKindName(PdfErrorKind kind)
{
    switch (kind) {
    case PdfErrorKind::format:
        return QStringLiteral("format");
    case PdfErrorKind::unsupportedFilter:
        return QStringLiteral("unsupportedFilter");
    case PdfErrorKind::encrypted:
        return QStringLiteral("encrypted");
    case PdfErrorKind::unsupportedFont:
        return QStringLiteral("unsupportedFont");
    case PdfErrorKind::render:
        return QStringLiteral("render");
    }
    // Reached only by a value outside the enumerators. With no default branch, a compiler can warn
    // when a new kind has no name here.
    return {};
}

} // namespace

PdfException::PdfException(const char *typeName, PdfErrorKind kind, const QString &message)
    : QuorvaneError(QString::fromLatin1(typeName), pdfKindName(kind), message,
                    QString::fromLatin1(typeName) + QStringLiteral(": ") + message)
    , m_kind(kind)
{
}

QString pdfErrorText(const std::exception &error)
{
    if (auto *own = dynamic_cast<const QuorvaneError *>(&error))
        return own->toString();
    return QString::fromLocal8Bit(error.what());
}

} // namespace quorvane
