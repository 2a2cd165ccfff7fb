#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include "KorviConfig.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxes.h"
#include "app/GlintAutoUpdater.h"
#include "app/UpdateCheck.h"
#include "app/UpdateOutcome.h"

Q_DECLARE_METATYPE(UpdateOutcome::Kind)

namespace {

QByteArray feed(const QString& version, const QString& link = QString())
{
    QByteArray item = "<item><version>" + version.toUtf8() + "</version>";
    if (!link.isEmpty()) {
        item += "<link>" + link.toUtf8() + "</link>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates>" + item + "</item></updates>\n";
}

} // namespace

class TestGlintAutoUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void check_data();
    void check();
    void linkIsShownNotFetched();
    void userAskingDuringBackgroundCheckGetsAnswer();
    void feedAddressMustBeWeb();
    void stalledServerTimesOut();
    void oversizedFeedFails();
    void destroyedWhileChecking();
};

void TestGlintAutoUpdater::initTestCase()
{
    // Loopback only: no proxy from the environment may stand in between.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestGlintAutoUpdater::cleanup()
{
    TestSupport::closeMessageBoxes();
}

void TestGlintAutoUpdater::check_data()
{
    QTest::addColumn<bool>("user");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<UpdateOutcome::Kind>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("backgroundSpeaks");

    const QString current = QStringLiteral(KORVI_VERSION);
    for (const bool user : {true, false}) {
        const char* who = user ? "user" : "background";
        QTest::addRow("%s: newer", who) << user << 200 << feed(current + ".1") << true << UpdateOutcome::NewerVersion
                                        << QStringLiteral("KorviDesk %1.1 is available; you have %1.").arg(current)
                                        << true;
        QTest::addRow("%s: same", who) << user << 200 << feed(current) << true << UpdateOutcome::UpToDate
                                       << QStringLiteral("KorviDesk %1 is up to date.").arg(current) << false;
        QTest::addRow("%s: older", who) << user << 200 << feed("0.9") << true << UpdateOutcome::UpToDate
                                        << QStringLiteral("KorviDesk %1 is up to date.").arg(current) << false;
        QTest::addRow("%s: malformed", who)
            << user << 200 << QByteArray("<updates><item><version>9.0</version>") << true << UpdateOutcome::Failed
            << QStringLiteral("The update feed is malformed") << false;
        QTest::addRow("%s: not found", who)
            << user << 404 << QByteArray("<html>gone</html>") << true << UpdateOutcome::Failed
            << QStringLiteral("The update server answered HTTP 404 Not Found.") << false;
        QTest::addRow("%s: unreachable", who) << user << 200 << feed("9.0") << false << UpdateOutcome::Failed
                                              << QStringLiteral("The update server could not be reached") << false;
    }
}

void TestGlintAutoUpdater::check()
{
    QFETCH(bool, user);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, reachable);
    QFETCH(UpdateOutcome::Kind, kind);
    QFETCH(QString, message);
    QFETCH(bool, backgroundSpeaks);

    const QString path = QStringLiteral("/downloads/korvidesk/korvidesk-mac.xml");
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(status, body);
    const QString feedUrl = reachable
        ? server.url(path).toString()
        : QStringLiteral("http://127.0.0.1:%1%2").arg(LoopbackHttpServer::closedPort()).arg(path);
    GlintAutoUpdater bridge(feedUrl);
    if (user) {
        bridge.checkForUpdates();
    } else {
        bridge.checkForUpdatesInBackground();
    }
    QVERIFY(bridge.isChecking());
    // Nothing may come up before the answer is in.
    QVERIFY(!TestSupport::shownMessageBox());

    QTRY_VERIFY_WITH_TIMEOUT(!bridge.isChecking(), 10000);
    QCOMPARE(bridge.lastOutcome().kind, kind);
    QMessageBox* box = TestSupport::shownMessageBox();
    QCOMPARE(box != nullptr, user || backgroundSpeaks);
    if (box) {
        QVERIFY2(box->text().contains(message), qPrintable(box->text()));
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    }
    if (reachable) {
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().method, QByteArray("GET"));
        QCOMPARE(server.requests().first().path, path.toUtf8());
        QCOMPARE(server.requests().first().userAgent, QByteArray("KorviDesk/" KORVI_VERSION));
    }
}

