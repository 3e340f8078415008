/*
 * Tests the packet layer from the inside out: ciphers alone, then SshTransport, then the
 * SshSocketReader that supplies its bytes. A cipher turns a payload and a sequence number into a
 * wire packet; the receiver gets the length from the first four bytes and then opens the rest.
 * Both ends have to move in step, since the AES-GCM ciphers advance a counter with each packet and
 * the ChaCha20 cipher depends on the sequence number. Tests that pass packets across therefore
 * give each end its own cipher made from the same key.
 */
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_kex.h"
#include "remote/ssh/ssh_packet_cipher.h"
#include "remote/ssh/ssh_transport.h"
#include "remote/ssh/ssh_wire.h"

#include "tests/remote/ssh/ssh_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quorvane;
using sshtest::hex;
using sshtest::thrownMessage;

namespace {

const QByteArray gcmKey = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// Four fixed bytes followed by an eight-byte big-endian counter, which starts at 1 here.
const QByteArray gcmIv = hex("0a0b0c0d0000000000000001");
// The cipher takes 64 bytes: two 32-byte keys in one array.
const QByteArray chachaKey = QByteArray(32, '\x11') + QByteArray(32, '\x22');

struct CipherKind
{
    const char *name;
    // A factory rather than an instance, because an AES-GCM cipher changes with each packet and
    // every end and direction needs its own.
    std::function<std::unique_ptr<SshPacketCipher>()> make;
};

// Tests refer to these by index, so the order is fixed: 0 is the clear cipher, 1 and 2 are
// AES-GCM, 3 is ChaCha20-Poly1305. The transport loop relies on the encrypting kinds being 1 to 3.
const CipherKind cipherKinds[] = {
    {"none", [] { return std::make_unique<NoneCipher>(); }},
    {"aes256-gcm", [] { return std::make_unique<AesGcmCipher>(gcmKey, gcmIv); }},
    {"aes128-gcm", [] { return std::make_unique<AesGcmCipher>(gcmKey.left(16), gcmIv); }},
    {"chacha20-poly1305", [] { return std::make_unique<ChaChaPolyCipher>(chachaKey); }},
};

QByteArray openSealed(SshPacketCipher &cipher, const QByteArray &wire, quint32 seq)
{
    const QByteArray lengthBytes = wire.left(4);
    // The cipher has to be asked for the length, as ChaCha20-Poly1305 encrypts it. The value
    // counts the padding-length byte, the payload and the padding, but neither itself nor the tag.
    const quint32 length = cipher.packetLength(lengthBytes, seq);
    EXPECT_EQ(qsizetype(length) + 4 + cipher.tagLength(), wire.size());
    return cipher.openPacket(lengthBytes, wire.mid(4), seq);
}

QByteArray payloadOf(int size)
{
    // The factor 7 is odd, so the byte values repeat only after 256 positions, and a shifted or
    // truncated payload shows up in a comparison.
    QByteArray p(size, '\0');
    for (int i = 0; i < size; ++i)
        p[i] = char(i * 7 + 3);
    return p;
}

} // namespace

TEST(SshPacketCipher, paddingForThePayloadSizes)
{
    struct Case
    {
        int kind;
        int payload;
        int padding;
    };
    // Padding is at least 4 and fills up a block of 8, or of 16 for AES-GCM. Only the clear cipher
    // counts the four length bytes: a 3-byte payload gives 4 + 1 + 3 = 8 there and takes 8 more,
    // since 0 is too few. For ChaCha20-Poly1305 the same payload gives 1 + 3 = 4 and takes 4.
    const Case cases[] = {
        {0, 0, 11},  {0, 3, 8},   {0, 4, 7},  {0, 6, 5},   {0, 7, 4},
        {0, 8, 11},  {1, 12, 19}, {1, 11, 4}, {1, 15, 16}, {2, 0, 15},
        {2, 14, 17}, {3, 7, 8},   {3, 4, 11}, {3, 3, 4},   {3, 0, 7},
    };
    for (const Case &c : cases) {
        auto cipher = cipherKinds[c.kind].make();
        EXPECT_EQ(cipher->paddingLength(c.payload), c.padding)
            << cipherKinds[c.kind].name << " " << c.payload;
        const QByteArray wire = cipher->sealPacket(payloadOf(c.payload), 5);
        EXPECT_EQ(wire.size(), 4 + 1 + c.payload + c.padding + cipher->tagLength());
    }
    // The clear packet of 0 bytes says 12 and takes 16 bytes on the wire.
    const QByteArray empty = NoneCipher().sealPacket({}, 0);
    EXPECT_EQ(empty.left(4).toHex(), QByteArray("0000000c"));
    EXPECT_EQ(empty.size(), 16);
}

