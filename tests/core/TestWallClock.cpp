#include <QtTest>

#include "core/WallClock.h"

namespace {
QDateTime local(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Moments given as UTC, so that a time the clock shows twice is named without doubt.
QDateTime utc(const QString& text)
{
    QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    moment.setTimeSpec(Qt::UTC);
    return moment.toLocalTime();
}
} // namespace

// Stored times are wall-clock texts: how a period becomes rows and rows become seconds, also on
// the days the clock is changed.
class TestWallClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qputenv("TZ", "UTC"); }

    void secondsOfARow_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("plain day") << QByteArray("Europe/Berlin") << "2026-10-20 10:00:00"
                                   << "2026-10-20 10:01:05" << qint64(65);
        QTest::newRow("over midnight") << QByteArray("Europe/Berlin") << "2026-10-20 23:59:50"
                                       << "2026-10-21 00:00:20" << qint64(30);
        QTest::newRow("spring: over the skipped hour") << QByteArray("Europe/Berlin") << "2026-03-29 01:59:50"
                                                       << "2026-03-29 03:00:10" << qint64(20);
        QTest::newRow("autumn: up to the change") << QByteArray("Europe/Berlin") << "2026-10-25 02:59:50"
                                                  << "2026-10-25 03:00:00" << qint64(10);
        QTest::newRow("autumn: from the change") << QByteArray("Europe/Berlin") << "2026-10-25 02:00:00"
                                                 << "2026-10-25 02:01:10" << qint64(70);
        QTest::newRow("autumn: into the repeated hour") << QByteArray("Europe/Berlin") << "2026-10-25 01:59:50"
                                                        << "2026-10-25 02:00:10" << qint64(20);
        QTest::newRow("autumn: within the repeated hour") << QByteArray("Europe/Berlin") << "2026-10-25 02:10:00"
                                                          << "2026-10-25 02:20:00" << qint64(600);
        // Stored in one row before such periods were split.
        QTest::newRow("autumn: one row across the change") << QByteArray("Europe/Berlin") << "2026-10-25 02:59:50"
                                                           << "2026-10-25 02:01:10" << qint64(80);
        QTest::newRow("clock set back by hand") << QByteArray("UTC") << "2026-10-20 10:00:00"
                                                << "2026-10-20 09:59:00" << qint64(0);
        QTest::newRow("no time") << QByteArray("UTC") << "2026-10-20 10:00:00"
                                 << "2026-10-20 10:00:00" << qint64(0);
        QTest::newRow("not a stored time") << QByteArray("UTC") << "2026-10-20T10:00:00"
                                           << "2026-10-20 10:00:30" << qint64(0);
        QTest::newRow("southern zone, autumn in April") << QByteArray("Australia/Sydney") << "2026-04-05 02:59:30"
                                                        << "2026-04-05 03:00:00" << qint64(30);
    }

    void secondsOfARow()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(qint64, seconds);
        qputenv("TZ", zone);
        QCOMPARE(WallClock::seconds(start, end), seconds);
    }

    void rowsOfAPeriod_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QStringList>("rows");
        qputenv("TZ", "Europe/Berlin");
        QTest::newRow("plain") << QByteArray("Europe/Berlin") << local("2026-10-20 10:00:00")
                               << local("2026-10-20 10:00:30")
                               << QStringList {"2026-10-20 10:00:00 2026-10-20 10:00:30"};
        QTest::newRow("autumn change") << QByteArray("Europe/Berlin") << utc("2026-10-25 00:59:45")
                                       << utc("2026-10-25 01:01:10")
                                       << QStringList {"2026-10-25 02:59:45 2026-10-25 03:00:00",
                                              "2026-10-25 02:00:00 2026-10-25 02:01:10"};
        QTest::newRow("autumn change, over hours")
            << QByteArray("Europe/Berlin") << utc("2026-10-24 22:00:00") << utc("2026-10-25 03:00:00")
            << QStringList {"2026-10-25 00:00:00 2026-10-25 03:00:00", "2026-10-25 02:00:00 2026-10-25 04:00:00"};
        QTest::newRow("ending at the change")
            << QByteArray("Europe/Berlin") << utc("2026-10-25 00:59:45") << utc("2026-10-25 01:00:00")
            << QStringList {"2026-10-25 02:59:45 2026-10-25 03:00:00"};
        QTest::newRow("spring change stays one row")
            << QByteArray("Europe/Berlin") << local("2026-03-29 01:59:50") << local("2026-03-29 03:00:10")
            << QStringList {"2026-03-29 01:59:50 2026-03-29 03:00:10"};
        QTest::newRow("within one second") << QByteArray("UTC") << local("2026-10-20 10:00:00").addMSecs(100)
                                           << local("2026-10-20 10:00:00").addMSecs(900) << QStringList();
        QTest::newRow("end before start")
            << QByteArray("UTC") << local("2026-10-20 10:00:10") << local("2026-10-20 10:00:00") << QStringList();
        qputenv("TZ", "UTC");
    }

    void rowsOfAPeriod()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QStringList, rows);
        qputenv("TZ", zone);
        QStringList texts;
        qint64 total = 0;
        for (const WallClock::Row& row : WallClock::rows(start, end)) {
            texts << WallClock::text(row.start) + QLatin1Char(' ') + WallClock::text(row.end);
            total += WallClock::seconds(WallClock::text(row.start), WallClock::text(row.end));
            QVERIFY(WallClock::text(row.start) <= WallClock::text(row.end));
        }
        QCOMPARE(texts, rows);
        // Together the rows hold the elapsed time, to the second of the stored texts.
        if (!rows.isEmpty())
            QCOMPARE(total, end.toSecsSinceEpoch() - start.toSecsSinceEpoch());
    }
};

QTEST_GUILESS_MAIN(TestWallClock)
#include "TestWallClock.moc"
