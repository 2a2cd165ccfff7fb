#include <QElapsedTimer>
#include <QTimeZone>
#include <QtTest>

#include "BenchFigures.h"
#include "DayDatabase.h"
#include "core/WallClock.h"
#include "views/TreeModel.h"

namespace {
constexpr int rowsOfADay = 30000;
constexpr int runs = 9;

// A day's rows as stored: contiguous periods covering the day from midnight, their texts the
// wall clock's, so that the repeated hour of an autumn change holds rows of both passes.
QList<QPair<QString, QString>> dayRows(const QTimeZone& zone, QDate day)
{
    const qint64 from = QDateTime(day, QTime(0, 0), zone).toSecsSinceEpoch();
    const qint64 to = QDateTime(day.addDays(1), QTime(0, 0), zone).toSecsSinceEpoch();
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < rowsOfADay; ++i) {
        const qint64 start = from + (to - from) * i / rowsOfADay;
        const qint64 end = from + (to - from) * (i + 1) / rowsOfADay;
        rows.append({WallClock::text(QDateTime::fromSecsSinceEpoch(start, zone)),
            WallClock::text(QDateTime::fromSecsSinceEpoch(end, zone))});
    }
    return rows;
}

struct Run
{
    qint64 firstMicros = 0;
    QList<qint64> micros;
    qint64 total = 0;
};

QString figures(const QList<qint64>& micros)
{
    const auto [low, high] = BenchFigures::range(micros);
    return QStringLiteral("median %1 ms (%2 to %3)")
        .arg(BenchFigures::median(micros) / 1000.0, 0, 'f', 2)
        .arg(low / 1000.0, 0, 'f', 2)
        .arg(high / 1000.0, 0, 'f', 2);
}

Run measure(const QList<QPair<QString, QString>>& rows)
{
    Run run;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        qint64 total = 0;
        for (const auto& [start, end] : rows)
            total += WallClock::seconds(start, end);
        const qint64 micros = timer.nsecsElapsed() / 1000;
        if (i == 0)
            run.firstMicros = micros;
        else
            run.micros.append(micros);
        run.total = total;
    }
    return run;
}
} // namespace

// The seconds of a day's rows, as the views and bookings count them, on days the clock is changed
// beside an ordinary day of the same zone, the floor.
class BenchWallClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondsOfADay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("Berlin, ordinary day (floor)") << QByteArray("Europe/Berlin") << QDate(2026, 3, 10);
        QTest::newRow("Berlin, spring change") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29);
        QTest::newRow("Berlin, autumn change") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25);
        QTest::newRow("New York, ordinary day (floor)") << QByteArray("America/New_York") << QDate(2026, 3, 2);
        QTest::newRow("New York, autumn change") << QByteArray("America/New_York") << QDate(2026, 11, 1);
        QTest::newRow("Almaty, ordinary day (floor)") << QByteArray("Asia/Almaty") << QDate(2024, 2, 20);
        QTest::newRow("Almaty, standard offset change") << QByteArray("Asia/Almaty") << QDate(2024, 2, 29);
    }

    void secondsOfADay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        qputenv("TZ", zone);
        const QTimeZone timeZone(zone);
        const QList<QPair<QString, QString>> rows = dayRows(timeZone, day);
        const Run run = measure(rows);
        const qint64 real
            = QDateTime(day, QTime(0, 0), timeZone).secsTo(QDateTime(day.addDays(1), QTime(0, 0), timeZone));
        qInfo().noquote() << QStringLiteral("%1 rows: %2, first run %3 ms; %4 s counted of %5 s")
                                 .arg(rows.size())
                                 .arg(figures(run.micros))
                                 .arg(run.firstMicros / 1000.0, 0, 'f', 2)
                                 .arg(run.total)
                                 .arg(real);
    }

    // What the user waits for: the unlinked tree of such a day, read from its database.
    void loadADay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("ordinary day (floor)") << QDate(2026, 3, 10);
        QTest::newRow("spring change") << QDate(2026, 3, 29);
        QTest::newRow("autumn change") << QDate(2026, 10, 25);
    }

    void loadADay()
    {
        QFETCH(QDate, day);
        qputenv("TZ", "Europe/Berlin");
        DayDatabase db;
        QVERIFY(db.isOpen());
        const int app = db.addApp(QStringLiteral("/usr/bin/editor"), QStringLiteral("Editor"));
        QVERIFY(db.exec(QStringLiteral("BEGIN")));
        const QList<QPair<QString, QString>> rows = dayRows(QTimeZone("Europe/Berlin"), day);
        for (int i = 0; i < rows.size(); ++i)
            db.addEntry(app, QStringLiteral("Document %1").arg(i % 300), rows.at(i).first, rows.at(i).second);
        QVERIFY(db.exec(QStringLiteral("COMMIT")));
        TreeModel model(false);
        QList<qint64> micros;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            model.initTree(day, 0);
            if (i > 0)
                micros.append(timer.nsecsElapsed() / 1000);
        }
        qInfo().noquote() << QStringLiteral("%1 rows: %2; %3 s in the tree")
                                 .arg(rows.size())
                                 .arg(figures(micros))
                                 .arg(model.getTotalTime());
    }
};

QTEST_MAIN(BenchWallClock)
#include "BenchWallClock.moc"
