/*
 * Checks how bytes from an FTP control connection become replies and how FTP errors become fetch
 * errors. Chunks go into a queue by feed and whole replies come out by take, in order of arrival;
 * close stores an error for reads after the last reply. The last test covers the conversion, where
 * a cancelled token takes precedence over the FTP error.
 */
#include "remote/ftp/ftp_exception.h"
#include "remote/ftp/ftp_reply_queue.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Feeds all chunks before the first take, and takes only while hasReply is true, so an unfinished
// reply is left out rather than waited for.
std::vector<FtpReply> repliesOf(const QList<QByteArray> &chunks)
{
    FtpReplyQueue queue;
    for (const QByteArray &chunk : chunks)
        queue.feed(chunk);
    std::vector<FtpReply> replies;
    while (queue.hasReply())
        replies.push_back(queue.take());
    return replies;
}

TEST(FtpReplyQueue, AssemblesRepliesFromLinesAndChunks)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> chunks;
        std::vector<FtpReply> expected;
    };
    // A reply opened by "220-" ends only at a line starting with "220 ", so "123 not the end" is
    // part of its text, as are leading blanks. Lines are joined by a single line feed without the
    // carriage return. The "é" is split as C3 and A9, so bytes must be collected into a line
    // before they are decoded.
    const std::vector<Case> cases = {
        {"multi-line greeting",
         {"220-Welcome\r\n  to the server\r\n", "123 not the end\r\n220 Ready\r\n"},
         {{220, "Welcome\n  to the server\n123 not the end\nReady"}}},
        {"three digits only", {"200\r\n"}, {{200, ""}}},
        {"a line split between chunks", {"21", "3 42\r", "\n"}, {{213, "42"}}},
        {"bare line feeds and noise", {"noise\n230 Logged in\n"}, {{230, "Logged in"}}},
        {"utf-8 split between chunks", {"257 \"/caf\xc3", "\xa9\"\r\n"}, {{257, "\"/caf\u00e9\""}}},
        // The end of a transfer may be told before its data connection ends.
        {"replies nobody asked for wait in order",
         {"150 Opening\r\n226 Transfer complete\r\n"},
         {{150, "Opening"}, {226, "Transfer complete"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repliesOf(c.chunks), c.expected);
    }
}

TEST(FtpReplyQueue, ClosedConnectionFailsEveryLaterRead)
{
    FtpReplyQueue queue;
    queue.feed("226 Done\r\n");
    queue.close(FtpException(FtpErrorKind::connection, QStringLiteral("Connection closed")));
    EXPECT_EQ(queue.take().code, 226); // what came before the end is still read
    // Reads twice because the stored error must survive the first throw; otherwise a second read
    // would find an empty queue with nothing to report.
    for (int i = 0; i < 2; ++i) {
        try {
            queue.take();
            FAIL() << "read after close";
        } catch (const FtpException &error) {
            EXPECT_EQ(error.toString(),
                      QStringLiteral("FtpException(FtpErrorKind.connection, Connection closed)"));
        }
    }
}

TEST(FtpException, MapsOntoFetchErrors)
{
    // Protocol errors have no counterpart among the fetch errors and become unknown. The message
    // passes through unchanged in each case.
    const std::vector<std::pair<FtpErrorKind, RemoteFetchErrorKind>> cases = {
        {FtpErrorKind::connection, RemoteFetchErrorKind::connectionRefused},
        {FtpErrorKind::auth, RemoteFetchErrorKind::unauthorized},
        {FtpErrorKind::notFound, RemoteFetchErrorKind::notFound},
        {FtpErrorKind::timeout, RemoteFetchErrorKind::timeout},
        {FtpErrorKind::protocol, RemoteFetchErrorKind::unknown},
        {FtpErrorKind::isDirectory, RemoteFetchErrorKind::isDirectory},
    };
    for (const auto &[ftp, fetch] : cases) {
        const RemoteFetchException mapped =
            FtpException(ftp, QStringLiteral("m")).toRemoteFetchException();
        EXPECT_EQ(mapped.kind(), fetch);
        EXPECT_EQ(mapped.message(), QStringLiteral("m"));
    }
    // With a cancelled token both kind and message are replaced, even for a size limit error: an
    // aborted transfer can fail in other ways first, and the user should still see it as
    // cancelled.
    CancelToken token;
    token.cancel();
    const RemoteFetchException cancelled =
        FtpException(FtpErrorKind::protocol, QStringLiteral("File exceeds the size limit"))
            .toRemoteFetchException(&token);
    EXPECT_EQ(cancelled.kind(), RemoteFetchErrorKind::cancelled);
    EXPECT_EQ(cancelled.message(), QStringLiteral("Cancelled"));
}

} // namespace
} // namespace quorvane
