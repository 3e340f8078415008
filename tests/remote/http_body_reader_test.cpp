#include "remote/http/http_body_reader.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// windowBits as zlib takes them: 15 + 16 gzip, 15 zlib, -15 raw deflate.
QByteArray packed(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Feeds the body in pieces of the given size.
std::pair<bool, QByteArray> readInPieces(HttpBodyReader &reader, const QByteArray &body, int piece)
{
    for (int at = 0; at < body.size(); at += piece)
        if (!reader.append(body.mid(at, piece)))
            return {false, {}};
    return {true, reader.take()};
}

TEST(HttpBodyReader, DecodesWhatTheServerCompressed)
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + '\n';
    struct Case
    {
        const char *encoding;
        QByteArray body;
        QByteArray expected;
    };
    const Case cases[] = {
        {"", text, text},
        {"identity", text, text},
        {"gzip", packed(text, 15 + 16), text},
        {"x-gzip", packed(text, 15 + 16), text},
        // Two gzip members one after the other are one body.
        {"gzip", packed("first\n", 15 + 16) + packed("second\n", 15 + 16), "first\nsecond\n"},
        {"deflate", packed(text, 15), text},
        {"deflate", packed(text, -15), text},
    };
    for (const Case &c : cases) {
        for (int piece : {1, 7, 65536}) {
            SCOPED_TRACE(std::string(c.encoding) + " in pieces of " + std::to_string(piece));
            HttpBodyReader reader(std::nullopt, c.encoding, {});
            const auto [ok, bytes] = readInPieces(reader, c.body, piece);
            EXPECT_TRUE(ok);
            EXPECT_EQ(bytes, c.expected);
        }
    }
}

TEST(HttpBodyReader, TheLimitCountsDecodedBytes)
{
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray bomb = packed(zeros, 15 + 16); // about a thousandth of its size
    for (const qint64 limit : {qint64(zeros.size()), qint64(zeros.size() - 1)}) {
        SCOPED_TRACE(limit);
        HttpBodyReader plain(std::nullopt, {}, {}, limit);
        EXPECT_EQ(plain.append(zeros), limit == zeros.size());
        HttpBodyReader inflated(std::nullopt, "gzip", {}, limit);
        const auto [ok, bytes] = readInPieces(inflated, bomb, 512);
        EXPECT_EQ(ok, limit == zeros.size());
        if (ok) {
            EXPECT_EQ(bytes, zeros);
        }
    }
}

TEST(HttpBodyReader, BrokenAndUnknownEncodingsAreErrors)
{
    EXPECT_THROW(HttpBodyReader(std::nullopt, "br", {}), RemoteFetchException);
    HttpBodyReader garbage(std::nullopt, "gzip", {});
    EXPECT_THROW(garbage.append("this is no gzip stream"), RemoteFetchException);
    HttpBodyReader cut(std::nullopt, "gzip", {});
    const QByteArray whole = packed(QByteArray(10000, 'a'), 15 + 16);
    EXPECT_TRUE(cut.append(whole.left(whole.size() / 2)));
    EXPECT_THROW(cut.take(), RemoteFetchException);
}

} // namespace
} // namespace quorvane
