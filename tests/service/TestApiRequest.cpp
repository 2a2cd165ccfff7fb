#include <QDomDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "KorviServiceFixture.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxes.h"
#include "MessageCapture.h"
#include "WebCall.h"
#include "core/Registry.h"
#include "service/ApiRequest.h"
#include "service/ServiceChange.h"

using Failure = KorviService::Failure;
using Fields = QList<QPair<QString, QByteArray>>;

// The id of the entry a test books after signing in: the sign-in's token takes 1000.
const QByteArray bookedEntry = QByteArrayLiteral("1001");

Q_DECLARE_METATYPE(CallOutcome::State)

// Every request and failure path of the web call, against the service stand-in.
class TestApiRequest : public QObject
{
    Q_OBJECT

private:
    static QNetworkAccessManager* manager() { return Registry::instance()->networkManager; }

    static QNetworkRequest request(const QString& method, const QList<QPair<QString, QString>>& query = {})
    {
        QUrl url = ApiRequest::methodUrl(method);
        ApiRequest::setQuery(url, query);
        return QNetworkRequest(url);
    }

    static QNetworkRequest formRequest(const QString& method)
    {
        QNetworkRequest result(ApiRequest::methodUrl(method));
        result.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        return result;
    }

    // One call, with the stand-in failing `method` as told.
    static TestSupport::WebCall callMade(
        const QString& method, bool silentNetwork = false, bool silentApiErrors = false, int timeoutMs = 20000)
    {
        QNetworkRequest get = request(method, {{QStringLiteral("api_key"), QStringLiteral("K")}});
        ApiRequest api(manager(), silentNetwork);
        api.setTimeout(timeoutMs);
        return TestSupport::call(api, get, QStringLiteral("get"), QByteArray(), silentApiErrors);
    }
    // Whether it ended normally; `response` gets the reply.
    static bool call(const QString& method, QString& response, bool silentNetwork = false, bool silentApiErrors = false,
        int timeoutMs = 20000)
    {
        const TestSupport::WebCall made = callMade(method, silentNetwork, silentApiErrors, timeoutMs);
        response = made.result.reply;
        return made.ended;
    }
    // `text` as the stand-in's answer, read as every reply is read.
    ApiRequest::Result readReply(const QString& text)
    {
        korvi->service().failWithBody(QStringLiteral("korvi.test.null"), text.toLatin1());
        return callMade(QStringLiteral("korvi.test.null"), true, true).result;
    }

