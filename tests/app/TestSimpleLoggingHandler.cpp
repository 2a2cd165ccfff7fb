#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "app/SimpleLoggingHandler.h"

// The log is written by a child run of this binary, so that a fatal message
// can end a process without ending the test.
static int runChild(const QByteArray& mode, const QString& path)
{
    if (mode != "unopened") {
        log_file.setFileName(path);
        log_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        log_file_stream.setDevice(&log_file);
    }
    qInstallMessageHandler(SimpleLoggingHandler);
    if (mode == "threads") {
        // Qt's network and D-Bus threads log too, at any moment.
        QList<QThread*> threads;
        for (int t = 0; t < 8; ++t) {
            threads << QThread::create([t] {
                for (int i = 0; i < 2000; ++i) {
                    qDebug("thread %d line %d", t, i);
                }
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            thread->wait();
            delete thread;
        }
        log_file.close();
        return 0;
    }
    qDebug("first %s", mode.constData());
    qInfo("an info message is not logged");
    qWarning("second %s", mode.constData());
    if (mode == "fatal") {
        qFatal("the end");
    }
    log_file.close();
    qWarning("after the close");
    return 0;
}

class TestSimpleLoggingHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineFormat_data();
    void lineFormat();
    void debugSwitch_data();
    void debugSwitch();
    void runsAppendToOneFile();
    void fatalLineIsLast();
    void nothingWrittenWithoutFile();
    void linesFromManyThreadsStayWhole();

private:
    QProcess::ExitStatus child(const QByteArray& mode, const QString& path);
};

void TestSimpleLoggingHandler::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("debug") << int(QtDebugMsg) << "03-03-2012 09:05:07 text\n";
    QTest::newRow("warning") << int(QtWarningMsg) << "03-03-2012 09:05:07 Warning: text\n";
    QTest::newRow("critical") << int(QtCriticalMsg) << "03-03-2012 09:05:07 Critical: text\n";
    QTest::newRow("fatal") << int(QtFatalMsg) << "03-03-2012 09:05:07 Fatal: text\n";
    QTest::newRow("info is not a log type") << int(QtInfoMsg) << QString();
}

void TestSimpleLoggingHandler::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    const QDateTime when(QDate(2012, 3, 3), QTime(9, 5, 7));
    QCOMPARE(formatLogLine(when, QtMsgType(type), QStringLiteral("text")), expected);
}

void TestSimpleLoggingHandler::debugSwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("on");
    QTest::newRow("none") << QStringList {"korvidesk"} << false;
    QTest::newRow("alone") << QStringList {"korvidesk", "-debug"} << true;
    QTest::newRow("among others") << QStringList {"korvidesk", "-x", "-debug", "y"} << true;
    QTest::newRow("upper case") << QStringList {"korvidesk", "-Debug"} << false;
    QTest::newRow("two hyphens") << QStringList {"korvidesk", "--debug"} << false;
    QTest::newRow("no hyphen") << QStringList {"korvidesk", "debug"} << false;
    QTest::newRow("appended") << QStringList {"korvidesk", "-debugx"} << false;
    QTest::newRow("with value") << QStringList {"korvidesk", "-debug=1"} << false;
}

void TestSimpleLoggingHandler::debugSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, on);
    QCOMPARE(hasDebugSwitch(arguments), on);
}

QProcess::ExitStatus TestSimpleLoggingHandler::child(const QByteArray& mode, const QString& path)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVI_LOG_CHILD"), QString::fromLatin1(mode));
    env.insert(QStringLiteral("KORVI_LOG_PATH"), path);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!process.waitForFinished(30000)) {
        qWarning("log child did not finish");
    }
    return process.exitStatus();
}

static QStringList logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QStringList();
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestSimpleLoggingHandler::runsAppendToOneFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("debug.log"));
    QCOMPARE(child("one", path), QProcess::NormalExit);
    QCOMPARE(child("two", path), QProcess::NormalExit);
    const QStringList lines = logLines(path);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[1].endsWith(" Warning: second one"));
    QVERIFY(lines[2].endsWith(" first two"));
    QVERIFY(lines[3].endsWith(" Warning: second two"));
    // A debug line has one blank between the time and the text.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d first one$"))
                .match(lines[0])
                .hasMatch());
}

void TestSimpleLoggingHandler::fatalLineIsLast()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("debug.log"));
    QCOMPARE(child("fatal", path), QProcess::CrashExit);
    const QStringList lines = logLines(path);
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.last().endsWith(QStringLiteral(" Fatal: the end")));
}

void TestSimpleLoggingHandler::nothingWrittenWithoutFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("debug.log"));
    QCOMPARE(child("unopened", path), QProcess::NormalExit);
    QVERIFY(!QFile::exists(path));
}

void TestSimpleLoggingHandler::linesFromManyThreadsStayWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("debug.log"));
    QCOMPARE(child("threads", path), QProcess::NormalExit);
    const QStringList lines = logLines(path);
    QCOMPARE(lines.size(), 8 * 2000);
    const QRegularExpression whole(QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d thread \\d line \\d+$"));
    for (const QString& line : lines) {
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
    }
}

int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv("KORVI_LOG_CHILD");
    if (!mode.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runChild(mode, qEnvironmentVariable("KORVI_LOG_PATH"));
    }
    QCoreApplication app(argc, argv);
    TestSimpleLoggingHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestSimpleLoggingHandler.moc"
