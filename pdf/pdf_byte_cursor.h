#pragma once

#include <QByteArray>

namespace quorvane {

// Read position over a shared byte buffer. Every read is checked: past the end
// peek() gives -1 and the position never moves beyond the size, so the layers
// above cannot index outside the data however broken the file is.
class PdfByteCursor
{
public:
    explicit PdfByteCursor(QByteArray data = {}, qsizetype position = 0)
        : m_data(std::move(data))
    {
        setPosition(position);
    }

    const QByteArray &data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }
    qsizetype position() const { return m_position; }
    void setPosition(qsizetype position)
    {
        m_position = position < 0 ? 0 : (position > m_data.size() ? m_data.size() : position);
    }
    bool atEnd() const { return m_position >= m_data.size(); }

    // The byte at position + ahead, or -1 outside the buffer.
    int peek(qsizetype ahead = 0) const
    {
        const qsizetype at = m_position + ahead;
        if (at < 0 || at >= m_data.size())
            return -1;
        return static_cast<unsigned char>(m_data.constData()[at]);
    }
    int byteAt(qsizetype at) const
    {
        if (at < 0 || at >= m_data.size())
            return -1;
        return static_cast<unsigned char>(m_data.constData()[at]);
    }
    // The current byte, then one step on; -1 at the end (no step).
    int next()
    {
        const int c = peek();
        if (c >= 0)
            ++m_position;
        return c;
    }
    void skip(qsizetype count = 1) { setPosition(m_position + count); }

private:
    QByteArray m_data;
    qsizetype m_position = 0;
};

} // namespace quorvane
