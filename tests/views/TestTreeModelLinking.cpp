#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "DayDatabase.h"
#include "TreeDump.h"
#include "core/Registry.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;
using Group = QList<QMap<QString, QString>>;

// Entries just booked to a task arriving in the linked list.
class TestTreeModelLinking : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DayDatabase> db;
    std::unique_ptr<TreeModel> linked;
    int editor = 0;
    QMap<int, QMap<QString, QString>> stored;

    int entry(const QString& title, const QString& start, const QString& end)
    {
        const int id = db->addEntry(editor, title, start, end);
        stored.insert(id,
            {{"id", QString::number(id)}, {"start_time", start}, {"end_time", end},
                {"application_id", QString::number(editor)}, {"title", title}, {"app_path", "/usr/bin/editor"},
                {"app_name", "Editor"}});
        return id;
    }
    // Links the entries in the database, then hands them over as the linking operation does.
    bool book(const QList<int>& ids, const QString& task)
    {
        Group group;
        for (int id : ids) {
            if (!db->link(id, task, "5", "3"))
                return false;
            group.append(stored.value(id));
        }
        return linked->addLinkedTimeBatch(group, task);
    }
    QStringList reload()
    {
        TreeModel other(true);
        other.initTree(linked->getDisplayedDate(), linked->hideUnder);
        if (other.getTotalTime() != linked->getTotalTime())
            return {QStringLiteral("total %1 != %2").arg(other.getTotalTime()).arg(linked->getTotalTime())};
        return dumpTree(other);
    }
    static void setMaps()
    {
        auto& values = Registry::instance()->values;
        values.insert("mapTaskParentProjects", QVariantMap {{"7", "3"}, {"8", "3"}});
        values.insert("mapTaskParentTasklists", QVariantMap {{"7", "5"}, {"8", "5"}});
        values.insert("mapProjectNames", QVariantMap {{"3", "Project Three"}});
        values.insert("mapTasklistNames", QVariantMap {{"5", "List Five"}});
        values.insert("mapTaskNames", QVariantMap {{"7", "Task Seven"}, {"8", "Task Eight"}});
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        setMaps();
        db = std::make_unique<DayDatabase>();
        QVERIFY(db->isOpen());
        editor = db->addApp("/usr/bin/editor", "Editor");
        stored.clear();
        linked = std::make_unique<TreeModel>(true);
    }

    void cleanup()
    {
        linked.reset();
        db.reset();
    }

    void refusals()
    {
        TreeModel unlinked(false);
        unlinked.initTree(QDate(2024, 3, 5), 0);
        const int id = entry("a", "2024-03-05 09:00:00", "2024-03-05 09:00:10");
        QTest::ignoreMessage(QtDebugMsg, "add linked time disabled for Unlinked Entries List");
        QVERIFY(!unlinked.addLinkedTimeBatch(Group {stored.value(id)}, "7"));
        linked->initTree(QDate(2024, 3, 5), 0);
        QTest::ignoreMessage(QtDebugMsg, "no entries in addLinkedTimeBatch");
        QVERIFY(!linked->addLinkedTimeBatch(Group(), "7"));
        QCOMPARE(unlinked.rowCount(), 0);
        QCOMPARE(linked->rowCount(), 0);
    }

    void aGroupOfTheDayOnly()
    {
        linked->initTree(QDate(2024, 3, 5), 0);
        QAbstractItemModelTester tester(linked.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy expanded(linked.get(), &TreeModel::expandNode);
        const int a = entry("report", "2024-03-05 09:00:00", "2024-03-05 09:01:40");
        const int b = entry("report", "2024-03-05 10:00:00", "2024-03-05 10:00:50");
        const int c = entry("report", "2024-03-04 10:00:00", "2024-03-04 10:00:50");
        QVERIFY(book({a, b, c}, "7"));
        QCOMPARE(dumpTree(*linked),
            (QStringList {"project|Project Three|2 m 30 s|3", "  tasklist|List Five|2 m 30 s|5",
                "    task|Task Seven|2 m 30 s|7", "      app|Editor|2 m 30 s|/usr/bin/editor,1",
                QStringLiteral("        entry|report|2 m 30 s|%1,%2").arg(a).arg(b)}));
        QCOMPARE(expanded.count(), 4);
        QCOMPARE(linked->getTotalTime(), 150);

        // The same title again, then to another task: one row grows, the other task gets its own path.
        const int d = entry("report", "2024-03-05 11:00:00", "2024-03-05 11:00:10");
        QVERIFY(book({d}, "7"));
        QCOMPARE(expanded.count(), 8);
        const int e = entry("report", "2024-03-05 12:00:00", "2024-03-05 12:00:05");
        QVERIFY(book({e}, "8"));
        QCOMPARE(linked->getTotalTime(), 165);
        QCOMPARE(linked->rowCount(), 1);
        QCOMPARE(dumpTree(*linked), reload());
    }

    void aGroupOfOtherDaysMakesNoRows()
    {
        linked->initTree(QDate(2024, 3, 5), 0);
        const int a = entry("report", "2024-03-04 09:00:00", "2024-03-04 09:01:40");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("no entries of the displayed day"));
        QVERIFY(!book({a}, "7"));
        QCOMPARE(linked->rowCount(), 0);
    }

    void underTheThreshold()
    {
        linked->initTree(QDate(2024, 3, 5), 30);
        const int a = entry("report", "2024-03-05 09:00:00", "2024-03-05 09:00:20");
        QTest::ignoreMessage(QtDebugMsg, "existing time:  20  is still under limit:  30");
        QVERIFY(!book({a}, "7"));
        QCOMPARE(linked->rowCount(), 0);
        const int b = entry("report", "2024-03-05 10:00:00", "2024-03-05 10:00:15");
        QVERIFY(book({b}, "7"));
        const QModelIndex row = linked->findItemIndex("entry", "title", "report");
        QCOMPARE(linked->hiddenData(row, "time").toInt(), 35);
        QStringList ids = linked->hiddenData(row, "entries").toStringList();
        ids.sort();
        QCOMPARE(ids, (QStringList {QString::number(a), QString::number(b)}));
        QCOMPARE(dumpTree(*linked), reload());
    }

    void aNewRowTakesOnlyItsTasksEntries()
    {
        linked->initTree(QDate(2024, 3, 5), 30);
        const int a = entry("report", "2024-03-05 09:00:00", "2024-03-05 09:00:40");
        QVERIFY(book({a}, "7"));
        const int b = entry("report", "2024-03-05 10:00:00", "2024-03-05 10:00:05");
        QVERIFY(book({b}, "8"));
        const QModelIndex task8 = linked->findItemIndex("task", "id", "8");
        const QModelIndex row = linked->findItemIndex("entry", "title", "report", task8);
        QCOMPARE(linked->hiddenData(row, "time").toInt(), 5);
        QCOMPARE(linked->hiddenData(row, "entries").toStringList(), QStringList {QString::number(b)});
        QCOMPARE(linked->getTotalTime(), 45);
        QCOMPARE(dumpTree(*linked), reload());
    }

    void aTitleReachingTheThresholdBringsItsOtherTasks_data()
    {
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<QStringList>("tasks");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("shownSeconds");
        QTest::newRow("hidden task, then another task")
            << QList<int> {40, 30} << QStringList {"7", "8"} << QStringList {"report", "report"} << 70;
        QTest::newRow("two hidden tasks, then the first again")
            << QList<int> {20, 20, 25} << QStringList {"7", "8", "7"} << QStringList {"report", "report", "report"}
            << 65;
        QTest::newRow("a task outside the maps keeps its stored path")
            << QList<int> {40, 30} << QStringList {"99", "8"} << QStringList {"report", "report"} << 70;
        QTest::newRow("another title stays hidden") << QList<int> {40, 30, 50} << QStringList {"7", "8", "8"}
                                                    << QStringList {"notes", "report", "report"} << 80;
    }

    // A one-minute threshold: a title's booked time counts over all tasks, as a reload sums it.
    void aTitleReachingTheThresholdBringsItsOtherTasks()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(QStringList, tasks);
        QFETCH(QStringList, titles);
        QFETCH(int, shownSeconds);
        linked->initTree(QDate(2024, 3, 5), 60);
        QAbstractItemModelTester tester(linked.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTime start(9, 0, 0);
        for (int i = 0; i < seconds.size(); ++i) {
            const QString from = QStringLiteral("2024-03-05 ") + start.toString("hh:mm:ss");
            const QString to = QStringLiteral("2024-03-05 ") + start.addSecs(seconds.at(i)).toString("hh:mm:ss");
            book({entry(titles.at(i), from, to)}, tasks.at(i));
            start = start.addSecs(600);
        }
        QCOMPARE(linked->getTotalTime(), shownSeconds);
        QCOMPARE(dumpTree(*linked), reload());
    }

    void missingTaskInTheMapsGivesEmptyNames()
    {
        linked->initTree(QDate(2024, 3, 5), 0);
        const int a = entry("report", "2024-03-05 09:00:00", "2024-03-05 09:00:40");
        QVERIFY(book({a}, "99"));
        QCOMPARE(dumpTree(*linked),
            (QStringList {"project||40 s|", "  tasklist||40 s|", "    task||40 s|99",
                "      app|Editor|40 s|/usr/bin/editor,1", QStringLiteral("        entry|report|40 s|%1").arg(a)}));
        const int b = entry("report", "2024-03-05 10:00:00", "2024-03-05 10:00:05");
        QVERIFY(book({b}, "99"));
        QCOMPARE(linked->rowCount(), 1);
    }

    void manyTitlesInOneInsertion_data()
    {
        QTest::addColumn<int>("hideUnder");
        QTest::addColumn<int>("insertions");
        // Under a limit each title is weighed against the day's total on its own.
        QTest::newRow("every title") << 0 << 1;
        QTest::newRow("over a limit") << 30 << 299;
    }

    // A booking of an application row with hundreds of titles: the linked list
    // takes the new rows in one insertion, and the row already there grows.
    void manyTitlesInOneInsertion()
    {
        QFETCH(int, hideUnder);
        QFETCH(int, insertions);
        linked->initTree(QDate(2024, 3, 5), hideUnder);
        const int first = entry("title 0", "2024-03-05 08:00:00", "2024-03-05 08:00:40");
        QVERIFY(book({first}, "7"));
        QAbstractItemModelTester tester(linked.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(linked.get(), &QAbstractItemModel::rowsInserted);
        QList<Group> groups;
        QDateTime at(QDate(2024, 3, 5), QTime(9, 0));
        for (int i = 0; i < 300; ++i) {
            const QString title = QStringLiteral("title %1").arg(i);
            Group group;
            for (int j = 0; j < 2; ++j) {
                const int id
                    = entry(title, at.toString("yyyy-MM-dd hh:mm:ss"), at.addSecs(40).toString("yyyy-MM-dd hh:mm:ss"));
                QVERIFY(db->link(id, "7", "5", "3"));
                group.append(stored.value(id));
                at = at.addSecs(60);
            }
            groups.append(group);
        }
        // The same title handed over twice counts its entries once.
        groups.append(groups.at(5));
        QVERIFY(linked->addLinkedTimeGroups(groups, "7"));
        int rows = 0;
        for (const QList<QVariant>& insertion : std::as_const(inserted))
            rows += insertion.at(2).toInt() - insertion.at(1).toInt() + 1;
        QCOMPARE(inserted.count(), insertions);
        QCOMPARE(rows, 299);
        QCOMPARE(linked->getTotalTime(), 40 + 300 * 80);
        QCOMPARE(dumpTree(*linked), reload());
    }

    void oneEntryTwiceAddsOnce()
    {
        linked->initTree(QDate(2024, 3, 5), 0);
        const int a = entry("report", "2024-03-05 09:00:00", "2024-03-05 09:00:40");
        QVERIFY(db->link(a, "7", "5", "3"));
        QVERIFY(linked->addLinkedTime(QString::number(a), "7"));
        QVERIFY(linked->addLinkedTime(QString::number(a), "7"));
        QCOMPARE(linked->getTotalTime(), 40);
        QVERIFY(linked->addLinkedTime("12345", "7"));
        const int old = entry("report", "2024-03-04 09:00:00", "2024-03-04 09:00:40");
        QVERIFY(!linked->addLinkedTime(QString::number(old), "7"));
        QCOMPARE(dumpTree(*linked), reload());
    }
};

QTEST_MAIN(TestTreeModelLinking)
#include "TestTreeModelLinking.moc"
