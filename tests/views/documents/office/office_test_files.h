/*
 * Turns short descriptions of documents into package bytes. The cell and paragraph helpers make
 * markup fragments, docxOf and xlsxOf wrap them in the package parts, and zipOf packs the parts
 * into one array that writeFile can put on disk. Plain texts are escaped on the way, while
 * ready-made markup is inserted as given, so a caller must keep it well formed but can also shape
 * unusual input.
 */
#pragma once

// Small .docx and .xlsx packages assembled in memory with libarchive, for the
// reader, comparison and screen tests. Link LibArchive::LibArchive.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace quorvane::office_test {

using Entries = QList<QPair<QString, QByteArray>>;

// Write callback for libarchive; target is the pointer handed to archive_write_open. Returning the
// full length reports the block as taken, where a negative value would report an error.
inline la_ssize_t appendToArray(archive *, void *target, const void *buffer, size_t length)
{
    static_cast<QByteArray *>(target)->append(static_cast<const char *>(buffer), int(length));
    return la_ssize_t(length);
}

// A deflated ZIP archive of the entries, in the order given.
inline QByteArray zipOf(const Entries &entries)
{
    QByteArray out;
    // The deleter frees the archive on every way out of the function. The array is declared first,
    // so it outlives the archive that writes into it.
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                              archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_set_options(a.get(), "zip:compression=deflate");
    archive_write_open(a.get(), &out, nullptr, appendToArray, nullptr);
    for (const auto &[name, content] : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                        archive_entry_free);
        archive_entry_set_pathname(e.get(), name.toUtf8().constData());
        // The size must be known before the header is written, and libarchive accepts no more data
        // for the entry than it states.
        archive_entry_set_size(e.get(), content.size());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_write_header(a.get(), e.get());
        archive_write_data(a.get(), content.constData(), size_t(content.size()));
    }
    // Closing writes the ZIP directory and the last buffered bytes into the array. Leaving this to
    // the deleter would be too late, as it runs after the return value is formed.
    archive_write_close(a.get());
    return out;
}

inline const char *wordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A document.xml whose body is the given markup (w: declared).
inline QByteArray documentXml(const QString &body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                           "<w:document xmlns:w=\"") +
            QString::fromLatin1(wordNamespace) + QStringLiteral("\"><w:body>") + body +
            QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

// Paragraphs of plain runs, one per text.
inline QString paragraphs(const QStringList &texts)
{
    QString body;
    // The preserve attribute keeps leading and trailing blanks of a run. Escaping lets a text such
    // as "a & b" stand in the markup and be read back unchanged.
    for (const QString &text : texts)
        body += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + text.toHtmlEscaped() +
                QStringLiteral("</w:t></w:r></w:p>");
    return body;
}

