#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <sys/resource.h>

#include "BenchFigures.h"
#include "RecordingRig.h"
#include "YearDatabase.h"
#include "core/Keys.h"
#include "core/Paths.h"
#include "core/Registry.h"

namespace {
// CPU time of this process, in microseconds.
qint64 cpuMicroseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

// One of this process's write counts from the kernel: "wchar" (bytes handed to write calls),
// "syscw" (write calls) or "write_bytes" (bytes sent to the disk below the page cache).
qint64 ioCount(const QByteArray& key)
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().toLongLong();
    }
    return -1;
}

struct Minute
{
    qint64 cpu;
    qint64 written;
    qint64 calls;
    qint64 disk;
};

QString figures(const QList<qint64>& values, double scale, const char* unit)
{
    const auto [low, high] = BenchFigures::range(values);
    return QStringLiteral("median %1 %4 (%2 to %3)")
        .arg(BenchFigures::median(values) / scale, 0, 'f', 4)
        .arg(low / scale, 0, 'f', 4)
        .arg(high / scale, 0, 'f', 4)
        .arg(QLatin1String(unit));
}
} // namespace

// What a minute of recording costs on a year database: the CPU time of its 60 ticks and the
// bytes written to the disk, with the open period stored every ten seconds. Run it on this
// build and on one without checkpoints to compare; the journal modes are compared here.
class BenchCheckpoint : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingRig> rig;

    // One minute of ticks; a title change every `changeEvery` seconds, none when 0.
    Minute minute(int changeEvery)
    {
        const qint64 cpu = cpuMicroseconds();
        const qint64 written = ioCount("wchar");
        const qint64 calls = ioCount("syscw");
        const qint64 disk = ioCount("write_bytes");
        for (int second = 1; second <= 60; ++second) {
            if (changeEvery > 0 && second % changeEvery == 0)
                rig->switchTo(QStringLiteral("document %1").arg(second));
            else
                rig->tick();
        }
        return Minute {cpuMicroseconds() - cpu, ioCount("wchar") - written, ioCount("syscw") - calls,
            ioCount("write_bytes") - disk};
    }

private Q_SLOTS:
    void initTestCase()
    {
        Registry::instance()->values[RegistryKey::IdleEnabled] = false;
        // Beside the build, on the disk a user's data would be on.
        rig = std::make_unique<RecordingRig>(QDir::currentPath());
        QVERIFY(rig->isValid());
        rig->openWindow(); // creates the schema
        rig->closeWindow();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("year"));
            db.setDatabaseName(Paths::databaseFile());
            QVERIFY(db.open());
            QVERIFY(YearDatabase::fill(QDate(2026, 3, 8), YearDatabase::Shape(), QStringLiteral("year")) > 0);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("year"));
    }

    void cleanupTestCase() { rig.reset(); }

    void minuteOfRecording_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<int>("changeEvery");
        QTest::newRow("one window, rollback journal") << "DELETE" << 0;
        QTest::newRow("a change every 15 s, rollback journal") << "DELETE" << 15;
        QTest::newRow("one window, WAL, synchronous=NORMAL") << "WAL" << 0;
        QTest::newRow("a change every 15 s, WAL, synchronous=NORMAL") << "WAL" << 15;
    }

    void minuteOfRecording()
    {
        QFETCH(QString, journal);
        QFETCH(int, changeEvery);
        rig->openWindow();
        QSqlQuery pragma;
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(journal)));
        if (journal == QLatin1String("WAL"))
            QVERIFY(pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL")));
        // A pragma's statement left open would keep every later COMMIT of the connection from going through.
        pragma.finish();
        rig->tick();
        minute(changeEvery); // warms the caches
        QList<qint64> cpu;
        QList<qint64> written;
        QList<qint64> calls;
        QList<qint64> disk;
        for (int run = 0; run < 7; ++run) {
            const Minute one = minute(changeEvery);
            cpu << one.cpu;
            written << one.written;
            calls << one.calls;
            disk << one.disk;
        }
        // A minute of CPU is 60,000,000 us: one per cent of a core is 600,000 us.
        qInfo().noquote() << "CPU per minute:" << figures(cpu, 1000, "ms") << "="
                          << figures(cpu, 600000, "% of a core");
        qInfo().noquote() << "written per minute:" << figures(written, 1024, "KiB") << "in"
                          << figures(calls, 1, "calls") << "; to the disk:" << figures(disk, 1024, "KiB");
        QSqlQuery rows;
        if (rows.exec(QStringLiteral("SELECT COUNT(*), MAX(end_time) FROM entries")) && rows.next())
            qInfo().noquote() << "rows:" << rows.value(0).toInt() << "last end:" << rows.value(1).toString();
        rig->closeWindow();
        // The next row starts from the rollback journal again.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mode"));
        db.setDatabaseName(Paths::databaseFile());
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("mode"));
    }
};

QTEST_MAIN(BenchCheckpoint)
#include "BenchCheckpoint.moc"
