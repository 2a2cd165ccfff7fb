// test-env: desktop
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"
#include "TestWindow.h"

// The program started where its data directory cannot be made.
class TestDataDirectory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uncreatableDirectoryEndsTheProgram()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Nothing can be made below a plain file.
        QFile blocker(home.path() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), blocker.fileName());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        program.setProcessEnvironment(env);
        program.start(TestSupport::korvideskBinary(), {});
        QVERIFY(program.waitForStarted());

        // The user answers the box. Tried again until the program ends: the box's
        // window may be replaced while it is being mapped.
        QDeadlineTimer deadline(20000);
        while (program.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // The key goes to the focus, not to the box by its id: sent to a window, the key's
            // release misses once the box is gone and leaves Return held down in the desktop.
            if (TestWindow::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(program.processId()), QStringLiteral("--name"), QStringLiteral("^Error$"),
                    QStringLiteral("windowactivate"), QStringLiteral("--sync")})) {
                TestWindow::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            }
            program.waitForFinished(200);
        }
        // The box ends the program as the key goes down, and xdotool then fails on the vanished
        // window before the key comes up: Return would stay held, repeating, for every later test.
        QProcess release;
        release.start(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("Return")});
        release.waitForFinished(5000);
        QCOMPARE(program.state(), QProcess::NotRunning);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 255);
        QVERIFY(!QFile::exists(blocker.fileName() + QStringLiteral("/KorviDesk")));
    }
};

QTEST_GUILESS_MAIN(TestDataDirectory)
#include "TestDataDirectory.moc"
