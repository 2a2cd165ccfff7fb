// test-env: desktop
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"

// Starts the real program in the private desktop and ends it from the keyboard.
class TestSmoke : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAndExitsWithAltX();

private:
    static QString xdotool(const QStringList& arguments, int timeoutMs = 15000);
};

QString TestSmoke::xdotool(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void TestSmoke::startsAndExitsWithAltX()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString dataDir = home.filePath(QStringLiteral("data/KorviDesk"));
    QVERIFY(TestSupport::writeSettings(dataDir,
        {{QStringLiteral("Application/Started"), false},
            {QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:9/")}}));

    QProcess korvidesk;
    korvidesk.setProcessEnvironment(env);
    korvidesk.setProcessChannelMode(QProcess::ForwardedChannels);
    korvidesk.start(TestSupport::korvideskBinary(), QStringList());
    QVERIFY(korvidesk.waitForStarted());

    const QString window = TestSupport::findMainWindow(korvidesk.processId());
    QVERIFY(!window.isEmpty());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+x")});

    QVERIFY(korvidesk.waitForFinished(30000));
    QCOMPARE(korvidesk.exitStatus(), QProcess::NormalExit);
    QCOMPARE(korvidesk.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSmoke)
#include "TestSmoke.moc"
