#pragma once

#include "pdf/pdf_object.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace quorvane {

class PdfXref;

// A code is the integer its bytes make read big-endian; its byte length matters
// only in codespace ranges.
struct PdfCodespaceRange
{
    int byteLength = 1;
    quint64 low = 0;
    quint64 high = 0;
    bool operator==(const PdfCodespaceRange &) const = default;
};

struct PdfCidRange
{
    quint64 low = 0;
    quint64 high = 0;
    qint64 firstCid = 0;
    bool operator==(const PdfCidRange &) const = default;
};

// A bfrange maps its codes either by counting up from one destination
// (startUnits, UTF-16 code units) or through a list of texts, one per code.
struct PdfBfRange
{
    quint64 low = 0;
    quint64 high = 0;
    std::optional<QString> startUnits;
    QList<QString> texts;
    bool operator==(const PdfBfRange &) const = default;
};

struct PdfCMapData
{
    QList<PdfCodespaceRange> codespaceRanges;
    QList<PdfCidRange> cidRanges;
    QHash<quint64, qint64> cidSingles;
    QHash<quint64, QString> bfSingles;
    QList<PdfBfRange> bfRanges;
};

// Reads the sections of a CMap stream (decoded bytes) with the reader's lexer.
// Never fails: malformed entries are dropped; usecmap contributes nothing.
PdfCMapData parsePdfCMap(const QByteArray &bytes);

// The code-to-text part of a ToUnicode stream.
class PdfToUnicodeMap
{
public:
    PdfToUnicodeMap() = default;
    explicit PdfToUnicodeMap(const PdfCMapData &data)
        : m_singles(data.bfSingles)
        , m_ranges(data.bfRanges)
    {
    }
    // Empty when the map says nothing about the code.
    QString textFor(quint64 code) const;
    // Whether the map has an entry for the code (which may be empty text).
    bool covers(quint64 code) const;

private:
    const PdfBfRange *rangeFor(quint64 code) const;

    QHash<quint64, QString> m_singles;
    QList<PdfBfRange> m_ranges;
};

// The ToUnicode stream of a font dictionary; none when it has no stream there.
// Stream decoding errors pass to the caller.
std::optional<PdfToUnicodeMap> readToUnicodeMap(const PdfDictionary &font, PdfXref &xref);

// The encoding of a Type0 font: Identity-H/V or an embedded CMap.
class PdfCMap
{
public:
    static PdfCMap identity();
    static PdfCMap fromStream(const QByteArray &bytes);

    bool isIdentity() const { return m_isIdentity; }
    const QList<PdfCodespaceRange> &codespaceRanges() const { return m_codespaceRanges; }
    int defaultCodeLength() const { return m_isIdentity ? 2 : 1; }

    // The codes of a shown string, as (byte length, code) in string order.
    QList<std::pair<int, quint64>> splitCodes(const QByteArray &bytes) const;
    qint64 cidFor(quint64 code) const;

private:
    bool m_isIdentity = false;
    QList<PdfCodespaceRange> m_codespaceRanges;
    QList<PdfCidRange> m_cidRanges;
    QHash<quint64, qint64> m_cidSingles;
    QList<int> m_codeLengths; // distinct byte lengths of the ranges, ascending
};

} // namespace quorvane