// Writes just two parts, with an empty type list and no relationships, so a reader has only the
// fixed name word/document.xml to go by.
inline QByteArray docxOf(const QString &body)
{
    return zipOf({{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
                  {QStringLiteral("word/document.xml"), documentXml(body)}});
}

// Opening for writing empties an existing file, so a test can replace a document between two
// loads. A short write counts as failure, and the file is closed on return.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One sheet of an .xlsx: its name and the cell elements of its sheetData
// ("<row r=\"1\"><c r=\"A1\">…</c></row>").
struct SheetSpec
{
    QString name;
    QString sheetData;
};

// The text sits in the cell itself, so the workbook needs no shared strings part.
inline QString inlineCell(const QString &ref, const QString &text)
{
    return QStringLiteral("<c r=\"") + ref + QStringLiteral("\" t=\"inlineStr\"><is><t>") +
           text.toHtmlEscaped() + QStringLiteral("</t></is></c>");
}

// The value is passed as text and goes into the markup unescaped, which keeps its digits exactly
// as the test wrote them. A style of 0 or more is an index into cellFormatIds; the default -1
// leaves the attribute out.
inline QString numberCell(const QString &ref, const QString &stored, int style = -1)
{
    QString s = style >= 0 ? QStringLiteral(" s=\"%1\"").arg(style) : QString();
    return QStringLiteral("<c r=\"") + ref + QStringLiteral("\"") + s + QStringLiteral("><v>") +
           stored + QStringLiteral("</v></c>");
}

// The defaults describe a plain workbook, so a test sets only what it is about. At least the
// sheets have to be given, as the list starts empty.
struct XlsxSpec
{
    QList<SheetSpec> sheets;
    QStringList sharedStrings; // each an <si> body
    QString numFmts;           // <numFmt …/> elements
    // Each number becomes one cell format, in this order. With {0, 14}, a cell of style 1 gets
    // number format 14.
    QList<int> cellFormatIds = {0};
    bool date1904 = false;
    // Full names inside the package, such as xl/styles.xml.
    QStringList leaveOut; // part names not written
};

// Relationship ids follow one numbering: the sheets take 1 to n, the styles n + 1 and the shared
// strings n + 2. With three sheets these are rId1 to rId3, rId4 and rId5.
inline QByteArray xlsxOf(const XlsxSpec &spec)
{
    const QString main =
        QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString rel =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    Entries entries;
    entries << qMakePair(QStringLiteral("[Content_Types].xml"),
                         QByteArray("<?xml version=\"1.0\"?><Types "
                                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                    "content-types\"/>"));
    entries << qMakePair(QStringLiteral("_rels/.rels"),
                         (QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                         "package/2006/relationships\"><Relationship Id=\"rId1\" "
                                         "Type=\"") +
                          rel +
                          QStringLiteral("/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                         "</Relationships>"))
                             .toUtf8());
    QString sheets;
    QString rels = QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                  "package/2006/relationships\">");
    // One number ties a sheet together: for i = 0 it gives sheetId 1, rId1 and the part
    // sheet1.xml. The workbook names the id, the relationship leads from it to the part, and its
    // target is relative to the xl folder.
    for (int i = 0; i < spec.sheets.size(); ++i) {
        sheets += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                      .arg(spec.sheets[i].name.toHtmlEscaped())
                      .arg(i + 1);
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" "
                               "Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(i + 1)
                    .arg(rel);
        entries << qMakePair(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                             (QStringLiteral("<worksheet xmlns=\"") + main +
                              QStringLiteral("\"><sheetData>") + spec.sheets[i].sheetData +
                              QStringLiteral("</sheetData></worksheet>"))
                                 .toUtf8());
    }
    const int base = int(spec.sheets.size());
    rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/styles\" Target=\"styles.xml\"/>")
                .arg(base + 1)
                .arg(rel);
    // The same condition guards the part itself further down. Both must agree, or the relationship
    // would point to a part that was never added.
    if (!spec.sharedStrings.isEmpty())
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/sharedStrings\" "
                               "Target=\"sharedStrings.xml\"/>")
                    .arg(base + 2)
                    .arg(rel);
    rels += QStringLiteral("</Relationships>");
    entries << qMakePair(
        QStringLiteral("xl/workbook.xml"),
        (QStringLiteral("<workbook xmlns=\"") + main + QStringLiteral("\" xmlns:r=\"") + rel +
         QStringLiteral("\"><workbookPr date1904=\"") +
         (spec.date1904 ? QStringLiteral("1") : QStringLiteral("0")) +
         QStringLiteral("\"/><sheets>") + sheets + QStringLiteral("</sheets></workbook>"))
            .toUtf8());
    entries << qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels.toUtf8());
    QString xfs;
    // The position in this list is what a cell's s attribute refers to, so the order of the ids
    // must be kept.
    for (int id : spec.cellFormatIds)
        xfs += QStringLiteral("<xf numFmtId=\"%1\"/>").arg(id);
    entries << qMakePair(QStringLiteral("xl/styles.xml"),
                         (QStringLiteral("<styleSheet xmlns=\"") + main +
                          QStringLiteral("\"><numFmts>") + spec.numFmts +
                          QStringLiteral("</numFmts><cellXfs>") + xfs +
                          QStringLiteral("</cellXfs></styleSheet>"))
                             .toUtf8());
    if (!spec.sharedStrings.isEmpty()) {
        QString sst = QStringLiteral("<sst xmlns=\"") + main + QStringLiteral("\">");
        for (const QString &si : spec.sharedStrings)
            sst += QStringLiteral("<si>") + si + QStringLiteral("</si>");
        entries << qMakePair(QStringLiteral("xl/sharedStrings.xml"),
                             (sst + QStringLiteral("</sst>")).toUtf8());
    }
    Entries kept;
    // Parts are dropped only after everything has been built, so the relationships still mention
    // them. That yields a package with a dangling reference, for tests of incomplete files.
    for (const auto &entry : entries)
        if (!spec.leaveOut.contains(entry.first))
            kept << entry;
    return zipOf(kept);
}

} // namespace quorvane::office_test
