#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "SqlRows.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "YearDatabase.h"

namespace {
constexpr int pageSize = 4096;
// The program stores an open period every ten seconds.
constexpr int checkpointsPerMinute = 6;

// "write_bytes" of a process as the kernel counts it: what it caused to be sent to the disk.
qint64 writtenToDisk(const QString& pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toLongLong();
    }
    return -1;
}

QString kib(qint64 bytes)
{
    return QStringLiteral("%1 KiB").arg(double(bytes) / 1024, 0, 'f', 1);
}
} // namespace

// What a minute of recording writes to the disk, measured from outside on the real program
// recording a year of history: one window with a steady title, and one whose title changes every
// 2 s. Beside it, in the same run and on the same disk, its floor: the raw page writes, one 4 KiB
// page written and synced for each commit the program made in that minute. KORVI_BENCH_PROGRAM
// names another build of the program to measure instead; KORVI_BENCH_RUNS the minutes per row.
class BenchDiskWrites : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<TestWindow> front;
    std::unique_ptr<QProcess> korvi;

    QString dbFile() const { return data->filePath(QStringLiteral("KorviDesk/korvidesk.sqlite")); }
    QString pid() const { return QString::number(korvi->processId()); }

    static QString program()
    {
        const QString chosen = qEnvironmentVariable("KORVI_BENCH_PROGRAM");
        return chosen.isEmpty() ? TestSupport::korvideskBinary() : chosen;
    }

    bool startProgram()
    {
        korvi = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data->path());
        korvi->setProcessEnvironment(env);
        korvi->setProcessChannelMode(QProcess::ForwardedChannels);
        korvi->start(program(), {});
        return korvi->waitForStarted(10000) && !TestSupport::findMainWindow(korvi->processId(), 30000).isEmpty();
    }

    bool endProgram()
    {
        if (!korvi || korvi->state() == QProcess::NotRunning)
            return true;
        ::kill(pid_t(korvi->processId()), SIGTERM);
        return korvi->waitForFinished(90000);
    }

    qint64 highestId() const
    {
        return TestSupport::sqlRows(dbFile(), QStringLiteral("SELECT MAX(id) AS id FROM entries"))
            .value(0)
            .value(QStringLiteral("id"))
            .toLongLong();
    }

    // The floor of `commits` durable writes: each one page, written and synced, by this process.
    qint64 rawPageWrites(int commits) const
    {
        const QString scratch = data->filePath(QStringLiteral("KorviDesk/floor.bin"));
        const int fd = ::open(QFile::encodeName(scratch).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return -1;
        const QByteArray page(pageSize, 'p');
        const qint64 before = writtenToDisk(QStringLiteral("self"));
        for (int i = 0; i < commits; ++i) {
            if (::pwrite(fd, page.constData(), pageSize, off_t(i) * pageSize) != pageSize || ::fdatasync(fd) != 0)
                break;
        }
        const qint64 written = writtenToDisk(QStringLiteral("self")) - before;
        ::close(fd);
        QFile::remove(scratch);
        return written;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = TestSupport::desktopToolsMissing();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // Beside the build, on the disk a user's data would be on: a memory file system writes nothing.
        data = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/korvi-disk-XXXXXX"));
        QVERIFY(data->isValid());
        QVERIFY(TestSupport::writeOfflineSettings(data->filePath(QStringLiteral("KorviDesk"))));
        // The program makes its schema; the year goes in while it is not running.
        QVERIFY(startProgram());
        QVERIFY(endProgram());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("year"));
            db.setDatabaseName(dbFile());
            QVERIFY(db.open());
            QVERIFY(YearDatabase::fill(QDate::currentDate(), YearDatabase::Shape(), QStringLiteral("year")) > 0);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("year"));
        qInfo().noquote() << "program:" << program() << "; database:" << kib(QFileInfo(dbFile()).size());

        front = std::make_unique<TestWindow>();
        QVERIFY(front->start(QStringLiteral("Bench document"), QStringLiteral("KorviHelper")));
        QVERIFY(startProgram());
        QVERIFY(front->activate());
        // Past the start-up and its first look at the year.
        QTest::qWait(20000);
    }

    void cleanupTestCase()
    {
        endProgram();
        front.reset();
    }

    void minuteOfRecording_data()
    {
        QTest::addColumn<int>("changeEvery");
        QTest::addColumn<qint64>("goal");
        QTest::newRow("steady title") << 0 << qint64(160 * 1024);
        QTest::newRow("title changing every 2 s") << 2 << qint64(1536 * 1024);
    }

    void minuteOfRecording()
    {
        QFETCH(int, changeEvery);
        QFETCH(qint64, goal);
        const int runs = qMax(1, qEnvironmentVariableIntValue("KORVI_BENCH_RUNS"));
        for (int run = 0; run < runs; ++run) {
            QVERIFY(front->activate());
            const qint64 idsBefore = highestId();
            const qint64 before = writtenToDisk(pid());
            QVERIFY(before >= 0);
            QElapsedTimer minute;
            minute.start();
            for (int second = 1; second <= 60; ++second) {
                if (changeEvery > 0 && second % changeEvery == 0) {
                    QVERIFY(TestWindow::xdotool({QStringLiteral("set_window"), QStringLiteral("--name"),
                        QStringLiteral("Bench document %1").arg(second), QString::number(front->windowId())}));
                }
                QTest::qWait(int(qMax<qint64>(0, qint64(second) * 1000 - minute.elapsed())));
            }
            const qint64 written = writtenToDisk(pid()) - before;
            const int newRows = int(highestId() - idsBefore);
            // A steady title is stored as one row brought up to date every ten seconds; periods of
            // 2 s are each one new row.
            const int commits = changeEvery > 0 ? newRows : checkpointsPerMinute;
            const qint64 floor = rawPageWrites(commits);
            qInfo().noquote() << QStringLiteral("minute %1: the program wrote %2 to the disk (goal %3), %4 new rows; "
                                                "floor, %5 commits of one page each: %6; %7 times the floor")
                                     .arg(run + 1)
                                     .arg(kib(written), kib(goal))
                                     .arg(newRows)
                                     .arg(commits)
                                     .arg(kib(floor))
                                     .arg(floor > 0 ? double(written) / double(floor) : 0.0, 0, 'f', 1);
        }
    }
};

int main(int argc, char** argv)
{
    // Minutes of waiting are the point here, not a hang.
    qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    QApplication app(argc, argv);
    BenchDiskWrites bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "BenchDiskWrites.moc"
