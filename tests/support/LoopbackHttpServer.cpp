#include "LoopbackHttpServer.h"

#include <QTcpSocket>

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

bool LoopbackHttpServer::listen()
{
    return server.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
}

void LoopbackHttpServer::setResponse(int newStatus, const QByteArray& newBody, const QByteArray& newContentType)
{
    status = newStatus;
    body = newBody;
    contentType = newContentType;
}

void LoopbackHttpServer::setSilent(bool newSilent)
{
    silent = newSilent;
}

quint16 LoopbackHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Requests here carry no body: the head ends at the first empty line.
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", head);
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0 || socket->property("answered").toBool()) {
                return;
            }
            socket->setProperty("answered", true);
            Request request;
            const QList<QByteArray> lines = head.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (const QByteArray& line : lines) {
                if (line.toLower().startsWith("user-agent:")) {
                    request.userAgent = line.mid(line.indexOf(':') + 1).trimmed();
                }
            }
            received.append(request);
            if (silent) {
                return;
            }
            const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Server Error";
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason;
            answer += "\r\nContent-Type: " + contentType;
            answer += "\r\nContent-Length: " + QByteArray::number(body.size());
            answer += "\r\nConnection: close\r\n\r\n" + body;
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }
}
