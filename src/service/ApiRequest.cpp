#include "service/ApiRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include "core/Keys.h"
#include "core/Registry.h"
#include "service/ServiceChange.h"

namespace {
// Service text stays plain: a message holding markup must not render it.
void showBox(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButton button)
{
    // The program is about to end and nobody may be there to close a box.
    if (ServiceChange::ending()) {
        qDebug() << "not shown while exiting:" << title << text;
        return;
    }
    QMessageBox box(icon, title, text, button);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

int ApiRequest::defaultTimeoutMs = 20000;

ApiRequest::ApiRequest(QNetworkAccessManager* accessManager, bool silentNetwork)
    : accessManager(accessManager)
    , silentNetwork(silentNetwork)
{
}

bool ApiRequest::makeRequest(
    QNetworkRequest& request, const QString& verb, const QByteArray& body, QString& response, bool silentApiErrors)
{
    requestOk = true;
    timeoutHit = false;
    response = QString();
    request.setRawHeader(QByteArrayLiteral("User-Agent"),
        Registry::instance()->values.value(RegistryKey::UserAgent).toString().toUtf8());
    // Qt 6 follows redirects by default, which would resend keys and tokens to
    // wherever the reply points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!accessManager) {
        qWarning("web call made before the network start-up");
        requestOk = false;
        return false;
    }

    QNetworkReply* reply
        = verb.toLower() == QLatin1String("post") ? accessManager->post(request, body) : accessManager->get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &timer, &QTimer::stop);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::errorOccurred, &timer, &QTimer::stop);
    connect(reply, &QNetworkReply::errorOccurred, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::errorOccurred, this, &ApiRequest::onError);
    // The handshake error follows the SSL errors from the network thread; ending
    // the wait here would delete the reply before that error could be reported.
    connect(reply, &QNetworkReply::sslErrors, this, &ApiRequest::onSslErrors);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, this, &ApiRequest::onTimeout);
    timer.start(timeoutMs);
    loop.exec(QEventLoop::AllEvents);
    // A quit from elsewhere (the session's end) ends every event loop at once; a
    // change at the service is still waited for, within its time-out.
    while (ServiceChange::running() && requestOk && !reply->isFinished() && timer.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // The wait also ends when the program quits; an unfinished reply is no answer.
    if (requestOk && !reply->isFinished()) {
        qDebug("request ended before its reply");
        requestOk = false;
    }
    if (requestOk) {
        response = QString::fromLatin1(reply->readAll());
        QString code;
        QString message;
        if (isError(response, code, message) && !silentApiErrors) {
            requestOk = false;
            showBox(QMessageBox::Critical, QStringLiteral("Korvi API Error"),
                QStringLiteral("Code: ") + code + QStringLiteral("\nMessage: ") + message, QMessageBox::Ok);
        }
    }
    // Deleting a running reply aborts it; disconnected first, it reports no
    // "canceled" error of its own.
    reply->disconnect();
    delete reply;
    return requestOk;
}

bool ApiRequest::isError(const QString& text, QString& code, QString& message)
{
    if (text.isEmpty()) {
        return false;
    }
    QDomDocument document;
    if (!parseReply(text, document)) {
        return false;
    }
    const QDomElement root = document.documentElement();
    if (root.attribute(QStringLiteral("status")) != QLatin1String("error")) {
        return false;
    }
    const QDomNodeList errors = root.elementsByTagName(QStringLiteral("error"));
    if (!errors.isEmpty()) {
        const QDomElement error = errors.at(0).toElement();
        code = error.attribute(QStringLiteral("code"));
        message = QString::fromUtf8(error.attribute(QStringLiteral("message")).toLatin1());
    }
    return true;
}

void ApiRequest::setTimeout(int ms)
{
    timeoutMs = ms;
}

void ApiRequest::setDefaultTimeout(int ms)
{
    defaultTimeoutMs = ms;
}

void ApiRequest::setTimeoutText(const QString& text)
{
    timeoutText = text;
}

QUrl ApiRequest::methodUrl(const QString& method)
{
    return QUrl(Registry::instance()->values.value(RegistryKey::RealApiBaseUrl).toString() + method);
}

void ApiRequest::setQuery(QUrl& url, const QList<QPair<QString, QString>>& items)
{
    if (items.isEmpty()) {
        return;
    }
    QList<QPair<QString, QByteArray>> fields;
    for (const auto& item : items) {
        fields.append({item.first, percentEncoded(item.second)});
    }
    setEncodedQuery(url, fields);
}

void ApiRequest::setEncodedQuery(QUrl& url, const QList<QPair<QString, QByteArray>>& fields)
{
    if (fields.isEmpty()) {
        return;
    }
    // QUrlQuery would leave "+" raw, which the service reads as a blank.
    url.setQuery(QString::fromLatin1(formBody(fields)), QUrl::StrictMode);
}

