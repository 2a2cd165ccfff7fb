#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/SingleInstance.h"

// What the running program does with clients of its single-instance socket:
// a later start's request brings the window forward, and any other client,
// however much or little it sends, is let go without growing the program.
class TestSingleInstanceRequests : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir runtimeDir;
    QTemporaryDir dataDir;
    std::unique_ptr<SingleInstance> instance;
    QString socketPath;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(runtimeDir.isValid() && dataDir.isValid());
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
        instance = std::make_unique<SingleInstance>(dataDir.path());
        QVERIFY(instance->claim());
        const QStringList sockets
            = QDir(runtimeDir.path()).entryList({QStringLiteral("korvidesk-*")}, QDir::System | QDir::Files);
        QCOMPARE(sockets.size(), 1);
        socketPath = runtimeDir.filePath(sockets.first());
    }

    void clientIsLetGo_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("activates");

        QTest::newRow("show request") << QByteArray("show\n") << true;
        QTest::newRow("other request") << QByteArray("hide\n") << false;
        QTest::newRow("silent client") << QByteArray() << false;
        QTest::newRow("line too long") << QByteArray(200, 'x').append('\n') << false;
        QTest::newRow("show after a long line") << QByteArray(200, 'x').append("\nshow\n") << false;
        QTest::newRow("flood without newline") << QByteArray(qsizetype(16) * 1024 * 1024, 'x') << false;
    }

    void clientIsLetGo()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, activates);

        QSignalSpy activations(instance.get(), &SingleInstance::activationRequested);
        QLocalSocket client;
        client.connectToServer(socketPath);
        QVERIFY(client.waitForConnected(5000));
        if (!sent.isEmpty())
            QCOMPARE(client.write(sent), qint64(sent.size()));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 20000);
        QCOMPARE(activations.size(), activates ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceRequests)
#include "TestSingleInstanceRequests.moc"