TEST(SshPacketCipher, sealAndOpenRoundTrips)
{
    for (const CipherKind &kind : cipherKinds) {
        auto sender = kind.make();
        auto receiver = kind.make();
        // The same two ciphers serve all the sizes, so the AES-GCM counters also have to stay in
        // step from one packet to the next. The sizes 15, 16 and 17 straddle the AES block.
        for (int size : {0, 1, 15, 16, 17, 255, 1000, 32768}) {
            const QByteArray payload = payloadOf(size);
            // Any number would do, as long as both ends use the same one.
            const quint32 seq = quint32(size) * 3 + 1;
            const QByteArray wire = sender->sealPacket(payload, seq);
            // The clear cipher has no tag and is left out. Payloads under 16 bytes are too,
            // because a very short pattern can turn up in ciphertext by chance.
            if (sender->tagLength() && size >= 16) {
                EXPECT_EQ(wire.indexOf(payload.left(16)), -1) << kind.name; // encrypted
            }
            EXPECT_EQ(openSealed(*receiver, wire, seq), payload) << kind.name << " " << size;
        }
    }
}

TEST(SshPacketCipher, tamperedPacketsAreRefused)
{
    struct Case
    {
        int kind;
        int flipAt; // negative: counted from the end
        // Null marks the case that the loop handles apart.
        const char *error;
    };
    const Case cases[] = {
        {1, 0, "GCM authentication failed"},  // the length (additional data)
        {1, 6, "GCM authentication failed"},  // the body
        {1, -1, "GCM authentication failed"}, // the tag
        {3, 0, nullptr},                      // the length: garbage length or bad tag
        {3, 6, "chacha20-poly1305 authentication failed"},
        {3, -1, "chacha20-poly1305 authentication failed"},
    };
    for (const Case &c : cases) {
        auto sender = cipherKinds[c.kind].make();
        auto receiver = cipherKinds[c.kind].make();
        QByteArray wire = sender->sealPacket(payloadOf(40), 9);
        // A flipAt of -1 gives the last byte on the wire, which belongs to the tag.
        const int at = c.flipAt < 0 ? int(wire.size()) + c.flipAt : c.flipAt;
        wire[at] = char(wire[at] ^ 0x01);
        if (c.flipAt == 0 && c.kind == 3) {
            // The received length bytes are authenticated as sent: flipping one changes
            // the decrypted length, and a packet of the original size fails the tag.
            EXPECT_NE(receiver->packetLength(wire.left(4), 9), quint32(1 + 40 + 15));
            EXPECT_EQ(thrownMessage([&] { receiver->openPacket(wire.left(4), wire.mid(4), 9); }),
                      QStringLiteral("chacha20-poly1305 authentication failed"));
            continue;
        }
        EXPECT_EQ(thrownMessage([&] { receiver->openPacket(wire.left(4), wire.mid(4), 9); }),
                  QString::fromLatin1(c.error))
            << cipherKinds[c.kind].name << " " << c.flipAt;
    }
    // A chacha packet opened under another sequence number fails too.
    ChaChaPolyCipher a(chachaKey), b(chachaKey);
    const QByteArray wire = a.sealPacket(payloadOf(10), 1);
    EXPECT_EQ(thrownMessage([&] { b.openPacket(wire.left(4), wire.mid(4), 2); }),
              QStringLiteral("chacha20-poly1305 authentication failed"));
}

