#include "pdf/pdf_document.h"

#include "pdf/pdf_exception.h"

namespace quorvane {

namespace {

// Page trees deeper than this are broken or hostile; deeper nodes are ignored.
constexpr int kMaxPageTreeDepth = 50;

PdfRect mediaBoxOf(const PdfObjectPtr &box)
{
    const PdfArray *array = box ? box->asArray() : nullptr;
    if (!array || array->size() < 4)
        return PdfRect{0, 0, 612, 792};
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const PdfNumber *number = array->at(i)->asNumber();
        v[i] = number ? number->doubleValue() : 0;
    }
    return PdfRect{v[0], v[1], v[2], v[3]};
}

int normalisedRotation(qint64 rotate)
{
    qint64 r = rotate % 360;
    if (r < 0)
        r += 360;
    return int(r / 90 * 90);
}

} // namespace

bool findPdfHeader(const QByteArray &bytes)
{
    return bytes.left(1024).contains("%PDF-");
}

PdfDocument PdfDocument::open(const QByteArray &bytes)
{
    if (!findPdfHeader(bytes))
        throw PdfFormatException(QStringLiteral("Missing %PDF- header"));
    PdfDocument document;
    document.m_xref = PdfXref::load(bytes);
    PdfXref &xref = *document.m_xref;
    if (!xref.resolve(xref.trailer()["Encrypt"])->isNull())
        throw PdfEncryptedException(
            QStringLiteral("The document is encrypted and cannot be opened."));
    const PdfObjectPtr catalog = xref.resolve(xref.trailer()["Root"]);
    if (!catalog->asDictionary())
        throw PdfFormatException(QStringLiteral("Document has no catalog (/Root)"));
    document.m_catalog = std::static_pointer_cast<const PdfDictionary>(catalog);

    const PdfObjectPtr &pagesEntry = (*document.m_catalog)["Pages"];
    const PdfObjectPtr pages = xref.resolve(pagesEntry);
    if (pages->asDictionary()) {
        std::optional<qint64> rootNumber;
        if (const PdfReference *reference = pagesEntry->asReference())
            rootNumber = reference->objectNumber();
        QSet<qint64> visited;
        document.walkPageTree(std::static_pointer_cast<const PdfDictionary>(pages), nullptr,
                              nullptr, 0, rootNumber, 0, visited);
    }
    if (document.m_pages.isEmpty())
        throw PdfFormatException(QStringLiteral("Document has no pages"));
    return document;
}

void PdfDocument::walkPageTree(const std::shared_ptr<const PdfDictionary> &nodePtr,
                               const PdfObjectPtr &mediaBox,
                               const std::shared_ptr<const PdfDictionary> &resources,
                               qint64 rotation, std::optional<qint64> objectNumber, int depth,
                               QSet<qint64> &visited)
{
    if (depth > kMaxPageTreeDepth)
        return;
    PdfXref &xref = *m_xref;
    const PdfDictionary &node = *nodePtr;
    PdfObjectPtr effectiveBox = mediaBox;
    if (PdfObjectPtr own = xref.resolve(node["MediaBox"]); own->asArray())
        effectiveBox = own;
    std::shared_ptr<const PdfDictionary> effectiveResources = resources;
    if (PdfObjectPtr own = xref.resolve(node["Resources"]); own->asDictionary())
        effectiveResources = std::static_pointer_cast<const PdfDictionary>(own);
    if (const PdfObjectPtr own = xref.resolve(node["Rotate"]); own->asNumber())
        rotation = own->asNumber()->intValue();

    const PdfObjectPtr kids = xref.resolve(node["Kids"]);
    if (const PdfArray *array = kids->asArray()) {
        for (const PdfObjectPtr &kid : array->items()) {
            std::optional<qint64> kidNumber;
            if (const PdfReference *reference = kid->asReference()) {
                if (visited.contains(reference->objectNumber()))
                    continue;
                visited.insert(reference->objectNumber());
                kidNumber = reference->objectNumber();
            }
            const PdfObjectPtr resolved = xref.resolve(kid);
            if (resolved->asDictionary())
                walkPageTree(std::static_pointer_cast<const PdfDictionary>(resolved), effectiveBox,
                             effectiveResources, rotation, kidNumber, depth + 1, visited);
        }
        return;
    }

    PdfPage page;
    page.xref = m_xref;
    page.dictionary = nodePtr;
    page.objectNumber = objectNumber;
    page.mediaBox = mediaBoxOf(effectiveBox);
    page.rotation = normalisedRotation(rotation);
    page.resources =
        effectiveResources ? effectiveResources : std::make_shared<const PdfDictionary>();
    m_pages.append(page);
}

} // namespace quorvane
