#include "service/ApiRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomNodeList>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include "core/Keys.h"
#include "core/Registry.h"
#include "service/SendOnceBody.h"
#include "service/ServiceBox.h"
#include "service/ServiceChange.h"

namespace {
ApiRequest::Result failure(bool told, const QString& title, const QString& text)
{
    ApiRequest::Result result;
    result.state = told ? CallOutcome::State::FailedTold : CallOutcome::State::FailedUntold;
    result.title = title;
    result.text = text;
    return result;
}

// Qt sends a request again by itself when its connection closes before any reply, after
// the service may have acted on it; a body that cannot be read twice forbids that.
QNetworkReply* postOnce(QNetworkAccessManager& network, QNetworkRequest& request, const QByteArray& body)
{
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new SendOnceBody(body);
    QNetworkReply* reply = network.post(request, device);
    // The reply reads from it to its end, as from the buffer of a post of bytes.
    device->setParent(reply);
    return reply;
}

// How much of a reply the network thread holds unread.
constexpr qint64 readChunkBytes = qint64(256) * 1024;

// What Qt's parser builds of a reply, in units of about 256 bytes of tree each
// (measured): an element, a run of text, a comment; an attribute is two, and
// the table in which an element keeps its attributes six more.
constexpr qint64 attributeWeight = 2;
constexpr qint64 attributeTableWeight = 6;

// One walk over the tags of a reply, counting what the parser would build of it.
struct ShapeScan
{
    const QChar* at;
    const QChar* const end;
    int depth = 0;
    qint64 weight = 0;
    bool inText = false;

    bool startsWith(QLatin1String word) const
    {
        return end - at >= word.size() && QStringView(at, word.size()) == word;
    }
    // Moves past the next `word` after `skip` characters; false when there is none.
    bool skipPast(qsizetype skip, QLatin1String word)
    {
        const qsizetype found = QStringView(at + skip, end - at - skip).indexOf(word);
        at = found < 0 ? end : at + skip + found + word.size();
        return found >= 0;
    }
    // Blanks between tags build nothing; any other character starts a text node.
    void text(QChar c)
    {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
            inText = true;
    }
    void endText()
    {
        weight += inText ? 1 : 0;
        inText = false;
    }
    // One tag at `at`; false for one that no reply holds.
    bool markup()
    {
        if (startsWith(QLatin1String("</"))) {
            --depth;
            return skipPast(2, QLatin1String(">"));
        }
        ++weight;
        if (startsWith(QLatin1String("<!--")))
            return skipPast(4, QLatin1String("-->"));
        if (startsWith(QLatin1String("<![CDATA[")))
            return skipPast(9, QLatin1String("]]>"));
        if (startsWith(QLatin1String("<?")))
            return skipPast(2, QLatin1String("?>"));
        // A document type could declare entities that nest or grow the tree.
        return !startsWith(QLatin1String("<!")) && startTag();
    }
    // An element's start tag: its attributes and its depth, a self-closed one's too.
    bool startTag()
    {
        int attributes = 0;
        QChar quote;
        const QChar* last = at;
        for (++at; at < end; ++at) {
            if (!quote.isNull()) {
                if (*at == quote)
                    quote = QChar();
            } else if (*at == QLatin1Char('"') || *at == QLatin1Char('\'')) {
                quote = *at;
            } else if (*at == QLatin1Char('=')) {
                ++attributes;
            } else if (*at == QLatin1Char('>')) {
                break;
            }
            last = at;
        }
        if (at == end || attributes > ApiRequest::maxReplyAttributes || depth + 1 > ApiRequest::maxReplyDepth)
            return false;
        if (*last != QLatin1Char('/'))
            ++depth;
        if (attributes > 0)
            weight += attributeTableWeight + attributes * attributeWeight;
        ++at;
        return true;
    }
};

// Calls whose answer is not in yet.
int awaiting = 0;

class Awaiting
{
public:
    Awaiting() { ++awaiting; }
    ~Awaiting() { --awaiting; }
    Awaiting(const Awaiting&) = delete;
    Awaiting& operator=(const Awaiting&) = delete;
};

// A failure's box opens inside the wait, yet the call has ended by then. True when the user saw it.
bool showEndedCallBox(const QString& title, const QString& text)
{
    --awaiting;
    const bool seen = ServiceBox::inform(nullptr, QMessageBox::Warning, title, text, QMessageBox::Close);
    ++awaiting;
    return seen;
}
} // namespace

int ApiRequest::defaultTimeoutMs = 20000;

ApiRequest::ApiRequest(QNetworkAccessManager* network, bool silent)
    : accessManager(network)
    , silentNetwork(silent)
{
}

