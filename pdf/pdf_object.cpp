/*
 * Gives parsed PDF values their comparison, conversion, lookup and text behaviour, all steered by
 * the kind fixed at construction. Callers narrow a value through the as... methods, which check
 * that kind before casting and return nullptr on a mismatch. Failed lookups in arrays and through
 * the dictionary's operator[] give the shared null object, so a lookup and a narrowing can be
 * chained without a pointer check. Containers render their contents recursively through toString.
 */
#include "pdf/pdf_object.h"

#include "pdf/pdf_number_text.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace quorvane {

const PdfObjectPtr &PdfNull::instance()
{
    // Created on first use and kept until program exit, so at() and operator[] can return a
    // reference to it.
    static const PdfObjectPtr null = std::make_shared<PdfNull>();
    return null;
}

bool PdfObject::equals(const PdfObject &other) const
{
    // This test is what makes a string, array, dictionary or stream equal to itself; the default
    // branch below rejects those kinds. It also makes a NaN number equal to itself.
    if (this == &other)
        return true;
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case PdfObjectKind::null:
        return true;
    case PdfObjectKind::boolean:
        return asBoolean()->value() == other.asBoolean()->value();
    case PdfObjectKind::number: {
        const PdfNumber *a = asNumber();
        const PdfNumber *b = other.asNumber();
        // Two integers compare exactly, because doubles merge neighbours above 2^53:
        // 9007199254740992 and 9007199254740993 become the same double. A mixed pair such as 3 and
        // 3.0 compares as doubles and is equal.
        if (a->isInteger() && b->isInteger())
            return a->intValue() == b->intValue();
        return a->doubleValue() == b->doubleValue();
    }
    case PdfObjectKind::name:
        return asName()->name() == other.asName()->name();
    case PdfObjectKind::reference:
        return asReference()->objectNumber() == other.asReference()->objectNumber() &&
               asReference()->generation() == other.asReference()->generation();
    default:
        return false;
    }
}

size_t PdfObject::hash() const
{
    switch (m_kind) {
    case PdfObjectKind::null:
        return 0;
    case PdfObjectKind::boolean:
        return qHash(asBoolean()->value());
    case PdfObjectKind::number:
        // Through the double, so an integer and a real of the same value hash alike.
        return qHash(asNumber()->doubleValue());
    case PdfObjectKind::name:
        return qHash(asName()->name());
    case PdfObjectKind::reference:
        return qHash(asReference()->objectNumber()) * 31 + qHash(asReference()->generation());
    default:
        // The address matches the identity comparison that equals uses for these kinds.
        return std::hash<const void *>()(this);
    }
}

const PdfBoolean *PdfObject::asBoolean() const
{
    return m_kind == PdfObjectKind::boolean ? static_cast<const PdfBoolean *>(this) : nullptr;
}
const PdfNumber *PdfObject::asNumber() const
{
    return m_kind == PdfObjectKind::number ? static_cast<const PdfNumber *>(this) : nullptr;
}
const PdfName *PdfObject::asName() const
{
    return m_kind == PdfObjectKind::name ? static_cast<const PdfName *>(this) : nullptr;
}
const PdfString *PdfObject::asString() const
{
    return m_kind == PdfObjectKind::string ? static_cast<const PdfString *>(this) : nullptr;
}
const PdfArray *PdfObject::asArray() const
{
    return m_kind == PdfObjectKind::array ? static_cast<const PdfArray *>(this) : nullptr;
}
const PdfDictionary *PdfObject::asDictionary() const
{
    return m_kind == PdfObjectKind::dictionary ? static_cast<const PdfDictionary *>(this) : nullptr;
}
const PdfStream *PdfObject::asStream() const
{
    return m_kind == PdfObjectKind::stream ? static_cast<const PdfStream *>(this) : nullptr;
}
const PdfReference *PdfObject::asReference() const
{
    return m_kind == PdfObjectKind::reference ? static_cast<const PdfReference *>(this) : nullptr;
}

