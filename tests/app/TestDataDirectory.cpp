// test-env: desktop
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"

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

        // The user answers the box.
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), QString::number(program.processId()), QStringLiteral("--name"),
                QStringLiteral("^Error$"), QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(xdotool.waitForFinished(20000));
        QCOMPARE(xdotool.exitCode(), 0);

        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 255);
        QVERIFY(!QFile::exists(blocker.fileName() + QStringLiteral("/KorviDesk")));
    }
};

QTEST_GUILESS_MAIN(TestDataDirectory)
#include "TestDataDirectory.moc"