QByteArray ApiRequest::percentEncoded(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

QList<QPair<QString, QByteArray>> ApiRequest::signedInFields()
{
    const QMap<QString, QVariant>& values = Registry::instance()->values;
    return {{QStringLiteral("api_key"), percentEncoded(values.value(RegistryKey::ApiKey).toString())},
        {QStringLiteral("auth_token"), percentEncoded(values.value(RegistryKey::AuthToken).toString())}};
}

QByteArray ApiRequest::formBody(const QList<QPair<QString, QByteArray>>& fields)
{
    QByteArray body;
    for (const auto& field : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += percentEncoded(field.first) + '=' + field.second;
    }
    return body;
}

bool ApiRequest::parseReply(const QString& response, QDomDocument& document)
{
    document = QDomDocument();
    // Qt 6 keeps what it read before a parse error; half a reply is no reply.
    if (response.isEmpty() || !document.setContent(response, false)) {
        document = QDomDocument();
        return false;
    }
    return true;
}

bool ApiRequest::replyOk(const QString& response)
{
    QDomDocument document;
    return parseReply(response, document)
        && document.documentElement().attribute(QStringLiteral("status")) == QLatin1String("ok");
}

QString ApiRequest::networkErrorText(int code)
{
    static const QHash<int, QString> texts = {
        {0, QStringLiteral("No error condition.")},
        {1, QStringLiteral("The remote server refused the connection.")},
        {2,
            QStringLiteral("The remote server closed the connection prematurely, before the entire reply was received "
                           "and processed.")},
        {3, QStringLiteral("The remote host name was not found.")},
        {4, QStringLiteral("The connection to the remote server timed out.")},
        {5, QStringLiteral("The operation was canceled via calls to abort() or close() before it was finished.")},
        {6, QStringLiteral("The SSL/TLS handshake failed and the encrypted channel could not be established.")},
        // Codes Qt added later; without a text an HTTP 500 would read "401".
        {8,
            QStringLiteral(
                "The connection was broken due to disconnection from the network or failure to start the network.")},
        {9, QStringLiteral("The background request is not currently allowed due to platform policy.")},
        {10, QStringLiteral("While following redirects, the maximum limit was reached.")},
        {11,
            QStringLiteral("While following redirects, the network access API detected a redirect from an encrypted "
                           "protocol (https) to an unencrypted one (http).")},
        {99, QStringLiteral("An unknown network-related error was detected.")},
        {101, QStringLiteral("The connection to the proxy server was refused.")},
        {102,
            QStringLiteral("The proxy server closed the connection prematurely, before the entire reply was received "
                           "and processed.")},
        {103, QStringLiteral("The proxy host name was not found.")},
        {104,
            QStringLiteral(
                "The connection to the proxy timed out or the proxy did not reply in time to the request sent.")},
        {105,
            QStringLiteral("The proxy requires authentication in order to honour the request but did not accept any "
                           "credentials offered.")},
        {199, QStringLiteral("An unknown proxy-related error was detected.")},
        {201, QStringLiteral("The access to the remote content was denied.")},
        {202, QStringLiteral("The operation requested on the remote content is not permitted.")},
        {203, QStringLiteral("The remote content was not found at the server.")},
        {204,
            QStringLiteral(
                "The remote server requires authentication to serve the content but the credentials provided "
                "were not accepted.")},
        {205,
            QStringLiteral("The request needed to be sent again, but this failed for example because the upload data "
                           "could not be read a second time.")},
        {206,
            QStringLiteral(
                "The request could not be completed due to a conflict with the current state of the resource.")},
        {207, QStringLiteral("The requested resource is no longer available at the server.")},
        {299, QStringLiteral("An unknown error related to the remote content was detected.")},
        {301, QStringLiteral("The Network Access API cannot honor the request because the protocol is not known.")},
        {302, QStringLiteral("The requested operation is invalid for this protocol.")},
        {399,
            QStringLiteral(
                "A breakdown in protocol was detected (parsing error, invalid or unexpected responses, etc.).")},
        {401,
            QStringLiteral(
                "The server encountered an unexpected condition which prevented it from fulfilling the request.")},
        {402, QStringLiteral("The server does not support the functionality required to fulfill the request.")},
        {403, QStringLiteral("The server is unable to handle the request at this time.")},
        {499, QStringLiteral("An unknown error related to the server response was detected.")},
    };
    return texts.value(code, QString::number(code));
}

bool ApiRequest::isInsecureBaseUrl(const QString& baseUrl)
{
    const QUrl url(baseUrl.trimmed());
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    const QHostAddress address(host);
    return address.isNull() || !address.isLoopback();
}

void ApiRequest::onError(QNetworkReply::NetworkError code)
{
    qDebug() << "on error. code: " << int(code);
    requestOk = false;
    // The reply's own error string holds the address, and with it the password
    // of a sign-in; only the fixed texts are shown.
    const QString text = networkErrorText(int(code));
    if (!silentNetwork) {
        showBox(QMessageBox::Warning, QStringLiteral("Network error"), text, QMessageBox::Close);
    }
    qDebug() << "network error: " << text;
}

void ApiRequest::onFinished()
{
    qDebug("on finished");
}

void ApiRequest::onDownloadProgress(qint64 bytesReceived, qint64 bytestTotal)
{
    qDebug() << "on download progress. received " << bytesReceived << ", total: " << bytestTotal;
}

void ApiRequest::onSslErrors(const QList<QSslError>& errors)
{
    Q_UNUSED(errors)
    qDebug("on ssl errors");
    requestOk = false;
}

void ApiRequest::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    qDebug() << "on upload progress. sent: " << bytesSent << ", total: " << bytesTotal;
}

void ApiRequest::onTimeout()
{
    timeoutHit = true;
    if (!silentNetwork) {
        showBox(QMessageBox::Warning, QStringLiteral("Network Error"), timeoutText, QMessageBox::Close);
    }
    qDebug("on timeout");
    requestOk = false;
}
