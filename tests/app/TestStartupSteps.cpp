// test-env: desktop
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "TestSupport.h"

// The real program's start, step by step in its debug log when that log is on, and not a word of it
// anywhere when it is off.
class TestStartupSteps : public QObject
{
    Q_OBJECT

private:
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void stepsOnlyInTheDebugLog_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("with the debug log") << true;
        QTest::newRow("without it") << false;
    }

    void stepsOnlyInTheDebugLog()
    {
        QFETCH(bool, debug);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString dataDir = home.path() + QStringLiteral("/KorviDesk");
        QVERIFY(TestSupport::writeOfflineSettings(dataDir));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        // The network start-up finds nobody on the closed port and gives up at once.
        env.insert(QStringLiteral("KORVI_TEST_NETWORK_WAITS"), QStringLiteral("1,1"));
        program.setProcessEnvironment(env);
        program.start(TestSupport::korvideskBinary(), debug ? QStringList {QStringLiteral("-debug")} : QStringList());
        QVERIFY(program.waitForStarted());
        QVERIFY2(!TestSupport::findMainWindow(program.processId()).isEmpty(), "the program's window did not appear");
        const QString logFile = dataDir + QStringLiteral("/debug.log");
        if (debug) {
            QTRY_VERIFY_WITH_TIMEOUT(readAll(logFile).contains("start-up: network started after "), 30000);
        }
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QByteArray log = readAll(logFile);
        const QByteArray printed = program.readAllStandardError() + program.readAllStandardOutput();
        QVERIFY2(!printed.contains("start-up:"), printed.constData());
        if (!debug) {
            QVERIFY(!log.contains("start-up:"));
            return;
        }
        // The steps before the event loop come in this order; the rest as the events come.
        qsizetype at = 0;
        for (const char* step :
            {"application made", "form built", "settings read", "database open", "window made", "window shown"}) {
            const qsizetype found = log.indexOf(QByteArray("start-up: ") + step + " after ");
            QVERIFY2(found >= at, step);
            at = found;
        }
        for (const char* step : {"entries shown", "window mapped", "network started"})
            QCOMPARE(log.count(QByteArray("start-up: ") + step + " after "), 1);
    }
};

QTEST_GUILESS_MAIN(TestStartupSteps)
#include "TestStartupSteps.moc"
