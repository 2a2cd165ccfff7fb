#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "KorviServiceFixture.h"
#include "MessageCapture.h"
#include "core/Registry.h"
#include "service/RemoteEntries.h"

// The three calls on one of the service's time entries, read from canned replies.
class TestRemoteEntries : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KorviServiceFixture> korvi;
    std::unique_ptr<BoxRecorder> boxes;

private Q_SLOTS:
    void init()
    {
        korvi = std::make_unique<KorviServiceFixture>();
        QVERIFY(korvi->start());
        boxes = std::make_unique<BoxRecorder>();
        Registry::instance()->values[QStringLiteral("ApiKey")] = QStringLiteral("K");
        Registry::instance()->values[QStringLiteral("AuthToken")] = QStringLiteral("T+/=");
    }
    void cleanup()
    {
        boxes.reset();
        korvi.reset();
    }

    void readTimes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const QByteArray both("<entry><start>2012-02-23 09:00:00</start><end>2012-02-23 10:30:00</end></entry>");
        QTest::newRow("both") << "<rsp status=\"ok\">" + both + "</rsp>"
                              << "2012-02-23 09:00:00"
                              << "2012-02-23 10:30:00";
        QTest::newRow("any root name") << "<answer status=\"ok\">" + both + "</answer>"
                                       << "2012-02-23 09:00:00"
                                       << "2012-02-23 10:30:00";
        QTest::newRow("status in capitals") << "<rsp status=\"OK\">" + both + "</rsp>"
                                            << ""
                                            << "";
        QTest::newRow("start only") << QByteArray("<rsp status=\"ok\"><entry><start>2012-02-23 09:00:00</start>"
                                                  "</entry></rsp>")
                                    << "2012-02-23 09:00:00"
                                    << "";
        QTest::newRow("nested, first counts")
            << QByteArray("<rsp status=\"ok\"><entry><times><start>2012-02-23 08:00:00</start></times>"
                          "<start>2012-02-23 09:00:00</start><end>2012-02-23 10:00:00</end></entry></rsp>")
            << "2012-02-23 08:00:00"
            << "2012-02-23 10:00:00";
        QTest::newRow("two entries") << "<rsp status=\"ok\">" + both
                + "<entry><start>2012-02-24 09:00:00</start><end>2012-02-24 10:00:00</end></entry></rsp>"
                                     << "2012-02-23 09:00:00"
                                     << "2012-02-23 10:30:00";
        QTest::newRow("empty start") << QByteArray("<rsp status=\"ok\"><entry><start></start><end>2012-02-23 10:00:00"
                                                   "</end></entry></rsp>")
                                     << ""
                                     << "2012-02-23 10:00:00";
        QTest::newRow("no entry") << QByteArray("<rsp status=\"ok\"/>") << ""
                                  << "";
        QTest::newRow("not a time") << QByteArray("<rsp status=\"ok\"><entry><start>2012-02-23</start><end>"
                                                  "2012-02-23 25:00:00</end></entry></rsp>")
                                    << ""
                                    << "";
    }
    void readTimes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, start);
        QFETCH(QString, end);
        korvi->service().failWithBody(QStringLiteral("korvi.entries.getInfo"), reply);
        const QPair<QDateTime, QDateTime> times = RemoteEntries::getExtEntryTime(42);
        QCOMPARE(times.first.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), start);
        QCOMPARE(times.second.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), end);
        const KorviService::Request request = korvi->lastRequest();
        QCOMPARE(request.verb, QByteArray("GET"));
        QCOMPARE(request.rawQuery, QByteArray("api_key=K&auth_token=T%2B%2F%3D&entry_id=42"));
    }

    void updateBody()
    {
        korvi->service().failWithBody(QStringLiteral("korvi.entries.update"), "<rsp status=\"ok\"/>");
        RemoteEntries::Outcome outcome;
        QVERIFY(RemoteEntries::updateExtEntryTime(
            42, QDateTime(QDate(2012, 2, 23), QTime(9, 0)), QDateTime(QDate(2012, 2, 23), QTime(10, 30)), &outcome));
        QVERIFY(outcome.ok());
        const KorviService::Request request = korvi->lastRequest();
        QCOMPARE(request.verb, QByteArray("POST"));
        QCOMPARE(request.rawBody,
            QByteArray(
                "api_key=K&auth_token=T%2B%2F%3D&entry_id=42&start=2012-02-23 09:00:00&end=2012-02-23 10:30:00"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void updateRefusesInvalidTimes()
    {
        QVERIFY(!RemoteEntries::updateExtEntryTime(42, QDateTime(), QDateTime(QDate(2012, 2, 23), QTime(10, 30))));
        QVERIFY(korvi->requests().isEmpty());
    }

    void emptyCredentials()
    {
        Registry::instance()->values.remove(QStringLiteral("ApiKey"));
        Registry::instance()->values.remove(QStringLiteral("AuthToken"));
        korvi->service().failWithBody(QStringLiteral("korvi.entries.delete"), "<rsp status=\"ok\"/>");
        QVERIFY(RemoteEntries::deleteExtEntry(7));
        QCOMPARE(korvi->lastRequest().rawBody, QByteArray("api_key=&auth_token=&entry_id=7"));
    }

    void statusDecides_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << QByteArray("<rsp status=\"ok\"/>") << true;
        QTest::newRow("other root") << QByteArray("<x status=\"ok\"/>") << true;
        QTest::newRow("capitals") << QByteArray("<rsp status=\"OK\"/>") << false;
        QTest::newRow("no status") << QByteArray("<rsp/>") << false;
        QTest::newRow("not xml") << QByteArray("ok") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void statusDecides()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        korvi->service().failWithBody(QStringLiteral("korvi.entries.delete"), reply);
        MessageCapture capture;
        RemoteEntries::Outcome outcome;
        QCOMPARE(RemoteEntries::deleteExtEntry(7, &outcome), ok);
        QCOMPARE(outcome.ok(), ok);
        QVERIFY(!outcome.told());
        QCOMPARE(capture.contains(QStringLiteral("status: ")), !ok);
    }

    void serviceErrorIsShownByTheRequest()
    {
        korvi->service().failWithApiError(QStringLiteral("korvi.entries.update"), "104", "No such entry");
        RemoteEntries::Outcome outcome;
        QVERIFY(!RemoteEntries::updateExtEntryTime(
            7, QDateTime(QDate(2026, 3, 9), QTime(9, 0)), QDateTime(QDate(2026, 3, 9), QTime(9, 5)), &outcome));
        QVERIFY(outcome.told());
        QTRY_COMPARE(boxes->titles(), QStringList({"Korvi API Error"}));
    }

    // The read and the delete leave an error reply to the caller, whatever its
    // code: the service's codes are its own, and the caller asks the session.
    void readAndDeleteLeaveTheErrorToTheCaller_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("errorReply");
        const QByteArray refusal("<rsp status=\"error\"><error code=\"%1\" message=\"No such entry\"/></rsp>");
        QTest::newRow("delete, 104") << "korvi.entries.delete" << QByteArray(refusal).replace("%1", "104") << "104"
                                     << true;
        QTest::newRow("delete, session") << "korvi.entries.delete" << QByteArray(refusal).replace("%1", "103") << "103"
                                         << true;
        QTest::newRow("read, a code never seen")
            << "korvi.entries.getInfo" << QByteArray(refusal).replace("%1", "E-77") << "E-77" << true;
        QTest::newRow("read, no error element")
            << "korvi.entries.getInfo" << QByteArray("<rsp status=\"error\"/>") << QString() << true;
        QTest::newRow("read, not xml") << "korvi.entries.getInfo" << QByteArray("<rsp status=\"error\">") << QString()
                                       << false;
        QTest::newRow("delete, another status")
            << "korvi.entries.delete" << QByteArray("<rsp status=\"fail\"/>") << QString() << false;
    }
    void readAndDeleteLeaveTheErrorToTheCaller()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, reply);
        QFETCH(QString, code);
        QFETCH(bool, errorReply);
        korvi->service().failWithBody(method, reply);
        RemoteEntries::Outcome outcome;
        if (method == QLatin1String("korvi.entries.delete"))
            QVERIFY(!RemoteEntries::deleteExtEntry(7, &outcome));
        else
            QVERIFY(!RemoteEntries::getExtEntryTime(7, &outcome).first.isValid());
        QVERIFY(!outcome.ok());
        QVERIFY(!outcome.told());
        QCOMPARE(outcome.errorReply, errorReply);
        QCOMPARE(outcome.errorCode, code);
        QVERIFY(boxes->boxes().isEmpty());
    }

    // The session check sends the token alone; an error reply is left to the caller.
    void sessionCheck_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("good");
        QTest::newRow("the session's token") << "signed in" << true;
        QTest::newRow("another token") << "a+b&c" << false;
    }
    void sessionCheck()
    {
        QFETCH(QString, token);
        QFETCH(bool, good);
        const QString signedIn = korvi->signIn();
        RemoteEntries::Outcome outcome;
        const QString sent = token == QLatin1String("signed in") ? signedIn : token;
        QCOMPARE(RemoteEntries::checkToken(sent, &outcome), good);
        QCOMPARE(outcome.errorReply, !good);
        QVERIFY(!outcome.told());
        const KorviService::Request request = korvi->lastRequest();
        QCOMPARE(request.method, QStringLiteral("korvi.auth.checkToken"));
        QCOMPARE(request.verb, QByteArray("GET"));
        QCOMPARE(request.keys(), QStringList({"auth_token"}));
        QCOMPARE(request.value(QStringLiteral("auth_token")), sent);
        QVERIFY(boxes->boxes().isEmpty());
    }
};

QTEST_MAIN(TestRemoteEntries)
#include "TestRemoteEntries.moc"
