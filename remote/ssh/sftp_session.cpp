/*
 * Speaks the client side of SFTP version 3 over one SshChannel. init() must succeed before any
 * other request. Most operations then send one request and wait in replyTo() for the answer with
 * the same id, while readFile() keeps many READs in flight and matches their replies itself. Files
 * and directories are read through a server handle, which is closed on success and on failure. Bad
 * replies and error statuses leave as SshException.
 */
#include "remote/ssh/sftp_session.h"

#include "platform/large_buffer.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

#include <QHash>

#include <algorithm>

namespace quorvane {

namespace {

namespace fxp {
constexpr quint8 init = 1;
constexpr quint8 version = 2;
constexpr quint8 open = 3;
constexpr quint8 close = 4;
constexpr quint8 read = 5;
constexpr quint8 opendir = 11;
constexpr quint8 readdir = 12;
constexpr quint8 stat = 17;
constexpr quint8 status = 101;
constexpr quint8 handle = 102;
constexpr quint8 data = 103;
constexpr quint8 name = 104;
constexpr quint8 attrs = 105;
} // namespace fxp

constexpr quint32 statusEof = 1;
constexpr quint32 openRead = 1;

[[noreturn]] void protocolError(const QString &message)
{
    throw SshException(SshErrorKind::protocol, message);
}

// The uint32 code of a STATUS payload whose id was already read.
quint32 statusCode(SshWireReader &r)
{
    return r.readUint32();
}

// A request's packet so far: its type and id; the caller writes its fields.
SshWireWriter requestPacket(quint8 type, quint32 id)
{
    SshWireWriter w;
    w.writeByte(type);
    w.writeUint32(id);
    return w;
}

struct PendingRead
{
    quint64 offset = 0;
    quint32 length = 0;
};

} // namespace

// The fields have no tags: the flags alone tell which follow, in this fixed order. With flags 0x5,
// eight bytes of size are followed directly by four of permissions. Fields nobody wants must still
// be read, because readDir() finds the next entry right behind this one.
SftpAttrs SftpAttrs::read(SshWireReader &r)
{
    SftpAttrs attrs;
    const quint32 flags = r.readUint32();
    if (flags & 0x1)
        attrs.size = r.readUint64();
    if (flags & 0x2) {
        // User and group id, skipped.
        r.readUint32();
        r.readUint32();
    }
    if (flags & 0x4)
        attrs.permissions = r.readUint32();
    if (flags & 0x8) {
        // The access time comes before the modification time and is skipped.
        r.readUint32();
        attrs.modified = QDateTime::fromSecsSinceEpoch(qint64(r.readUint32()), Qt::UTC);
    }
    if (flags & 0x80000000u) {
        // Extension pairs of name and value, read only to move past them.
        const quint32 count = r.readUint32();
        for (quint32 i = 0; i < count; ++i) {
            r.readBytes();
            r.readBytes();
        }
    }
    return attrs;
}

bool SftpAttrs::isDirectory() const
{
    // The mask keeps the file type and drops the access bits: 0x41ED (a directory with mode 755)
    // gives 0x4000, while 0x81A4 (a regular file with mode 644) gives 0x8000.
    return permissions && (*permissions & 0xF000) == 0x4000;
}

void throwSftpStatus(quint32 code, const QString &path)
{
    // Callers come here only when a status is not the answer they needed, so even OK (0) is an
    // error. End of file (1) has no case of its own: readFile() and readDir() handle it before
    // calling.
    switch (code) {
    case 0:
        protocolError(QStringLiteral("unexpected OK status"));
    case 2:
        throw SshException(SshErrorKind::notFound, QStringLiteral("no such file: ") + path);
    case 3:
        throw SshException(SshErrorKind::auth, QStringLiteral("permission denied: ") + path);
    default:
        protocolError(QStringLiteral("SFTP error (%1) for %2").arg(code).arg(path));
    }
}

void SftpSession::sendPacket(const QByteArray &payload)
{
    SshWireWriter w;
    // writeBytes() puts the uint32 length in front, which is the framing readPacket() expects in
    // the other direction.
    w.writeBytes(payload);
    m_channel.write(w.toBytes());
}

std::pair<quint8, QByteArray> SftpSession::readPacket()
{
    const quint32 length = SshWireReader(m_channel.read(4)).readUint32();
    // The length counts the type byte, so a valid packet has at least one byte; without this check
    // packet.at(0) below would read from an empty array.
    if (length == 0)
        protocolError(QStringLiteral("empty SFTP packet"));
    if (length > maxPacketLength)
        protocolError(QStringLiteral("SFTP packet too long (%1 bytes)").arg(length));
    const QByteArray packet = m_channel.read(length);
    return {quint8(packet.at(0)), packet.mid(1)};
}

void SftpSession::init()
{
    SshWireWriter w;
    w.writeByte(fxp::init);
    // INIT carries the protocol version where other requests carry an id, so it bypasses
    // requestPacket() and the reply is taken with readPacket(), not replyTo().
    w.writeUint32(3);
    sendPacket(w.toBytes());
    const auto [type, payload] = readPacket();
    if (type != fxp::version)
        protocolError(QStringLiteral("expected SFTP VERSION"));
    const quint32 version = SshWireReader(payload).readUint32();
    if (version < 3)
        protocolError(QStringLiteral("unsupported SFTP version %1").arg(version));
}

std::pair<quint8, QByteArray> SftpSession::replyTo(quint32 id)
{
    for (;;) {
        auto reply = readPacket();
        // Dropping other ids lets closeHandle() work after a failed readFile(): replies to READs
        // still in flight arrive first and are passed over. The loop ends with the matching reply
        // or an exception from the read.
        if (SshWireReader(reply.second).readUint32() == id)
            return reply;
    }
}

QByteArray SftpSession::awaitHandle(quint32 id, const QString &path)
{
    const auto [type, payload] = replyTo(id);
    SshWireReader r(payload);
    // Skips the id that replyTo() has already matched.
    r.readUint32();
    if (type == fxp::handle)
        return r.readBytes();
    if (type == fxp::status)
        throwSftpStatus(statusCode(r), path);
    protocolError(QStringLiteral("expected SFTP HANDLE"));
}

QByteArray SftpSession::open(const QString &path)
{
    const quint32 id = nextId();
    SshWireWriter w = requestPacket(fxp::open, id);
    w.writeString(path);
    w.writeUint32(openRead);
    w.writeUint32(0);
    sendPacket(w.toBytes());
    return awaitHandle(id, path);
}

QByteArray SftpSession::openDir(const QString &path)
{
    const quint32 id = nextId();
    SshWireWriter w = requestPacket(fxp::opendir, id);
    w.writeString(path);
    sendPacket(w.toBytes());
    return awaitHandle(id, path);
}

SftpAttrs SftpSession::stat(const QString &path)
{
    const quint32 id = nextId();
    SshWireWriter w = requestPacket(fxp::stat, id);
    w.writeString(path);
    sendPacket(w.toBytes());
    const auto [type, payload] = replyTo(id);
    SshWireReader r(payload);
    r.readUint32();
    if (type == fxp::attrs)
        return SftpAttrs::read(r);
    if (type == fxp::status)
        throwSftpStatus(statusCode(r), path);
    protocolError(QStringLiteral("unexpected STAT reply"));
}

void SftpSession::closeHandle(const QByteArray &handle)
{
    const quint32 id = nextId();
    SshWireWriter w = requestPacket(fxp::close, id);
    w.writeBytes(handle);
    sendPacket(w.toBytes());
    // Waits for the answer but ignores its status, so a server that refuses the close does not
    // fail the operation.
    replyTo(id);
}

void SftpSession::sendRead(quint32 id, const QByteArray &handle, quint64 offset, quint32 length)
{
    SshWireWriter w = requestPacket(fxp::read, id);
    w.writeBytes(handle);
    w.writeUint64(offset);
    w.writeUint32(length);
    sendPacket(w.toBytes());
}

QByteArray SftpSession::readFile(
    const QString &path, std::optional<qint64> size, const std::function<bool()> &cancelled,
    const std::function<void(qint64 received, std::optional<qint64> size)> &progress)
{
    // Reads in blocks that may be answered out of order, each copied to its own offset in content.
    // A reply shorter than its block queues the remainder, and the lowest offset that returned no
    // data marks the end. The size is only a hint for memory, progress and pipeline depth; the
    // length of the result comes from what the server sends.
    const QByteArray handle = open(path);
    QByteArray content;
    if (size)
        reserveLargeBuffer(content, qsizetype(std::clamp<qint64>(*size, 0, sizeLimit)));
    try {
        QHash<quint32, PendingRead> pending;
        // Blocks of the rest of a short reply, to be asked for again.
        QList<PendingRead> retries;
        quint64 nextOffset = 0;
        std::optional<quint64> end; // where the server said the file ends
        qint64 received = 0;
        auto send = [&](const PendingRead &block) {
            // Tested before each READ goes out, retries included, but not while waiting for a
            // reply.
            if (cancelled && cancelled())
                protocolError(QStringLiteral("cancelled"));
            const quint32 id = nextId();
            sendRead(id, handle, block.offset, block.length);
            pending.insert(id, block);
        };
        for (;;) {
            while (!retries.isEmpty() && pending.size() < maxReadsInFlight)
                send(retries.takeFirst());
            // Ahead of the known size the pipeline fills up; past it one request at a time
            // finds the end.
            const bool pastSize = size && nextOffset >= quint64(*size);
            const int depth = pastSize ? 1 : maxReadsInFlight;
            // The depth is fixed before this loop, so the first pass sends 64 blocks even for a
            // size of 100000. Blocks beyond the end of the file come back as EOF and only lower
            // the end mark.
            while (!end && pending.size() < depth) {
                send({nextOffset, readBlock});
                nextOffset += readBlock;
            }
            // With nothing pending there are no retries left and the end is known, since otherwise
            // one of the two loops above would have sent a request.
            if (pending.isEmpty())
                break;
            // Not replyTo(), which would throw away the replies to the other blocks in flight.
            const auto [type, payload] = readPacket();
            SshWireReader r(payload);
            const quint32 id = r.readUint32();
            const auto it = pending.constFind(id);
            if (it == pending.constEnd())
                protocolError(QStringLiteral("unexpected READ reply"));
            const PendingRead block = *it;
            pending.erase(it);
            if (type == fxp::data) {
                const QByteArray data = r.readBytes();
                // More data than asked for would run into the range of the next block.
                if (qsizetype(data.size()) > qsizetype(block.length))
                    protocolError(QStringLiteral("unexpected READ reply"));
                received += data.size();
                if (received > sizeLimit)
                    protocolError(QStringLiteral("file exceeds size limit"));
                // Counts as end of file. Treated as a short reply, it would ask for the same block
                // again without end.
                if (data.isEmpty()) {
                    end = std::min(end.value_or(block.offset), block.offset);
                    continue;
                }
                const quint64 blockEnd = block.offset + quint64(data.size());
                // Replies can overtake each other, so this may open a gap that an earlier block
                // fills later.
                if (quint64(content.size()) < blockEnd)
                    content.resize(qsizetype(blockEnd));
                std::copy(data.cbegin(), data.cend(), content.begin() + qsizetype(block.offset));
                // A 40000-byte file answers the block at 32768 with 7232 bytes, so 25536 bytes at
                // 40000 are asked for again. That READ meets EOF and sets the end to 40000.
                if (quint32(data.size()) < block.length)
                    retries.append({blockEnd, block.length - quint32(data.size())});
                if (progress)
                    progress(received, size);
            } else if (type == fxp::status) {
                const quint32 code = statusCode(r);
                if (code != statusEof)
                    throwSftpStatus(code, path);
                end = std::min(end.value_or(block.offset), block.offset);
            } else {
                protocolError(QStringLiteral("unexpected READ reply"));
            }
        }
        // Needed when a later block brought data although an earlier offset had already reached
        // the end, as with a file that changes while it is read.
        if (end && quint64(content.size()) > *end)
            content.truncate(qsizetype(*end));
    } catch (...) {
        // A failure to close must not replace the error being handled, which is rethrown below.
        try {
            closeHandle(handle);
        } catch (const std::exception &) {
        }
        throw;
    }
    // Outside the try block, so that an exception from this close does not lead to a second one.
    closeHandle(handle);
    return content;
}

QList<SftpDirEntry> SftpSession::readDir(const QString &path)
{
    const QByteArray handle = openDir(path);
    QList<SftpDirEntry> entries;
    try {
        // The server hands out the listing in batches, so the request is repeated until it answers
        // EOF. An empty directory gives an empty list.
        for (;;) {
            const quint32 id = nextId();
            SshWireWriter w = requestPacket(fxp::readdir, id);
            w.writeBytes(handle);
            sendPacket(w.toBytes());
            const auto [type, payload] = replyTo(id);
            SshWireReader r(payload);
            r.readUint32();
            if (type == fxp::status) {
                const quint32 code = statusCode(r);
                if (code == statusEof)
                    break;
                throwSftpStatus(code, path);
            }
            if (type != fxp::name)
                protocolError(QStringLiteral("unexpected READDIR reply"));
            const quint32 count = r.readUint32();
            for (quint32 i = 0; i < count; ++i) {
                const QString name = r.readString();
                // The long display form of the entry, read only to reach the attributes.
                r.readBytes();
                const SftpAttrs attrs = SftpAttrs::read(r);
                // Tested after the attributes are read; skipping earlier would leave the reader in
                // the middle of this entry.
                if (name == QLatin1String(".") || name == QLatin1String(".."))
                    continue;
                SftpDirEntry entry;
                entry.name = name;
                entry.isDirectory = attrs.isDirectory();
                if (attrs.size)
                    entry.size = qint64(*attrs.size);
                entry.modified = attrs.modified;
                entries.append(entry);
            }
        }
    } catch (...) {
        try {
            closeHandle(handle);
        } catch (const std::exception &) {
        }
        throw;
    }
    closeHandle(handle);
    return entries;
}

} // namespace quorvane
