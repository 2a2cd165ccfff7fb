#include "KorviService.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>

#include <utility>

#include "RepeatedBody.h"

namespace {
QList<QPair<QString, QString>> decodeForm(const QByteArray& text)
{
    QList<QPair<QString, QString>> pairs;
    if (text.isEmpty()) {
        return pairs;
    }
    const QList<QByteArray> fields = text.split('&');
    for (const QByteArray& field : fields) {
        const qsizetype equals = field.indexOf('=');
        QByteArray key = equals < 0 ? field : field.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : field.mid(equals + 1);
        // Form decoding: "+" is a blank, so a client must send a plus as "%2B".
        key.replace('+', ' ');
        value.replace('+', ' ');
        pairs.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
            QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return pairs;
}

QByteArray verbText(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Put:
        return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QByteArrayLiteral("DELETE");
    case QHttpServerRequest::Method::Head:
        return QByteArrayLiteral("HEAD");
    default:
        return QByteArrayLiteral("OTHER");
    }
}

const QByteArray kXml = QByteArrayLiteral("text/xml; charset=utf-8");
} // namespace

QString KorviService::Request::value(const QString& key) const
{
    for (const auto& pair : pairs) {
        if (pair.first == key) {
            return pair.second;
        }
    }
    return QString();
}

QStringList KorviService::Request::keys() const
{
    QStringList result;
    for (const auto& pair : pairs) {
        result.append(pair.first);
    }
    return result;
}

QByteArray KorviService::Request::header(const QByteArray& name) const
{
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
            return pair.second;
        }
    }
    return QByteArray();
}

KorviService::KorviService(QObject* parent)
    : QAbstractHttpServer(parent)
{
}

KorviService::~KorviService()
{
    for (const Stalled& held : std::as_const(stalled)) {
        if (held.socket) {
            held.socket->abort();
        }
    }
}

quint16 KorviService::listenLocal(quint16 wanted)
{
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, wanted)) {
        delete server;
        return 0;
    }
    bind(server);
    plainPort = server->serverPort();
    return plainPort;
}