TEST(SshPacketCipher, shortAndBadlyPaddedPackets)
{
    NoneCipher none;
    EXPECT_EQ(thrownMessage([&] { none.openPacket(hex("00000000"), {}, 0); }),
              QStringLiteral("empty SSH packet"));
    // The first body byte announces 5 bytes of padding, but only 2 follow.
    EXPECT_EQ(thrownMessage([&] { none.openPacket(hex("00000003"), hex("05aabb"), 0); }),
              QStringLiteral("bad SSH padding"));
    // Padding below 4 is accepted on receipt.
    EXPECT_EQ(none.openPacket(hex("00000003"), hex("01aabb"), 0), hex("aa"));
    AesGcmCipher gcm(gcmKey, gcmIv);
    // Sixteen bytes are just enough for the tag and leave none for the padding-length byte, so the
    // packet is refused for its size and not for its tag.
    EXPECT_EQ(thrownMessage([&] { gcm.openPacket(hex("00000001"), QByteArray(16, 'x'), 0); }),
              QStringLiteral("short GCM packet"));
    ChaChaPolyCipher chacha(chachaKey);
    EXPECT_EQ(thrownMessage([&] { chacha.openPacket(hex("00000001"), QByteArray(16, 'x'), 0); }),
              QStringLiteral("short chacha packet"));
    EXPECT_THROW(AesGcmCipher(gcmKey, gcmIv.left(8)), std::invalid_argument);
    EXPECT_THROW(ChaChaPolyCipher(chachaKey.left(32)), std::invalid_argument);
}

TEST(SshPacketCipher, gcmCounterCarriesIntoTheHigherBytes)
{
    AesGcmCipher sender(gcmKey, hex("0a0b0c0d00000000000000ff"));
    const QByteArray first = sender.sealPacket(payloadOf(20), 0);
    // Sealing moves the counter on by one, and from ff that needs a carry into the next byte.
    EXPECT_EQ(sender.invocationCounter(), 0x100u);
    const QByteArray second = sender.sealPacket(payloadOf(21), 1);
    // A receiver that starts at ...0100 opens the second packet: its nonce carried.
    AesGcmCipher late(gcmKey, hex("0a0b0c0d0000000000000100"));
    EXPECT_EQ(late.openPacket(second.left(4), second.mid(4), 1), payloadOf(21));
    AesGcmCipher receiver(gcmKey, hex("0a0b0c0d00000000000000ff"));
    EXPECT_EQ(receiver.openPacket(first.left(4), first.mid(4), 0), payloadOf(20));
    EXPECT_EQ(receiver.openPacket(second.left(4), second.mid(4), 1), payloadOf(21));
    // The counter wraps at 2^64.
    AesGcmCipher wrapping(gcmKey, hex("0a0b0c0dffffffffffffffff"));
    // An empty payload still makes a packet, so it uses up a counter value too.
    wrapping.sealPacket({}, 0);
    EXPECT_EQ(wrapping.invocationCounter(), 0u);
}

TEST(SshTransport, packetsPassBothWaysUnderEachCipherAndSkipIgnoreAndDebug)
{
    for (int kind = 1; kind < 4; ++kind) {
        auto pair = sshtest::makeTransportPair();
        // Each pair gets four separate ciphers, so that each sender's counter has a partner of its
        // own at the other end.
        pair.client->installCiphers(cipherKinds[kind].make(), cipherKinds[kind].make());
        pair.server->installCiphers(cipherKinds[kind].make(), cipherKinds[kind].make());
        // All the packets are sent before the server reads any. Of the three in each round
        // readPacket returns only the last, but the skipped ones still use up sequence numbers:
        // 600 * 3 = 1800.
        for (int i = 0; i < 600; ++i) {
            pair.client->sendPacket(QByteArray(1, char(sshmsg::ignore)) + payloadOf(i % 50));
            pair.client->sendPacket(QByteArray(1, char(sshmsg::debug)) + payloadOf(3));
            pair.client->sendPacket(QByteArray(1, char(94)) + payloadOf(i));
        }
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ(pair.server->readPacket(), QByteArray(1, char(94)) + payloadOf(i));
        EXPECT_EQ(pair.server->receiveSequenceNumber(), 1800u) << cipherKinds[kind].name;
        pair.server->sendPacket(QByteArray(1, char(sshmsg::unimplemented)));
        EXPECT_EQ(pair.client->readPacket(), QByteArray(1, char(sshmsg::unimplemented)));
    }
}