    KorviServiceFixture* korvi = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        Registry::instance()->values[QStringLiteral("UserAgent")] = QStringLiteral("KorviDesk/1.0.10 Linux");
    }

    void init()
    {
        korvi = new KorviServiceFixture;
        QVERIFY(korvi->start());
    }

    void cleanup()
    {
        delete korvi;
        korvi = nullptr;
    }

    void getSendsEveryValueAsTyped_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plus") << QStringLiteral("a+b");
        QTest::newRow("percent") << QStringLiteral("x%41y");
        QTest::newRow("delimiters") << QStringLiteral("p&q=r#s?t/u");
        QTest::newRow("blanks") << QStringLiteral(" two  words ");
        QTest::newRow("non-ASCII") << QStringLiteral("Jürgen €");
        QTest::newRow("empty") << QString();
    }

    void getSendsEveryValueAsTyped()
    {
        QFETCH(QString, value);
        QNetworkRequest get = request(QStringLiteral("korvi.auth.login"),
            {{QStringLiteral("email"), value}, {QStringLiteral("password"), value}});
        ApiRequest api(manager(), false);
        QVERIFY(TestSupport::call(api, get, QStringLiteral("get"), QByteArrayLiteral("ignored"), true).ended);

        const KorviService::Request sent = korvi->lastRequest();
        QCOMPARE(sent.verb, QByteArray("GET"));
        QCOMPARE(sent.path, QByteArray("/service/korvi.auth.login"));
        const QByteArray encoded = QUrl::toPercentEncoding(value);
        QCOMPARE(sent.rawQuery, QByteArray("email=" + encoded + "&password=" + encoded));
        QCOMPARE(sent.keys(), QStringList({QStringLiteral("email"), QStringLiteral("password")}));
        QCOMPARE(sent.value(QStringLiteral("password")), value);
        QVERIFY(sent.rawBody.isEmpty());
        QVERIFY(sent.header("Content-Type").isEmpty());
        QCOMPARE(sent.header("User-Agent"), QByteArray("KorviDesk/1.0.10 Linux"));
    }

    void postSendsTheBodyAsGiven()
    {
        const QString token = korvi->signIn();
        QVERIFY(token.contains(QLatin1Char('+')) && token.contains(QLatin1Char('/')));
        const QByteArray body = ApiRequest::formBody({
            {QStringLiteral("api_key"), ApiRequest::percentEncoded(KorviServiceFixture::demoApiKey())},
            {QStringLiteral("auth_token"), ApiRequest::percentEncoded(token)},
            {QStringLiteral("entry_id"), QByteArrayLiteral("77")},
            {QStringLiteral("start"), QByteArrayLiteral("2024-01-02 10:00:00")},
            {QStringLiteral("end"), QByteArrayLiteral("2024-01-02 11:00:00")},
        });
        QNetworkRequest post = formRequest(QStringLiteral("korvi.entries.update"));
        ApiRequest api(manager(), false);
        BoxRecorder boxes;
        // Entry 77 does not exist: the reply is an error, shown and failed.
        QVERIFY(!TestSupport::call(api, post, QStringLiteral("POST"), body, false).ended);

        const KorviService::Request sent = korvi->lastRequest();
        QCOMPARE(sent.verb, QByteArray("POST"));
        QCOMPARE(sent.rawBody, body);
        QVERIFY(sent.rawQuery.isEmpty());
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(sent.value(QStringLiteral("auth_token")), token);
        QCOMPARE(sent.value(QStringLiteral("start")), QStringLiteral("2024-01-02 10:00:00"));
        QCOMPARE(boxes.titles(), QStringList(QStringLiteral("Korvi API Error")));
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("Code: 104\nMessage: No such entry"));
    }

    void percentEncodingOfFreeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("blanks and ampersand") << QStringLiteral("A & B") << QByteArray("A%20%26%20B");
        QTest::newRow("plus and equals") << QStringLiteral("1+1=2") << QByteArray("1%2B1%3D2");
        QTest::newRow("unreserved stay") << QStringLiteral("a-b.c_d~e") << QByteArray("a-b.c_d~e");
        QTest::newRow("non-ASCII") << QStringLiteral("é") << QByteArray("%C3%A9");
        QTest::newRow("percent") << QStringLiteral("100%") << QByteArray("100%25");
    }

    void percentEncodingOfFreeText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, wire);
        QCOMPARE(ApiRequest::percentEncoded(text), wire);
    }

    void verbOtherThanPostSendsGet_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("post") << QStringLiteral("post") << QByteArray("POST");
        QTest::newRow("Post") << QStringLiteral("Post") << QByteArray("POST");
        QTest::newRow("get") << QStringLiteral("get") << QByteArray("GET");
        QTest::newRow("put") << QStringLiteral("put") << QByteArray("GET");
    }

    void verbOtherThanPostSendsGet()
    {
        QFETCH(QString, verb);
        QFETCH(QByteArray, sent);
        QNetworkRequest any = formRequest(QStringLiteral("korvi.test.null"));
        ApiRequest api(manager(), true);
        TestSupport::call(api, any, verb, QByteArrayLiteral("api_key=K"), true);
        QCOMPARE(korvi->lastRequest().verb, sent);
        QCOMPARE(korvi->lastRequest().rawBody.isEmpty(), sent == "GET");
    }

    void okReplyIsHandedBackByteForByte()
    {
        const QString token = korvi->signIn();
        QNetworkRequest get = request(QStringLiteral("korvi.projects.findByUser"),
            {{QStringLiteral("api_key"), KorviServiceFixture::demoApiKey()}, {QStringLiteral("auth_token"), token},
                {QStringLiteral("user_id"), QStringLiteral("5")},
                {QStringLiteral("include_task_lists"), QStringLiteral("1")},
                {QStringLiteral("include_tasks"), QStringLiteral("1")}});
        ApiRequest api(manager(), false);
        const TestSupport::WebCall made = TestSupport::call(api, get, QStringLiteral("get"), QByteArray(), false);
        QVERIFY(made.ended);
        QVERIFY(made.result.ok());
        const QString response = made.result.reply;
        // One character per byte: the UTF-8 names come back when re-read.
        QVERIFY(!response.contains(QStringLiteral("Интранет")));
        QVERIFY(QString::fromUtf8(response.toLatin1()).contains(QStringLiteral("Интранет")));
    }

    void apiErrorReply_data()
    {
        QTest::addColumn<bool>("silentApiErrors");
        QTest::newRow("shown") << false;
        QTest::newRow("silent") << true;
    }

    void apiErrorReply()
    {
        QFETCH(bool, silentApiErrors);
        const QString message = QStringLiteral("Schlüssel <b>ungültig</b>");
        korvi->service().failWithApiError(QStringLiteral("korvi.test.null"), QStringLiteral("42"), message);
        BoxRecorder boxes;
        const TestSupport::WebCall made = callMade(QStringLiteral("korvi.test.null"), false, silentApiErrors);
        QCOMPARE(made.ended, silentApiErrors);
        QVERIFY(made.result.errorReply);
        QCOMPARE(made.result.errorCode, QStringLiteral("42"));
        QCOMPARE(made.result.errorMessage, message);
        if (silentApiErrors) {
            QVERIFY(boxes.boxes().isEmpty());
            return;
        }
        QCOMPARE(boxes.boxes().size(), 1);
        const BoxRecorder::Box& box = boxes.boxes().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Korvi API Error"));
        QCOMPARE(box.text, QStringLiteral("Code: 42\nMessage: ") + message);
        QCOMPARE(box.textFormat, Qt::PlainText);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void errorReplyIsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("ok") << QStringLiteral("<rsp status=\"ok\"/>") << false << QString() << QString();
        QTest::newRow("error") << QStringLiteral("<rsp status=\"error\"><error code=\"7\" message=\"m\"/></rsp>")
                               << true << "7"
                               << "m";
        QTest::newRow("any root") << QStringLiteral("<x status=\"error\"><a><error code=\"1\" message=\"n\"/></a></x>")
                                  << true << "1"
                                  << "n";
        QTest::newRow("upper case") << QStringLiteral("<rsp status=\"ERROR\"><error code=\"7\" message=\"m\"/></rsp>")
                                    << false << QString() << QString();
        QTest::newRow("failed") << QStringLiteral("<rsp status=\"failed\"/>") << false << QString() << QString();
        QTest::newRow("no error element")
            << QStringLiteral("<rsp status=\"error\"/>") << true << QString() << QString();
        QTest::newRow("two errors") << QStringLiteral(
            "<rsp status=\"error\"><error code=\"1\" message=\"a\"/><error code=\"2\" message=\"b\"/></rsp>")
                                    << true << "1"
                                    << "a";
        QTest::newRow("no code") << QStringLiteral("<rsp status=\"error\"><error message=\"a\"/></rsp>") << true << ""
                                 << "a";
        QTest::newRow("empty") << QString() << false << QString() << QString();
        QTest::newRow("not XML") << QStringLiteral("garbage") << false << QString() << QString();
        QTest::newRow("truncated") << QStringLiteral("<rsp status=\"error\"><error code=\"1\" message=\"a\"/>") << false
                                   << QString() << QString();
    }

    // An error reply's code and message come from its first "error" element; nothing else is read as one.
    void errorReplyIsRead()
    {
        QFETCH(QString, text);
        QFETCH(bool, error);
        const ApiRequest::Result result = readReply(text);
        QCOMPARE(result.errorReply, error);
        QTEST(result.errorCode, "code");
        QTEST(result.errorMessage, "message");
    }

    void onlyStatusOkIsOk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << QStringLiteral("<?xml version=\"1.0\"?><rsp status=\"ok\"><a/></rsp>") << true;
        QTest::newRow("upper case") << QStringLiteral("<rsp status=\"OK\"/>") << false;
        QTest::newRow("truncated") << QStringLiteral("<rsp status=\"ok\"><projects><project id=\"4") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("not XML") << QStringLiteral("<<<") << false;
    }

    void onlyStatusOkIsOk()
    {
        QFETCH(QString, text);
        QTEST(readReply(text).ok(), "ok");
    }

    void transportFailure_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        const QString network = QStringLiteral("Network error");
        QTest::newRow("HTTP 404") << int(Failure::Http404) << false << network
                                  << QStringLiteral("The remote content was not found at the server.") << 203;
        QTest::newRow("HTTP 500") << int(Failure::Http500) << false << network
                                  << QStringLiteral("The server encountered an unexpected condition which prevented it "
                                                    "from fulfilling the request.")
                                  << 401;
        QTest::newRow("closed connection")
            << int(Failure::CloseConnection) << false << network
            << QStringLiteral("The remote server closed the connection prematurely, before the entire reply was "
                              "received and processed.")
            << 2;
        QTest::newRow("no reply") << int(Failure::NoReply) << false << QStringLiteral("Network Error")
                                  << QStringLiteral("Connection Timeout") << -1;
        QTest::newRow("HTTP 500, silent") << int(Failure::Http500) << true << QString() << QString() << 401;
        QTest::newRow("no reply, silent") << int(Failure::NoReply) << true << QString() << QString() << -1;
    }

    void transportFailure()
    {
        QFETCH(int, mode);
        QFETCH(bool, silent);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, code);
        korvi->service().fail(QStringLiteral("korvi.test.null"), Failure(mode));
        BoxRecorder boxes;
        MessageCapture log;
        QString response = QStringLiteral("stale");
        QVERIFY(!call(QStringLiteral("korvi.test.null"), response, silent, false, 300));
        QVERIFY(response.isEmpty());
        // A cancelled reply must not add a box of its own afterwards.
        QTest::qWait(100);
        if (silent) {
            QVERIFY(boxes.boxes().isEmpty());
        } else {
            QCOMPARE(boxes.titles(), QStringList(title));
            QCOMPARE(boxes.boxes().first().text, text);
            QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
            QCOMPARE(boxes.boxes().first().buttons, QMessageBox::StandardButtons(QMessageBox::Close));
        }
        if (code < 0) {
            QVERIFY(log.contains(QStringLiteral("on timeout")));
        } else {
            QVERIFY(log.contains(QStringLiteral("on error. code:  ") + QString::number(code)));
            QVERIFY(log.contains(QStringLiteral("network error:  \"") + ApiRequest::networkErrorText(code)));
        }
    }

    // A call that changes the service reaches it once. When the connection closes before the
    // reply, the answer is lost and the service may have acted: nothing sends the call again.
    // A read may go again.
    void changeReachesTheServiceOnce_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("post");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("acted");
        const QList<QPair<QString, Fields>> changes = {
            {QStringLiteral("korvi.entries.addBulk"),
                {{"date", "2026-03-09"}, {"duration", "60"}, {"task_id", "500"}, {"description", "Report"}}},
            {QStringLiteral("korvi.entries.update"),
                {{"entry_id", bookedEntry}, {"start", "2026-03-09%2009%3A00%3A00"},
                    {"end", "2026-03-09%2009%3A30%3A00"}}},
            {QStringLiteral("korvi.entries.delete"), {{"entry_id", bookedEntry}}},
            {QStringLiteral("korvi.tasks.add"), {{"project_id", "42"}, {"tasklist_id", "100"}, {"name", "Icons"}}},
            {QStringLiteral("korvi.tasklists.add"), {{"project_id", "42"}, {"name", "Print"}}},
            {QStringLiteral("korvi.tasks.update"), {{"task_id", "500"}, {"name", "Wireframes"}}},
        };
        for (const auto& change : changes) {
            const QByteArray name = change.first.toLatin1();
            QTest::newRow(name + ", closed before the reply")
                << change.first << true << change.second << int(Failure::CloseConnection) << 1 << false << false;
            QTest::newRow(name + ", closed after the call took effect")
                << change.first << true << change.second << int(Failure::CloseAfterActing) << 1 << false << true;
        }
        QTest::newRow("korvi.entries.getInfo, closed before the reply")
            << QStringLiteral("korvi.entries.getInfo") << false << Fields {{"entry_id", bookedEntry}}
            << int(Failure::CloseConnection) << 2 << true << false;
    }

    void changeReachesTheServiceOnce()
    {
        QFETCH(QString, method);
        QFETCH(bool, post);
        QFETCH(Fields, fields);
        QFETCH(int, mode);
        QFETCH(bool, ok);
        QFETCH(bool, acted);
        QVERIFY(!korvi->signIn().isEmpty());
        const QByteArray booked = korvi->service().state().call(QStringLiteral("korvi.entries.addBulk"), "POST",
            {{"api_key", KorviServiceFixture::demoApiKey()},
                {"auth_token", Registry::instance()->values.value(QStringLiteral("AuthToken")).toString()},
                {"date", "2026-03-09"}, {"duration", "600"}, {"task_id", "500"}});
        QVERIFY2(booked.contains("<entry id=\"" + bookedEntry + "\""), booked.constData());
        // A read first leaves a kept-alive connection to the service, as in the program.
        QString response;
        QVERIFY(call(QStringLiteral("korvi.test.null"), response));
        korvi->service().fail(method, Failure(mode), 1);
        const QJsonObject before = korvi->state();
        BoxRecorder boxes;

        const ApiRequest::Result result = ApiRequest::signedInCall(method, post, fields);
        QTEST(int(korvi->requests(method).size()), "sent");
        QCOMPARE(result.ok(), ok);
        // What the first request alone makes of the service's data.
        ServiceState once;
        once.load(before);
        once.call(method, post ? "POST" : "GET", korvi->requests(method).first().pairs);
        QCOMPARE(korvi->state(), acted ? once.dump() : before);
        if (ok)
            return;
        QVERIFY(result.answerLost);
        QTRY_COMPARE(boxes.titles(), QStringList(QStringLiteral("Network error")));
        QVERIFY2(boxes.boxes().first().text.startsWith(ApiRequest::networkErrorText(2)),
            qPrintable(boxes.boxes().first().text));
    }

    // A failed call counts as told only when the user saw its box: not while the program
    // ends (no box is shown then), not when the end closed the box, not when it was silent.
    void failureIsToldOnlyWhenItsBoxWasSeen_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("silentNetwork");
        QTest::addColumn<int>("endAt");
        QTest::addColumn<CallOutcome::State>("state");
        QTest::addColumn<int>("boxes");
        const int never = 0;
        const int before = 1;
        const int atTheBox = 2;
        const auto told = CallOutcome::State::FailedTold;
        const auto untold = CallOutcome::State::FailedUntold;
        QTest::newRow("error reply") << int(Failure::ApiError) << false << never << told << 1;
        QTest::newRow("error reply while ending") << int(Failure::ApiError) << false << before << untold << 0;
        QTest::newRow("error reply, closed by the end") << int(Failure::ApiError) << false << atTheBox << untold << 1;
        QTest::newRow("network error") << int(Failure::Http500) << false << never << told << 1;
        QTest::newRow("network error while ending") << int(Failure::Http500) << false << before << untold << 0;
        QTest::newRow("network error, closed by the end") << int(Failure::Http500) << false << atTheBox << untold << 1;
        QTest::newRow("network error, silent") << int(Failure::Http500) << true << never << untold << 0;
        QTest::newRow("time-out") << int(Failure::NoReply) << false << never << told << 1;
        QTest::newRow("time-out while ending") << int(Failure::NoReply) << false << before << untold << 0;
        QTest::newRow("not started") << -1 << false << never << untold << 0;
        QTest::newRow("not xml") << int(Failure::Garbage) << false << never << untold << 0;
    }
    void failureIsToldOnlyWhenItsBoxWasSeen()
    {
        QFETCH(int, mode);
        QFETCH(bool, silentNetwork);
        QFETCH(int, endAt);
        QFETCH(CallOutcome::State, state);
        QFETCH(int, boxes);
        if (mode == int(Failure::ApiError))
            korvi->service().failWithApiError(
                QStringLiteral("korvi.test.null"), QStringLiteral("7"), QStringLiteral("no"));
        else if (mode >= 0)
            korvi->service().fail(QStringLiteral("korvi.test.null"), Failure(mode));
        std::unique_ptr<QObject> ending;
        if (endAt == 1) {
            ending = std::make_unique<QObject>();
            ServiceChange::beginEnding(ending.get());
        }
        QList<QString> seen;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            QMessageBox* box = TestSupport::shownMessageBox();
            if (!box || seen.contains(box->text()))
                return;
            seen << box->text();
            if (endAt == 2) {
                ending = std::make_unique<QObject>();
                ServiceChange::beginEnding(ending.get());
            } else {
                // Not a button: a box closed any way the user can counts as seen.
                box->reject();
            }
        });
        look.start(10);
        QNetworkRequest get = request(QStringLiteral("korvi.test.null"));
        ApiRequest api(mode < 0 ? nullptr : manager(), silentNetwork);
        api.setTimeout(300);
        const ApiRequest::Result result = api.send(get, QStringLiteral("get"), QByteArray(), false);
        look.stop();
        ending.reset();
        QVERIFY(!result.ok());
        QCOMPARE(result.state, state);
        QCOMPARE(seen.size(), boxes);
        QVERIFY(!result.text.isEmpty());
    }

    void refusedConnection()
    {
        Registry::instance()->values[QStringLiteral("RealApiBaseUrl")]
            = QStringLiteral("http://127.0.0.1:%1/service/").arg(LoopbackHttpServer::closedPort());
        BoxRecorder boxes;
        QString response;
        QVERIFY(!call(QStringLiteral("korvi.test.null"), response));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("The remote server refused the connection."));
    }

    void badBodiesAreNoSuccess_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("garbage") << int(Failure::Garbage);
        QTest::newRow("truncated XML") << int(Failure::TruncatedXml);
        QTest::newRow("redirect") << int(Failure::Redirect);
    }

    // The call itself ended normally, so it is true, but no reader finds "ok".
    void badBodiesAreNoSuccess()
    {
        QFETCH(int, mode);
        korvi->service().fail(QStringLiteral("korvi.test.null"), Failure(mode));
        BoxRecorder boxes;
        const TestSupport::WebCall made = callMade(QStringLiteral("korvi.test.null"));
        QVERIFY(made.ended);
        QVERIFY(!made.result.ok());
        QVERIFY(!made.result.errorReply);
        // A box raised by a late error of the same reply would come within this time.
        QTest::qWait(100);
        QVERIFY(boxes.boxes().isEmpty());
        // A redirect is not followed: the stand-in saw the one request only.
        QCOMPARE(korvi->requests().size(), 1);
    }

    void untrustedCertificate()
    {
        QVERIFY(korvi->startTls());
        BoxRecorder boxes;
        MessageCapture log;
        QString response;
        QVERIFY(!call(QStringLiteral("korvi.test.null"), response));
        QVERIFY(response.isEmpty());
        QVERIFY(log.contains(QStringLiteral("on ssl errors")));
        QCOMPARE(boxes.titles(), QStringList(QStringLiteral("Network error")));
        QCOMPARE(boxes.boxes().first().text,
            QStringLiteral("The SSL/TLS handshake failed and the encrypted channel could not be established."));
    }

    void boxOpenPastTheTimeOutBringsNoTimeOutBox()
    {
        korvi->service().fail(QStringLiteral("korvi.test.null"), Failure::Http500);
        BoxRecorder boxes(600);
        QString response;
        QVERIFY(!call(QStringLiteral("korvi.test.null"), response, false, false, 200));
        QCOMPARE(boxes.titles(), QStringList(QStringLiteral("Network error")));
    }

    void replyDuringTheTimeOutBoxStillFails()
    {
        korvi->service().fail(QStringLiteral("korvi.test.null"), Failure::NoReply, 1);
        BoxRecorder boxes(400);
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (!boxes.boxes().isEmpty()) {
                answer.stop();
                korvi->service().answerStalled();
            }
        });
        answer.start(10);
        QString response;
        QVERIFY(!call(QStringLiteral("korvi.test.null"), response, false, false, 200));
        QVERIFY(response.isEmpty());
        QCOMPARE(boxes.titles(), QStringList(QStringLiteral("Network Error")));
        QVERIFY(!answer.isActive());
    }

    void nestedCallReturnsFirst()
    {
        korvi->service().fail(QStringLiteral("korvi.test.null"), Failure::Http404, 1);
        bool inner = false;
        bool innerDone = false;
        // The outer call's box runs a nested loop; a call made from there ends
        // first, and the outer call keeps its own result.
        QTimer starter;
        connect(&starter, &QTimer::timeout, this, [&] {
            QMessageBox* box = TestSupport::shownMessageBox();
            if (box && !innerDone) {
                innerDone = true;
                const TestSupport::WebCall made = callMade(QStringLiteral("korvi.test.null"));
                inner = made.ended && made.result.ok();
                box->close();
            }
        });
        starter.start(10);
        QString response;
        QVERIFY(!call(QStringLiteral("korvi.test.null"), response));
        QVERIFY(innerDone);
        QVERIFY(inner);
    }

    void nothingSecretInTheLog()
    {
        korvi->service().failWithApiError(
            QStringLiteral("korvi.auth.login"), QStringLiteral("1"), QStringLiteral("no"), 1);
        MessageCapture log;
        BoxRecorder boxes;
        const QString password = QStringLiteral("s3cret+pw");
        for (int i = 0; i < 2; ++i) {
            QNetworkRequest get = request(QStringLiteral("korvi.auth.login"),
                {{QStringLiteral("email"), KorviServiceFixture::demoEmail()}, {QStringLiteral("password"), password}});
            ApiRequest api(manager(), false);
            TestSupport::call(api, get, QStringLiteral("get"), QByteArray(), false);
        }
        korvi->service().fail(QStringLiteral("korvi.auth.login"), Failure::Http500);
        QNetworkRequest get = request(QStringLiteral("korvi.auth.login"),
            {{QStringLiteral("email"), KorviServiceFixture::demoEmail()}, {QStringLiteral("password"), password}});
        ApiRequest api(manager(), false);
        QVERIFY(!TestSupport::call(api, get, QStringLiteral("get"), QByteArray(), false).ended);
        const QString all = log.messages().join(QLatin1Char('\n'));
        QVERIFY(!all.contains(QStringLiteral("s3cret")));
        QVERIFY(!all.contains(QStringLiteral("127.0.0.1")));
        QVERIFY(!all.contains(QStringLiteral("korvi.auth.login")));
    }

    void insecureBaseUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("insecure");
        QTest::newRow("https") << QStringLiteral("https://api.korvi.example/service/") << false;
        QTest::newRow("http") << QStringLiteral("http://api.korvi.example/service/") << true;
        QTest::newRow("HTTP") << QStringLiteral("HTTP://10.0.0.1/service/") << true;
        QTest::newRow("loopback") << QStringLiteral("http://127.0.0.1:8080/service/") << false;
        QTest::newRow("localhost") << QStringLiteral("http://localhost/service/") << false;
        QTest::newRow("IPv6 loopback") << QStringLiteral("http://[::1]:81/service/") << false;
    }

    void insecureBaseUrl()
    {
        QFETCH(QString, url);
        QTEST(ApiRequest::isInsecureBaseUrl(url), "insecure");
    }

    void networkErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("7 stays a number") << 7 << QStringLiteral("7");
        QTest::newRow("unknown") << 12345 << QStringLiteral("12345");
        QTest::newRow("0") << 0 << QStringLiteral("No error condition.");
        QTest::newRow("3") << 3 << QStringLiteral("The remote host name was not found.");
        QTest::newRow("499") << 499 << QStringLiteral("An unknown error related to the server response was detected.");
    }

    void networkErrorTexts()
    {
        QFETCH(int, code);
        QTEST(ApiRequest::networkErrorText(code), "text");
    }

    // Last: once the program quits, no later event loop of this process runs.
    void quittingDuringTheWaitIsAFailure()
    {
        korvi->service().fail(QStringLiteral("korvi.test.null"), Failure::NoReply);
        BoxRecorder boxes;
        QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(0); });
        QString response;
        QVERIFY(!call(QStringLiteral("korvi.test.null"), response));
        QVERIFY(response.isEmpty());
        QVERIFY(boxes.boxes().isEmpty());
    }
};

QTEST_MAIN(TestApiRequest)
#include "TestApiRequest.moc"
