/*
 * Turns two Word packages into lists of paragraph lines and compares those lists as text. Each
 * file is read whole, its main part is picked from the archive and decoded, and one streaming pass
 * over the XML collects the lines. The pass keeps a stack of open paragraphs, so that text lands
 * in the innermost one. A side that fails to read comes back as an empty optional, which the
 * comparison reports as a single error key.
 */
#include "views/documents/office/docx_reader.h"

#include "engine/text_comparison.h"

#include <QFile>
#include <QVector>
#include <QXmlStreamReader>

namespace quorvane {

namespace {

const QString documentSuffix = QStringLiteral("word/document.xml");
// Text boxes nest paragraphs; deeper than this is no document a user wrote.
constexpr int maxParagraphDepth = 64;

// Transitional and strict documents put the same element names in different namespaces; both are
// accepted.
bool isWordNamespace(QStringView uri)
{
    return uri == QLatin1String("http://schemas.openxmlformats.org/wordprocessingml/2006/main") ||
           uri == QLatin1String("http://purl.oclc.org/ooxml/wordprocessingml/main");
}

bool isMarkupCompatibilityFallback(const QXmlStreamReader &reader)
{
    return reader.name() == QLatin1String("Fallback") &&
           reader.namespaceUri() ==
               QLatin1String("http://schemas.openxmlformats.org/markup-compatibility/2006");
}

// Holds an index into the lines, not a reference, because the list grows while the paragraph is
// open. A break moves the index on; the start offset stays, to recognise a self-closing element.
struct OpenParagraph
{
    int line;
    qint64 startOffset;
};

} // namespace

bool isDocumentXmlEntry(const QString &name)
{
    QString normalized = name;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalized.toLower().endsWith(documentSuffix);
}

void throwDocumentXmlNotFound()
{
    throw OfficeError(OfficeErrorKind::format, QStringLiteral("word/document.xml not found"));
}

// A paragraph gets its line when it opens, and text goes to the line of the innermost open one. A
// host with "A", a text box holding "B" and then "C" gives the lines "AC" and "B".
QStringList extractDocxParagraphs(const QString &xml)
{
    const QString part = QStringLiteral("word/document.xml");
    QStringList lines;
    QVector<OpenParagraph> open;
    int textDepth = 0;
    int runDepth = 0;
    QXmlStreamReader reader(xml);
    while (nextXmlToken(reader, part)) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement:
            // Markup compatibility offers the same text box twice (the drawing
            // and its older form): the first choice is read, the fallback not.
            if (isMarkupCompatibilityFallback(reader)) {
                // Consumes everything up to the matching end tag, so the paragraph stack and both
                // depth counters never see the skipped content.
                reader.skipCurrentElement();
                break;
            }
            if (!isWordNamespace(reader.namespaceUri()))
                break;
            if (reader.name() == QLatin1String("p")) {
                if (open.size() >= maxParagraphDepth)
                    throw OfficeError(OfficeErrorKind::format,
                                      QStringLiteral("paragraphs nest too deeply"));
                open.append({int(lines.size()), reader.characterOffset()});
                lines.append(QString());
            } else if (reader.name() == QLatin1String("t")) {
                // Characters are taken only while this is above zero, which keeps white space
                // between other elements out of the lines.
                ++textDepth;
            } else if (reader.name() == QLatin1String("r")) {
                ++runDepth;
            } else if (runDepth > 0 && !open.isEmpty() && reader.name() == QLatin1String("tab")) {
                // A tab character of a run (tab stops of the paragraph's
                // properties sit outside runs): a tab in the text.
                lines[open.last().line] += QLatin1Char('\t');
            } else if (runDepth > 0 && !open.isEmpty() &&
                       (reader.name() == QLatin1String("br") ||
                        reader.name() == QLatin1String("cr"))) {
                // A break inside the paragraph goes on in a line of its own.
                open.last().line = int(lines.size());
                lines.append(QString());
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!isWordNamespace(reader.namespaceUri()))
                break;
            if (reader.name() == QLatin1String("p") && !open.isEmpty()) {
                const OpenParagraph closed = open.takeLast();
                // A self-closing element ends where it started: no paragraph
                // was written there, so it gives no line.
                if (reader.characterOffset() == closed.startOffset &&
                    closed.line == lines.size() - 1)
                    lines.removeLast();
            } else if (reader.name() == QLatin1String("t") && textDepth > 0) {
                --textDepth;
            } else if (reader.name() == QLatin1String("r") && runDepth > 0) {
                --runDepth;
            }
            break;
        case QXmlStreamReader::Characters:
            if (textDepth > 0 && !open.isEmpty())
                lines[open.last().line] += reader.text();
            break;
        default:
            break;
        }
    }
    return lines;
}

// A file that does not open gives nullopt directly; a std::exception thrown later ends the same
// way, and its reason is dropped.
std::optional<QStringList> readDocxParagraphs(const QString &path, const PackageLimits &limits)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        file.close();
        // Only the first main part in archive order is inflated.
        bool seen = false;
        const OfficePackage package(
            bytes,
            [&seen](const QString &name) {
                if (seen || !isDocumentXmlEntry(name))
                    return false;
                seen = true;
                return true;
            },
            limits);
        // The filter above keeps no name, so the same test finds the entry again, in the spelling
        // used to fetch it.
        QString mainName;
        for (const QString &name : package.names()) {
            if (isDocumentXmlEntry(name)) {
                mainName = name;
                break;
            }
        }
        if (mainName.isEmpty())
            throwDocumentXmlNotFound();
        return extractDocxParagraphs(decodePartText(*package.part(mainName), mainName));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// A document without paragraphs is an empty list and is compared as such; only a missing optional
// counts as a failure. The rows are then left at their default.
WordCompareResult readDocxAndDiff(const WordCompareRequest &request)
{
    const std::optional<QStringList> left = readDocxParagraphs(request.leftPath);
    const std::optional<QStringList> right = readDocxParagraphs(request.rightPath);
    WordCompareResult result;
    if (!left || !right) {
        result.error = QString::fromLatin1(failedToReadWordFiles);
        return result;
    }
    result.rows = compareTextLines(*left, *right, request.options, defaultFallbackAlgorithm);
    return result;
}

} // namespace quorvane
