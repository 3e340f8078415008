/*
 * Checks the two halves of the conversation between the shell extension and the application inside
 * one process. Request lines made by the extension's encoder are decided by the application's
 * ShellRequestListener, and acknowledgement lines made by the application's encoder are checked by
 * acknowledgementVerified, so a format changed on one side alone fails here. Both halves rest on
 * HMAC-SHA256, which is compared with OpenSSL first. The fixture has to set the runtime folder,
 * start the listener and only then read the token, in that order.
 */
#include "app/core/shell_request_channel.h"
#include "app/core/shell_request_listener.h"
#include "shell/core/hmac_sha256.h"
#include "shell/core/open_request.h"
#include "shell/core/shell_text.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <random>

using namespace quorvane;

namespace {

// The key is passed with its length, so keys that contain zero bytes are used whole. OpenSSL sets
// length to the MAC's size, 32 bytes for SHA-256, which become 64 hex digits.
std::string opensslHmac(const std::string &key, const std::string &message)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()),
         reinterpret_cast<const unsigned char *>(message.data()), message.size(), mac, &length);
    return toLowerHex(std::string_view(reinterpret_cast<const char *>(mac), length));
}

TEST(ShellHmac, matchesOpenSsl)
{
    // The fixed seed yields the same bytes on each run, so a failing pair of lengths can be
    // reproduced.
    std::mt19937 random(47);
    const auto bytes = [&random](std::size_t count) {
        std::string text(count, '\0');
        for (char &c : text)
            c = char(random() & 0xFF);
        return text;
    };
    // Lengths around the block and padding boundaries, for key and message.
    for (std::size_t keyLength : {0u, 1u, 32u, 63u, 64u, 65u, 200u})
        for (std::size_t messageLength : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
            // SHA-256 works on 64-byte blocks: HMAC uses a key of 64 bytes as it is but hashes one
            // of 65 first. The last block has room for 55 message bytes beside the 0x80 byte and
            // the 8-byte length, so 56 bytes spill into one more block, as 120 do after 119.
            const std::string key = bytes(keyLength);
            const std::string message = bytes(messageLength);
            EXPECT_EQ(hmacSha256Hex(key, message), opensslHmac(key, message))
                << keyLength << " " << messageLength;
        }
    // A known digest for the plain hash, which the loop above reaches only through HMAC.
    EXPECT_EQ(
        toLowerHex(std::string_view(reinterpret_cast<const char *>(sha256("abc").data()), 32)),
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The application's own listener decides the extension's lines.
class ShellOpenRequest : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    // Read while the fixture is constructed, before SetUp replaces the variable, so that TearDown
    // has the old value to put back.
    QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    ShellRequestListener listener;
    std::string token;

    void SetUp() override
    {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // The tests call decideLine directly, so the callback for an opened pair has nothing to
        // do.
        listener.start([](const QString &, const QString &) {}, {});
        token = readTokenFile(shellChannelFiles()->tokenFile).value().toStdString();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // missing token.
        ASSERT_EQ(token.size(), 64u);
    }
    void TearDown() override
    {
        // Stopped while the variable still names the temporary folder, before the old value
        // returns.
        listener.stop();
        qputenv("XDG_RUNTIME_DIR", previous);
    }
};

TEST_F(ShellOpenRequest, everyPathArrivesWholeAndAuthenticated)
{
    const std::u16string paths[] = {
        u"C:\\Users\\me\\file.txt",
        u"C:\\",
        u"\\\\server\\share\\\\",
        u"C:\\say \"hi\"\\\"",
        u"C:\\line\nfeed\\{\"action\":\"merge\"}",
        u"C:\\cr\r tab\t bell\x07 esc\x1b unit\x1f del\x7f",
        u"C:\\\u00fcber\\\u65e5\u672c\\\U0001F600\U00010348",
        u"C:\\slash/\\u0041",
    };
    const std::string nonce(64, 'a');
    for (const std::u16string &left : paths) {
        const std::u16string right = u"D:\\other \"side\"\n";
        const std::string line = encodeOpenRequestLine(*toUtf8(left), *toUtf8(right), nonce, token);
        // One line: the only line feed is the last byte.
        ASSERT_EQ(line.find('\n'), line.size() - 1);
        ASSERT_EQ(line.find('\r'), std::string::npos);
        // decideLine gets the line's content alone, so the closing line feed is cut off first.
        const auto decision =
            listener.decideLine(QByteArray::fromStdString(line.substr(0, line.size() - 1)));
        // The decision holds trimmed paths. The right path loses the line feed at its end, while
        // the one in the middle of the fifth left path stays.
        const QString expectedLeft = QString::fromStdU16String(left).trimmed();
        EXPECT_TRUE(decision.accepted) << line;
        EXPECT_FALSE(decision.isMerge);
        EXPECT_EQ(decision.left, expectedLeft);
        EXPECT_EQ(decision.right, QString::fromStdU16String(right).trimmed());
        EXPECT_EQ(decision.nonce.toStdString(), nonce);
    }
}

TEST(ShellOpenRequestPaths, onlyPathsWithTheirDriveOrShareGo)
{
    // Absolute means a drive letter, a colon and a separator, or two separators and a server name,
    // with either kind of slash. C:a.txt depends on the drive's current folder, \a.txt on the
    // current drive, and three backslashes leave the server name empty.
    const struct
    {
        std::u16string path;
        bool absolute;
    } cases[] = {
        {u"C:\\Users\\me\\a.txt", true},
        {u"z:/a.txt", true},
        {u"\\\\server\\share\\a", true},
        {u"//server/share/a", true},
        {u"C:a.txt", false},
        {u"a.txt", false},
        {u"\\a.txt", false},
        {u"..\\a.txt", false},
        {u"\\\\\\a", false},
        {u"1:\\a", false},
        {u"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAbsoluteWindowsPath(c.path), c.absolute)
            << QString::fromStdU16String(c.path).toStdString();
}

TEST_F(ShellOpenRequest, lineUnderAnotherTokenIsRefused)
{
    // The other token has the usual 64 characters, so the refusal is due to its value and not to
    // its length.
    const std::string line =
        encodeOpenRequestLine("C:\\a", "C:\\b", std::string(64, 'b'), std::string(64, '0'));
    EXPECT_FALSE(
        listener.decideLine(QByteArray::fromStdString(line.substr(0, line.size() - 1))).accepted);
}

TEST(ShellAcknowledgement, onlyTheRightMacCounts)
{
    const std::string token(64, 'e');
    const std::string nonce(64, '1');
    const QByteArray fromApp = encodeAcknowledgementLine(true, QByteArray::fromStdString(token),
                                                         QByteArray::fromStdString(nonce));
    EXPECT_TRUE(acknowledgementVerified(fromApp.toStdString(), token, nonce));
    // trimmed() drops the line ending, so the verifier must accept the line with or without it.
    EXPECT_TRUE(acknowledgementVerified(fromApp.trimmed().toStdString(), token, nonce));

    // Computed apart from the encoder so that the lines below can go wrong in one place each, such
    // as another nonce, another key, 63 digits instead of 64, text after the object or a repeated
    // ok.
    const std::string mac = hmacSha256Hex(token, nonce);
    const std::string refused[] = {
        "{\"ok\":true}",
        "{\"ok\":false}",
        encodeAcknowledgementLine(false, QByteArray::fromStdString(token),
                                  QByteArray::fromStdString(nonce))
            .toStdString(),
        "{\"ok\":false,\"mac\":\"" + mac + "\"}",
        "{\"ok\":\"true\",\"mac\":\"" + mac + "\"}",
        "{\"ok\":true,\"mac\":\"" + hmacSha256Hex(token, std::string(64, '2')) + "\"}",
        "{\"ok\":true,\"mac\":\"" + hmacSha256Hex(std::string(64, 'f'), nonce) + "\"}",
        "{\"ok\":true,\"mac\":\"" + mac.substr(1) + "\"}",
        "{\"ok\":true,\"mac\":\"" + mac + "\"",
        "{\"ok\":true,\"mac\":\"" + mac + "\"} trailing",
        "{\"ok\":true,\"ok\":false,\"mac\":\"" + mac + "\"}",
        "",
        "garbage",
    };
    for (const std::string &line : refused)
        EXPECT_FALSE(acknowledgementVerified(line, token, nonce)) << line;
    // The same line passed above with its token; with an empty one it has to fail.
    EXPECT_FALSE(acknowledgementVerified(fromApp.toStdString(), "", nonce));
}

} // namespace
