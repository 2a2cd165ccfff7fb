#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <utility>

#include "DayDatabase.h"
#include "TreeDump.h"
#include "core/Registry.h"
#include "core/util.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;
using TestSupport::reloadedTree;

namespace {
struct App
{
    int id;
    QString path;
    QString name;
};

const QDate day(2024, 3, 5);

QDateTime at(const QString& text)
{
    return util::sql_to_datetime(text);
}
} // namespace

// Periods recorded while their day is shown, and what a reload of the day shows.
class TestTreeModelAdding : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DayDatabase> db;
    std::unique_ptr<TreeModel> live;
    App editor, mail, away;
    // Where inside its second each moment handed to the live tree falls; the rows hold whole seconds.
    int startMs = 0;
    int endMs = 0;

    // Stores a period and hands it to the live tree, as the sampler does.
    int record(const App& app, const QString& title, const QString& start, const QString& end)
    {
        const int id = db->addEntry(app.id, title, start, end);
        live->addTime(at(start).addMSecs(startMs), at(end).addMSecs(endMs),
            AppStruct {app.path, app.name, title, QIcon()}, app.id, id);
        return id;
    }
    void file(const App& app, const QString& title, const QString& start, const QString& end, int id)
    {
        live->addTime(at(start), at(end), AppStruct {app.path, app.name, title, QIcon()}, app.id, id);
    }
    void show(int hideUnder, bool byHour, const QString& filter = QString())
    {
        live->groupByHour = byHour;
        live->filter = filter;
        live->initTree(day, hideUnder);
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        Registry::instance()->values.remove("IgnoredApps");
        db = std::make_unique<DayDatabase>();
        QVERIFY(db->isOpen());
        editor = App {db->addApp("/usr/bin/editor", "Editor"), "/usr/bin/editor", "Editor"};
        mail = App {db->addApp("/usr/bin/mail", "Mail"), "/usr/bin/mail", "Mail"};
        away = App {db->addApp("korvi://idle", "Away Time"), "korvi://idle", "Away Time"};
        live = std::make_unique<TreeModel>(false);
        startMs = 0;
        endMs = 0;
    }

    void cleanup()
    {
        live.reset();
        db.reset();
        Registry::instance()->values.remove("IgnoredApps");
    }

    void liveTreeEqualsReload_data()
    {
        QTest::addColumn<int>("hideUnder");
        QTest::addColumn<bool>("byHour");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("startInSecond");
        QTest::addColumn<int>("endInSecond");
        QTest::newRow("plain") << 0 << false << QString() << 0 << 0;
        QTest::newRow("by hour") << 0 << true << QString() << 0 << 0;
        QTest::newRow("threshold") << 30 << false << QString() << 0 << 0;
        QTest::newRow("threshold by hour") << 30 << true << QString() << 0 << 0;
        QTest::newRow("filter and threshold by hour") << 30 << true << "rep" << 0 << 0;
        QTest::newRow("inside seconds") << 0 << false << QString() << 900 << 100;
        QTest::newRow("inside seconds, threshold by hour") << 30 << true << QString() << 700 << 300;
    }

    void liveTreeEqualsReload()
    {
        QFETCH(int, hideUnder);
        QFETCH(bool, byHour);
        QFETCH(QString, filter);
        QFETCH(int, startInSecond);
        QFETCH(int, endInSecond);
        startMs = startInSecond;
        endMs = endInSecond;
        Registry::instance()->values.insert("IgnoredApps", QStringList {"KORVI://IDLE"});
        db->addEntry(editor.id, "report", "2024-03-05 08:00:00", "2024-03-05 08:00:10");
        show(hideUnder, byHour, filter);
        QAbstractItemModelTester tester(live.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        record(editor, "report", "2024-03-05 09:00:00", "2024-03-05 09:00:10");
        record(mail, "Inbox", "2024-03-05 09:05:00", "2024-03-05 09:05:40");
        record(editor, "report", "2024-03-05 09:58:00", "2024-03-05 10:05:00");
        record(editor, "Report", "2024-03-05 10:10:00", "2024-03-05 10:10:20");
        record(away, "", "2024-03-05 10:20:00", "2024-03-05 10:40:00");
        record(mail, "report draft", "2024-03-05 11:00:00", "2024-03-05 11:00:10");
        record(editor, "Report", "2024-03-05 11:10:00", "2024-03-05 11:10:15");
        record(mail, "report draft", "2024-03-05 12:00:00", "2024-03-05 12:00:25");
        record(editor, "report", "2024-03-06 00:00:05", "2024-03-06 00:00:30");
        record(mail, "Inbox", "2024-03-05 23:59:50", "2024-03-06 00:00:20");
        QCOMPARE(dumpTree(*live), reloadedTree(*live));
        QVERIFY(live->rowCount() > 0);
    }

    void checkpointsKeepLiveEqualToReload_data()
    {
        QTest::addColumn<int>("hideUnder");
        QTest::addColumn<bool>("byHour");
        QTest::newRow("plain") << 0 << false;
        QTest::newRow("by hour") << 0 << true;
        QTest::newRow("threshold") << 30 << false;
        QTest::newRow("threshold by hour") << 30 << true;
    }

    // A period stored while open: its row grows at each checkpoint, is cut back by away time,
    // or goes when nothing is left of it. Moments fall inside seconds; the rows hold whole ones.
    void checkpointsKeepLiveEqualToReload()
    {
        QFETCH(int, hideUnder);
        QFETCH(bool, byHour);
        show(hideUnder, byHour);
        QAbstractItemModelTester tester(live.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const AppStruct report {editor.path, editor.name, "report", QIcon()};
        record(editor, "report", "2024-03-05 09:00:00", "2024-03-05 09:00:12");
        const QDateTime start = at("2024-03-05 09:59:55").addMSecs(600);
        QDateTime shown;
        int id = 0;
        const auto checkpoint = [&](int offsetMs) {
            const QDateTime end = start.addMSecs(offsetMs);
            const QString text = end.toString("yyyy-MM-dd hh:mm:ss");
            if (id == 0) {
                id = db->addEntry(editor.id, "report", start.toString("yyyy-MM-dd hh:mm:ss"), text);
                live->addTime(start, end, report, editor.id, id);
            } else {
                QVERIFY(db->exec(QStringLiteral("UPDATE entries SET end_time = '%1' WHERE id = %2").arg(text).arg(id)));
                live->changeTime(start, shown, end, report, editor.id, id);
            }
            shown = end;
        };
        for (int offsetMs : {10000, 20000, 30000, 40000, 13300, 25700}) {
            checkpoint(offsetMs);
            QCOMPARE(dumpTree(*live), reloadedTree(*live));
        }
        record(mail, "Inbox", "2024-03-05 10:01:00", "2024-03-05 10:01:40");
        QVERIFY(db->exec(QStringLiteral("DELETE FROM entries WHERE id = %1").arg(id)));
        live->changeTime(start, shown, QDateTime(), report, editor.id, id);
        QCOMPARE(dumpTree(*live), reloadedTree(*live));
        QVERIFY(live->rowCount() > 0);
    }

    void unlinkedEntriesComeBackOnce_data()
    {
        QTest::addColumn<int>("hideUnder");
        QTest::addColumn<bool>("byHour");
        QTest::newRow("threshold") << 30 << false;
        QTest::newRow("threshold by hour") << 30 << true;
        QTest::newRow("by hour") << 0 << true;
    }

    // Unlinking clears the link of every entry first, then hands them over one by one.
    void unlinkedEntriesComeBackOnce()
    {
        QFETCH(int, hideUnder);
        QFETCH(bool, byHour);
        const QStringList starts {"2024-03-05 09:00:00", "2024-03-05 09:30:00", "2024-03-05 10:00:00"};
        QList<int> ids;
        for (const QString& start : starts) {
            ids << db->addEntry(editor.id, "report", start, at(start).addSecs(12).toString("yyyy-MM-dd hh:mm:ss"));
            QVERIFY(db->link(ids.last(), "7", "5", "3"));
        }
        show(hideUnder, byHour);
        QCOMPARE(live->rowCount(), 0);
        for (int id : std::as_const(ids))
            QVERIFY(db->unlink(id));
        for (int i = 0; i < ids.size(); ++i)
            file(editor, "report", starts.at(i), at(starts.at(i)).addSecs(12).toString("yyyy-MM-dd hh:mm:ss"),
                ids.at(i));
        QCOMPARE(live->getTotalTime(), 36);
        QCOMPARE(dumpTree(*live), reloadedTree(*live));
    }

    void dayTotalsFollowOtherChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("period linked") << "link";
        QTest::newRow("period deleted") << "delete";
        QTest::newRow("period retitled") << "retitle";
        QTest::newRow("period unlinked") << "unlink";
        QTest::newRow("a new application's period") << "app";
        QTest::newRow("nothing") << "";
    }

    // A title's day total decides whether a recorded period is shown under the threshold: after
    // changes that are no recorded period it must still be the database's own.
    void dayTotalsFollowOtherChanges()
    {
        QFETCH(QString, change);
        const int first = db->addEntry(editor.id, "report", "2024-03-05 08:00:00", "2024-03-05 08:00:20");
        const int booked = db->addEntry(editor.id, "report", "2024-03-05 08:10:00", "2024-03-05 08:10:20");
        QVERIFY(db->link(booked, "7", "5", "3"));
        show(30, false);
        QCOMPARE(live->rowCount(), 0);
        App recorded = editor;
        if (change == QLatin1String("link")) {
            QVERIFY(db->link(first, "7", "5", "3"));
        } else if (change == QLatin1String("delete")) {
            QVERIFY(db->exec(QStringLiteral("DELETE FROM entries WHERE id = %1").arg(first)));
        } else if (change == QLatin1String("retitle")) {
            QVERIFY(db->exec(QStringLiteral("UPDATE entries SET title = 'notes' WHERE id = %1").arg(first)));
        } else if (change == QLatin1String("unlink")) {
            QVERIFY(db->unlink(booked));
        } else if (change == QLatin1String("app")) {
            recorded = App {db->addApp("/usr/bin/viewer", "Viewer"), "/usr/bin/viewer", "Viewer"};
            record(recorded, "report", "2024-03-05 08:30:00", "2024-03-05 08:30:20");
        }
        record(recorded, "report", "2024-03-05 09:00:00", "2024-03-05 09:00:15");
        QCOMPARE(dumpTree(*live), reloadedTree(*live));
        record(editor, "report", "2024-03-05 09:10:00", "2024-03-05 09:10:05");
        QCOMPARE(dumpTree(*live), reloadedTree(*live));
    }

    void anIdAlreadyShownAddsNothing()
    {
        show(0, false);
        const int id = record(editor, "report", "2024-03-05 09:00:00", "2024-03-05 09:00:10");
        QSignalSpy texts(live.get(), &TreeModel::setTotalTimeText);
        file(editor, "report", "2024-03-05 09:00:00", "2024-03-05 09:00:10", id);
        QCOMPARE(texts.count(), 0);
        QCOMPARE(live->getTotalTime(), 10);
        QCOMPARE(live->hiddenData(live->index(0, 0, live->index(0, 0)), "entries").toStringList(),
            QStringList {QString::number(id)});
    }

    void aTitleShownUnderAnotherHourTakesOnlyThePeriod()
    {
        show(30, true);
        record(editor, "report", "2024-03-05 09:00:00", "2024-03-05 09:00:40");
        const int later = record(editor, "report", "2024-03-05 10:00:00", "2024-03-05 10:00:05");
        QCOMPARE(live->getTotalTime(), 45);
        const QModelIndex ten = live->findItemIndex("hour", "hour", "10");
        const QModelIndex entry = live->findItemIndex("entry", "title", "report", ten);
        QCOMPARE(live->hiddenData(entry, "time").toInt(), 5);
        QCOMPARE(live->hiddenData(entry, "entries").toStringList(), QStringList {QString::number(later)});
    }

    void thresholdBringsTheWholeDayAtOnce()
    {
        show(30, false);
        QSignalSpy expanded(live.get(), &TreeModel::expandNode);
        const int a = record(editor, "report", "2024-03-05 09:00:00", "2024-03-05 09:00:10");
        const int b = record(editor, "report", "2024-03-05 09:01:00", "2024-03-05 09:01:10");
        QCOMPARE(live->rowCount(), 0);
        QCOMPARE(expanded.count(), 0);
        const int c = record(editor, "report", "2024-03-05 09:02:00", "2024-03-05 09:02:15");
        const QModelIndex entry = live->index(0, 0, live->index(0, 0));
        QCOMPARE(live->hiddenData(entry, "time").toInt(), 35);
        QCOMPARE(entry.siblingAtColumn(1).data().toString(), QStringLiteral("35 s"));
        QStringList ids = live->hiddenData(entry, "entries").toStringList();
        ids.sort();
        QCOMPARE(ids, (QStringList {QString::number(a), QString::number(b), QString::number(c)}));
        const int d = record(editor, "report", "2024-03-05 09:03:00", "2024-03-05 09:03:05");
        QCOMPARE(live->hiddenData(entry, "time").toInt(), 40);
        QCOMPARE(live->hiddenData(entry, "entries").toStringList().last(), QString::number(d));
        QCOMPARE(live->getTotalTime(), 40);
        QCOMPARE(live->hiddenData(live->index(0, 0), "time").toInt(), 40);
        QCOMPARE(expanded.count(), 1);
    }

    void newRowsAreAnnounced()
    {
        show(0, true);
        QSignalSpy expanded(live.get(), &TreeModel::expandNode);
        QSignalSpy zero(live.get(), &TreeModel::datesWithZeroTimeChanged);
        QSignalSpy texts(live.get(), &TreeModel::setTotalTimeText);
        record(editor, "report", "2024-03-05 09:58:00", "2024-03-05 10:05:00");
        QCOMPARE(expanded.count(), 2);
        QCOMPARE(live->hiddenData(expanded.at(0).at(0).toModelIndex(), "type").toString(), QStringLiteral("hour"));
        QCOMPARE(expanded.at(0).at(0).toModelIndex().data().toString(), QStringLiteral("9:00 - 10:00"));
        QCOMPARE(live->hiddenData(expanded.at(1).at(0).toModelIndex(), "type").toString(), QStringLiteral("app"));
        QCOMPARE(expanded.at(1).at(0).toModelIndex().siblingAtColumn(1).data().toString(), QStringLiteral("7 m 0 s"));
        QCOMPARE(zero.count(), 1);
        QCOMPARE(texts.last().at(0).toString(), QStringLiteral("7 m 0 s"));
        record(editor, "report", "2024-03-05 09:59:00", "2024-03-05 09:59:30");
        QCOMPARE(expanded.count(), 2);
        QCOMPARE(zero.count(), 1);
        record(editor, "report", "2024-03-05 23:30:00", "2024-03-05 23:31:00");
        QCOMPARE(live->index(1, 0).data().toString(), QStringLiteral("23:00 - 24:00"));
    }

    void periodsLeftOut_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("seconds");
        QTest::newRow("past midnight counts whole") << ""
                                                    << "t"
                                                    << "2024-03-05 23:59:50"
                                                    << "2024-03-06 00:00:20" << 30;
        QTest::newRow("next day") << ""
                                  << "t"
                                  << "2024-03-06 00:00:05"
                                  << "2024-03-06 00:00:20" << 0;
        QTest::newRow("two words in title and name") << "REPORT edit"
                                                     << "report"
                                                     << "2024-03-05 09:00:00"
                                                     << "2024-03-05 09:00:09" << 9;
        QTest::newRow("one of two words") << "report mail"
                                          << "report"
                                          << "2024-03-05 09:00:00"
                                          << "2024-03-05 09:00:09" << 0;
        QTest::newRow("blank filter") << "   "
                                      << "report"
                                      << "2024-03-05 09:00:00"
                                      << "2024-03-05 09:00:09" << 9;
    }

    void periodsLeftOut()
    {
        QFETCH(QString, filter);
        QFETCH(QString, title);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, seconds);
        show(0, false, filter);
        record(editor, title, start, end);
        QCOMPARE(live->getTotalTime(), seconds);
        QCOMPARE(live->rowCount(), seconds ? 1 : 0);
    }

    void excludedApplicationInOtherCase()
    {
        Registry::instance()->values.insert("IgnoredApps", QStringList {"/USR/BIN/Editor"});
        show(0, false);
        record(editor, "report", "2024-03-05 09:00:00", "2024-03-05 09:00:09");
        QCOMPARE(live->rowCount(), 0);
    }

    void sameApplicationPathKeepsTheFirstName()
    {
        show(0, false);
        record(editor, "a", "2024-03-05 09:00:00", "2024-03-05 09:00:09");
        const App renamed {editor.id, editor.path, "Renamed"};
        record(renamed, "A", "2024-03-05 09:01:00", "2024-03-05 09:01:09");
        QCOMPARE(live->rowCount(), 1);
        QCOMPARE(live->index(0, 0).data().toString(), QStringLiteral("Editor"));
        QCOMPARE(live->rowCount(live->index(0, 0)), 2);
    }

    void aNewRowStandsLastAfterASort()
    {
        show(0, false);
        record(editor, "b", "2024-03-05 09:00:00", "2024-03-05 09:00:09");
        record(editor, "c", "2024-03-05 09:01:00", "2024-03-05 09:01:09");
        live->sort(0, Qt::DescendingOrder);
        record(editor, "a", "2024-03-05 09:02:00", "2024-03-05 09:02:09");
        const QModelIndex app = live->index(0, 0);
        QCOMPARE(live->index(2, 0, app).data().toString(), QStringLiteral("a"));
    }
};

QTEST_MAIN(TestTreeModelAdding)
#include "TestTreeModelAdding.moc"
