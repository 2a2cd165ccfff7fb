#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: it answers every request
// with one configured status and body and remembers what was asked.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray userAgent;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);

    // Listens on a free loopback port; false when none could be had.
    bool listen();
    QUrl url(const QString& path) const;

    void setResponse(
        int status, const QByteArray& body, const QByteArray& contentType = QByteArrayLiteral("application/xml"));
    // Accepts connections but never answers, as a stalled server does.
    void setSilent(bool silent);

    const QList<Request>& requests() const { return received; }

    // A loopback port nobody listens on, for an unreachable server.
    static quint16 closedPort();

private:
    void onNewConnection();

    QTcpServer server;
    int status = 200;
    QByteArray body;
    QByteArray contentType;
    bool silent = false;
    QList<Request> received;
};
