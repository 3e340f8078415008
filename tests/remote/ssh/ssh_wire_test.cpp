/*
 * Pins the bytes that the SSH wire writer produces and what the reader makes of fixed bytes, then
 * how SSH errors reach the code that fetches. Writer results are compared as hex text; reader
 * tests feed hex in and check the value, the error and the position left behind. The last two
 * tests involve no bytes: they build exceptions directly and check the printed form and the
 * mapping onto fetch errors, where a cancelled token outranks the kind of the SSH error.
 */
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

#include "tests/remote/ssh/ssh_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane;
using sshtest::hex;

// An mpint is a four-byte big-endian length and a signed number, so a magnitude with its top bit
// set needs a zero byte in front: 80 is written as length 2 and 0080, while 7f stays one byte.
// Leading zeros of the input go first, which makes zero in any spelling a bare length of 0.
TEST(SshWire, mpintForms)
{
    struct Case
    {
        const char *magnitude;
        const char *wire;
    };
    const Case cases[] = {
        {"", "00000000"},
        {"00", "00000000"},
        {"0000", "00000000"},
        {"7f", "000000017f"},
        {"80", "000000020080"},
        {"0080", "000000020080"},
        {"09a378f9b2e332a7", "0000000809a378f9b2e332a7"},
        {"ff", "0000000200ff"},
    };
    for (const Case &c : cases) {
        SshWireWriter w;
        w.writeMpint(hex(c.magnitude));
        EXPECT_EQ(w.toBytes().toHex(), QByteArray(c.wire)) << c.magnitude;
    }
    // Reading drops exactly one leading zero byte.
    EXPECT_EQ(SshWireReader(hex("000000020080")).readMpint(), hex("80"));
    // The writer does not produce this padded form, but the reader accepts it and does not reduce
    // it to 80.
    EXPECT_EQ(SshWireReader(hex("00000003000080")).readMpint(), hex("0080"));
    EXPECT_EQ(SshWireReader(hex("00000000")).readMpint(), QByteArray());
}

TEST(SshWire, nameListsAndStrings)
{
    SshWireWriter w;
    w.writeNameList({});
    w.writeNameList({QStringLiteral("zlib"), QStringLiteral("none")});
    w.writeString(QStringLiteral("Grüße"));
    w.writeBool(true);
    w.writeUint64(0x0102030405060708ULL);
    // The empty list is four zero bytes; "zlib,none" follows as a length of 9 and 9 characters, so
    // both lists take 4 + 4 + 9 = 17 bytes.
    EXPECT_EQ(w.toBytes().left(17).toHex(), QByteArray("00000000000000097a6c69622c6e6f6e65"));
    // The bytes carry no type tags, so the reads have to repeat the order of the writes; the bool
    // is one byte and comes back as 1.
    SshWireReader r(w.toBytes());
    EXPECT_TRUE(r.readNameList().isEmpty());
    EXPECT_EQ(r.readNameList(), QStringList({QStringLiteral("zlib"), QStringLiteral("none")}));
    EXPECT_EQ(r.readString(), QStringLiteral("Grüße"));
    EXPECT_EQ(r.readByte(), 1);
    EXPECT_EQ(r.readUint64(), 0x0102030405060708ULL);
    EXPECT_TRUE(r.atEnd());
}

TEST(SshWire, truncatedReadsFailAndKeepThePosition)
{
    struct Case
    {
        const char *bytes;
        std::function<void(SshWireReader &)> read;
    };
    // Each row holds less than its read asks for: 0000000561626364 announces 5 bytes and has 4.
    // The length ffffffff is the largest 32-bit value, where a 32-bit sum of position and length
    // would wrap around.
    const Case cases[] = {
        {"", [](SshWireReader &r) { r.readByte(); }},
        {"000000", [](SshWireReader &r) { r.readUint32(); }},
        {"00000000000000", [](SshWireReader &r) { r.readUint64(); }},
        {"0000000561626364", [](SshWireReader &r) { r.readBytes(); }},
        {"ffffffff61", [](SshWireReader &r) { r.readString(); }},
        {"0000000100", [](SshWireReader &r) { r.take(6); }},
        {"00000002", [](SshWireReader &r) { r.readMpint(); }},
    };
    for (const Case &c : cases) {
        SshWireReader r(hex(c.bytes));
        try {
            c.read(r);
            ADD_FAILURE() << "no error for " << c.bytes;
        } catch (const SshFormatError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("SSH packet truncated")) << c.bytes;
        }
        // The length prefix belongs to the read: even where its four bytes were complete, a
        // failure leaves the position at 0.
        EXPECT_EQ(r.position(), 0) << c.bytes;
    }
}

TEST(SshWire, malformedUtf8IsAFormatError)
{
    const char *cases[] = {
        "00000001ff",       // never valid
        "00000002c0af",     // overlong "/"
        "00000003eda080",   // a surrogate
        "00000001c3",       // cut sequence
        "00000004f4908080", // above U+10FFFF
    };
    for (const char *c : cases)
        EXPECT_THROW(SshWireReader(hex(c)).readString(), SshFormatError) << c;
    EXPECT_EQ(SshWireReader(hex("00000004f09f9880")).readString(), QString::fromUtf8("😀"));
}

TEST(SshWire, exceptionPrintsKindAndMessage)
{
    const SshException e(SshErrorKind::hostKey, QStringLiteral("refused"));
    EXPECT_EQ(e.toString(), QStringLiteral("SshException(SshErrorKind.hostKey, refused)"));
}

TEST(SshException, mapsOntoTheFetchErrors)
{
    struct Case
    {
        SshErrorKind kind;
        RemoteFetchErrorKind fetchKind;
    };
    const Case cases[] = {
        {SshErrorKind::connection, RemoteFetchErrorKind::connectionRefused},
        {SshErrorKind::hostKey, RemoteFetchErrorKind::hostKeyMismatch},
        {SshErrorKind::auth, RemoteFetchErrorKind::unauthorized},
        {SshErrorKind::protocol, RemoteFetchErrorKind::unknown},
        {SshErrorKind::notFound, RemoteFetchErrorKind::notFound},
        {SshErrorKind::timeout, RemoteFetchErrorKind::timeout},
    };
    CancelToken running;
    CancelToken cancelled;
    cancelled.cancel();
    for (const Case &c : cases) {
        const SshException error(c.kind, QStringLiteral("what went wrong"));
        // A token that is not cancelled has to act like no token at all: both leave the kind from
        // the table.
        const CancelToken *const tokens[] = {nullptr, &running};
        for (const CancelToken *token : tokens) {
            const RemoteFetchException mapped = error.toRemoteFetchException(token);
            EXPECT_EQ(mapped.kind(), c.fetchKind);
            EXPECT_EQ(mapped.message(), QStringLiteral("what went wrong"));
            // No HTTP response stands behind an SSH failure, so the status stays unset.
            EXPECT_FALSE(mapped.httpStatus());
        }
        // A cancelled fetch reports the cancel, whatever failed on the way out.
        EXPECT_EQ(error.toRemoteFetchException(&cancelled).kind(), RemoteFetchErrorKind::cancelled);
    }
    // A dismissed host-key prompt ends the fetch the way a cancel does.
    EXPECT_EQ(SshHostKeyPromptCancelled().toRemoteFetchException().kind(),
              RemoteFetchErrorKind::cancelled);
}
