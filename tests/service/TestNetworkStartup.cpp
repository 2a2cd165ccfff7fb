#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "KorviServiceFixture.h"
#include "LoopbackHttpServer.h"
#include "MessageCapture.h"
#include "TestSupport.h"
#include "mainwindow/MainWindow.h"

using Failure = KorviService::Failure;

namespace {
const QString kConnecting = QStringLiteral("Connecting to Korvi...");
const QString kFailed = QStringLiteral("Could not connect to Korvi");
const QString kOffline = QStringLiteral("Could not connect to Korvi. Working offline.");
const QString kReady = QStringLiteral("Ready");

// Turns the sign-in dialog that follows a good start-up away.
class DialogRejecter : public QObject
{
public:
    DialogRejecter()
    {
        connect(&timer, &QTimer::timeout, this, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && !qobject_cast<QMessageBox*>(dialog)) {
                dialog->reject();
            }
        });
        timer.start(10);
    }

private:
    QTimer timer;
};
} // namespace

// The connection tests at start, their countdown and the proxy, against the
// service stand-in.
class TestNetworkStartup : public QObject
{
    Q_OBJECT

private:
    // Starts a main window on these settings and collects its status texts
    // until the start-up has ended.
    QStringList startUp(const QVariantMap& settings, int retryMs = 200, int tickMs = 50)
    {
        QVariantMap values = settings;
        values[QStringLiteral("Application/Started")] = false;
        values[QStringLiteral("Application/CloseToTray")] = false;
        home = std::make_unique<QTemporaryDir>();
        const QString dataDir = TestSupport::useTemporaryHome(*home);
        if (!TestSupport::writeSettings(dataDir, values)) {
            return {QStringLiteral("settings not written")};
        }
        qputenv("KORVI_TEST_NETWORK_WAITS", QByteArray::number(retryMs) + ',' + QByteArray::number(tickMs));
        window = std::make_unique<MainWindow>();
        QStringList messages;
        connect(window->statusBar(), &QStatusBar::messageChanged, this, [&messages](const QString& text) {
            if (!text.isEmpty()) {
                messages.append(text);
            }
        });
        if (!QTest::qWaitFor([&] { return messages.contains(kOffline) || messages.contains(kReady); }, 20000)) {
            messages.append(QStringLiteral("the start-up did not end"));
        }
        // The sign-in that follows a good start-up runs inside the same pass.
        QTest::qWait(50);
        // From the start-up on; the texts of loading the days come before it.
        return messages.mid(messages.indexOf(kConnecting));
        return messages;
    }

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;

private Q_SLOTS:
    void init() { TestSupport::cutSessionBus(); }

