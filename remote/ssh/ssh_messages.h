#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane {

namespace sshmsg {
constexpr quint8 disconnect = 1;
constexpr quint8 ignore = 2;
constexpr quint8 unimplemented = 3;
constexpr quint8 debug = 4;
constexpr quint8 serviceRequest = 5;
constexpr quint8 serviceAccept = 6;
constexpr quint8 kexInit = 20;
constexpr quint8 newKeys = 21;
constexpr quint8 kexEcdhInit = 30;
constexpr quint8 kexEcdhReply = 31;
} // namespace sshmsg

// The transport-layer messages as they travel; the key-exchange ones are in ssh_kex.h.
// decode reads a whole payload, message number included, and throws SshFormatError when
// it is cut short.

struct SshDisconnect
{
    quint32 reasonCode = 0;
    QString description;
    QString language;

    static SshDisconnect decode(const QByteArray &payload);
};

struct SshUnimplemented
{
    quint32 sequenceNumber = 0;

    static SshUnimplemented decode(const QByteArray &payload);
};

struct SshServiceRequest
{
    QString serviceName;

    QByteArray encode() const;
};

struct SshServiceAccept
{
    QString serviceName;

    static SshServiceAccept decode(const QByteArray &payload);
};

} // namespace quorvane