// Reads a reply's bytes as they come, within the size limit, and ends the wait once the
// reply is in, failed, took too long or grew past the limit.
class ApiRequest::ReplyWait
{
public:
    ReplyWait(QNetworkReply* started, QByteArray& into)
        : reply(started)
        , bytes(into)
    {
        timer.setSingleShot(true);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [this] { take(); });
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [this] { take(); });
        QObject::connect(reply, &QNetworkReply::finished, &timer, &QTimer::stop);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::errorOccurred, &timer, &QTimer::stop);
        QObject::connect(reply, &QNetworkReply::errorOccurred, &loop, &QEventLoop::quit);
    }

    void take()
    {
        if (tooLarge) {
            return;
        }
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((declared.isValid() && declared.toLongLong() > maxReplyBytes)
            || bytes.size() + reply->bytesAvailable() > maxReplyBytes) {
            tooLarge = true;
            timer.stop();
            loop.quit();
            return;
        }
        bytes += reply->readAll();
    }

    QNetworkReply* const reply;
    QByteArray& bytes;
    QEventLoop loop;
    QTimer timer;
    bool tooLarge = false;
};

bool ApiRequest::transfer(
    QNetworkRequest& request, const QString& verb, const QByteArray& body, QByteArray& bytes, Result& failed)
{
    requestOk = true;
    timeoutHit = false;
    networkFailureTold = false;
    errorCode = QNetworkReply::NoError;
    httpStatus = 0;
    bytes.clear();
    if (!accessManager) {
        qWarning("web call made before the network start-up");
        requestOk = false;
        failed = failure(false, QStringLiteral("Network error"), QStringLiteral("The network is not started yet."));
        return false;
    }

    ReplyWait wait(startReply(request, verb, body), bytes);
    await(wait);
    if (requestOk && !wait.tooLarge && wait.reply->isFinished()) {
        wait.take();
    }
    httpStatus = wait.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    describeFailure(wait, failed);
    // Deleting a running reply aborts it; disconnected first, it reports no
    // "canceled" error of its own.
    wait.reply->disconnect();
    delete wait.reply;
    if (!requestOk) {
        bytes.clear();
    }
    return requestOk;
}

QNetworkReply* ApiRequest::startReply(QNetworkRequest& request, const QString& verb, const QByteArray& body)
{
    request.setRawHeader(QByteArrayLiteral("User-Agent"),
        Registry::instance()->values.value(RegistryKey::UserAgent).toString().toUtf8());
    // Qt 6 follows redirects by default, which would resend keys and tokens to
    // wherever the reply points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = verb.toLower() == QLatin1String("post") ? postOnce(*accessManager, request, body)
                                                                   : accessManager->get(request);
    // The network thread waits while this much is unread, so a reply is held
    // only as far as it is read here.
    reply->setReadBufferSize(readChunkBytes);
    return reply;
}