quint16 KorviService::listenTls(quint16 wanted)
{
    QFile certFile(QStringLiteral(":/korvi-service/untrusted-cert.pem"));
    QFile keyFile(QStringLiteral(":/korvi-service/untrusted-key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        return 0;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    sslServer = new QSslServer(this);
    sslServer->setSslConfiguration(configuration);
    if (!sslServer->listen(QHostAddress::LocalHost, wanted)) {
        delete sslServer;
        sslServer = nullptr;
        return 0;
    }
    bind(sslServer);
    sslPort = sslServer->serverPort();
    return sslPort;
}

QString KorviService::baseUrl(bool tls) const
{
    return tls ? QStringLiteral("https://127.0.0.1:%1/service/").arg(sslPort)
               : QStringLiteral("http://127.0.0.1:%1/service/").arg(plainPort);
}

void KorviService::fail(const QString& method, Failure mode, int times)
{
    Plan plan;
    plan.mode = mode;
    plan.times = times;
    plans[method] = plan;
}

void KorviService::failWithApiError(const QString& method, const QString& code, const QString& message, int times)
{
    Plan plan;
    plan.mode = Failure::ApiError;
    plan.times = times;
    plan.code = code;
    plan.message = message;
    plans[method] = plan;
}

void KorviService::failWithBody(const QString& method, const QByteArray& body, int times)
{
    Plan plan;
    plan.mode = Failure::Canned;
    plan.times = times;
    plan.body = body;
    plans[method] = plan;
}

void KorviService::clearFailures()
{
    plans.clear();
    delays.clear();
}

void KorviService::answerStalled()
{
    const QList<Stalled> held = std::exchange(stalled, {});
    for (const Stalled& one : held) {
        if (!one.socket || one.socket->state() != QAbstractSocket::ConnectedState) {
            continue;
        }
        writeLate(one.socket, serviceState.call(one.request.method, one.request.verb, one.request.pairs));
        Q_EMIT stateChanged();
    }
}

void KorviService::delay(const QString& method, int ms)
{
    if (ms > 0) {
        delays[method] = ms;
    } else {
        delays.remove(method);
    }
}

void KorviService::writeLate(QTcpSocket* socket, const QByteArray& body)
{
    // Written by hand: the server's responder for this request is long gone.
    socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: ") + kXml
        + QByteArrayLiteral("\r\nConnection: close\r\nContent-Length: ") + QByteArray::number(body.size())
        + QByteArrayLiteral("\r\n\r\n") + body);
    socket->disconnectFromHost();
}

QList<KorviService::Request> KorviService::requests(const QString& method) const
{
    QList<Request> result;
    for (const Request& request : recorded) {
        if (request.method == method) {
            result.append(request);
        }
    }
    return result;
}

KorviService::Plan KorviService::takePlan(const QString& method)
{
    for (const QString& key : {method, QString()}) {
        auto it = plans.find(key);
        if (it == plans.end() || it->mode == Failure::None) {
            continue;
        }
        Plan plan = *it;
        if (it->times > 0 && --it->times == 0) {
            plans.erase(it);
        }
        return plan;
    }
    return Plan();
}

bool KorviService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Request record;
    record.verb = verbText(request.method());
    const QUrl url = request.url();
    record.path = url.path(QUrl::FullyEncoded).toLatin1();
    record.method = url.path().section(QLatin1Char('/'), -1);
    record.rawQuery = url.query(QUrl::FullyEncoded).toLatin1();
    record.rawBody = request.body();
    record.headers = request.headers();
    record.tls = qobject_cast<QSslSocket*>(socket) != nullptr;
    record.pairs = decodeForm(record.verb == "POST" ? record.rawBody : record.rawQuery);
    recorded.append(record);

    const Plan plan = takePlan(record.method);
    if (plan.mode == Failure::NoReply) {
        stalled.append({socket, record});
        Q_EMIT requestHandled(record.method);
        return true;
    }
    if (plan.mode == Failure::CloseAfterActing) {
        serviceState.call(record.method, record.verb, record.pairs);
        Q_EMIT stateChanged();
    }
    if (plan.mode == Failure::CloseConnection || plan.mode == Failure::CloseAfterActing) {
        socket->disconnectFromHost();
        Q_EMIT requestHandled(record.method);
        return true;
    }
    const int late = delays.value(record.method, delays.value(QString()));
    if (plan.mode == Failure::None && late > 0) {
        const QByteArray body = serviceState.call(record.method, record.verb, record.pairs);
        Q_EMIT stateChanged();
        QTimer::singleShot(late, socket, [socket, body] {
            if (socket->state() == QAbstractSocket::ConnectedState) {
                writeLate(socket, body);
            }
        });
        Q_EMIT requestHandled(record.method);
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    switch (plan.mode) {
    case Failure::NoReply:
    case Failure::CloseConnection:
    case Failure::CloseAfterActing:
        break;
    case Failure::None: {
        const QByteArray body = serviceState.call(record.method, record.verb, record.pairs);
        responder.write(body, kXml);
        Q_EMIT stateChanged();
        break;
    }
    case Failure::ApiError:
        responder.write(ServiceState::errorReply(plan.code, plan.message), kXml);
        break;
    case Failure::Http404:
        responder.write(QByteArrayLiteral("<rsp status=\"ok\"/>"), kXml, QHttpServerResponder::StatusCode::NotFound);
        break;
    case Failure::Http500:
        responder.write(
            QByteArrayLiteral("<rsp status=\"ok\"/>"), kXml, QHttpServerResponder::StatusCode::InternalServerError);
        break;
    case Failure::Redirect: {
        const QByteArray target = QByteArrayLiteral("/moved/") + record.method.toUtf8();
        responder.write(
            QByteArray(), {{QByteArrayLiteral("Location"), target}}, QHttpServerResponder::StatusCode::Found);
        break;
    }
    case Failure::Garbage:
        responder.write(QByteArrayLiteral("<<< this is no reply >>>"), kXml);
        break;
    case Failure::TruncatedXml:
        // Cut after the root's "ok": a reader that keeps a partial document would accept it.
        responder.write(
            QByteArrayLiteral("<?xml version=\"1.0\"?>\n<rsp status=\"ok\"><projects><project id=\"42\" na"), kXml);
        break;
    case Failure::Canned:
        responder.write(plan.body, kXml);
        break;
    case Failure::Huge:
        // Made as it is sent: the stand-in stays small, the client has to stop reading.
        responder.write(new RepeatedBody(QByteArrayLiteral("<?xml version=\"1.0\"?>\n<rsp status=\"ok\"><projects>"),
                            QByteArrayLiteral("<project id=\"42\" name=\"Website\"/>"), qint64(256) * 1024 * 1024),
            kXml);
        break;
    case Failure::DeepNesting: {
        constexpr int depth = 200000;
        responder.write(QByteArrayLiteral("<rsp status=\"ok\">") + QByteArrayLiteral("<a>").repeated(depth)
                + QByteArrayLiteral("</a>").repeated(depth) + QByteArrayLiteral("</rsp>"),
            kXml);
        break;
    }
    }
    Q_EMIT requestHandled(record.method);
    return true;
}

void KorviService::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
