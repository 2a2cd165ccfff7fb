#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "recording/ProcessInfo.h"

class TestProcessInfo : public QObject
{
    Q_OBJECT

private slots:
    void applicationPath_data();
    void applicationPath();
    void replacedProgramKeepsItsPath();
};

void TestProcessInfo::applicationPath_data()
{
    QTest::addColumn<quint32>("pid");
    QTest::addColumn<QString>("wmClass");
    QTest::addColumn<QString>("wmInstance");
    QTest::addColumn<QString>("path");
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    QTest::newRow("program of the process") << quint32(::getpid()) << "Editor"
                                            << "editor" << self;
    QTest::newRow("no process: the class") << 0u << "Editor"
                                           << "editor"
                                           << "x11:Editor";
    QTest::newRow("no process, no class: the instance") << 0u << ""
                                                        << "editor"
                                                        << "x11:editor";
    QTest::newRow("nothing known at all") << 0u << ""
                                          << ""
                                          << "x11:";
    // Above the kernel's pid limit, so never a live process.
    QTest::newRow("process gone") << 4194305u << "Editor"
                                  << "editor"
                                  << "x11:Editor";
}

void TestProcessInfo::applicationPath()
{
    QFETCH(quint32, pid);
    QFETCH(QString, wmClass);
    QFETCH(QString, wmInstance);
    QFETCH(QString, path);
    QCOMPARE(ProcessInfo::applicationPath(pid, wmClass, wmInstance), path);
}

void TestProcessInfo::replacedProgramKeepsItsPath()
{
    // An update replaces a running program's file; it is still the same application.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = QFileInfo(dir.filePath("korvi-sleeper")).absoluteFilePath();
    QVERIFY(QFile::copy("/bin/sleep", program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    QProcess sleeper;
    sleeper.start(program, {"30"});
    QVERIFY(sleeper.waitForStarted(5000));
    QVERIFY(QFile::remove(program));
    QCOMPARE(ProcessInfo::executablePath(quint32(sleeper.processId())), program);
    sleeper.kill();
    sleeper.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestProcessInfo)
#include "TestProcessInfo.moc"
