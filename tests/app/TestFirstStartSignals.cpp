// test-env: desktop
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "TestSupport.h"
#include "TestWindow.h"

// The real program on its very first start, while the settings dialog waits for the user: a
// logout, a shutdown or Ctrl+C must not wait for that dialog.
class TestFirstStartSignals : public QObject
{
    Q_OBJECT

private:
    // The id of a visible window of the process with this exact title, or empty.
    static QString visibleWindow(qint64 pid, const QString& title, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        do {
            QString found;
            if (TestWindow::xdotool(
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                        QString::number(pid), QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
                    &found)
                && !found.isEmpty()) {
                return found.section(QLatin1Char('\n'), 0, 0);
            }
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return QString();
    }

private Q_SLOTS:
    void signalDuringFirstStartDialogEndsAtOnce_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM (logout, shutdown)") << int(SIGTERM);
        QTest::newRow("SIGHUP (terminal gone)") << int(SIGHUP);
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    }

    void signalDuringFirstStartDialogEndsAtOnce()
    {
        QFETCH(int, number);
        const QString why = TestSupport::desktopToolsMissing();
        if (!why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString dataDir = home.filePath(QStringLiteral("data/KorviDesk"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        QProcess korvi;
        korvi.setProcessEnvironment(env);
        korvi.setProcessChannelMode(QProcess::ForwardedChannels);
        // No settings file: the program asks for the first settings before its window exists.
        korvi.start(TestSupport::korvideskBinary(), {});
        QVERIFY(korvi.waitForStarted(10000));
        QVERIFY(!visibleWindow(korvi.processId(), QStringLiteral("Settings"), 30000).isEmpty());

        QVERIFY(korvi.processId() > 0);
        QCOMPARE(::kill(pid_t(korvi.processId()), number), 0);
        QVERIFY2(korvi.waitForFinished(15000), "the program waited for the dialog");
        QCOMPARE(korvi.exitStatus(), QProcess::NormalExit);
        QCOMPARE(korvi.exitCode(), 0);
        // Nobody answered the dialog: no settings are made up for the next start.
        QVERIFY(!QFile::exists(dataDir + QStringLiteral("/korvidesk.ini")));
    }
};

QTEST_MAIN(TestFirstStartSignals)
#include "TestFirstStartSignals.moc"
