// LZW as PDF writes it: codes most significant bit first, 9 to 12 bits wide, a
// clear code 256 and an end code 257. Entries are kept as (prefix code, last
// byte) pairs and written out backwards, so no entry is ever copied.
// With EarlyChange 1 the width grows one code early, as most writers expect.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_filter_decoders.h"

#include <array>

namespace quorvane {

namespace {

// Codes never exceed 12 bits, so a table beyond 4096 entries could never be
// addressed; a stream that never clears simply stops adding entries.
constexpr int kMaxEntries = 4096;
constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstFree = 258;

class BitReader
{
public:
    explicit BitReader(const QByteArray &data)
        : m_data(data)
    {
    }
    // The next code of the given width, or -1 when the data end first.
    int read(int width)
    {
        while (m_count < width) {
            if (m_position >= m_data.size())
                return -1;
            m_buffer =
                (m_buffer << 8) | static_cast<unsigned char>(m_data.constData()[m_position++]);
            m_count += 8;
        }
        m_count -= width;
        return int((m_buffer >> m_count) & ((1u << width) - 1));
    }

private:
    const QByteArray &m_data;
    qsizetype m_position = 0;
    quint32 m_buffer = 0;
    int m_count = 0;
};

} // namespace

QByteArray decodePdfLzw(const QByteArray &data, qint64 earlyChange, qsizetype limit)
{
    std::array<quint16, kMaxEntries> prefix{};
    std::array<quint8, kMaxEntries> suffix{};
    std::array<quint8, kMaxEntries> first{};
    std::array<quint16, kMaxEntries> length{};
    for (int i = 0; i < 256; ++i) {
        suffix[i] = quint8(i);
        first[i] = quint8(i);
        length[i] = 1;
    }
    QByteArray out;
    BitReader reader(data);
    int size = kFirstFree;
    int width = 9;
    int previous = -1;

    // Appends the entry for code, followed by extra when it is not negative.
    auto emit = [&](int code, int extra) {
        const qsizetype needed = length[code] + (extra >= 0 ? 1 : 0);
        if (out.size() + needed > limit)
            throwPdfOutputTooLarge("LZWDecode", limit);
        const qsizetype start = out.size();
        out.resize(start + needed);
        char *p = out.data() + start + length[code] - 1;
        for (int c = code;; c = prefix[c]) {
            *p-- = char(suffix[c]);
            if (length[c] == 1)
                break;
        }
        if (extra >= 0)
            out.data()[start + needed - 1] = char(extra);
    };

    for (;;) {
        const int code = reader.read(width);
        if (code < 0 || code == kEnd)
            break;
        if (code == kClear) {
            size = kFirstFree;
            width = 9;
            previous = -1;
            continue;
        }
        int currentFirst;
        if (code < size) {
            emit(code, -1);
            currentFirst = first[code];
        } else {
            if (previous < 0)
                break;
            currentFirst = first[previous];
            emit(previous, currentFirst);
        }
        int current = code;
        if (previous >= 0 && size < kMaxEntries) {
            prefix[size] = quint16(previous);
            suffix[size] = quint8(currentFirst);
            first[size] = first[previous];
            length[size] = quint16(length[previous] + 1);
            if (code >= size)
                current = size;
            ++size;
        }
        if (width < 12 && size + earlyChange >= (qint64(1) << width))
            ++width;
        previous = current;
    }
    return out;
}

} // namespace quorvane