TEST(SshTransport, sequenceNumbersWrap)
{
    auto pair = sshtest::makeTransportPair();
    // ChaCha20-Poly1305 packets open only under the sequence number they were sealed with, so two
    // ends that wrapped differently could not read each other.
    pair.client->installCiphers(cipherKinds[3].make(), cipherKinds[3].make());
    pair.server->installCiphers(cipherKinds[3].make(), cipherKinds[3].make());
    // The send number comes first and the receive number second, so the client's start is mirrored
    // in the server's second argument. The four packets use 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1, which
    // leaves 2 as the next number on both sides.
    pair.client->resumeSequenceNumbers(0xFFFFFFFEu, 0);
    pair.server->resumeSequenceNumbers(0, 0xFFFFFFFEu);
    for (int i = 0; i < 4; ++i)
        pair.client->sendPacket(QByteArray(1, char(94)) + payloadOf(i));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pair.server->readPacket(), QByteArray(1, char(94)) + payloadOf(i));
    EXPECT_EQ(pair.client->sendSequenceNumber(), 2u);
    EXPECT_EQ(pair.server->receiveSequenceNumber(), 2u);
}

TEST(SshTransport, packetLengthLimits)
{
    struct Case
    {
        quint32 length;
        const char *error;
    };
    // The limit of 1048576, or 2^20, is itself still accepted.
    const Case cases[] = {
        {0, "invalid packet length 0"},
        {1048577, "invalid packet length 1048577"},
        {0xFFFFFFFFu, "invalid packet length 4294967295"},
        {1048576, nullptr},
    };
    for (const Case &c : cases) {
        SshTransport transport([](const QByteArray &) {}, [] {});
        SshWireWriter w;
        w.writeUint32(c.length);
        // Only the four length bytes are supplied at first, so a bad length has to be refused
        // before the body is waited for. No cipher is installed, so the length is read in the
        // clear.
        transport.reader().add(w.toBytes());
        if (c.error) {
            EXPECT_EQ(thrownMessage([&] { transport.readPacket(); }), QString::fromLatin1(c.error));
            continue;
        }
        QByteArray body(int(c.length), 'p');
        // Four bytes of padding, then message number 94, which readPacket does not skip. The
        // payload is the length less the padding-length byte and the padding: 1048576 - 5 =
        // 1048571. With its length field the packet is not a multiple of 8 bytes, and it is still
        // accepted.
        body[0] = 4;
        body[1] = char(94);
        transport.reader().add(body);
        EXPECT_EQ(transport.readPacket().size(), qsizetype(c.length) - 5);
    }
}

TEST(SshTransport, disconnectBecomesAConnectionError)
{
    struct Case
    {
        QByteArray payload;
        const char *text;
    };
    SshWireWriter full;
    full.writeByte(sshmsg::disconnect);
    full.writeUint32(11);
    full.writeString(QStringLiteral("Bye Bye"));
    full.writeString(QString());
    // The second payload carries code 2 but ends before the description, so the error falls back
    // to the general text and leaves out the code as well.
    const Case cases[] = {
        {full.toBytes(), "server disconnected (code 11): Bye Bye"},
        {hex("0100000002"), "server disconnected"},
    };
    for (const Case &c : cases) {
        auto pair = sshtest::makeTransportPair();
        pair.server->sendPacket(c.payload);
        try {
            pair.client->readPacket();
            ADD_FAILURE();
        } catch (const SshException &e) {
            EXPECT_EQ(e.kind(), SshErrorKind::connection);
            EXPECT_EQ(e.message(), QString::fromLatin1(c.text));
        }
    }
}

