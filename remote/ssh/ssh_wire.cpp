/*
 * Converts between SSH wire data and Qt values. Integers are big-endian, and strings, name lists
 * and mpints share one form, a 32-bit length followed by that many bytes, so their methods build
 * on readBytes() and writeBytes() or write the same layout by hand. The reader moves m_pos forward
 * only after a length check, while the writer just appends to one buffer.
 */
#include "remote/ssh/ssh_wire.h"

#include "remote/ssh/ssh_exception.h"

namespace quorvane {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        quint32 cp = 0;
        // The smallest code point that needs this many bytes; anything lower is overlong. C0 80
        // decodes to 0, below 0x80, and is refused.
        quint32 min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte: E2 82 alone gives 0 + 2 >= 2, a
        // character cut short.
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

void SshWireReader::need(qsizetype count) const
{
    if (count < 0 || count > remaining())
        throw SshFormatError(QStringLiteral("SSH packet truncated"));
}

quint8 SshWireReader::readByte()
{
    need(1);
    return quint8(m_bytes.at(int(m_pos++)));
}

bool SshWireReader::readBool()
{
    return readByte() != 0;
}

quint32 SshWireReader::readUint32()
{
    need(4);
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint64 SshWireReader::readUint64()
{
    // Asks for all 8 bytes first; with 6 left, the first half would otherwise be consumed before
    // the second one throws.
    need(8);
    const quint64 high = readUint32();
    const quint64 low = readUint32();
    return (high << 32) | low;
}

QByteArray SshWireReader::take(qsizetype count)
{
    need(count);
    QByteArray out = m_bytes.mid(m_pos, count);
    m_pos += count;
    return out;
}

QByteArray SshWireReader::readBytes()
{
    const qsizetype start = m_pos;
    const quint32 length = readUint32();
    if (qint64(length) > remaining()) {
        // The length field has already been consumed, so the position is put back before throwing.
        m_pos = start;
        throw SshFormatError(QStringLiteral("SSH packet truncated"));
    }
    return take(qsizetype(length));
}

QString SshWireReader::readString()
{
    const QByteArray bytes = readBytes();
    // Unlike a truncated string, a malformed one has been consumed when this throws.
    if (!isValidUtf8(bytes))
        throw SshFormatError(QStringLiteral("malformed UTF-8 in SSH string"));
    return QString::fromUtf8(bytes);
}

QByteArray SshWireReader::readMpint()
{
    QByteArray bytes = readBytes();
    if (!bytes.isEmpty() && bytes.at(0) == 0)
        bytes.remove(0, 1);
    return bytes;
}

QStringList SshWireReader::readNameList()
{
    const QString text = readString();
    // Splitting an empty text would yield a list with one empty name.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

void SshWireWriter::writeUint32(quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    m_bytes.append(bytes, 4);
}

void SshWireWriter::writeUint64(quint64 value)
{
    writeUint32(quint32(value >> 32));
    writeUint32(quint32(value));
}

void SshWireWriter::writeBytes(const QByteArray &bytes)
{
    writeUint32(quint32(bytes.size()));
    m_bytes.append(bytes);
}

void SshWireWriter::writeMpint(const QByteArray &magnitude)
{
    qsizetype start = 0;
    // An mpint has no needless leading zeros; a magnitude of nothing but zeros, or an empty one,
    // becomes length 0.
    while (start < magnitude.size() && magnitude.at(int(start)) == 0)
        ++start;
    if (start == magnitude.size()) {
        writeUint32(0);
        return;
    }
    const QByteArray digits = magnitude.mid(start);
    // A set top bit would mean a negative number, so a zero byte goes in front: the magnitude 80
    // is written as 00 00 00 02 00 80.
    if (quint8(digits[0]) & 0x80) {
        writeUint32(quint32(digits.size() + 1));
        writeByte(0);
        writeRaw(digits);
        return;
    }
    writeBytes(digits);
}

} // namespace quorvane
