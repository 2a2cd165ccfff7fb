#include <QTimeZone>
#include <QtTest>

#include <random>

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
        QTest::newRow("spring: Thursday evening to Monday morning")
            << QByteArray("Europe/Berlin") << "2026-03-26 20:00:00"
            << "2026-03-30 08:00:00" << qint64(298800);
        QTest::newRow("spring: a week") << QByteArray("Europe/Berlin") << "2026-03-25 09:00:00"
                                        << "2026-04-01 09:00:00" << qint64(601200);
        QTest::newRow("spring: New York, Thursday to Monday") << QByteArray("America/New_York") << "2026-03-05 20:00:00"
                                                              << "2026-03-09 08:00:00" << qint64(298800);
        QTest::newRow("autumn: Thursday evening to Monday morning")
            << QByteArray("Europe/Berlin") << "2026-10-22 20:00:00"
            << "2026-10-26 08:00:00" << qint64(306000);
        QTest::newRow("spring and autumn: half a year") << QByteArray("Europe/Berlin") << "2026-03-20 12:00:00"
                                                        << "2026-11-20 12:00:00" << qint64(245 * 86400);
        QTest::newRow("spring: a zone given by its rule")
            << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "2026-03-26 20:00:00"
            << "2026-03-30 08:00:00" << qint64(298800);
        // Standard offsets that went back once, without daylight saving time.
        QTest::newRow("Almaty: over the repeated hour") << QByteArray("Asia/Almaty") << "2024-02-29 22:00:00"
                                                        << "2024-03-01 02:00:00" << qint64(18000);
        QTest::newRow("Almaty: long row over the change") << QByteArray("Asia/Almaty") << "2024-02-26 12:00:00"
                                                          << "2024-03-04 12:00:00" << qint64(7 * 86400 + 3600);
        QTest::newRow("Volgograd: long row over the change") << QByteArray("Europe/Volgograd") << "2020-12-24 12:00:00"
                                                             << "2020-12-29 12:00:00" << qint64(5 * 86400 + 3600);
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

    void localMoment_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("Europe/Berlin") << "2026-07-01 10:00:00"
                               << "2026-07-01 12:00:00";
        QTest::newRow("autumn, first pass") << QByteArray("Europe/Berlin") << "2026-10-25 00:30:00"
                                            << "2026-10-25 02:30:00";
        QTest::newRow("autumn, second pass") << QByteArray("Europe/Berlin") << "2026-10-25 01:30:00"
                                             << "2026-10-25 02:30:00";
        QTest::newRow("Almaty, first pass") << QByteArray("Asia/Almaty") << "2024-02-29 17:30:00"
                                            << "2024-02-29 23:30:00";
        QTest::newRow("Almaty, second pass") << QByteArray("Asia/Almaty") << "2024-02-29 18:30:00"
                                             << "2024-02-29 23:30:00";
        QTest::newRow("Volgograd, second pass") << QByteArray("Europe/Volgograd") << "2020-12-26 22:30:00"
                                                << "2020-12-27 01:30:00";
    }

    // The moment stays the same and shows the wall clock's text.
    void localMoment()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, utc);
        QFETCH(QString, text);
        qputenv("TZ", zone);
        QDateTime moment = QDateTime::fromString(utc, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        moment.setTimeSpec(Qt::UTC);
        const QDateTime local = WallClock::local(moment);
        QCOMPARE(WallClock::text(local), text);
        QCOMPARE(local.toSecsSinceEpoch(), moment.toSecsSinceEpoch());
        QCOMPARE(local, moment);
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

    // Every zone of the system's zone data, periods of up to 8 days around each of its changes of
    // 2020 to 2030: the rows follow on from each other, none runs backwards or holds no time, and
    // together they hold the elapsed seconds. The moments are the zone's own, not Qt's local time.
    void periodsAroundEveryChange()
    {
        std::mt19937 random(20260329);
        const QDateTime from(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC);
        QStringList failures;
        int periods = 0;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
            const QTimeZone zone(id);
            if (!zone.isValid())
                continue;
            qputenv("TZ", id);
            for (const QTimeZone::OffsetData& change : zone.transitions(from, to)) {
                for (int i = 0; i < 4; ++i) {
                    const qint64 length = 1 + qint64(random() % (long(8) * 86400));
                    const qint64 first = change.atUtc.toSecsSinceEpoch() - qint64(random() % (length + 1));
                    const QString problem = periodProblem(QDateTime::fromSecsSinceEpoch(first, zone),
                        QDateTime::fromSecsSinceEpoch(first + length, zone));
                    ++periods;
                    if (!problem.isEmpty())
                        failures << QString::fromLatin1(id) + QLatin1Char(' ') + problem;
                }
            }
        }
        QVERIFY(periods > 1000);
        QVERIFY2(failures.isEmpty(),
            qPrintable(QStringLiteral("%1 of %2 periods: ").arg(failures.size()).arg(periods)
                + failures.mid(0, 8).join(QStringLiteral("; "))));
    }

private:
    // What is wrong with the rows of a period; empty when nothing is.
    static QString periodProblem(const QDateTime& start, const QDateTime& end)
    {
        const QList<WallClock::Row> rows = WallClock::rows(start, end);
        const QString period = WallClock::text(start) + QStringLiteral(" to ") + WallClock::text(end);
        if (rows.isEmpty() || rows.first().start != start || rows.last().end != end)
            return period + QStringLiteral(": the rows do not span the period");
        qint64 total = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QString startText = WallClock::text(rows.at(i).start);
            const QString endText = WallClock::text(rows.at(i).end);
            const qint64 seconds = WallClock::seconds(startText, endText);
            if (i > 0 && rows.at(i - 1).end != rows.at(i).start)
                return period + QStringLiteral(": a gap before ") + startText;
            if (endText < startText)
                return period + QStringLiteral(": a row runs backwards, ") + startText + QStringLiteral(" to ")
                    + endText;
            if (seconds <= 0)
                return period + QStringLiteral(": a row of no time, ") + startText + QStringLiteral(" to ") + endText;
            total += seconds;
        }
        const qint64 elapsed = start.secsTo(end);
        if (total != elapsed)
            return period + QStringLiteral(": %1 s counted of %2 s").arg(total).arg(elapsed);
        return QString();
    }
};

QTEST_GUILESS_MAIN(TestWallClock)
#include "TestWallClock.moc"
