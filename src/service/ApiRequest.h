#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSslError>
#include <QString>
#include <QUrl>

class QDomDocument;
class QNetworkAccessManager;
class QNetworkRequest;

// One call of the Korvi web service: sends the request, waits for the reply in
// a nested event loop (the window stays usable) and reports failures in boxes.
// Made on the caller's stack for one call:
//
//     QUrl url = ApiRequest::methodUrl("korvi.test.null");
//     ApiRequest::setQuery(url, {{"api_key", key}});
//     QNetworkRequest request(url);
//     ApiRequest api(Registry::instance()->networkManager, false);
//     QString response;
//     if (api.makeRequest(request, "get", QByteArray(), response, false) && ApiRequest::replyOk(response)) ...
//
// A POST sets Content-Type "application/x-www-form-urlencoded" and passes
// formBody({{"api_key", percentEncoded(key)}, {"entry_id", QByteArray::number(id)}, ...}).
class ApiRequest : public QObject
{
    Q_OBJECT

public:
    ApiRequest(QNetworkAccessManager* accessManager, bool silentNetwork);

    // True when the reply ended normally; `response` then holds its whole body,
    // one character per byte. False after a transport failure (a box unless
    // silentNetwork, and `response` empty) or after an API error shown in a box
    // (unless silentApiErrors; `response` holds the error reply).
    bool makeRequest(
        QNetworkRequest& request, const QString& verb, const QByteArray& body, QString& response, bool silentApiErrors);
    // Whether `text` is an error reply; fills code and message from its first
    // "error" element. A text that is not XML in full is no error reply.
    static bool isError(const QString& text, QString& code, QString& message);
    void setTimeout(int ms);
    // The time-out every request starts with (20000 ms); tests shorten it.
    static void setDefaultTimeout(int ms);
    // The time-out box's text, for a call whose time-out leaves its effect unknown.
    void setTimeoutText(const QString& text);
    // Whether the last request ended by its time-out.
    bool timedOut() const { return timeoutHit; }

    // The base address of the web API followed by the method name.
    static QUrl methodUrl(const QString& method);
    // Sets the query of `url` from the pairs in order, every byte outside
    // letters, digits and "-._~" percent-encoded, so "+" arrives as "+".
    static void setQuery(QUrl& url, const QList<QPair<QString, QString>>& items);
    // The same from fields whose values are encoded already (percentEncoded,
    // signedInFields); they go out as they stand, never encoded a second time.
    static void setEncodedQuery(QUrl& url, const QList<QPair<QString, QByteArray>>& fields);
    // A value's UTF-8 bytes percent-encoded for a form body.
    static QByteArray percentEncoded(const QString& value);
    // The signed-in user's "api_key" and "auth_token" as the first fields of a form, encoded:
    // an "&" or "+" in them cannot split or change the form.
    static QList<QPair<QString, QByteArray>> signedInFields();
    // "key=value&..." in order; the values are taken as they stand.
    static QByteArray formBody(const QList<QPair<QString, QByteArray>>& fields);
    // Parses a response in full. A text that is empty or not XML in full gives
    // false and leaves `document` empty.
    static bool parseReply(const QString& response, QDomDocument& document);
    // Whether the response parses in full and its root's status is exactly "ok".
    static bool replyOk(const QString& response);
    // The message of a network error code, as the error box shows it.
    static QString networkErrorText(int code);
    // A plain-http address to anywhere but this machine sends keys, tokens and
    // passwords readable on the way.
    static bool isInsecureBaseUrl(const QString& baseUrl);

public Q_SLOTS:
    void onError(QNetworkReply::NetworkError code);
    void onFinished();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytestTotal);
    void onSslErrors(const QList<QSslError>& errors);
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onTimeout();

private:
    QNetworkAccessManager* accessManager = nullptr;
    static int defaultTimeoutMs;
    int timeoutMs = defaultTimeoutMs;
    bool requestOk = true;
    bool timeoutHit = false;
    bool silentNetwork = false;
    QString timeoutText = QStringLiteral("Connection Timeout");
};
