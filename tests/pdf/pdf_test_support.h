/*
 * Helpers shared by the PDF tests: readable values in failure messages, an exception turned into
 * text, loading of plain or gzipped files, and a table of installed documents with the naming of
 * their output folders. A corpus path goes through readPacked for its bytes and through
 * pdfCorpusFolder for a place to write to, which relies on pdfCorpusName to drop the packing
 * suffix.
 */
#pragma once

#include "pdf/pdf_exception.h"
#include "pdf/pdf_object.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <zlib.h>

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the global
// one, where QString lives.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Bytes outside the unreserved set print as %XX, so a line feed shows as %0A; the space is
// exempted to keep text legible.
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toPercentEncoding(" ").toStdString() << '"';
}

// The text form of the PdfException that call raises, or "no error".
template <typename Call> QString pdfErrorOf(Call &&call)
{
    // Only PdfException becomes text. Another exception passes through and fails the calling test.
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
    // zlib takes a narrow path, so the name is converted to the file system's encoding first.
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!gz)
        return out;
    char buffer[65536];
    int n;
    // gzread returns the number of unpacked bytes, 0 at the end and a negative value on an error;
    // both of the latter end the loop, and what was read before stays in the result.
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    gzclose(gz);
    return out;
}

// The corpus of tests/pdf/corpus.md: released documents from Debian packages, each with
// the package that installs it.
struct PdfCorpusFile
{
    const char *package;
    const char *path;
};

// The file names differ once their suffixes are gone, which gives each document its own folder in
// pdfCorpusFolder; a new row needs a distinct name too.
inline constexpr PdfCorpusFile pdfCorpus[] = {
    {"valgrind", "/usr/share/doc/valgrind/valgrind_manual.pdf.gz"},
    {"zlib1g-dev", "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"},
    {"gnucobol3", "/usr/share/doc/gnucobol3/gnucobol.pdf.gz"},
    {"nettle-dev", "/usr/share/doc/nettle-dev/nettle.pdf.gz"},
    {"libtasn1-doc", "/usr/share/doc/libtasn1-doc/libtasn1.pdf"},
    {"fontconfig", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz"},
    {"shared-mime-info", "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"},
    {"bzip2-doc", "/usr/share/doc/bzip2/manual.pdf.gz"},
    {"texlive-fonts-recommended-doc", "/usr/share/doc/texlive-doc/fonts/eurosym/testeuro.pdf"},
    {"texlive-fonts-recommended-doc", "/usr/share/doc/texlive-doc/fonts/marvosym/marvodoc.pdf"},
    {"texlive-fonts-recommended-doc", "/usr/share/doc/texlive-doc/fonts/pxfonts/pxfontsdoc.pdf"},
    {"texlive-fonts-recommended-doc", "/usr/share/doc/texlive-doc/fonts/txfonts/txfontsdoc.pdf"},
    {"texlive-fonts-recommended-doc", "/usr/share/doc/texlive-doc/fonts/txfonts/txfontsdocA4.pdf"},
    {"texlive-fonts-recommended-doc", "/usr/share/doc/texlive-doc/fonts/wasy/wasydoc.pdf"},
    {"texlive-fonts-recommended-doc", "/usr/share/doc/texlive-doc/latex/euro/euro.pdf"},
    {"texlive-fonts-recommended-doc", "/usr/share/doc/texlive-doc/latex/mathpazo/pazotest.pdf"},
    {"asymptote-doc", "/usr/share/doc/asymptote/asyRefCard.pdf"},
    {"asymptote-doc", "/usr/share/doc/asymptote/examples/pixel.pdf"},
    {"gnuplot-doc", "/usr/share/doc/gnuplot/gnuplot.pdf"},
};
// Taken from the array, so that it follows when rows are added.
inline constexpr int pdfCorpusSize = int(sizeof pdfCorpus / sizeof pdfCorpus[0]);

// The file's name without ".gz".
inline QString pdfCorpusName(const QString &source)
{
    QString name = QFileInfo(source).fileName();
    name.remove(QLatin1String(".gz"));
    return name;
}

// A folder of its own under root for a corpus file's copies and reports, made if missing.
inline QString pdfCorpusFolder(const QString &root, const QString &source)
{
    // completeBaseName cuts only the last suffix: "crc-doc.1.0.pdf.gz" loses ".gz" in
    // pdfCorpusName, then ".pdf" here, and becomes "crc-doc.1.0".
    const QString folder =
        root + QLatin1Char('/') + QFileInfo(pdfCorpusName(source)).completeBaseName();
    QDir().mkpath(folder);
    return folder;
}
