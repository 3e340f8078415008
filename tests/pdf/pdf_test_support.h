#pragma once

#include "pdf/pdf_exception.h"
#include "pdf/pdf_object.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <zlib.h>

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

// A corpus file's bytes, unpacking a ".gz" file; empty when it cannot be read.
inline QByteArray readPacked(const QString &path)
{
    if (!path.endsWith(QLatin1String(".gz"))) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray out;
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!gz)
        return out;
    char buffer[65536];
    int n;
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    gzclose(gz);
    return out;
}
