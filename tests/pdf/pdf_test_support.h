#pragma once

#include "pdf/pdf_exception.h"
#include "pdf/pdf_object.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toPercentEncoding(" ").toStdString() << '"';
}

// The text form of the PdfException that call raises, or "no error".
template <typename Call> QString pdfErrorOf(Call &&call)
{
    try {
        call();
    } catch (const quorvane::PdfException &error) {
        return error.toString();
    }
    return QStringLiteral("no error");
}