// NOLINTNEXTLINE(readability-make-member-function-const): the slots it connects change this call's state.
void ApiRequest::await(ReplyWait& wait)
{
    connect(wait.reply, &QNetworkReply::errorOccurred, this, &ApiRequest::onError);
    // The handshake error follows the SSL errors from the network thread; ending
    // the wait here would delete the reply before that error could be reported.
    connect(wait.reply, &QNetworkReply::sslErrors, this, &ApiRequest::onSslErrors);
    connect(&wait.timer, &QTimer::timeout, &wait.loop, &QEventLoop::quit);
    connect(&wait.timer, &QTimer::timeout, this, &ApiRequest::onTimeout);
    wait.timer.start(timeoutMs);
    const Awaiting answer;
    wait.loop.exec(QEventLoop::AllEvents);
    // A quit from elsewhere (the session's end) ends every event loop at once; a
    // change at the service is still waited for, within its time-out.
    while (ServiceChange::running() && requestOk && !wait.reply->isFinished() && wait.timer.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void ApiRequest::describeFailure(const ReplyWait& wait, Result& failed)
{
    if (requestOk && wait.tooLarge) {
        requestOk = false;
        qDebug() << "reply larger than" << maxReplyBytes << "bytes; not read";
        failed = failure(false, QStringLiteral("Network error"),
            lostAnswerText(QStringLiteral("The Korvi service sent an answer too large to read")));
        failed.answerLost = true;
        if (!silentNetwork
            && ServiceBox::inform(nullptr, QMessageBox::Warning, failed.title, failed.text, QMessageBox::Close)) {
            failed.state = CallOutcome::State::FailedTold;
        }
    } else if (requestOk && !wait.reply->isFinished()) {
        // The wait also ends when the program quits; an unfinished reply is no
        // answer, and nobody is to be kept by a box now (ServiceBox shows none).
        qDebug("request ended before its reply");
        requestOk = false;
        failed = failure(false, QStringLiteral("Network error"), QStringLiteral("The request ended before its reply."));
        failed.answerLost = true;
    } else if (!requestOk && timeoutHit) {
        failed = failure(networkFailureTold, QStringLiteral("Network Error"), timeoutBoxText());
        failed.timedOut = true;
        failed.answerLost = true;
    } else if (!requestOk) {
        failed = failure(networkFailureTold, QStringLiteral("Network error"), networkErrorBoxText());
        failed.answerLost = closedBeforeReply();
    }
}

ApiRequest::Result ApiRequest::send(
    QNetworkRequest& request, const QString& verb, const QByteArray& body, bool silentApiErrors)
{
    Result result;
    QByteArray bytes;
    if (!transfer(request, verb, body, bytes, result)) {
        return result;
    }
    // A byte-order mark before the XML is no part of the answer.
    const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
    if (bytes.startsWith(byteOrderMark))
        bytes.remove(0, byteOrderMark.size());
    result.reply = QString::fromLatin1(bytes);
    bytes = QByteArray();
    result.title = QStringLiteral("Error");
    if (!parseReply(result.reply, result.document)) {
        // A redirect says where to go, not what was done.
        result.answerLost = httpStatus < 300;
        result.text = QStringLiteral("The Korvi service sent an answer that could not be read.");
        if (result.answerLost)
            result.text = lostAnswerText(result.text);
        return result;
    }
    const QString status = result.root().attribute(QStringLiteral("status"));
    if (status == QLatin1String("ok")) {
        result.state = CallOutcome::State::Ok;
        result.title.clear();
        return result;
    }
    if (isError(result.document, result.errorCode, result.errorMessage)) {
        result.errorReply = true;
        result.title = QStringLiteral("Korvi API Error");
        result.text = QStringLiteral("Code: ") + result.errorCode + QStringLiteral("\nMessage: ") + result.errorMessage;
        if (!silentApiErrors
            && ServiceBox::inform(nullptr, QMessageBox::Critical, result.title, result.text, QMessageBox::Ok)) {
            result.state = CallOutcome::State::FailedTold;
        }
        return result;
    }
    result.text = QStringLiteral("The Korvi service did not confirm the call.");
    return result;
}

ApiRequest::Result ApiRequest::signedInCall(const QString& method, bool post,
    const QList<QPair<QString, QByteArray>>& fields, bool silentApiErrors, const QString& lostAnswerNote)
{
    QList<QPair<QString, QByteArray>> all = signedInFields();
    all += fields;
    QUrl url = methodUrl(method);
    QByteArray body;
    if (post) {
        body = formBody(all);
    } else {
        setEncodedQuery(url, all);
    }
    QNetworkRequest request(url);
    if (post)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    ApiRequest api(Registry::instance()->networkManager, false);
    api.setLostAnswerNote(lostAnswerNote);
    return api.send(request, post ? QStringLiteral("post") : QStringLiteral("get"), body, silentApiErrors);
}

bool ApiRequest::awaitingAnswer()
{
    return awaiting > 0;
}

bool ApiRequest::isError(const QDomDocument& document, QString& code, QString& message)
{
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

void ApiRequest::setLostAnswerNote(const QString& note)
{
    lostAnswerNote = note;
}

QString ApiRequest::lostAnswerText(const QString& text) const
{
    return lostAnswerNote.isEmpty() ? text : text + QStringLiteral("\n\n") + lostAnswerNote;
}

QString ApiRequest::timeoutBoxText() const
{
    return lostAnswerText(lostAnswerNote.isEmpty()
            ? QStringLiteral("Connection Timeout")
            : QStringLiteral("Connection Timeout\n\nKorvi did not answer in time."));
}

bool ApiRequest::closedBeforeReply() const
{
    // The request reached the service, which may have acted on it before the connection went.
    return errorCode == QNetworkReply::RemoteHostClosedError;
}

QString ApiRequest::networkErrorBoxText() const
{
    const QString text = networkErrorText(int(errorCode));
    return closedBeforeReply() ? lostAnswerText(text) : text;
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

bool ApiRequest::withinShape(const QString& text)
{
    // A scan of the tags alone: the parser takes seconds for one element of
    // tens of thousands of attributes, minutes for a deep enough tree, and a
    // gigabyte for a reply of millions of small elements.
    ShapeScan scan {text.constData(), text.constData() + text.size()};
    while (scan.at < scan.end) {
        if (*scan.at != QLatin1Char('<')) {
            scan.text(*scan.at);
            ++scan.at;
            continue;
        }
        scan.endText();
        if (!scan.markup())
            return false;
    }
    scan.endText();
    return scan.weight <= maxReplyWeight;
}

bool ApiRequest::parseReply(const QString& response, QDomDocument& document)
{
    document = QDomDocument();
    // Qt 6 keeps what it read before a parse error; half a reply is no reply.
    if (response.isEmpty() || !withinShape(response) || !document.setContent(response, false)) {
        document = QDomDocument();
        return false;
    }
    return true;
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
    // Qt asks to send a post again only when its connection closed before any reply.
    errorCode = code == QNetworkReply::ContentReSendError ? QNetworkReply::RemoteHostClosedError : code;
    // The reply's own error string holds the address, and with it the password
    // of a sign-in; only the fixed texts are shown.
    const QString text = networkErrorBoxText();
    if (!silentNetwork) {
        networkFailureTold = showEndedCallBox(QStringLiteral("Network error"), text);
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
        networkFailureTold = showEndedCallBox(QStringLiteral("Network Error"), timeoutBoxText());
    }
    qDebug("on timeout");
    requestOk = false;
}
