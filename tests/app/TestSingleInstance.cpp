// test-env: desktop
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include "TestSupport.h"
#include "TestWindow.h"

// Starts of the real program on one data directory: one runs, a later start
// brings it forward, and a killed one does not block the next.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    QTemporaryDir otherHome;

    static bool prepare(const QTemporaryDir& dir)
    {
        return TestSupport::writeSettings(dir.filePath(QStringLiteral("KorviDesk")),
            {{QStringLiteral("Application/Started"), true}, {QStringLiteral("Application/IdleEnabled"), false},
                {QStringLiteral("Application/CloseToTray"), true},
                {QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:9/")},
                {QStringLiteral("API/SslEnabled"), false}});
    }

    static std::unique_ptr<QProcess> start(const QTemporaryDir& dir)
    {
        auto korvi = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        korvi->setProcessEnvironment(env);
        korvi->setProcessChannelMode(QProcess::ForwardedChannels);
        korvi->start(TestSupport::korvideskBinary(), {});
        korvi->waitForStarted(10000);
        return korvi;
    }

    static void end(QProcess& korvi)
    {
        if (korvi.state() != QProcess::NotRunning) {
            korvi.terminate();
            if (!korvi.waitForFinished(60000)) {
                korvi.kill();
                korvi.waitForFinished(10000);
            }
        }
    }

    static bool mainWindowHidden(qint64 pid)
    {
        return QTest::qWaitFor([pid] { return TestSupport::findMainWindow(pid, 0).isEmpty(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid() && otherHome.isValid());
        QVERIFY(prepare(home));
        QVERIFY(prepare(otherHome));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            QSKIP("xdotool is missing");
        }
    }

    void secondStartBringsFirstForward()
    {
        std::unique_ptr<QProcess> first = start(home);
        const auto stop = qScopeGuard([&] { end(*first); });
        const QString window = TestSupport::findMainWindow(first->processId());
        QVERIFY(!window.isEmpty());
        // Closed to the tray, as a user leaves it running.
        QVERIFY(TestWindow::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
        QVERIFY(
            TestWindow::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")}));
        QVERIFY(mainWindowHidden(first->processId()));

        std::unique_ptr<QProcess> second = start(home);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!TestSupport::findMainWindow(first->processId()).isEmpty());
        QCOMPARE(first->state(), QProcess::Running);
    }

    void otherDataDirectoryRunsBeside()
    {
        std::unique_ptr<QProcess> first = start(home);
        std::unique_ptr<QProcess> other = start(otherHome);
        const auto stop = qScopeGuard([&] {
            end(*first);
            end(*other);
        });
        QVERIFY(!TestSupport::findMainWindow(first->processId()).isEmpty());
        QVERIFY(!TestSupport::findMainWindow(other->processId()).isEmpty());
    }

    void killedProgramDoesNotBlock()
    {
        std::unique_ptr<QProcess> killed = start(home);
        QVERIFY(!TestSupport::findMainWindow(killed->processId()).isEmpty());
        killed->kill();
        QVERIFY(killed->waitForFinished(10000));
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("KorviDesk/korvidesk.lock"))));

        std::unique_ptr<QProcess> next = start(home);
        const auto stop = qScopeGuard([&] { end(*next); });
        QVERIFY(!TestSupport::findMainWindow(next->processId()).isEmpty());
        // It runs, and ends the normal way.
        QCOMPARE(::kill(pid_t(next->processId()), SIGTERM), 0);
        QVERIFY(next->waitForFinished(60000));
        QCOMPARE(next->exitStatus(), QProcess::NormalExit);
        QCOMPARE(next->exitCode(), 0);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
