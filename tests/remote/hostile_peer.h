#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvane::testpeer {

// One of the misbehaving servers of tests/peers/hostile_server.py, running while this
// object lives; it also stops by itself when its lifetime is over.
class HostilePeer
{
public:
    explicit HostilePeer(const QString &mode, int lifetimeSeconds = 120)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral(QUORVANE_SOURCE_DIR "/tests/peers/hostile_server.py"), mode,
                         QString::number(lifetimeSeconds)});
        if (!m_process.waitForStarted(10000))
            return;
        const QDeadlineTimer deadline(30000);
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running &&
               !deadline.hasExpired())
            m_process.waitForReadyRead(1000);
        m_port = m_process.readLine().trimmed().toInt();
    }
    ~HostilePeer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    HostilePeer(const HostilePeer &) = delete;
    HostilePeer &operator=(const HostilePeer &) = delete;

    // 0 when the server did not start.
    int port() const { return m_port; }
    // What the server printed after its port.
    QByteArray output()
    {
        m_process.waitForReadyRead(100);
        return m_process.readAllStandardOutput();
    }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace quorvane::testpeer
