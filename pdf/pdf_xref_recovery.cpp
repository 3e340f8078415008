// Rebuilding a store by scanning the whole file for "N G obj" heads, for files
// whose cross-reference data are missing, stale or broken.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_object_parser.h"
#include "pdf/pdf_xref.h"

namespace quorvane {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// White space as common regular expressions see it in Latin-1 text.
bool isScanSpace(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0;
}

struct ObjectHead
{
    qsizetype start;
    qsizetype end;
    QByteArray number;
};

// Matches of (\d+)\s+(\d+)\s+obj from left to right without overlap. A match
// cannot begin inside a digit run whose first digit failed, so each run is
// tried once.
QList<ObjectHead> findObjectHeads(const QByteArray &bytes)
{
    QList<ObjectHead> heads;
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isDigit(p[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype j = i;
        while (j < n && isDigit(p[j]))
            ++j;
        const qsizetype firstEnd = j;
        qsizetype k = j;
        while (k < n && isScanSpace(p[k]))
            ++k;
        bool matched = false;
        if (k > j && k < n && isDigit(p[k])) {
            while (k < n && isDigit(p[k]))
                ++k;
            const qsizetype secondEnd = k;
            while (k < n && isScanSpace(p[k]))
                ++k;
            if (k > secondEnd && k + 3 <= n && p[k] == 'o' && p[k + 1] == 'b' && p[k + 2] == 'j') {
                heads.append({start, k + 3, bytes.mid(start, firstEnd - start)});
                i = k + 3;
                matched = true;
            }
        }
        if (!matched)
            i = firstEnd;
    }
    return heads;
}

} // namespace

void PdfXref::recover(const std::exception &cause)
{
    for (const ObjectHead &head : findObjectHeads(m_bytes)) {
        bool ok = false;
        const qint64 number = head.number.toLongLong(&ok);
        if (!ok)
            continue;
        if (!m_entries.contains(number))
            m_entryOrder.append(number);
        // The last head of a number wins: later copies are later updates.
        m_entries.insert(number, PdfXrefEntry{1, head.start, 0});
    }

    const qsizetype trailerAt = m_bytes.lastIndexOf("trailer");
    if (trailerAt >= 0) {
        PdfLexer lexer(m_bytes, trailerAt + 7);
        PdfObjectParser parser(lexer);
        const PdfObjectPtr object = parser.parseNextObject();
        if (const PdfDictionary *dictionary = object->asDictionary();
            dictionary && dictionary->containsKey("Root"))
            m_trailer = std::static_pointer_cast<const PdfDictionary>(object);
    }
    if (!m_trailer) {
        for (const qint64 number : std::as_const(m_entryOrder)) {
            const PdfObjectPtr object = getObject(number);
            const PdfDictionary *dictionary = object->asDictionary();
            const PdfName *type = dictionary ? (*dictionary)["Type"]->asName() : nullptr;
            if (type && type->name() == "Catalog") {
                auto trailer = std::make_shared<PdfDictionary>();
                trailer->set("Root", makePdfReference(number, 0));
                m_trailer = std::move(trailer);
                break;
            }
        }
    }
    if (!m_trailer) {
        throw PdfFormatException(
            QStringLiteral("Unrecoverable PDF (no catalog found). Original error: ") +
            pdfErrorText(cause));
    }
}

} // namespace quorvane
