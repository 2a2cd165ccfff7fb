#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include "ServiceState.h"

class QSslServer;

// A stand-in for the Korvi web service on 127.0.0.1. It routes on the last
// path segment ("/service/korvi.test.null" calls "korvi.test.null"), reads GET
// parameters from the query and POST parameters from the form body, answers
// from its ServiceState, records every request and, when told to, fails a
// method in one of the ways a client must survive.
class KorviService : public QAbstractHttpServer
{
    Q_OBJECT

public:
    enum class Failure
    {
        None,
        ApiError, // HTTP 200 with status "error" and the given code and message
        Http404, // HTTP 404 with an "ok" body that must not be read
        Http500, // HTTP 500, the same
        Redirect, // HTTP 302 to "/moved/<method>" on the same listener
        NoReply, // the request is taken and never answered
        CloseConnection, // the connection is closed without a reply
        CloseAfterActing, // the call takes effect, then the connection is closed without a reply
        Garbage, // HTTP 200 with a body that is not XML
        TruncatedXml, // HTTP 200 with the first half of an "ok" reply
        Canned, // HTTP 200 with the given body as it stands
        Huge, // HTTP 200 with an "ok" reply running on to 256 MiB, of no declared length
        DeepNesting, // HTTP 200 with an "ok" reply of 200,000 nested elements (1.4 MB)
    };

    struct Request
    {
        QByteArray verb;
        QByteArray path; // as sent, without the query
        QString method; // the last path segment
        QByteArray rawQuery; // as sent, without "?"
        QByteArray rawBody;
        QList<QPair<QString, QString>> pairs; // decoded as form data, in order
        QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent
        bool tls = false;

        // The first decoded value of `key`; empty when absent.
        QString value(const QString& key) const;
        QStringList keys() const;
        // The first header of that name, compared without regard to case.
        QByteArray header(const QByteArray& name) const;
    };

    explicit KorviService(QObject* parent = nullptr);
    ~KorviService() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 listenLocal(quint16 wanted = 0);
    // A second, encrypted listener on 127.0.0.1 whose self-signed certificate
    // no client trusts. Returns the port, 0 on failure.
    quint16 listenTls(quint16 wanted = 0);
    quint16 port() const { return plainPort; }
    quint16 tlsPort() const { return sslPort; }
    // "http://127.0.0.1:<port>/service/" (or https for the encrypted listener).
    QString baseUrl(bool tls = false) const;

    ServiceState& state() { return serviceState; }
    void load(const QJsonObject& data) { serviceState.load(data); }
    QJsonObject dump() const { return serviceState.dump(); }

    // Fails the next `times` calls of `method` (all of them when negative).
    // An empty method fails every method. Failed calls change no state.
    void fail(const QString& method, Failure mode, int times = -1);
    // Fails with an error envelope holding this code and message.
    void failWithApiError(const QString& method, const QString& code, const QString& message, int times = -1);
    // Answers with this body instead, as HTTP 200.
    void failWithBody(const QString& method, const QByteArray& body, int times = -1);
    // Drops the failures and the delays.
    void clearFailures();
    // Answers `method` (every method when empty) `ms` milliseconds late. The
    // call takes effect at once, as at a slow service; only its reply waits.
    // 0 answers at once again.
    void delay(const QString& method, int ms);
    // Answers every request held by NoReply now, as if it had not failed.
    void answerStalled();

    const QList<Request>& requests() const { return recorded; }
    // The requests of one method, in order.
    QList<Request> requests(const QString& method) const;
    void clearRequests() { recorded.clear(); }

Q_SIGNALS:
    // After each request has been recorded and answered (or left unanswered).
    void requestHandled(const QString& method);
    // After a call that may have changed the state.
    void stateChanged();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Plan
    {
        Failure mode = Failure::None;
        int times = -1;
        QString code;
        QString message;
        QByteArray body;
    };

    Plan takePlan(const QString& method);

    ServiceState serviceState;
    QMap<QString, Plan> plans;
    QList<Request> recorded;
    struct Stalled
    {
        QPointer<QTcpSocket> socket;
        Request request;
    };

    QList<Stalled> stalled;
    QMap<QString, int> delays;
    // Writes a whole HTTP 200 reply by hand and closes: for replies that outlive the server's responder.
    static void writeLate(QTcpSocket* socket, const QByteArray& body);
    QSslServer* sslServer = nullptr;
    quint16 plainPort = 0;
    quint16 sslPort = 0;
};
