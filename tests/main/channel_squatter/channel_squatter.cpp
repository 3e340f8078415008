// channel_squatter [--plant FOLDER...] ANSWER
// Listens on a free loopback port and prints "port N". With --plant it first
// makes each FOLDER (mode 0700, its own) and writes the port and a token file
// into the first one, as a running instance would. Every request line it gets
// is printed as "request LINE" and answered with ANSWER ("\n" ends its lines).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QStringList plant;
    while (arguments.size() > 1 && arguments.first() == QStringLiteral("--plant")) {
        arguments.removeFirst();
        plant << arguments.takeFirst();
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: channel_squatter [--plant FOLDER...] ANSWER\n");
        return 2;
    }
    const QByteArray answer = arguments.first().toUtf8().replace("\\n", "\n");

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    for (const QString &folder : plant) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!plant.isEmpty()) {
        writeFile(plant.first() + QStringLiteral("/quorvane_port.txt"),
                  QByteArray::number(server.serverPort()));
        writeFile(plant.first() + QStringLiteral("/quorvane_token.txt"), QByteArray(64, 'a'));
    }
    QObject::connect(&server, &QTcpServer::newConnection, [&server, answer] {
        QTcpSocket *socket = server.nextPendingConnection();
        auto *buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::readyRead, [socket, buffer, answer] {
            buffer->append(socket->readAll());
            const int end = buffer->indexOf('\n');
            if (end < 0)
                return;
            std::printf("request %s\n", buffer->left(end).constData());
            std::fflush(stdout);
            socket->write(answer);
            socket->flush();
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
    });
    std::printf("port %d\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}
