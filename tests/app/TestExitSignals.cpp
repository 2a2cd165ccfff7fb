#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ExitSignals.h"

namespace {
// Runs `body` in a child process and returns how the child ended, as waitpid tells it.
template<typename Body> int inChild(Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}
} // namespace

// What a signal from the session or the terminal does to the program.
class TestExitSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstSignalAsksForExit_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void firstSignalAsksForExit()
    {
        QFETCH(int, number);
        // In a child, as a signal handled once stays handled for the process.
        const int status = inChild([number] {
            if (!ExitSignals::installHandlers()) {
                return 2;
            }
            raise(number);
            char byte = 0;
            return read(ExitSignals::readEnd(), &byte, 1) == 1 && byte == char(number) ? 0 : 3;
        });
        QVERIFY2(WIFEXITED(status), "the first signal ended the process");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void secondSignalEndsAtOnce_data() { firstSignalAsksForExit_data(); }

    void secondSignalEndsAtOnce()
    {
        QFETCH(int, number);
        const int status = inChild([number] {
            ExitSignals::installHandlers();
            raise(SIGTERM);
            raise(number);
            return 0;
        });
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), number);
    }

    void requestReachesTheEventLoop()
    {
        const int status = inChild([] {
            int argc = 1;
            char name[] = "TestExitSignals";
            char* argv[] = {name, nullptr};
            ExitSignals::installHandlers();
            // A signal before anyone listens waits for the listener.
            raise(SIGHUP);
            QCoreApplication app(argc, argv);
            ExitSignals listener;
            QObject::connect(&listener, &ExitSignals::exitRequested, &app, [] { QCoreApplication::exit(7); });
            QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(1); });
            return QCoreApplication::exec();
        });
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 7);
    }
};

QTEST_GUILESS_MAIN(TestExitSignals)
#include "TestExitSignals.moc"
