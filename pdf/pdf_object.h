#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

namespace quorvane {

enum class PdfObjectKind {
    null,
    boolean,
    number,
    name,
    string,
    array,
    dictionary,
    stream,
    reference
};

class PdfObject;
class PdfBoolean;
class PdfNumber;
class PdfName;
class PdfString;
class PdfArray;
class PdfDictionary;
class PdfStream;
class PdfReference;

// Objects are immutable once parsed and shared by pointer; the object cache of a
// store and every holder of a value point at the same object.
using PdfObjectPtr = std::shared_ptr<const PdfObject>;

class PdfObject
{
public:
    virtual ~PdfObject() = default;
    PdfObjectKind kind() const { return m_kind; }
    virtual QString toString() const = 0;
    // Nulls, booleans, numbers, names and references compare by value; strings,
    // arrays, dictionaries and streams by identity.
    bool equals(const PdfObject &other) const;
    size_t hash() const;

    bool isNull() const { return m_kind == PdfObjectKind::null; }
    const PdfBoolean *asBoolean() const;
    const PdfNumber *asNumber() const;
    const PdfName *asName() const;
    const PdfString *asString() const;
    const PdfArray *asArray() const;
    const PdfDictionary *asDictionary() const;
    const PdfStream *asStream() const;
    const PdfReference *asReference() const;

protected:
    explicit PdfObject(PdfObjectKind kind)
        : m_kind(kind)
    {
    }

private:
    PdfObjectKind m_kind;
};

class PdfNull : public PdfObject
{
public:
    PdfNull()
        : PdfObject(PdfObjectKind::null)
    {
    }
    // The one value that stands for every null and for "absent".
    static const PdfObjectPtr &instance();
    QString toString() const override { return QStringLiteral("null"); }
};

class PdfBoolean : public PdfObject
{
public:
    explicit PdfBoolean(bool value)
        : PdfObject(PdfObjectKind::boolean)
        , m_value(value)
    {
    }
    bool value() const { return m_value; }
    QString toString() const override
    {
        return m_value ? QStringLiteral("true") : QStringLiteral("false");
    }

private:
    bool m_value;
};

class PdfNumber : public PdfObject
{
public:
    explicit PdfNumber(qint64 value)
        : PdfObject(PdfObjectKind::number)
        , m_isInteger(true)
        , m_int(value)
        , m_real(double(value))
    {
    }
    explicit PdfNumber(double value)
        : PdfObject(PdfObjectKind::number)
        , m_isInteger(false)
        , m_int(0)
        , m_real(value)
    {
    }
    bool isInteger() const { return m_isInteger; }
    // Reals truncate toward zero; values outside the 64-bit range saturate, NaN is 0.
    qint64 intValue() const;
    double doubleValue() const { return m_real; }
    QString toString() const override;

private:
    bool m_isInteger;
    qint64 m_int;
    double m_real;
};

class PdfName : public PdfObject
{
public:
    explicit PdfName(QByteArray name)
        : PdfObject(PdfObjectKind::name)
        , m_name(std::move(name))
    {
    }
    // One byte per character, the # escapes decoded.
    const QByteArray &name() const { return m_name; }
    QString text() const { return QString::fromLatin1(m_name); }
    QString toString() const override { return QLatin1Char('/') + text(); }

private:
    QByteArray m_name;
};

class PdfString : public PdfObject
{
public:
    explicit PdfString(QByteArray bytes)
        : PdfObject(PdfObjectKind::string)
        , m_bytes(std::move(bytes))
    {
    }
    const QByteArray &bytes() const { return m_bytes; }
    // UTF-16BE after a FE FF mark, else one character per byte.
    QString text() const;
    QString toString() const override { return QLatin1Char('(') + text() + QLatin1Char(')'); }

private:
    QByteArray m_bytes;
};

class PdfArray : public PdfObject
{
public:
    explicit PdfArray(QList<PdfObjectPtr> items = {})
        : PdfObject(PdfObjectKind::array)
        , m_items(std::move(items))
    {
    }
    const QList<PdfObjectPtr> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    // The item, or the shared null outside the array.
    const PdfObjectPtr &at(qsizetype index) const;
    QString toString() const override;

private:
    QList<PdfObjectPtr> m_items;
};

class PdfDictionary : public PdfObject
{
public:
    PdfDictionary()
        : PdfObject(PdfObjectKind::dictionary)
    {
    }
    // A repeated key keeps its first position and takes the later value.
    void set(const QByteArray &key, PdfObjectPtr value);
    // The stored value, or nullptr when the key is absent.
    PdfObjectPtr get(const QByteArray &key) const;
    // The stored value, or the shared null when the key is absent.
    const PdfObjectPtr &operator[](const QByteArray &key) const;
    bool containsKey(const QByteArray &key) const { return m_index.contains(key); }
    const QList<std::pair<QByteArray, PdfObjectPtr>> &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    QString toString() const override;

private:
    QList<std::pair<QByteArray, PdfObjectPtr>> m_entries;
    QHash<QByteArray, qsizetype> m_index;
};

class PdfStream : public PdfObject
{
public:
    PdfStream(std::shared_ptr<const PdfDictionary> dictionary, QByteArray data)
        : PdfObject(PdfObjectKind::stream)
        , m_dictionary(std::move(dictionary))
        , m_data(std::move(data))
    {
    }
    const PdfDictionary &dictionary() const { return *m_dictionary; }
    const std::shared_ptr<const PdfDictionary> &dictionaryPtr() const { return m_dictionary; }
    // The raw bytes between the keywords, still encoded.
    const QByteArray &data() const { return m_data; }
    QString toString() const override;

private:
    std::shared_ptr<const PdfDictionary> m_dictionary;
    QByteArray m_data;
};

class PdfReference : public PdfObject
{
public:
    PdfReference(qint64 objectNumber, qint64 generation)
        : PdfObject(PdfObjectKind::reference)
        , m_objectNumber(objectNumber)
        , m_generation(generation)
    {
    }
    qint64 objectNumber() const { return m_objectNumber; }
    qint64 generation() const { return m_generation; }
    QString toString() const override
    {
        return QString::number(m_objectNumber) + QLatin1Char(' ') + QString::number(m_generation) +
               QStringLiteral(" R");
    }

private:
    qint64 m_objectNumber;
    qint64 m_generation;
};

struct PdfIndirectObject
{
    qint64 objectNumber = 0;
    qint64 generation = 0;
    PdfObjectPtr object;
    QString toString() const;
};

// Shortcuts for building values in code and tests.
PdfObjectPtr makePdfInteger(qint64 value);
PdfObjectPtr makePdfReal(double value);
PdfObjectPtr makePdfName(const QByteArray &name);
PdfObjectPtr makePdfString(const QByteArray &bytes);
PdfObjectPtr makePdfReference(qint64 objectNumber, qint64 generation = 0);

} // namespace quorvane
