#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "DayDatabase.h"
#include "KorviServiceFixture.h"
#include "SqlRows.h"
#include "TreeDump.h"
#include "core/Registry.h"
#include "service/EntryLinker.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;
using TestSupport::sqlRows;

// Periods the recorder never writes, from a foreign or damaged database: the
// day's tree, its total, a selection and a booking sum them without wrapping,
// count a period that ends before it starts as none, and book no time of 0 s.
// A long period across a change of the clock counts its real length.
class TestDurationSums : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }
    void cleanup() { qputenv("TZ", "UTC"); }

    void summedWithoutWrapping_data()
    {
        QTest::addColumn<QStringList>("periods");
        QTest::addColumn<int>("hideUnder");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("two periods of the longest 32-bit time")
            << QStringList {"2024-03-05 08:00:00|2092-03-23 11:14:07", "2024-03-05 09:00:00|2092-03-23 12:14:07"} << 0
            << qint64(4294967294) << "1193046 h 28 m 14 s";
        QTest::newRow("one period ends before it starts")
            << QStringList {"2024-03-05 08:00:00|2024-03-05 08:01:30", "2024-03-05 09:00:00|2024-03-05 08:58:20"} << 60
            << qint64(90) << "1 m 30 s";
        QTest::newRow("only a period that ends before it starts")
            << QStringList {"2024-03-05 09:00:00|2024-03-05 08:58:20"} << 0 << qint64(0) << "0 s";
        QTest::newRow("only a period of no time")
            << QStringList {"2024-03-05 09:00:00|2024-03-05 09:00:00"} << 0 << qint64(0) << "0 s";
    }

    void summedWithoutWrapping()
    {
        QFETCH(QStringList, periods);
        QFETCH(int, hideUnder);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        treeAndBookingCount(periods, QDate(2024, 3, 5), hideUnder, seconds, text);
    }

    void longRowAcrossAClockChange_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("periods");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("spring, Berlin") << QByteArray("Europe/Berlin")
                                        << QStringList {"2026-03-26 20:00:00|2026-03-30 08:00:00"} << qint64(298800)
                                        << "83 h 0 m 0 s";
        QTest::newRow("spring, New York")
            << QByteArray("America/New_York") << QStringList {"2026-03-05 20:00:00|2026-03-09 08:00:00"}
            << qint64(298800) << "83 h 0 m 0 s";
        QTest::newRow("spring, a week") << QByteArray("Europe/Berlin")
                                        << QStringList {"2026-03-25 09:00:00|2026-04-01 09:00:00"} << qint64(601200)
                                        << "167 h 0 m 0 s";
        QTest::newRow("autumn, Berlin") << QByteArray("Europe/Berlin")
                                        << QStringList {"2026-10-22 20:00:00|2026-10-26 08:00:00"} << qint64(306000)
                                        << "85 h 0 m 0 s";
    }

    void longRowAcrossAClockChange()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, periods);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        qputenv("TZ", zone);
        const QDate day = QDate::fromString(periods.first().left(10), Qt::ISODate);
        treeAndBookingCount(periods, day, 0, seconds, text);
    }

private:
    // The day's tree, its total, a selection of its one entry row and a booking of it all count these seconds.
    static void treeAndBookingCount(
        const QStringList& periods, QDate day, int hideUnder, qint64 seconds, const QString& text)
    {
        DayDatabase db;
        QVERIFY(db.isOpen());
        const int app = db.addApp(QStringLiteral("/usr/bin/editor"), QStringLiteral("Editor"));
        QStringList ids;
        for (const QString& period : periods) {
            const QStringList times = period.split(QLatin1Char('|'));
            ids << QString::number(db.addEntry(app, QStringLiteral("Report"), times.at(0), times.at(1)));
        }

        TreeModel model(false);
        QSignalSpy totals(&model, &TreeModel::setTotalTimeText);
        model.initTree(day, hideUnder);
        QCOMPARE(dumpTree(model),
            (QStringList {"app|Editor|" + text + "|/usr/bin/editor," + QString::number(app),
                "  entry|Report|" + text + "|" + ids.join(QLatin1Char(','))}));
        QCOMPARE(model.getTotalTime(), seconds);
        QCOMPARE(totals.last().first().toString(), text);
        const QModelIndex entry = model.index(0, 0, model.index(0, 0));
        QCOMPARE(model.getTimeForSelection({entry, entry.siblingAtColumn(1)}), seconds);

        KorviServiceFixture korvi;
        QVERIFY(korvi.start());
        QVERIFY(!korvi.signIn().isEmpty());
        BoxRecorder boxes;
        QMap<QString, QVariant>& values = Registry::instance()->values;
        values[QStringLiteral("mapTaskNames")] = QVariantMap({{"500", "Mockups"}});
        values[QStringLiteral("mapTaskParentProjects")] = QVariantMap({{"500", "42"}});
        values[QStringLiteral("mapTaskParentTasklists")] = QVariantMap({{"500", "100"}});
        const EntryLinker::Booking booking = EntryLinker::link(ids, QStringLiteral("500"), QString());
        const QList<KorviService::Request> sent = korvi.requests(QStringLiteral("korvi.entries.addBulk"));
        const QList<QVariantMap> linked = sqlRows(
            db.fileName(), QStringLiteral("SELECT id FROM entries WHERE ext_entry_id IS NOT NULL ORDER BY id"));
        if (seconds > 0) {
            QVERIFY(booking.linked());
            QCOMPARE(booking.seconds, seconds);
            QCOMPARE(sent.size(), 1);
            QVERIFY(sent.first().rawBody.contains("&duration=" + QByteArray::number(seconds) + "&"));
            QCOMPARE(linked.size(), ids.size());
        } else {
            QVERIFY(!booking.linked());
            QCOMPARE(booking.outcome.text, QStringLiteral("Nothing to book: the selected time is 0 s"));
            QCOMPARE(sent.size(), 0);
            QCOMPARE(linked.size(), 0);
        }
        QVERIFY(boxes.boxes().isEmpty());
    }
};

QTEST_MAIN(TestDurationSums)
#include "TestDurationSums.moc"
