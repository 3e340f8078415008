/*
 * Walks a ZIP container held in memory once, front to back, through libarchive, recording entry
 * names and inflating just the entries the caller's predicate accepts. All of that happens in the
 * constructor; later lookups go through one normalized key, so stored and requested spellings
 * meet. decodePartText() turns an inflated part into text and nextXmlToken() steps an XML reader
 * over it. Failures leave as OfficeError, whose kind separates input that is no ZIP from a damaged
 * or oversized package.
 */
#include "views/documents/office/office_package.h"

#include "engine/text_decoding.h"

#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace quorvane {

namespace {

QString kindNameOf(OfficeErrorKind kind)
{
    switch (kind) {
    case OfficeErrorKind::unsupported:
        return QStringLiteral("unsupported");
    case OfficeErrorKind::invalidArgument:
        return QStringLiteral("invalidArgument");
    case OfficeErrorKind::format:
        break;
    }
    return QStringLiteral("format");
}

const char *typeNameOf(OfficeErrorKind kind)
{
    switch (kind) {
    case OfficeErrorKind::unsupported:
        return "UnsupportedError";
    case OfficeErrorKind::invalidArgument:
        return "ArgumentError";
    case OfficeErrorKind::format:
        break;
    }
    return "FormatError";
}

// archive_read_free() also closes the archive, so a throw anywhere in the constructor still
// releases the reader.
struct ArchiveCloser
{
    void operator()(archive *a) const { archive_read_free(a); }
};

// The UTF-8 form is null when the name cannot be converted; the raw bytes are then read in the
// local encoding. An entry with neither gets an empty name and still counts.
QString entryName(archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char *raw = archive_entry_pathname(entry))
        return QString::fromLocal8Bit(raw);
    return QString();
}

} // namespace

OfficeError::OfficeError(OfficeErrorKind kind, const QString &message)
    : KindedError(typeNameOf(kind), kind, message, kindNameOf(kind))
{
}

OfficePackage::OfficePackage(const QByteArray &bytes,
                             const std::function<bool(const QString &)> &wanted,
                             const PackageLimits &limits)
{
    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    const auto notZip = [] {
        return OfficeError(OfficeErrorKind::unsupported, QStringLiteral("not a ZIP archive"));
    };
    // The reader works on the caller's bytes without copying them, which holds because it does not
    // outlive this constructor.
    if (bytes.isEmpty() || archive_read_open_memory(reader.get(), bytes.constData(),
                                                    size_t(bytes.size())) != ARCHIVE_OK)
        throw notZip();

    qint64 total = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // A warning still leaves a usable header. A failure before the first name means the bytes
        // are no ZIP; after it, a damaged one.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            if (m_names.isEmpty())
                throw notZip();
            throw OfficeError(OfficeErrorKind::format,
                              QStringLiteral("broken ZIP archive: ") +
                                  QString::fromUtf8(archive_error_string(reader.get())));
        }
        // Checked before the name is added, so exactly maxEntries names fit; unwanted entries
        // count too.
        if (m_names.size() >= limits.maxEntries)
            throw OfficeError(OfficeErrorKind::format,
                              QStringLiteral("the package holds too many entries"));
        const QString name = entryName(entry);
        m_names << name;
        const QString key = lookupKey(name);
        // The predicate sees the stored name, not the key. When two wanted names share a key, such
        // as A.xml and a.xml, the first keeps its content.
        if (!wanted(name) || m_parts.contains(key))
            continue;
        QByteArray content;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0)
                throw OfficeError(OfficeErrorKind::format,
                                  QStringLiteral("cannot inflate ") + name + QStringLiteral(": ") +
                                      QString::fromUtf8(archive_error_string(reader.get())));
            // The caps apply to bytes really inflated, before they are appended, not to sizes the
            // archive declares. With the defaults two 256 MiB parts reach 512 MiB and pass; one
            // more byte in a third throws.
            total += got;
            if (content.size() + got > limits.maxEntryBytes)
                throw OfficeError(OfficeErrorKind::format,
                                  name + QStringLiteral(" inflates beyond the size limit"));
            if (total > limits.maxTotalBytes)
                throw OfficeError(OfficeErrorKind::format,
                                  QStringLiteral("the package inflates beyond the size limit"));
            content.append(buffer, int(got));
        }
        m_parts.insert(key, content);
    }
}

QString OfficePackage::lookupKey(const QString &name)
{
    QString key = name;
    // Backslashes go first so that a leading one is stripped as well: \XL\Book.xml becomes
    // /XL/Book.xml, then XL/Book.xml, then xl/book.xml.
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    return key.toLower();
}

// Also true for entries that were not inflated, for which part() returns none.
bool OfficePackage::contains(const QString &name) const
{
    const QString key = lookupKey(name);
    for (const QString &stored : m_names)
        if (lookupKey(stored) == key)
            return true;
    return false;
}

std::optional<QByteArray> OfficePackage::part(const QString &name) const
{
    const auto it = m_parts.constFind(lookupKey(name));
    if (it == m_parts.constEnd())
        return std::nullopt;
    return *it;
}

QString decodePartText(const QByteArray &bytes, const QString &partName)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    std::optional<QString> text = decodeUtf8Strict(bom ? bytes.mid(3) : bytes);
    if (!text)
        throw OfficeError(OfficeErrorKind::format, partName + QStringLiteral(" is not UTF-8"));
    return std::move(*text);
}

bool nextXmlToken(QXmlStreamReader &reader, const QString &partName)
{
    // The reader is also at its end after an error raised by the caller's own reads, which must
    // not pass for a normal end of the document.
    if (reader.atEnd()) {
        if (reader.hasError())
            throw OfficeError(OfficeErrorKind::format,
                              partName + QStringLiteral(": ") + reader.errorString());
        return false;
    }
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::Invalid)
        throw OfficeError(OfficeErrorKind::format,
                          partName + QStringLiteral(": ") + reader.errorString());
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
        throw OfficeError(OfficeErrorKind::format,
                          partName + QStringLiteral(" declares a document type"));
    return token != QXmlStreamReader::EndDocument;
}

} // namespace quorvane
