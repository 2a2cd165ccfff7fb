#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "DayDatabase.h"
#include "TreeDump.h"
#include "core/Registry.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;

// A few recorded days loaded into either mode, row by row.
class TestTreeModelLoading : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DayDatabase> db;

    static void clearRegistry()
    {
        auto& values = Registry::instance()->values;
        for (const char* key : {"IgnoredApps", "mapProjectNames", "mapTasklistNames", "mapTaskNames"})
            values.remove(QString::fromLatin1(key));
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        clearRegistry();
        db = std::make_unique<DayDatabase>();
        QVERIFY(db->isOpen());
        const int editor = db->addApp("/usr/bin/editor", "Editor");
        const int mail = db->addApp("/usr/bin/mail", "Mail");
        const int browser = db->addApp("/usr/bin/browser", "Browser");
        QCOMPARE(db->addEntry(editor, "report.txt", "2024-03-05 09:00:00", "2024-03-05 09:00:30"), 1);
        db->addEntry(editor, "report.txt", "2024-03-05 09:59:30", "2024-03-05 10:20:00");
        db->addEntry(editor, "Report.txt", "2024-03-05 10:30:00", "2024-03-05 10:30:20");
        db->addEntry(mail, "Inbox", "2024-03-05 09:10:00", "2024-03-05 09:10:30");
        db->addEntry(mail, "Inbox", "2024-03-05 09:20:00", "2024-03-05 09:20:29");
        db->addEntry(mail, "report.txt", "2024-03-05 11:00:00", "2024-03-05 11:01:00");
        db->addEntry(browser, "100% done_x", "2024-03-05 23:50:00", "2024-03-06 00:30:00");
        const int e8 = db->addEntry(editor, "notes", "2024-03-05 12:00:00", "2024-03-05 12:00:10");
        const int e9 = db->addEntry(mail, "Inbox", "2024-03-05 13:00:00", "2024-03-05 13:00:50");
        const int e10 = db->addEntry(editor, "notes", "2024-03-05 14:00:00", "2024-03-05 14:00:20");
        db->addEntry(editor, "report.txt", "2024-03-04 10:00:00", "2024-03-04 10:01:00");
        db->addEntry(editor, "report.txt", "2024-03-06 00:00:05", "2024-03-06 00:00:10");
        QCOMPARE(db->addEntry(editor, QString(), "2024-03-05 15:00:00", "2024-03-05 15:00:05"), 13);
        QVERIFY(db->link(e8, "7", "5", "3", "Task Seven", "List Five", "Project Three"));
        QVERIFY(db->link(e9, "7", "5", "3", "Task Seven", "List Five", "Project Three"));
        QVERIFY(db->link(e10, "8", "5", "3", "Task Eight", "List Five", "Project Three"));
    }

    void cleanup()
    {
        db.reset();
        clearRegistry();
    }

    void loadsTheDay_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hideUnder");
        QTest::addColumn<bool>("byHour");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantMap>("registry");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");

        const QDate day(2024, 3, 5);
        const QStringList browser {"app|Browser|40 m 0 s|/usr/bin/browser,3", "  entry|100% done_x|40 m 0 s|7"};
        const QStringList editor {"app|Editor|21 m 25 s|/usr/bin/editor,1", "  entry||5 s|13",
            "  entry|Report.txt|20 s|3", "  entry|report.txt|21 m 0 s|1,2"};
        const QStringList mail {
            "app|Mail|1 m 59 s|/usr/bin/mail,2", "  entry|Inbox|59 s|4,5", "  entry|report.txt|1 m 0 s|6"};
        QTest::newRow("whole day") << false << day << 0 << false << QString() << QVariantMap()
                                   << browser + editor + mail << "1 h 3 m 24 s";
        QTest::newRow("threshold reached exactly") << false << day << 60 << false << QString() << QVariantMap()
                                                   << browser
                + QStringList {"app|Editor|21 m 0 s|/usr/bin/editor,1", "  entry|report.txt|21 m 0 s|1,2",
                    "app|Mail|1 m 0 s|/usr/bin/mail,2", "  entry|report.txt|1 m 0 s|6"}
                                                   << "1 h 2 m 0 s";
        QTest::newRow("threshold one below")
            << false << day << 59 << false << QString() << QVariantMap()
            << browser + QStringList {"app|Editor|21 m 0 s|/usr/bin/editor,1", "  entry|report.txt|21 m 0 s|1,2"} + mail
            << "1 h 2 m 59 s";
        QTest::newRow("filter word in titles, any ASCII case")
            << false << day << 0 << false << "report" << QVariantMap()
            << QStringList {"app|Editor|21 m 20 s|/usr/bin/editor,1", "  entry|Report.txt|20 s|3",
                   "  entry|report.txt|21 m 0 s|1,2", "app|Mail|1 m 0 s|/usr/bin/mail,2",
                   "  entry|report.txt|1 m 0 s|6"}
            << "22 m 20 s";
        QTest::newRow("filter words in title and application name")
            << false << day << 0 << false << "MAIL inbox" << QVariantMap()
            << QStringList {"app|Mail|59 s|/usr/bin/mail,2", "  entry|Inbox|59 s|4,5"} << "59 s";
        QTest::newRow("filter wildcards keep their meaning")
            << false << day << 0 << false << "100% do_e" << QVariantMap() << browser << "40 m 0 s";
        QTest::newRow("filter quoted phrase")
            << false << day << 0 << false << "\"100% done\"" << QVariantMap() << browser << "40 m 0 s";
        QTest::newRow("filter with statement text matches nothing")
            << false << day << 0 << false << "' OR 1=1 -- :w0" << QVariantMap() << QStringList() << "0 s";
        QTest::newRow("filter of blanks")
            << false << day << 0 << false << "   " << QVariantMap() << browser + editor + mail << "1 h 3 m 24 s";
        QTest::newRow("filter and threshold")
            << false << day << 60 << false << "report" << QVariantMap()
            << QStringList {"app|Editor|21 m 0 s|/usr/bin/editor,1", "  entry|report.txt|21 m 0 s|1,2",
                   "app|Mail|1 m 0 s|/usr/bin/mail,2", "  entry|report.txt|1 m 0 s|6"}
            << "22 m 0 s";
        QTest::newRow("excluded path in other case")
            << false << day << 0 << false << QString() << QVariantMap {{"IgnoredApps", QStringList {"/USR/BIN/MAIL"}}}
            << browser + editor << "1 h 1 m 25 s";
        QTest::newRow("grouped by hour")
            << false << day << 0 << true << QString() << QVariantMap()
            << QStringList {"hour|10:00 - 11:00|20 s|10", "  app|Editor|20 s|/usr/bin/editor,1",
                   "    entry|Report.txt|20 s|3", "hour|11:00 - 12:00|1 m 0 s|11", "  app|Mail|1 m 0 s|/usr/bin/mail,2",
                   "    entry|report.txt|1 m 0 s|6", "hour|15:00 - 16:00|5 s|15", "  app|Editor|5 s|/usr/bin/editor,1",
                   "    entry||5 s|13", "hour|23:00 - 24:00|40 m 0 s|23", "  app|Browser|40 m 0 s|/usr/bin/browser,3",
                   "    entry|100% done_x|40 m 0 s|7", "hour|9:00 - 10:00|21 m 59 s|9",
                   "  app|Editor|21 m 0 s|/usr/bin/editor,1", "    entry|report.txt|21 m 0 s|1,2",
                   "  app|Mail|59 s|/usr/bin/mail,2", "    entry|Inbox|59 s|4,5"}
            << "1 h 3 m 24 s";
        QTest::newRow("next day keeps the period past midnight out")
            << false << day.addDays(1) << 0 << false << QString() << QVariantMap()
            << QStringList {"app|Editor|5 s|/usr/bin/editor,1", "  entry|report.txt|5 s|12"} << "5 s";
        QTest::newRow("empty day") << false << QDate(2024, 3, 7) << 0 << false << QString() << QVariantMap()
                                   << QStringList() << "0 s";
        const QStringList linkedDay {"project|Project Three|1 m 20 s|3", "  tasklist|List Five|1 m 20 s|5",
            "    task|Task Eight|20 s|8", "      app|Editor|20 s|/usr/bin/editor,1", "        entry|notes|20 s|10",
            "    task|Task Seven|1 m 0 s|7", "      app|Editor|10 s|/usr/bin/editor,1", "        entry|notes|10 s|8",
            "      app|Mail|50 s|/usr/bin/mail,2", "        entry|Inbox|50 s|9"};
        QTest::newRow("linked, stored names")
            << true << day << 0 << false << QString() << QVariantMap() << linkedDay << "1 m 20 s";
        QTest::newRow("linked, names from the maps, stored name for a task they lack")
            << true << day << 0 << false << QString()
            << QVariantMap {{"mapProjectNames", QVariantMap {{"3", "Three (now)"}}},
                   {"mapTaskNames", QVariantMap {{"7", "Seven (now)"}, {"9", "Other"}}}}
            << QStringList {"project|Three (now)|1 m 20 s|3", "  tasklist|List Five|1 m 20 s|5",
                   "    task|Seven (now)|1 m 0 s|7", "      app|Editor|10 s|/usr/bin/editor,1",
                   "        entry|notes|10 s|8", "      app|Mail|50 s|/usr/bin/mail,2", "        entry|Inbox|50 s|9",
                   "    task|Task Eight|20 s|8", "      app|Editor|20 s|/usr/bin/editor,1",
                   "        entry|notes|20 s|10"}
            << "1 m 20 s";
        QTest::newRow("linked threshold over all tasks")
            << true << day << 30 << false << QString() << QVariantMap() << linkedDay << "1 m 20 s";
        QTest::newRow("linked threshold")
            << true << day << 31 << false << QString() << QVariantMap()
            << QStringList {"project|Project Three|50 s|3", "  tasklist|List Five|50 s|5", "    task|Task Seven|50 s|7",
                   "      app|Mail|50 s|/usr/bin/mail,2", "        entry|Inbox|50 s|9"}
            << "50 s";
    }

    void loadsTheDay()
    {
        QFETCH(bool, linked);
        QFETCH(QDate, date);
        QFETCH(int, hideUnder);
        QFETCH(bool, byHour);
        QFETCH(QString, filter);
        QFETCH(QVariantMap, registry);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        for (auto it = registry.constBegin(); it != registry.constEnd(); ++it)
            Registry::instance()->values.insert(it.key(), it.value());
        TreeModel model(linked);
        model.groupByHour = byHour;
        model.filter = filter;
        QSignalSpy totals(&model, &TreeModel::setTotalTimeText);
        model.initTree(date, hideUnder);
        QCOMPARE(dumpTree(model), rows);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(totals.first().first().toString(), total);
        QCOMPARE(model.getDisplayedDate(), date);
        QCOMPARE(model.hideUnder, hideUnder);
        // A refresh rebuilds the same rows in the same order.
        QStringList before;
        for (int row = 0; row < model.rowCount(); ++row)
            before << model.index(row, 0).data().toString();
        model.refreshTree();
        QCOMPARE(dumpTree(model), rows);
        QStringList after;
        for (int row = 0; row < model.rowCount(); ++row)
            after << model.index(row, 0).data().toString();
        QCOMPARE(after, before);
        QCOMPARE(model.filter, filter);
        QCOMPARE(model.groupByHour, byHour);
    }

    void childrenStandInTheOrderOfTheirFirstRow()
    {
        TreeModel model(false);
        model.initTree(QDate(2024, 3, 5), 0);
        // 09:00 Editor, 09:10 Mail, 23:50 Browser
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Editor"));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Mail"));
        QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("Browser"));
        QCOMPARE(
            model.hiddenData(model.index(0, 0, model.index(0, 0)), "entries").toStringList(), (QStringList {"1", "2"}));
        QCOMPARE(model.getTotalTime(), 3804);
    }

    void refreshAnnouncesRemovalThenTotalThenLayout()
    {
        TreeModel model(false);
        model.initTree(QDate(2024, 3, 5), 0);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList order;
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&order] { order << "rowsRemoved"; });
        connect(&model, &TreeModel::setTotalTimeText, this, [&order] { order << "setTotalTimeText"; });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [&order] { order << "layoutChanged"; });
        connect(&model, &TreeModel::expandNode, this, [&order] { order << "expandNode"; });
        connect(&model, &TreeModel::datesWithZeroTimeChanged, this, [&order] { order << "zero"; });
        model.refreshTree();
        QCOMPARE(order, (QStringList {"rowsRemoved", "setTotalTimeText", "layoutChanged"}));
        order.clear();
        // Loading another day straight away still tells the views that the old rows went.
        model.initTree(QDate(2024, 3, 6), 0);
        QCOMPARE(order, (QStringList {"rowsRemoved", "setTotalTimeText", "layoutChanged"}));
        QCOMPARE(model.rowCount(), 1);
    }

    void failedLoadShowsNoStaleTotal()
    {
        TreeModel model(false);
        model.initTree(QDate(2024, 3, 5), 0);
        QCOMPARE(model.getTotalTime(), 3804);
        QVERIFY(db->exec("DROP TABLE entries"));
        QSignalSpy totals(&model, &TreeModel::setTotalTimeText);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^query error: .*no such table"));
        model.refreshTree();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.getTotalTime(), 0);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(totals.first().first().toString(), QStringLiteral("0 s"));
        QCOMPARE(model.getDisplayedDate(), QDate(2024, 3, 5));
    }

    // The threshold counts seconds as the database's date functions do, also for a stored time
    // that the program did not write itself; a title of NULL never reaches it.
    void thresholdCountsAsTheDatabase_data()
    {
        QTest::addColumn<int>("hideUnder");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("fractional end reaches")
            << 65
            << QStringList {"app|Editor|24 m 0 s|/usr/bin/editor,1", "  entry||2 m 0 s|15", "  entry|draft|1 m 0 s|14",
                   "  entry|report.txt|21 m 0 s|1,2"};
        QTest::newRow("fractional end falls short") << 71
                                                    << QStringList {"app|Editor|23 m 0 s|/usr/bin/editor,1",
                                                           "  entry||2 m 0 s|15", "  entry|report.txt|21 m 0 s|1,2"};
    }

    void thresholdCountsAsTheDatabase()
    {
        QFETCH(int, hideUnder);
        QFETCH(QStringList, rows);
        // 70 s to the database, 60 s to the tree, which reads whole seconds only.
        QCOMPARE(db->addEntry(1, "draft", "2024-03-05 16:00:00", "2024-03-05 16:01:10.500"), 14);
        QCOMPARE(db->addEntry(1, "", "2024-03-05 17:00:00", "2024-03-05 17:02:00"), 15);
        TreeModel model(false);
        model.filter = "Editor";
        model.initTree(QDate(2024, 3, 5), hideUnder);
        QCOMPARE(dumpTree(model), rows);
    }

    void nullTitleStaysBelowTheThreshold()
    {
        // The NULL title of entry 13 and an empty one read alike, but only the empty one is summed.
        QCOMPARE(db->addEntry(1, "", "2024-03-05 17:00:00", "2024-03-05 17:02:00"), 14);
        TreeModel model(false);
        model.filter = "Editor";
        model.initTree(QDate(2024, 3, 5), 60);
        QCOMPARE(dumpTree(model),
            (QStringList {
                "app|Editor|23 m 0 s|/usr/bin/editor,1", "  entry||2 m 0 s|14", "  entry|report.txt|21 m 0 s|1,2"}));
    }

    void applicationsOfOnePathShareTheirRows()
    {
        // A second applications row for the editor's path, as an older database may hold.
        const int again = db->addApp("/usr/bin/editor", "Editor (again)");
        QCOMPARE(db->addEntry(again, "report.txt", "2024-03-05 18:00:00", "2024-03-05 18:00:40"), 14);
        TreeModel model(false);
        model.filter = "report";
        model.initTree(QDate(2024, 3, 5), 0);
        QCOMPARE(dumpTree(model),
            (QStringList {"app|Editor|22 m 0 s|/usr/bin/editor,1", "  entry|Report.txt|20 s|3",
                "  entry|report.txt|21 m 40 s|1,2,14", "app|Mail|1 m 0 s|/usr/bin/mail,2",
                "  entry|report.txt|1 m 0 s|6"}));
    }

    void excludedRowsAddNoTime()
    {
        Registry::instance()->values.insert(
            "IgnoredApps", QStringList {"/usr/bin/editor", "/usr/bin/mail", "/usr/bin/browser"});
        TreeModel model(false);
        model.initTree(QDate(2024, 3, 5), 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.getTotalTime(), 0);
    }
};

QTEST_MAIN(TestTreeModelLoading)
#include "TestTreeModelLoading.moc"
