#pragma once

#include "remote/ssh/ssh_channel.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quorvane {

class SshWireReader;

// An SFTP version 3 ATTRS structure as read; absent flags leave fields absent.
struct SftpAttrs
{
    std::optional<quint64> size;
    std::optional<quint32> permissions;
    std::optional<QDateTime> modified; // UTC

    static SftpAttrs read(SshWireReader &reader);
    // By the POSIX type bits; without permissions nothing is a directory.
    bool isDirectory() const;
};

struct SftpDirEntry
{
    QString name;
    bool isDirectory = false;
    std::optional<qint64> size;
    std::optional<QDateTime> modified;
    friend bool operator==(const SftpDirEntry &, const SftpDirEntry &) = default;
};

// Fails with the SshException a STATUS code stands for.
[[noreturn]] void throwSftpStatus(quint32 code, const QString &path);

// SFTP version 3 over one channel. Requests carry increasing ids; a file is read with
// several READ requests in flight, their replies matched by id.
class SftpSession
{
public:
    static constexpr qint64 sizeLimit = 52428800;
    static constexpr quint32 readBlock = 32768;
    static constexpr int maxReadsInFlight = 64;
    // Longer replies are refused before they are buffered; the longest one asked for is a
    // READ reply of one block with its header.
    static constexpr quint32 maxPacketLength = 256 * 1024;

    explicit SftpSession(SshChannel &channel)
        : m_channel(channel)
    {
    }

    SshChannel &channel() { return m_channel; }

    void init();
    void sendPacket(const QByteArray &payload);
    // The type and the payload after the type byte.
    std::pair<quint8, QByteArray> readPacket();

    QByteArray open(const QString &path);
    QByteArray openDir(const QString &path);
    SftpAttrs stat(const QString &path);
    // received is the number of bytes that arrived so far.
    QByteArray
    readFile(const QString &path, std::optional<qint64> size,
             const std::function<bool()> &cancelled,
             const std::function<void(qint64 received, std::optional<qint64> size)> &progress);
    QList<SftpDirEntry> readDir(const QString &path);
    void closeHandle(const QByteArray &handle);

private:
    quint32 nextId() { return m_nextId++; }
    QByteArray awaitHandle(quint32 id, const QString &path);
    // Reads replies until the one to id; replies to earlier requests are dropped.
    std::pair<quint8, QByteArray> replyTo(quint32 id);
    void sendRead(quint32 id, const QByteArray &handle, quint64 offset, quint32 length);

    SshChannel &m_channel;
    quint32 m_nextId = 1;
};

} // namespace quorvane
