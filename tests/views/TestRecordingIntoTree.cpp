#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTreeView>
#include <QtTest>

#include "DaysWindow.h"
#include "FakeSamplingSources.h"
#include "TreeDump.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;
using TestSupport::reloadedTree;

// Each period the sampler stores reaches the unlinked tree while its day is shown.
class TestRecordingIntoTree : public QObject
{
    Q_OBJECT

private:
    FakeSamplingSources sources;

    void tick(DaysWindow& rig, const QString& title, int seconds)
    {
        sources.advance(seconds);
        sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), title);
        QVERIFY(QMetaObject::invokeMethod(rig.window.get(), "updateApps"));
    }

private Q_SLOTS:
    void periodsOfTheShownDayOnly()
    {
        DaysWindow rig;
        QVERIFY(rig.isValid());
        // The service address refuses at once and stays on this machine.
        qputenv("KORVI_TEST_NETWORK_WAITS", "50,10");
        QVERIFY(rig.open({{QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:9/")}}));
        TreeModel* model = rig.unlinked();
        const QDate today = model->getDisplayedDate();
        QCOMPARE(model->rowCount(), 0);

        sources.clock = QDateTime(today.addDays(-1), QTime(10, 0, 0));
        tick(rig, QStringLiteral("yesterday.txt"), 0);
        tick(rig, QStringLiteral("overnight.txt"), 30);
        QCOMPARE(model->rowCount(), 0);
        sources.clock = QDateTime(today, QTime(10, 0, 0));
        tick(rig, QStringLiteral("today.txt"), 0);
        QCOMPARE(model->rowCount(), 0);
        // Ticks held back by a busy desktop, not so long as to look like a suspend.
        tick(rig, QStringLiteral("today.txt"), 20);
        tick(rig, QStringLiteral("later.txt"), 20);
        const QStringList live = dumpTree(*model);
        QCOMPARE(live.size(), 2);
        QVERIFY(live.at(0).startsWith(QStringLiteral("app|Editor|40 s|/usr/bin/editor,")));
        QVERIFY(live.at(1).startsWith(QStringLiteral("  entry|today.txt|40 s|")));
        QCOMPARE(rig.child<QTreeView>("appList")->isExpanded(model->index(0, 0)), true);
        model->refreshTree();
        QCOMPARE(dumpTree(*model), live);
    }

    void liveEqualsReloadAtEveryTick_data()
    {
        QTest::addColumn<int>("hideUnder");
        QTest::addColumn<bool>("byHour");
        QTest::newRow("plain") << 0 << false;
        QTest::newRow("by hour") << 0 << true;
        QTest::newRow("threshold") << 60 << false;
        QTest::newRow("threshold by hour") << 60 << true;
    }

    // Periods long enough to be stored while open, and short ones; ticks that fall inside a
    // second, so that a period's start and end do too; a reload between two checkpoints.
    void liveEqualsReloadAtEveryTick()
    {
        QFETCH(int, hideUnder);
        QFETCH(bool, byHour);
        DaysWindow rig;
        QVERIFY(rig.isValid());
        QVERIFY(rig.open({{QStringLiteral("Application/HideUnder"), hideUnder},
            {QStringLiteral("Application/GroupByHour"), byHour}}));
        TreeModel* model = rig.unlinked();
        QCOMPARE(model->hideUnder, hideUnder);
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        sources.clock = QDateTime(model->getDisplayedDate(), QTime(10, 58, 40, 300));
        struct Stay
        {
            const char* title;
            int ticks;
        };
        const Stay stays[] = {{"design.txt", 35}, {"notes.txt", 8}, {"design.txt", 70}, {"notes.txt", 12},
            {"review.txt", 23}, {"notes.txt", 41}};
        int step = 0;
        for (const Stay& stay : stays) {
            for (int i = 0; i < stay.ticks; ++i) {
                // 0.7 s and 1.3 s apart in turn: the stored texts cut each moment to its second.
                sources.clock = sources.clock.addMSecs(step++ % 2 ? 1300 : 700);
                tick(rig, QString::fromLatin1(stay.title), 0);
                QCOMPARE(dumpTree(*model), reloadedTree(*model));
                if (step == 47) {
                    // Between two checkpoints of the open period.
                    model->refreshTree();
                    QCOMPARE(dumpTree(*model), reloadedTree(*model));
                }
            }
        }
        QVERIFY(model->getTotalTime() > 0);
        // Pausing ends the open period at its exact end.
        sources.clock = sources.clock.addMSecs(4500);
        QVERIFY(QMetaObject::invokeMethod(rig.window.get(), "onStart"));
        QVERIFY(QMetaObject::invokeMethod(rig.window.get(), "onStop"));
        QCOMPARE(dumpTree(*model), reloadedTree(*model));
    }

    void awayTakesBackShownRows_data()
    {
        QTest::addColumn<int>("retitleEvery");
        QTest::newRow("short periods") << 4;
        QTest::newRow("periods stored while open") << 25;
    }

    // Away time found after the window retitled itself takes back rows the tree shows already,
    // some of them stored while open; the tree keeps what a reload shows.
    void awayTakesBackShownRows()
    {
        QFETCH(int, retitleEvery);
        DaysWindow rig;
        QVERIFY(rig.isValid());
        QVERIFY(rig.open({{QStringLiteral("Application/IdleEnabled"), true},
            {QStringLiteral("Application/IdleLimit"), 1}, {QStringLiteral("Application/GroupByHour"), false}}));
        TreeModel* model = rig.unlinked();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        sources.clock = QDateTime(model->getDisplayedDate(), QTime(9, 0, 0, 400));
        sources.idle = 0;
        const int lastInput = 17;
        for (int second = 0; second <= 100; ++second) {
            sources.idle = second == 100 ? 0 : qMax(0, second - lastInput);
            tick(rig, QStringLiteral("Build step %1").arg(second / retitleEvery), second == 0 ? 0 : 1);
            QCOMPARE(dumpTree(*model), reloadedTree(*model));
        }
        // Work up to the last input, away time from it.
        QCOMPARE(model->getTotalTime(), 100);
        const QModelIndex away
            = model->findItemIndex(QStringLiteral("entry"), QStringLiteral("title"), QStringLiteral("at 09:00:17"));
        QVERIFY(away.isValid());
        QCOMPARE(away.siblingAtColumn(1).data().toString(), QStringLiteral("1 m 23 s"));
        sources.idle = 0;
    }

    void clockChangesCountElapsedSeconds_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<int>("stay");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("shown");
        const auto utc
            = [](const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC(); };
        // 02:59:50 CEST to 02:01:10 CET.
        QTest::newRow("autumn") << utc("2026-10-25T00:59:50Z") << 80
                                << QStringList {"02:59:50-03:00:00", "02:00:00-02:01:10"} << "1 m 20 s";
        // 01:59:50 CET to 03:00:10 CEST.
        QTest::newRow("spring") << utc("2026-03-29T00:59:50Z") << 20 << QStringList {"01:59:50-03:00:10"} << "20 s";
    }

    // The stored times are wall-clock texts: a period over a change that sets the clock back is
    // stored in two rows, and both the live tree and a reload count the seconds that passed.
    void clockChangesCountElapsedSeconds()
    {
        QFETCH(QDateTime, from);
        QFETCH(int, stay);
        QFETCH(QStringList, stored);
        QFETCH(QString, shown);
        qputenv("TZ", "Europe/Berlin");
        const auto zone = qScopeGuard([] { qputenv("TZ", "UTC"); });
        DaysWindow rig;
        QVERIFY(rig.isValid());
        QVERIFY(rig.open({{QStringLiteral("Application/GroupByHour"), false}}));
        TreeModel* model = rig.unlinked();
        const QDateTime start = from.toLocalTime();
        model->initTree(start.date(), 0);
        sources.clock = start.addSecs(-5);
        tick(rig, QStringLiteral("before.txt"), 0);
        tick(rig, QStringLiteral("night.txt"), 5);
        for (int i = 0; i < stay; ++i) {
            tick(rig, QStringLiteral("night.txt"), 1);
            QCOMPARE(dumpTree(*model), reloadedTree(*model));
        }
        tick(rig, QStringLiteral("after.txt"), 0);
        QStringList rows;
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("SELECT start_time, end_time FROM entries WHERE title = 'night.txt' "
                                          "ORDER BY id")));
        while (query.next()) {
            rows << query.value(0).toString().mid(11) + QLatin1Char('-') + query.value(1).toString().mid(11);
            QVERIFY(query.value(0).toString() <= query.value(1).toString());
        }
        QCOMPARE(rows, stored);
        const QModelIndex entry
            = model->findItemIndex(QStringLiteral("entry"), QStringLiteral("title"), QStringLiteral("night.txt"));
        QCOMPARE(entry.siblingAtColumn(1).data().toString(), shown);
        QCOMPARE(dumpTree(*model), reloadedTree(*model));
        model->refreshTree();
        QCOMPARE(model->findItemIndex(QStringLiteral("entry"), QStringLiteral("title"), QStringLiteral("night.txt"))
                     .siblingAtColumn(1)
                     .data()
                     .toString(),
            shown);
        QCOMPARE(model->getTotalTime(), stay + 5);
    }
};

QTEST_MAIN(TestRecordingIntoTree)
#include "TestRecordingIntoTree.moc"
