#include <QtTest>

#include <memory>

#include "DayDatabase.h"
#include "SqlRows.h"
#include "views/TreeModel.h"

using TestSupport::sqlRows;

// Deleting and retitling stored periods.
class TestTreeModelDeleting : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DayDatabase> db;
    TreeModel model {false};
    QList<int> ids;

    QStringList titles()
    {
        QStringList result;
        for (const QVariantMap& row : sqlRows(db->fileName(), "SELECT id, title FROM entries ORDER BY id"))
            result << row.value("id").toString() + ":" + row.value("title").toString();
        return result;
    }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<DayDatabase>();
        QVERIFY(db->isOpen());
        const int away = db->addApp("korvi://idle", "Away Time");
        ids.clear();
        for (const char* start : {"2024-03-05 09:00:00", "2024-03-05 10:00:00", "2024-03-05 11:00:00"})
            ids << db->addEntry(away, "", start, start);
    }

    void cleanup() { db.reset(); }

    void deletesInOneStatement()
    {
        QTest::ignoreMessage(QtDebugMsg, "deleting db entries:  (\"1\", \"3\")");
        QVERIFY(model.deleteDbEntries({"1", "3"}));
        QCOMPARE(titles(), QStringList {"2:"});
        QCOMPARE(sqlRows(db->fileName(), "SELECT * FROM applications").size(), 1);
    }

    void emptyOrUnknownIds()
    {
        QVERIFY(!model.deleteDbEntries({}));
        QTest::ignoreMessage(QtDebugMsg, "deleting db entries:  (\"99\")");
        QVERIFY(model.deleteDbEntries({"99"}));
        QCOMPARE(titles().size(), 3);
        QVERIFY(!model.updateDbEntriesTitle({}, "x"));
    }

    void idsThatAreNoNumbersStayOutOfTheStatement()
    {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^deleting db entries: "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("1\\) OR 1=1"));
        QVERIFY(!model.deleteDbEntries({"1) OR 1=1 --"}));
        QCOMPARE(titles().size(), 3);
    }

    void aFailedDeleteSaysSo()
    {
        QVERIFY(db->exec("DROP TABLE entries"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^deleting db entries: "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no such table"));
        QVERIFY(!model.deleteDbEntries({"1"}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no such table"));
        QVERIFY(!model.updateDbEntriesTitle({"1"}, "Lunch"));
    }

    // The box says what SQLite said, the window's and the booking's words alike; a change that
    // goes through leaves nothing to tell.
    void aFailedChangeKeepsSqlitesWords()
    {
        QVERIFY(db->exec("ALTER TABLE entries RENAME TO kept"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^deleting db entries: "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no such table"));
        QVERIFY(!model.deleteDbEntries({"1"}));
        QCOMPARE(model.lastDbError().text(), QStringLiteral("no such table: entries"));
        QVERIFY(db->exec("ALTER TABLE kept RENAME TO entries"));
        QVERIFY(model.updateDbEntriesTitle({"1"}, "Lunch"));
        QVERIFY(!model.lastDbError().failed());
    }

    void retitlesOnlyTheTitle()
    {
        QVERIFY(model.updateDbEntriesTitle({"1", "2"}, "Lunch 'break'"));
        QCOMPARE(titles(), (QStringList {"1:Lunch 'break'", "2:Lunch 'break'", "3:"}));
        const QVariantMap row = sqlRows(db->fileName(), "SELECT * FROM entries WHERE id = 1").value(0);
        QCOMPARE(row.value("start_time").toString(), QStringLiteral("2024-03-05 09:00:00"));
        QVERIFY(row.value("ext_task_id").isNull());
    }
};

QTEST_GUILESS_MAIN(TestTreeModelDeleting)
#include "TestTreeModelDeleting.moc"