    void cleanup()
    {
        window.reset();
        home.reset();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

    void onlineAtTheFirstTest()
    {
        KorviServiceFixture korvi;
        QVERIFY(korvi.start());
        DialogRejecter rejecter;
        MessageCapture log;
        const QStringList messages = startUp(
            {{QStringLiteral("API/Url"), korvi.baseUrl()}, {QStringLiteral("API/ApiKey"), QStringLiteral("K+1 x")}});
        // Neither the key nor the address reaches the debug log.
        const QString all = log.messages().join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("connecting...")));
        QVERIFY(!all.contains(QStringLiteral("K+1")));
        QVERIFY(!all.contains(QStringLiteral("K%2B1")));
        QVERIFY(!all.contains(korvi.baseUrl()));
        QCOMPARE(messages.first(), kConnecting);
        QVERIFY(messages.contains(kReady));
        QVERIFY(!messages.contains(kFailed));
        const QList<KorviService::Request> tests = korvi.requests(QStringLiteral("korvi.test.null"));
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests.first().verb, QByteArray("GET"));
        QCOMPARE(tests.first().rawQuery, QByteArray("api_key=K%2B1%20x"));
        QVERIFY(!window->statusBar()->findChild<QLabel*>(QStringLiteral("insecureConnectionWarning")));
    }

    void emptyKeyIsStillSent()
    {
        KorviServiceFixture korvi;
        QVERIFY(korvi.start());
        DialogRejecter rejecter;
        startUp({{QStringLiteral("API/Url"), korvi.baseUrl()}});
        QCOMPARE(korvi.requests(QStringLiteral("korvi.test.null")).first().rawQuery, QByteArray("api_key="));
    }

    void aFailureThenSuccessCountsDown()
    {
        KorviServiceFixture korvi;
        QVERIFY(korvi.start());
        korvi.service().fail(QStringLiteral("korvi.test.null"), Failure::Http500, 1);
        DialogRejecter rejecter;
        BoxRecorder boxes;
        const QStringList messages = startUp({{QStringLiteral("API/Url"), korvi.baseUrl()}}, 1600, 100);
        const QString countdown = QStringLiteral("Could not connect to Korvi. Working offline. Retrying in 1 sec...");
        QCOMPARE(messages.mid(0, 5), QStringList({kConnecting, kFailed, countdown, kConnecting, kReady}));
        QCOMPARE(korvi.requests(QStringLiteral("korvi.test.null")).size(), 2);
        QVERIFY(boxes.boxes().isEmpty());
    }

    void offlineAfterThreeFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no service") << -1 << QByteArray();
        QTest::newRow("error reply") << int(Failure::ApiError) << QByteArray();
        QTest::newRow("status in capitals") << int(Failure::Canned) << QByteArray("<rsp status=\"OK\"/>");
        QTest::newRow("empty reply") << int(Failure::Canned) << QByteArray();
        QTest::newRow("not XML") << int(Failure::Garbage) << QByteArray();
        QTest::newRow("truncated XML") << int(Failure::TruncatedXml) << QByteArray();
        QTest::newRow("HTTP 404") << int(Failure::Http404) << QByteArray();
        QTest::newRow("closed connection") << int(Failure::CloseConnection) << QByteArray();
    }

    void offlineAfterThreeFailures()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, body);
        KorviServiceFixture korvi;
        QString url = QStringLiteral("http://127.0.0.1:%1/service/").arg(LoopbackHttpServer::closedPort());
        if (mode >= 0) {
            QVERIFY(korvi.start());
            url = korvi.baseUrl();
            if (Failure(mode) == Failure::ApiError) {
                korvi.service().failWithApiError(
                    QStringLiteral("korvi.test.null"), QStringLiteral("102"), QStringLiteral("Invalid API key"));
            } else if (Failure(mode) == Failure::Canned) {
                korvi.service().failWithBody(QStringLiteral("korvi.test.null"), body);
            } else {
                korvi.service().fail(QStringLiteral("korvi.test.null"), Failure(mode));
            }
        }
        BoxRecorder boxes;
        const QStringList messages = startUp({{QStringLiteral("API/Url"), url}});
        QCOMPARE(messages.count(kConnecting), 3);
        QCOMPARE(messages.count(kFailed), 2);
        QCOMPARE(messages.last(), kOffline);
        QCOMPARE(window->statusBar()->currentMessage(), kOffline);
        // Qt sends a GET again once when a kept-alive connection closes under it.
        if (mode >= 0 && Failure(mode) != Failure::CloseConnection) {
            QCOMPARE(korvi.requests(QStringLiteral("korvi.test.null")).size(), 3);
        }
        // The connection test is silent about every failure.
        QVERIFY(boxes.boxes().isEmpty());
    }

    void theProxyCarriesTheTest()
    {
        LoopbackHttpServer proxy;
        QVERIFY(proxy.listen());
        proxy.setResponse(200, QByteArrayLiteral("<rsp status=\"ok\"/>"));
        DialogRejecter rejecter;
        MessageCapture log;
        // Loopback addresses never go through a proxy, so the service is named.
        const QStringList messages
            = startUp({{QStringLiteral("API/Url"), QStringLiteral("http://korvi.invalid/service/")},
                {QStringLiteral("Proxy/Enabled"), true}, {QStringLiteral("Proxy/Host"), QStringLiteral("127.0.0.1")},
                {QStringLiteral("Proxy/Port"), QString::number(proxy.url(QString()).port())}});
        QVERIFY(messages.contains(kReady));
        QVERIFY(!proxy.requests().isEmpty());
        QCOMPARE(proxy.requests().first().path, QByteArray("http://korvi.invalid/service/korvi.test.null?api_key="));
        // Plain http to another machine is worth a word in the status bar.
        QVERIFY(window->statusBar()->findChild<QLabel*>(QStringLiteral("insecureConnectionWarning")));
        QCOMPARE(log.messages().filter(QStringLiteral("not encrypted")).size(), 1);
    }

    // The program itself, as a user starts it: online against the stand-in,
    // offline without it.
    void theProgramStartsOnlineAndOffline_data()
    {
        QTest::addColumn<bool>("withService");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }

    void theProgramStartsOnlineAndOffline()
    {
        QFETCH(bool, withService);
        KorviServiceFixture korvi;
        QString url = QStringLiteral("http://127.0.0.1:%1/service/").arg(LoopbackHttpServer::closedPort());
        if (withService) {
            QVERIFY(korvi.start());
            url = korvi.baseUrl();
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dataDir = dir.path() + QStringLiteral("/data/KorviDesk");
        QVERIFY(TestSupport::writeSettings(dataDir,
            {{QStringLiteral("API/Url"), url}, {QStringLiteral("Application/Started"), false},
                {QStringLiteral("Application/CloseToTray"), false}}));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/korvi-test-bus"));
        env.insert(QStringLiteral("KORVI_TEST_NETWORK_WAITS"), QStringLiteral("50,10"));
        program.setProcessEnvironment(env);
        program.start(TestSupport::korvideskBinary(), {QStringLiteral("-debug")});
        QVERIFY(program.waitForStarted());
        const auto log = [&] {
            QFile file(dataDir + QStringLiteral("/debug.log"));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        if (withService) {
            // Online at the first test; the sign-in that follows waits for the user.
            QVERIFY(
                QTest::qWaitFor([&] { return !korvi.requests(QStringLiteral("korvi.test.null")).isEmpty(); }, 20000));
            // A second test, were the first not taken as online, would come after 50 ms.
            QTest::qWait(300);
            QCOMPARE(korvi.requests(QStringLiteral("korvi.test.null")).size(), 1);
            QCOMPARE(log().count(QStringLiteral("connecting...")), 1);
        } else {
            QVERIFY(QTest::qWaitFor([&] { return log().count(QStringLiteral("connecting...")) == 3; }, 20000));
            // A fourth try, were the program not to give up after three, would come after 50 ms.
            QTest::qWait(300);
            QCOMPARE(log().count(QStringLiteral("connecting...")), 3);
            QCOMPARE(log().count(QStringLiteral("The remote server refused the connection.")), 3);
        }
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    void proxySettings_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("expectedPort");
        QTest::newRow("off") << false << QStringLiteral("proxy.example") << QStringLiteral("8080")
                             << int(QNetworkProxy::NoProxy) << 0;
        QTest::newRow("on") << true << QStringLiteral("proxy.example") << QStringLiteral("8080")
                            << int(QNetworkProxy::HttpProxy) << 8080;
        QTest::newRow("empty port") << true << QStringLiteral("proxy.example") << QString()
                                    << int(QNetworkProxy::HttpProxy) << 0;
        QTest::newRow("not a number") << true << QString() << QStringLiteral("abc") << int(QNetworkProxy::HttpProxy)
                                      << 0;
        QTest::newRow("beyond 16 bits") << true << QStringLiteral("proxy.example") << QStringLiteral("70000")
                                        << int(QNetworkProxy::HttpProxy) << 0;
    }

    void proxySettings()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, host);
        QFETCH(QString, port);
        KorviServiceFixture korvi;
        QVERIFY(korvi.start());
        DialogRejecter rejecter;
        startUp({{QStringLiteral("API/Url"), korvi.baseUrl()}, {QStringLiteral("Proxy/Enabled"), enabled},
            {QStringLiteral("Proxy/Host"), host}, {QStringLiteral("Proxy/Port"), port}});
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        QTEST(int(proxy.type()), "type");
        QTEST(int(proxy.port()), "expectedPort");
        if (enabled) {
            QCOMPARE(proxy.hostName(), host);
        }
    }
};

QTEST_MAIN(TestNetworkStartup)
#include "TestNetworkStartup.moc"
