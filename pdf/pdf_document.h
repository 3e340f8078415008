#pragma once

#include "pdf/pdf_page.h"
#include "pdf/pdf_xref.h"

#include <QList>
#include <QString>
#include <memory>

namespace quorvane {

// True when "%PDF-" stands whole within the first 1024 bytes.
bool findPdfHeader(const QByteArray &bytes);

class PdfDocument
{
public:
    // Raises PdfFormatException or PdfEncryptedException; other errors of the
    // store pass through.
    static PdfDocument open(const QByteArray &bytes);

    const std::shared_ptr<PdfXref> &xref() const { return m_xref; }
    const PdfDictionary &catalog() const { return *m_catalog; }
    const QList<PdfPage> &pages() const { return m_pages; }

    // Name to destination array: the name tree first, then the older /Dests.
    QHash<QString, std::shared_ptr<const PdfArray>> namedDestinations() const;

private:
    void walkPageTree(const std::shared_ptr<const PdfDictionary> &node,
                      const PdfObjectPtr &mediaBox,
                      const std::shared_ptr<const PdfDictionary> &resources, qint64 rotation,
                      std::optional<qint64> objectNumber, int depth, QSet<qint64> &visited);

    std::shared_ptr<PdfXref> m_xref;
    std::shared_ptr<const PdfDictionary> m_catalog;
    QList<PdfPage> m_pages;
};

} // namespace quorvane
