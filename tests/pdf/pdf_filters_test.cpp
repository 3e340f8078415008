/*
 * Checks the PDF stream filters at two levels. The decode helper parses a dictionary text, wraps
 * the data in a PdfStream and runs the whole chain through applyPdfFilters, which covers filter
 * names, parameter slots and image filters. The other tests call one decoder directly with bytes
 * given in hex or made by zlibCompress and lzwEncode. Besides the plain results they pin down what
 * happens to truncated input, bad bytes and output beyond the size cap.
 */
#include "pdf/pdf_filter_decoders.h"
#include "pdf/pdf_filters.h"
#include "pdf/pdf_object_parser.h"
#include "tests/pdf/pdf_test_support.h"

#include <QMap>
#include <zlib.h>

using namespace quorvane;

namespace {

// A windowBits of 15 writes the zlib header and checksum; a negative value such as -15 writes raw
// deflate without them.
QByteArray zlibCompress(const QByteArray &data, int windowBits = 15)
{
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. A buffer of at least that size lets the single
    // Z_FINISH call below complete, so no loop is needed.
    QByteArray out(int(deflateBound(&s, uLong(data.size()))) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(int(s.total_out));
    deflateEnd(&s);
    return out;
}

// A plain LZW writer with the given EarlyChange, for round trips.
QByteArray lzwEncode(const QByteArray &data, int earlyChange)
{
    QMap<QByteArray, int> table;
    for (int i = 0; i < 256; ++i)
        table.insert(QByteArray(1, char(i)), i);
    // Codes 0 to 255 are single bytes, 256 clears the table and 257 ends the data, so the first
    // new string gets 258.
    int next = 258, width = 9;
    quint32 buffer = 0;
    int bits = 0;
    QByteArray out;
    auto put = [&](int code) {
        // At most 7 bits wait here before a code of up to 12 is added, so the unwritten bits fit
        // in 32. Older bits that were already written just shift out at the top.
        buffer = (buffer << width) | quint32(code);
        bits += width;
        while (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    };
    put(256);
    QByteArray w;
    for (char c : data) {
        QByteArray wc = w + c;
        if (table.contains(wc)) {
            w = wc;
            continue;
        }
        put(table.value(w));
        if (next < 4096)
            table.insert(wc, next++);
        // With earlyChange 1 codes grow to 10 bits once entry 511 is in (512 + 1 > 512), with 0
        // one entry later. A decoder completes each entry one code after the writer, so both sides
        // must apply this rule with that lag.
        if (next + earlyChange > (1 << width) && width < 12)
            ++width;
        w = QByteArray(1, c);
    }
    // The last matched string is still pending after the loop; empty input has none.
    if (!w.isEmpty())
        put(table.value(w));
    put(257);
    // The leftover bits move to the top of the last byte and zeros fill the rest.
    if (bits > 0)
        out.append(char((buffer << (8 - bits)) & 0xFF));
    return out;
}

PdfDecodedStream decode(const QByteArray &dictionary, const QByteArray &data)
{
    PdfLexer lexer(dictionary);
    PdfObjectParser parser(lexer);
    const PdfObjectPtr object = parser.parseNextObject();
    // The cast is unchecked, so the text passed in must be a dictionary.
    auto dict = std::static_pointer_cast<const PdfDictionary>(object);
    const PdfStream stream(dict, data);
    // The resolver returns each object as it is, so the dictionaries in these tests must hold
    // direct values, not references.
    return applyPdfFilters(stream, [](const PdfObjectPtr &o) { return o; });
}

TEST(PdfFilters, ChainsAndParameterSlots)
{
    const QByteArray text = "hello hello hello";
    const QByteArray z = zlibCompress(text);
    EXPECT_EQ(decode("<< /Filter /FlateDecode >>", z).data, text);
    EXPECT_EQ(decode("<< /Filter [/Fl] >>", z).data, text);
    EXPECT_EQ(decode("<< /F /AHx >>", "6869>").data, QByteArray("hi"));
    // ASCIIHex of the Flate data, then Flate.
    EXPECT_EQ(decode("<< /Filter [/AHx /FlateDecode] >>", z.toHex() + ">").data, text);
    // A parameter dictionary fills the first slot only: here it belongs to AHx
    // and Flate runs without a predictor; an array reaches the second filter.
    const QByteArray rows = QByteArray::fromHex("02010203040201010101");
    EXPECT_EQ(decode("<< /Filter [/AHx /Fl] /DecodeParms << /Predictor 12 /Columns 4 >> >>",
                     zlibCompress(rows).toHex())
                  .data,
              rows);
    EXPECT_EQ(decode("<< /Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 4 >>] >>",
                     zlibCompress(rows).toHex())
                  .data,
              QByteArray::fromHex("0102030402030405"));
    EXPECT_EQ(decode("<< >>", "raw").data, QByteArray("raw"));
}

TEST(PdfFilters, ImageFilterStopsTheChain)
{
    const QByteArray z = zlibCompress("jpegbytes");
    PdfDecodedStream out = decode("<< /Filter [/FlateDecode /DCTDecode] >>", z);
    EXPECT_EQ(out.data, QByteArray("jpegbytes"));
    EXPECT_EQ(out.imageFilter, QByteArray("DCTDecode"));
    // The name is reported as written, not expanded to DCTDecode. The Flate step after it must not
    // run, as it would fail on this data.
    out = decode("<< /Filter [/DCT /FlateDecode] >>", "not flate");
    EXPECT_EQ(out.data, QByteArray("not flate"));
    EXPECT_EQ(out.imageFilter, QByteArray("DCT"));
    EXPECT_FALSE(decode("<< /Filter /Fl >>", z).imageFilter.has_value());
}

TEST(PdfFilters, Flate)
{
    const QByteArray text = QByteArray("flate data ").repeated(50);
    // Raw deflate without the zlib header decodes through the retry.
    EXPECT_EQ(inflatePdfStream(zlibCompress(text, -15)), text);
    QByteArray badChecksum = zlibCompress(text);
    // The data itself still inflates; only the checksum at the end is wrong. That must fail as a
    // whole, without partial output.
    badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 0xFF);
    EXPECT_TRUE(pdfErrorOf([&] {
                    inflatePdfStream(badChecksum);
                }).startsWith(QStringLiteral("PdfFormatException: FlateDecode failed: ")));
    EXPECT_TRUE(pdfErrorOf([&] {
                    inflatePdfStream("\xff\xff\xff");
                }).startsWith(QStringLiteral("PdfFormatException: FlateDecode failed: ")));
    // A bomb stops at the cap.
    const QByteArray bomb = zlibCompress(QByteArray(1 << 20, '\0'));
    EXPECT_EQ(pdfErrorOf([&] { inflatePdfStream(bomb, 1000); }),
              QStringLiteral("PdfFormatException: FlateDecode failed: decoded data exceed 1000 "
                             "bytes"));
    // The cap is inclusive: output of exactly the limit passes.
    EXPECT_EQ(inflatePdfStream(bomb, 1 << 20).size(), 1 << 20);
}

TEST(PdfFilters, Predictors)
{
    const struct
    {
        // The values are predictor, colours, bits per component and columns.
        PdfPredictorParameters parameters;
        const char *input;
        const char *expected;
    } cases[] = {
        // PNG, Columns 4: tag 2 adds the row above (zeros for the first row); a
        // trailing partial row is dropped.
        {{12, 1, 8, 4}, "0201020304020101010102", "0102030402030405"},
        {{10, 1, 8, 3}, "01010101", "010203"},
        {{15, 1, 8, 2}, "000a0b030204", "0a0b070d"},
        {{11, 1, 8, 3}, "040a0b0c040a0b0c", "0a152114202d"},
        {{12, 3, 8, 1}, "01ffff01", "ffff01"},
        // TIFF.
        {{2, 1, 8, 4}, "01010101020202", "01020304020202"},
        {{2, 2, 8, 2}, "01020304", "01020406"},
        {{2, 1, 16, 2}, "01010101", "01010101"},
        {{1, 1, 8, 4}, "ff", "ff"},
        {{12, 1, 8, 0}, "0102", "0102"},
        {{12, -1, 8, 4}, "0102", "0102"},
    };
    // For 10 to 15 the tag of each row picks the filter, not the parameter: 15 with tag 3 turns 02
    // into 02 + 0a / 2 = 07. TIFF keeps a partial last row unchanged where PNG drops it. 16-bit
    // TIFF data, predictor 1, zero columns and negative colours return the input as it is.
    for (const auto &c : cases) {
        EXPECT_EQ(applyPdfPredictor(QByteArray::fromHex(c.input), c.parameters).toHex(),
                  QByteArray(c.expected))
            << c.input;
    }
}

TEST(PdfFilters, Lzw)
{
    // The classic example: the decimal bytes 45 45 45 45 45 65 45 45 45 66 and
    // their published encoding.
    const QByteArray sample = QByteArray::fromHex("2d2d2d2d2d412d2d2d42");
    // The codes are 256, 45, 258, 258, 65, 259, 66 and 257: eight codes of 9 bits fill exactly 9
    // bytes.
    EXPECT_EQ(lzwEncode(sample, 1).toHex(), QByteArray("800b6050220c0c8501"));
    EXPECT_EQ(decodePdfLzw(QByteArray::fromHex("800b6050220c0c8501"), 1, 100), sample);

    // Long enough to cross 511 and then the 4096-entry table without a clear code.
    QByteArray noisy;
    // The fixed seed and unsigned wraparound give the same bytes on each run.
    quint32 seed = 7;
    for (int i = 0; i < 40000; ++i) {
        seed = seed * 1103515245 + 12345;
        noisy.append(char('a' + (seed >> 16) % 7));
    }
    for (int early : {0, 1}) {
        // The writer adds at most one entry per input byte, so 3000 bytes cannot fill the table;
        // this pass tests the width changes alone.
        EXPECT_TRUE(decodePdfLzw(lzwEncode(noisy.left(3000), early), early, kPdfMaxDecodedBytes) ==
                    noisy.left(3000))
            << early;
        // The writer above never clears, so past 4096 entries both sides stop adding.
        EXPECT_TRUE(decodePdfLzw(lzwEncode(noisy, early), early, kPdfMaxDecodedBytes) == noisy)
            << early;
    }
    // A code beyond the table without a previous entry ends decoding.
    EXPECT_EQ(decodePdfLzw(QByteArray::fromHex("ff80"), 1, 100), QByteArray());
    EXPECT_EQ(pdfErrorOf([&] { decodePdfLzw(lzwEncode(noisy, 1), 1, 100); }),
              QStringLiteral("PdfFormatException: LZWDecode output exceeds 100 bytes"));
}

TEST(PdfFilters, AsciiHexAndRunLength)
{
    // A lone last digit is padded with zero, so 6 becomes 0x60.
    EXPECT_EQ(decodePdfAsciiHex("616>"), QByteArray("a\x60"));
    // Whitespace may split a pair, and bytes after ">" are ignored.
    EXPECT_EQ(decodePdfAsciiHex(" 6 1\n6A>ff"), QByteArray("aj"));
    EXPECT_EQ(pdfErrorOf([] { decodePdfAsciiHex("6g"); }),
              QStringLiteral("PdfFormatException: Invalid byte 0x67 in ASCIIHexDecode"));
    const struct
    {
        const char *input;
        const char *expected;
    } cases[] = {
        {"02616263"
         "80"
         "41",
         "616263"},
        {"fe41", "414141"},
        {"8041", ""},
        {"0561", "61"},
        {"fe", ""},
    };
    // A length byte below 128 copies that many bytes plus one, 128 ends the data, and above it the
    // next byte repeats 257 minus length times: fe (254) gives three. Input that ends early yields
    // what is there.
    for (const auto &c : cases)
        EXPECT_EQ(decodePdfRunLength(QByteArray::fromHex(c.input), 100).toHex(),
                  QByteArray(c.expected))
            << c.input;
    // Each 81 (129) repeats its byte 128 times, so the second run would reach 256.
    EXPECT_EQ(pdfErrorOf([] { decodePdfRunLength(QByteArray::fromHex("81418141"), 200); }),
              QStringLiteral("PdfFormatException: RunLengthDecode output exceeds 200 bytes"));
}

TEST(PdfFilters, Ascii85)
{
    EXPECT_EQ(decodePdfAscii85("z", 100), QByteArray(4, '\0'));
    EXPECT_EQ(decodePdfAscii85("<~9jqo^~>", 100), QByteArray("Man "));
    EXPECT_EQ(decodePdfAscii85("9jqo^~>", 100), QByteArray("Man "));
    EXPECT_EQ(decodePdfAscii85("9j\n qo^", 100), QByteArray("Man "));
    // A short last group of n characters gives n - 1 bytes, so two give one and a single character
    // gives none, without an error.
    EXPECT_EQ(decodePdfAscii85("9j~>", 100), QByteArray("M"));
    EXPECT_EQ(decodePdfAscii85("9", 100), QByteArray());
    EXPECT_EQ(pdfErrorOf([] { decodePdfAscii85("9jz", 100); }),
              QStringLiteral("PdfFormatException: ASCII85 \"z\" inside a group"));
    EXPECT_EQ(pdfErrorOf([] { decodePdfAscii85("9jv", 100); }),
              QStringLiteral("PdfFormatException: Invalid byte 0x76 in ASCII85Decode"));
    // Each "z" stands for four zero bytes, so the third one passes the cap.
    EXPECT_EQ(pdfErrorOf([] { decodePdfAscii85("zzzz", 8); }),
              QStringLiteral("PdfFormatException: ASCII85Decode output exceeds 8 bytes"));
}

TEST(PdfFilters, UnsupportedFilter)
{
    // The first filter is supported, and the error names just the one that is not. Unlike an image
    // filter, it does not hand back the data decoded so far.
    EXPECT_EQ(pdfErrorOf([] { decode("<< /Filter [/AHx /Crypt] >>", "41>"); }),
              QStringLiteral("PdfUnsupportedFilterException: Unsupported stream filter: Crypt"));
}

} // namespace