void TestGlintAutoUpdater::linkIsShownNotFetched()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    const QString download = server.url(QStringLiteral("/download.html")).toString();
    server.setResponse(200, feed(QStringLiteral("99.0"), download));
    GlintAutoUpdater bridge(server.url(QStringLiteral("/feed.xml")).toString());
    bridge.checkForUpdatesInBackground();

    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::shownMessageBox(), 10000);
    QVERIFY2(TestSupport::shownMessageBox()->text().contains(QStringLiteral("<a href=\"%1\">").arg(download)),
        qPrintable(TestSupport::shownMessageBox()->text()));
    QCOMPARE(bridge.lastOutcome().link, QUrl(download));
    // A second full check gives a stray download of the link time to arrive.
    TestSupport::closeMessageBoxes();
    bridge.checkForUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::shownMessageBox(), 10000);
    QCOMPARE(server.requests().size(), 2);
    for (const LoopbackHttpServer::Request& request : server.requests()) {
        QCOMPARE(request.path, QByteArray("/feed.xml"));
    }
}

void TestGlintAutoUpdater::userAskingDuringBackgroundCheckGetsAnswer()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(200, feed(QStringLiteral(KORVI_VERSION)));
    GlintAutoUpdater bridge(server.url(QStringLiteral("/feed.xml")).toString());
    bridge.checkForUpdatesInBackground();
    bridge.checkForUpdates();

    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::shownMessageBox(), 10000);
    QVERIFY(TestSupport::shownMessageBox()->text().contains(QStringLiteral("is up to date")));
    QCOMPARE(server.requests().size(), 1);
}

void TestGlintAutoUpdater::feedAddressMustBeWeb()
{
    GlintAutoUpdater bridge(QStringLiteral("file:///etc/passwd"));
    bridge.checkForUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::shownMessageBox(), 10000);
    QVERIFY2(TestSupport::shownMessageBox()->text().contains(QStringLiteral("is not a web address")),
        qPrintable(TestSupport::shownMessageBox()->text()));
}

void TestGlintAutoUpdater::stalledServerTimesOut()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.setSilent(true);
    QNetworkAccessManager manager;
    UpdateCheck check(&manager, server.url(QStringLiteral("/feed.xml")), QStringLiteral("1.0"), 300);
    int finished = 0;
    UpdateOutcome outcome;
    connect(&check, &UpdateCheck::finished, this, [&](const UpdateOutcome& o) {
        ++finished;
        outcome = o;
    });
    check.start();

    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
    QCOMPARE(outcome.kind, UpdateOutcome::Failed);
    QCOMPARE(outcome.error, QStringLiteral("The update server did not answer within 0.3 seconds."));
    QCOMPARE(server.requests().size(), 1);
}

void TestGlintAutoUpdater::oversizedFeedFails()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(200, "<updates>" + QByteArray(UpdateCheck::MaxFeedSize, ' ') + "</updates>");
    GlintAutoUpdater bridge(server.url(QStringLiteral("/feed.xml")).toString());
    bridge.checkForUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::shownMessageBox(), 10000);
    QVERIFY2(
        TestSupport::shownMessageBox()->text().contains(QStringLiteral("The update feed is larger than 1024 KiB.")),
        qPrintable(TestSupport::shownMessageBox()->text()));
}

void TestGlintAutoUpdater::destroyedWhileChecking()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.setSilent(true);
    auto* bridge = new GlintAutoUpdater(server.url(QStringLiteral("/feed.xml")).toString());
    bridge->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
    // The abandoned request must not come back to a bridge that is gone.
    delete bridge;
    QCoreApplication::processEvents();
    QVERIFY(!TestSupport::shownMessageBox());
}

QTEST_MAIN(TestGlintAutoUpdater)
#include "TestGlintAutoUpdater.moc"
