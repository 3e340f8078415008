#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvane {

// Bounds-checked reader of the SSH data types. A read that would pass the end throws
// SshFormatError("SSH packet truncated") and leaves the position where it was.
class SshWireReader
{
public:
    explicit SshWireReader(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    quint8 readByte();
    bool readBool();
    quint32 readUint32();
    quint64 readUint64();
    QByteArray take(qsizetype count);
    QByteArray readBytes();
    // A string decoded as UTF-8; malformed UTF-8 is a format error.
    QString readString();
    // The magnitude, with one leading zero byte dropped.
    QByteArray readMpint();
    QStringList readNameList();

    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    void need(qsizetype count) const;

    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

class SshWireWriter
{
public:
    void writeByte(quint8 value) { m_bytes.append(char(value)); }
    void writeBool(bool value) { writeByte(value ? 1 : 0); }
    void writeUint32(quint32 value);
    void writeUint64(quint64 value);
    void writeBytes(const QByteArray &bytes);
    void writeString(const QString &text) { writeBytes(text.toUtf8()); }
    void writeNameList(const QStringList &names) { writeString(names.join(QLatin1Char(','))); }
    // An unsigned big-endian magnitude as an mpint.
    void writeMpint(const QByteArray &magnitude);
    void writeRaw(const QByteArray &bytes) { m_bytes.append(bytes); }

    const QByteArray &toBytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace quorvane