qint64 PdfNumber::intValue() const
{
    if (m_isInteger)
        return m_int;
    if (std::isnan(m_real))
        return 0;
    // 2^63 as a double: anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The range tests must come before the cast, since converting an out-of-range double to an
    // integer is undefined. The upper test includes the limit but the lower one does not, because
    // -2^63 itself fits in a qint64.
    if (m_real >= limit)
        return std::numeric_limits<qint64>::max();
    if (m_real < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(m_real);
}

QString PdfNumber::toString() const
{
    if (m_isInteger)
        return QString::number(m_int);
    return pdfNumberText(m_real);
}

QString PdfString::text() const
{
    const auto *b = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    const qsizetype n = m_bytes.size();
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        QString out;
        out.reserve((n - 2) / 2);
        // Each pair of bytes is one UTF-16 unit, high byte first: FE FF 00 41 gives "A". Surrogate
        // pairs pass through as two units, and an odd last byte is dropped.
        for (qsizetype i = 2; i + 1 < n; i += 2)
            out.append(QChar(char16_t((b[i] << 8) | b[i + 1])));
        return out;
    }
    return QString::fromLatin1(m_bytes);
}

const PdfObjectPtr &PdfArray::at(qsizetype index) const
{
    if (index < 0 || index >= m_items.size())
        return PdfNull::instance();
    return m_items[index];
}

QString PdfArray::toString() const
{
    QStringList parts;
    parts.reserve(m_items.size());
    for (const PdfObjectPtr &item : m_items)
        parts.append(item->toString());
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

// m_index maps each key to its position in m_entries. Entries are never removed or reordered, so
// stored positions stay valid.
void PdfDictionary::set(const QByteArray &key, PdfObjectPtr value)
{
    auto found = m_index.constFind(key);
    if (found != m_index.constEnd()) {
        m_entries[*found].second = std::move(value);
        return;
    }
    // The size before the append is the new entry's position, so the index must be updated first.
    m_index.insert(key, m_entries.size());
    m_entries.append({key, std::move(value)});
}

// Lets a caller tell an absent key from one stored with an explicit null, which operator[] cannot.
PdfObjectPtr PdfDictionary::get(const QByteArray &key) const
{
    auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return nullptr;
    return m_entries[*found].second;
}

const PdfObjectPtr &PdfDictionary::operator[](const QByteArray &key) const
{
    auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return PdfNull::instance();
    // The reference points into m_entries, so a later set on this dictionary may invalidate it or
    // change what it shows.
    return m_entries[*found].second;
}

QString PdfDictionary::toString() const
{
    QString out = QStringLiteral("<<");
    // Entries appear in order of first insertion. A reference prints as its numbers and is not
    // followed, so objects that refer to each other do not cause endless output.
    for (const auto &[key, value] : m_entries)
        out +=
            QStringLiteral(" /") + QString::fromLatin1(key) + QLatin1Char(' ') + value->toString();
    return out + QStringLiteral(" >>");
}

QString PdfStream::toString() const
{
    return QStringLiteral("stream(") + QString::number(m_data.size()) + QStringLiteral(" bytes) ") +
           m_dictionary->toString();
}

QString PdfIndirectObject::toString() const
{
    // A default-constructed instance holds no object pointer, hence the check.
    return QString::number(objectNumber) + QLatin1Char(' ') + QString::number(generation) +
           QStringLiteral(" obj ") + (object ? object->toString() : QStringLiteral("null")) +
           QStringLiteral(" endobj");
}

PdfObjectPtr makePdfInteger(qint64 value)
{
    return std::make_shared<PdfNumber>(value);
}
// The double argument selects the real constructor, so even 3.0 reports isInteger() as false.
PdfObjectPtr makePdfReal(double value)
{
    return std::make_shared<PdfNumber>(value);
}
PdfObjectPtr makePdfName(const QByteArray &name)
{
    return std::make_shared<PdfName>(name);
}
PdfObjectPtr makePdfString(const QByteArray &bytes)
{
    return std::make_shared<PdfString>(bytes);
}
PdfObjectPtr makePdfReference(qint64 objectNumber, qint64 generation)
{
    return std::make_shared<PdfReference>(objectNumber, generation);
}

} // namespace quorvane
