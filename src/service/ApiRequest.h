#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSslError>
#include <QString>
#include <QUrl>

#include "service/CallOutcome.h"

class QNetworkAccessManager;
class QNetworkRequest;

// One call of the Korvi web service: sends the request, waits for the reply in
// a nested event loop (the window stays usable), reads the reply within limits
// no real answer reaches, parses it once and reports failures in boxes. Made
// on the caller's stack for one call:
//
//     QUrl url = ApiRequest::methodUrl("korvi.test.null");
//     ApiRequest::setQuery(url, {{"api_key", key}});
//     QNetworkRequest request(url);
//     ApiRequest api(Registry::instance()->networkManager, false);
//     const ApiRequest::Result result = api.send(request, "get", QByteArray(), false);
//     if (result.ok()) ... result.root() ...
//
// A call of the signed-in user goes through signedInCall(), which adds the
// key and token and posts the form or puts it in the query.
class ApiRequest : public QObject
{
    Q_OBJECT

public:
    // How a call ended (CallOutcome: ok, failed and told, failed and not told), with what
    // the caller may read of the reply. A failure's `title` and `text` say what went wrong.
    struct Result : CallOutcome
    {
        // No answer within the time-out: the call may have taken effect all the same.
        bool timedOut = false;
        // The request went out, but no answer came that could be read: the time-out, a
        // connection closed before the reply, or a reply too large, cut short or not XML.
        // A call that changes something may have taken effect all the same.
        bool answerLost = false;
        // The service answered with status "error": it refused the call.
        bool errorReply = false;
        // The code and message of an error reply; empty when the service gave none.
        QString errorCode;
        QString errorMessage;
        // The reply, one character per byte, and that reply parsed: set when
        // a reply within the limits parsed in full, an error reply as well.
        QString reply;
        QDomDocument document;

        QDomElement root() const { return document.documentElement(); }
    };

    // No real answer of the service comes near these: a projects document of
    // thousands of tasks is a few MiB, and the format nests 8 levels deep with
    // about a dozen attributes an element.
    static constexpr qint64 maxReplyBytes = qint64(16) * 1024 * 1024;
    static constexpr int maxReplyDepth = 16;
    static constexpr int maxReplyAttributes = 64;
    // What a reply may make the parser build, about 256 bytes of tree a unit:
    // one for each element, run of text or comment, two for each attribute and
    // six for an element's table of attributes. The largest real answer, a
    // projects document of 50,000 tasks, weighs 1.15 million.
    static constexpr qint64 maxReplyWeight = 1400000;

    ApiRequest(QNetworkAccessManager* network, bool silent);

    // Ok when the reply parsed and its root's status is exactly "ok". A
    // transport failure, a time-out and a reply too large to read are shown
    // unless silentNetwork, an error reply unless silentApiErrors, and the
    // result is told once the user has seen that box; a reply that does not
    // parse or says anything but "ok" is left untold to the caller.
    // A post changes something at the service and is sent once only: when its
    // connection closes before the reply, the answer is lost (`answerLost`).
    // A get only reads, and the network stack may send it again.
    Result send(QNetworkRequest& request, const QString& verb, const QByteArray& body, bool silentApiErrors);
    // A call of the signed-in user: "api_key" and "auth_token", then `fields`
    // (values encoded already), posted as a form or sent in the query. A
    // `lostAnswerNote` is added to whatever tells of a lost answer.
    static Result signedInCall(const QString& method, bool post, const QList<QPair<QString, QByteArray>>& fields,
        bool silentApiErrors = false, const QString& lostAnswerNote = QString());

    // Whether a call waits for its answer; its boxes do not count, as the answer is in then.
    static bool awaitingAnswer();
    void setTimeout(int ms);
    // The time-out every request starts with (20000 ms); tests shorten it.
    static void setDefaultTimeout(int ms);
    // Added to every box and text that tells of a lost answer, for a call whose
    // effect is then unknown: what the user is to do about it.
    void setLostAnswerNote(const QString& note);
    // Whether the last request ended by its time-out.
    bool timedOut() const { return timeoutHit; }
    // Whether the last request's reply came in and was read to its end, whatever it says.
    bool replyRead() const { return requestOk; }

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
    // Parses a response in full. A text that is empty, not XML in full, or of
    // a shape no reply has (nested, attributed or weighing past the limits, a
    // document type) gives false and leaves `document` empty; the shape is checked
    // before any tree is built.
    static bool parseReply(const QString& response, QDomDocument& document);
    // The message of a network error code, as the error box shows it.
    static QString networkErrorText(int code);
    // A plain-http address to anywhere but this machine sends keys, tokens and
    // passwords readable on the way.
    static bool isInsecureBaseUrl(const QString& baseUrl);

public Q_SLOTS:
    void onError(QNetworkReply::NetworkError code);
    // Never connected: the wait ends on the reply's own finished signal.
    void onFinished();
    // Never connected: no call shows its progress.
    void onDownloadProgress(qint64 bytesReceived, qint64 bytestTotal);
    void onSslErrors(const QList<QSslError>& errors);
    // Never connected: no call shows its progress.
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onTimeout();

private:
    class ReplyWait;

    // Sends and reads the reply's bytes; false after a failure, which `failed` then describes.
    bool transfer(
        QNetworkRequest& request, const QString& verb, const QByteArray& body, QByteArray& bytes, Result& failed);
    // Sends the request as it is to go out: with the program's name and no redirect followed.
    QNetworkReply* startReply(QNetworkRequest& request, const QString& verb, const QByteArray& body);
    // Waits for the reply in an event loop of its own, within the time-out.
    void await(ReplyWait& wait);
    // What went wrong with a reply that was not read to its end; nothing for one that was.
    void describeFailure(const ReplyWait& wait, Result& failed);
    // Whether a parsed reply is an error reply; fills code and message from its first "error" element.
    static bool isError(const QDomDocument& document, QString& code, QString& message);
    // Whether the text keeps within the depth, attribute and weight limits and holds no document type.
    static bool withinShape(const QString& text);
    // A text telling of a lost answer, with the caller's note.
    QString lostAnswerText(const QString& text) const;
    QString timeoutBoxText() const;
    // Whether the last request's network error came after the request had gone out.
    bool closedBeforeReply() const;
    QString networkErrorBoxText() const;

    QNetworkAccessManager* accessManager = nullptr;
    static int defaultTimeoutMs;
    int timeoutMs = defaultTimeoutMs;
    bool requestOk = true;
    bool timeoutHit = false;
    // Whether the user saw the box of the last request's network error or time-out.
    bool networkFailureTold = false;
    QNetworkReply::NetworkError errorCode = QNetworkReply::NoError;
    // The last reply's HTTP status; 0 when none came.
    int httpStatus = 0;
    bool silentNetwork = false;
    QString lostAnswerNote;
};