TEST(SshTransport, openingFailuresBecomeProtocolErrorsAndReKeyingIsRefused)
{
    auto pair = sshtest::makeTransportPair();
    pair.client->installCiphers(cipherKinds[1].make(), cipherKinds[1].make());
    pair.server->installCiphers(cipherKinds[1].make(), cipherKinds[1].make());
    // 0x14 is 20, the number of SSH's KEXINIT message. With ciphers already installed it would
    // start a re-keying, and the caller gets a protocol error instead.
    pair.server->sendPacket(hex("14"));
    try {
        pair.client->readPacket();
        ADD_FAILURE();
    } catch (const SshException &e) {
        EXPECT_EQ(e.kind(), SshErrorKind::protocol);
        EXPECT_TRUE(e.message().contains(QStringLiteral("new key exchange")));
    }
    SshTransport lone([](const QByteArray &) {}, [] {});
    lone.installCiphers(cipherKinds[1].make(), cipherKinds[1].make());
    // AES-GCM leaves the length in the clear, so 0x20 announces 32 bytes, and with the 16-byte tag
    // 48 bytes complete the packet. The failure is therefore the tag's, and the cipher's own
    // message reaches the caller inside an SshException.
    lone.reader().add(hex("00000020") + QByteArray(48, 'z'));
    try {
        lone.readPacket();
        ADD_FAILURE();
    } catch (const SshException &e) {
        EXPECT_EQ(e.kind(), SshErrorKind::protocol);
        EXPECT_EQ(e.message(), QStringLiteral("GCM authentication failed"));
    }
}

TEST(SshSocketReader, readLineLimitsAndEnds)
{
    struct Case
    {
        QByteArray input;
        QString line; // expected line
        const char *error;
    };
    const QByteArray exact = QByteArray(254, 'a') + "\r\n"; // 255 bytes before the LF
    // The limit of 255 bytes counts a CR but not the LF, so 255 letters pass with a bare LF and
    // fail with CR LF. Each byte outside ASCII becomes its own replacement character, so the two
    // bytes c3 a9 give two.
    const Case cases[] = {
        {"SSH-2.0-x\r\n", QStringLiteral("SSH-2.0-x"), nullptr},
        {"plain\n", QStringLiteral("plain"), nullptr},
        {"caf\xc3\xa9\n", QStringLiteral("caf\uFFFD\uFFFD"), nullptr},
        {exact, QString(254, QLatin1Char('a')), nullptr},
        {QByteArray(255, 'a') + "\n", QString(255, QLatin1Char('a')), nullptr},
        {QByteArray(256, 'a') + "\n", {}, "banner line too long"},
        {QByteArray(255, 'a') + "\r\n", {}, "banner line too long"},
        {"no end", {}, "connection closed by remote host"},
    };
    for (const Case &c : cases) {
        SshSocketReader reader;
        // The split puts the line across two chunks, and the stream ends before the first read, so
        // buffered bytes still have to be served after onDone.
        reader.add(c.input.left(3));
        reader.add(c.input.mid(3));
        reader.onDone();
        if (c.error)
            EXPECT_EQ(thrownMessage([&] { reader.readLine(); }), QString::fromLatin1(c.error));
        else
            EXPECT_EQ(reader.readLine(), c.line);
    }
}

TEST(SshSocketReader, readsAcrossChunksAndReportsErrorsAndIdleTime)
{
    SshSocketReader reader;
    int waits = 0;
    // Runs when the buffer holds too little. The first call lets read(3) finish and leaves "d"
    // behind; the second comes from read(2), which is one byte short, and its error ends that
    // read.
    reader.setWaitAction([&](int) {
        ++waits;
        if (waits == 1)
            reader.add("cd");
        else if (waits == 2)
            reader.onError(QStringLiteral("Connection reset by peer"));
    });
    reader.add("a");
    reader.add("b");
    EXPECT_EQ(reader.read(3), QByteArray("abc"));
    EXPECT_EQ(reader.buffered(), 1);
    try {
        reader.read(2);
        ADD_FAILURE();
    } catch (const SshException &e) {
        EXPECT_EQ(e.kind(), SshErrorKind::connection);
        EXPECT_EQ(e.message(), QStringLiteral("Connection reset by peer"));
    }
    SshSocketReader silent;
    // This action returns with neither bytes nor an error, which the reader reports as a timeout.
    // The action does not sleep, so the limit of 30000 costs the test no waiting here.
    silent.setWaitAction([](int) {}, 30000);
    try {
        silent.read(1);
        ADD_FAILURE();
    } catch (const SshException &e) {
        EXPECT_EQ(e.kind(), SshErrorKind::timeout);
    }
}
