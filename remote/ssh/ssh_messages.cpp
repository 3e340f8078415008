#include "remote/ssh/ssh_messages.h"

#include "remote/ssh/ssh_wire.h"

namespace quorvane {

SshDisconnect SshDisconnect::decode(const QByteArray &payload)
{
    SshWireReader r(payload);
    r.readByte();
    SshDisconnect m;
    m.reasonCode = r.readUint32();
    m.description = r.readString();
    // Some servers leave the language tag out.
    if (!r.atEnd())
        m.language = r.readString();
    return m;
}

SshUnimplemented SshUnimplemented::decode(const QByteArray &payload)
{
    SshWireReader r(payload);
    r.readByte();
    return {r.readUint32()};
}

QByteArray SshServiceRequest::encode() const
{
    SshWireWriter w;
    w.writeByte(sshmsg::serviceRequest);
    w.writeString(serviceName);
    return w.toBytes();
}

SshServiceAccept SshServiceAccept::decode(const QByteArray &payload)
{
    SshWireReader r(payload);
    r.readByte();
    return {r.readString()};
}

} // namespace quorvane
