#include <QtTest>

#include "MessageCapture.h"
#include "RulesDatabase.h"
#include "mainwindow/MainWindow.h"

// The rules tables as the store, its changes and its order leave them.
class TestRuleStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RulesDatabase> db;

    static int add(const QString& name, const QList<int>& apps = {1})
    {
        return MainWindow::addDbRule(name, apps, QStringLiteral("and"), QStringLiteral("report"),
            QStringLiteral("after"), QDate(2012, 3, 5), QDate(2012, 3, 9), 4, 15);
    }
    // Rules named after their places, one per value of `seqs`, stored with those places.
    void rulesAt(const QList<int>& seqs)
    {
        for (int seq : seqs) {
            const int id = add(QStringLiteral("at %1").arg(seq));
            QVERIFY(db->exec(QStringLiteral("UPDATE rules SET seq = %1 WHERE id = %2").arg(seq).arg(id)));
        }
    }
    QList<int> idsOf(const QList<QVariant>& rules)
    {
        QList<int> ids;
        for (const QVariant& rule : rules) {
            ids << rule.toMap().value(QStringLiteral("id")).toInt();
        }
        return ids;
    }
    int count(const QString& statement) { return db->rows(statement).value(0).value(QStringLiteral("n")).toInt(); }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<RulesDatabase>();
        QVERIFY(db->isOpen());
    }
    void cleanup() { db.reset(); }

    void newRulesGoLast()
    {
        QCOMPARE(add(QStringLiteral("first")), 1);
        QCOMPARE(db->seqs(), QStringLiteral("1:1"));
        add(QStringLiteral("second"));
        QVERIFY(db->exec(QStringLiteral("UPDATE rules SET seq = 5 WHERE id = 2")));
        add(QStringLiteral("third"));
        QCOMPARE(db->seqs(), QStringLiteral("1:1 2:5 3:6"));
    }

    void storedAsGiven()
    {
        const QString name = QStringLiteral("O'Brien; DROP TABLE rules; --");
        const int id = MainWindow::addDbRule(name, {3, 3}, QStringLiteral("exact"), QStringLiteral("\"quoted\" 'x'"),
            QStringLiteral("always"), QDate(), QDate(2012, 3, 9), 0, 0);
        const QVariantMap row = db->rows(QStringLiteral("SELECT * FROM rules")).value(0);
        QCOMPARE(row.value(QStringLiteral("name")).toString(), name);
        QCOMPARE(row.value(QStringLiteral("title")).toString(), QStringLiteral("\"quoted\" 'x'"));
        QVERIFY(row.value(QStringLiteral("date_from")).isNull());
        QCOMPARE(row.value(QStringLiteral("date_to")).toString(), QStringLiteral("2012-03-09"));
        QCOMPARE(row.value(QStringLiteral("active")).toInt(), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules_apps WHERE app_id = 3")), 2);

        const QMap<QString, QVariant> rule = MainWindow::readDbRule(id);
        QCOMPARE(rule.size(), 12);
        QCOMPARE(rule.value(QStringLiteral("app_ids")).toStringList(), QStringList({"3", "3"}));
        QVERIFY(rule.value(QStringLiteral("date_from")).toDate().isNull());
        QCOMPARE(rule.value(QStringLiteral("date_to")).toDate(), QDate(2012, 3, 9));
    }

    void ruleWithoutApplications()
    {
        const int id = add(QStringLiteral("no apps"), {});
        QVERIFY(id > 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules")), 1);
        QVERIFY(MainWindow::readDbRules().isEmpty());
        const QMap<QString, QVariant> rule = MainWindow::readDbRule(id);
        QCOMPARE(rule.size(), 12);
        QVERIFY(rule.value(QStringLiteral("name")).isNull());
        QVERIFY(rule.value(QStringLiteral("app_ids")).toStringList().isEmpty());
        MessageCapture log;
        QCOMPARE(MainWindow::duplicateDbRule(id), 0);
        QVERIFY(log.contains(QStringLiteral("add rule db error:  \"")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules")), 1);
    }

    void unknownRuleReadsAsNulls()
    {
        const QMap<QString, QVariant> rule = MainWindow::readDbRule(42);
        QCOMPARE(rule.size(), 12);
        for (auto it = rule.cbegin(); it != rule.cend(); ++it) {
            if (it.key() == QLatin1String("app_ids"))
                QVERIFY(it.value().toStringList().isEmpty());
            else if (it.key().startsWith(QLatin1String("date_")))
                QVERIFY(it.value().toDate().isNull());
            else
                QVERIFY2(it.value().isNull(), qPrintable(it.key()));
        }
    }

    void activeRulesInOrder()
    {
        rulesAt({3, 1, 2});
        const int off = add(QStringLiteral("off"));
        MainWindow::activateDbRule(off, false);
        add(QStringLiteral("bare"), {});
        QCOMPARE(idsOf(MainWindow::readDbRules()), QList<int>({2, 3, 1}));
        const QMap<QString, QVariant> first = MainWindow::readDbRules().value(0).toMap();
        QCOMPARE(first.value(QStringLiteral("id")).typeId(), QMetaType::Int);
        QCOMPARE(first.value(QStringLiteral("date_from")).toDate(), QDate(2012, 3, 5));
        QCOMPARE(MainWindow::readDbRule(off).value(QStringLiteral("active")).toInt(), 0);
    }

    void duplicateIsActiveAndLast()
    {
        const int original = MainWindow::addDbRule(QStringLiteral("Mail"), {2, 5}, QStringLiteral("regexp"),
            QStringLiteral("^In"), QStringLiteral("between"), QDate(2012, 1, 1), QDate(2012, 1, 31), 7, 8);
        add(QStringLiteral("other"));
        MainWindow::activateDbRule(original, false);
        const int copy = MainWindow::duplicateDbRule(original);
        QCOMPARE(copy, 3);
        const QMap<QString, QVariant> rule = MainWindow::readDbRule(copy);
        QCOMPARE(rule.value(QStringLiteral("name")).toString(), QStringLiteral("Copy of Mail"));
        QCOMPARE(rule.value(QStringLiteral("app_ids")).toStringList(), QStringList({"2", "5"}));
        QCOMPARE(rule.value(QStringLiteral("title_rule")).toString(), QStringLiteral("regexp"));
        QCOMPARE(rule.value(QStringLiteral("title")).toString(), QStringLiteral("^In"));
        QCOMPARE(rule.value(QStringLiteral("date_rule")).toString(), QStringLiteral("between"));
        QCOMPARE(rule.value(QStringLiteral("date_to")).toDate(), QDate(2012, 1, 31));
        QCOMPARE(rule.value(QStringLiteral("project_id")).toInt(), 7);
        QCOMPARE(rule.value(QStringLiteral("task_id")).toInt(), 8);
        QCOMPARE(rule.value(QStringLiteral("active")).toInt(), 1);
        QCOMPARE(rule.value(QStringLiteral("seq")).toInt(), 3);
        QCOMPARE(MainWindow::readDbRule(MainWindow::duplicateDbRule(copy)).value(QStringLiteral("name")).toString(),
            QStringLiteral("Copy of Copy of Mail"));
    }

    // A rule is stored with all of its applications or not at all.
    void failedApplicationLeavesNoRule()
    {
        add(QStringLiteral("kept"));
        QVERIFY(db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON rules_apps WHEN NEW.app_id = 666 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        MessageCapture log;
        QCOMPARE(add(QStringLiteral("half"), {1, 666, 2}), 0);
        QVERIFY(log.contains(QStringLiteral("add rule db error (add to rules_apps):  \"refused\"")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules_apps")), 1);
        QVERIFY(add(QStringLiteral("next")) > 0);
    }

    void updateKeepsPlaceAndState()
    {
        rulesAt({1, 2});
        MainWindow::activateDbRule(2, false);
        MainWindow::updateDbRule(2, QStringLiteral("renamed"), {9, 9}, QStringLiteral("or"), QStringLiteral("a b"),
            QStringLiteral("always"), QDate(2013, 2, 1), QDate(2013, 2, 28), 3, 4);
        const QVariantMap row = db->rows(QStringLiteral("SELECT * FROM rules WHERE id = 2")).value(0);
        QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("renamed"));
        QCOMPARE(row.value(QStringLiteral("date_from")).toString(), QStringLiteral("2013-02-01"));
        QCOMPARE(row.value(QStringLiteral("date_to")).toString(), QStringLiteral("2013-02-28"));
        QCOMPARE(row.value(QStringLiteral("seq")).toInt(), 2);
        QCOMPARE(row.value(QStringLiteral("active")).toInt(), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules_apps WHERE rule_id = 2 AND app_id = 9")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules_apps WHERE rule_id = 2")), 2);

        MainWindow::updateDbRule(2, QStringLiteral("renamed"), {}, QStringLiteral("or"), QString(),
            QStringLiteral("always"), QDate(2013, 2, 1), QDate(2013, 2, 28), 3, 4);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules_apps WHERE rule_id = 2")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules WHERE id = 2")), 1);
    }

    void failedUpdateChangesNothing()
    {
        add(QStringLiteral("old"), {1, 2});
        QVERIFY(db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON rules_apps WHEN NEW.app_id = 666 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        MainWindow::updateDbRule(1, QStringLiteral("new"), {3, 666}, QStringLiteral("or"), QString(),
            QStringLiteral("always"), QDate(), QDate(), 0, 0);
        const QMap<QString, QVariant> rule = MainWindow::readDbRule(1);
        QCOMPARE(rule.value(QStringLiteral("name")).toString(), QStringLiteral("old"));
        QCOMPARE(rule.value(QStringLiteral("app_ids")).toStringList(), QStringList({"1", "2"}));
    }

    void removeLeavesGap()
    {
        rulesAt({1, 2, 3});
        MainWindow::removeDbRule(2);
        QCOMPARE(db->seqs(), QStringLiteral("1:1 3:3"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM rules_apps WHERE rule_id = 2")), 0);
        MessageCapture log;
        MainWindow::removeDbRule(99);
        QVERIFY(!log.contains(QStringLiteral("error db")));
        QCOMPARE(db->seqs(), QStringLiteral("1:1 3:3"));
    }

    void failedRemoveKeepsApplications()
    {
        add(QStringLiteral("kept"), {1, 2});
        QVERIFY(db->exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON rules BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        MessageCapture log;
        MainWindow::removeDbRule(1);
        QVERIFY(log.contains(QStringLiteral("error db delete rule:  \"refused\"")));
        QCOMPARE(MainWindow::readDbRule(1).value(QStringLiteral("app_ids")).toStringList(), QStringList({"1", "2"}));
    }

    void activateTracesEveryCall()
    {
        add(QStringLiteral("rule"));
        MessageCapture log;
        MainWindow::activateDbRule(1, true);
        MainWindow::activateDbRule(7, false);
        QCOMPARE(log.messages(),
            QStringList({QStringLiteral("sql:  \"UPDATE rules SET active = '1' WHERE id = '1' \""),
                QStringLiteral("sql:  \"UPDATE rules SET active = '0' WHERE id = '7' \"")}));
        QCOMPARE(
            db->rows(QStringLiteral("SELECT active FROM rules")).value(0).value(QStringLiteral("active")).toInt(), 1);
    }

    void move_data()
    {
        QTest::addColumn<QList<int>>("seqs");
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("after");
        QTest::newRow("middle down") << QList<int> {1, 2, 3} << 2 << 1 << "1:1 2:3 3:2";
        QTest::newRow("middle up") << QList<int> {1, 2, 3} << 2 << -1 << "1:2 2:1 3:3";
        QTest::newRow("gap up") << QList<int> {1, 4, 9} << 2 << -1 << "1:4 2:1 3:9";
        QTest::newRow("gap down") << QList<int> {1, 4, 9} << 2 << 1 << "1:1 2:9 3:4";
        QTest::newRow("last down") << QList<int> {1, 2, 3} << 3 << 1 << "1:1 2:2 3:3";
        QTest::newRow("top up takes 0") << QList<int> {1, 2, 3} << 1 << -1 << "1:0 2:2 3:3";
        QTest::newRow("top at 0 up") << QList<int> {0, 2, 3} << 1 << -1 << "1:0 2:2 3:3";
        QTest::newRow("unknown id") << QList<int> {1, 2} << 9 << 1 << "1:1 2:2";
        QTest::newRow("shared passes both") << QList<int> {1, 2, 2, 3} << 1 << 1 << "1:2 2:1 3:1 4:3";
        QTest::newRow("shared down") << QList<int> {1, 2, 2, 3} << 2 << 1 << "1:1 2:3 3:2 4:2";
        QTest::newRow("values not rows") << QList<int> {1, 2, 3, 4, 5} << 1 << 3 << "1:4 2:2 3:3 4:1 5:5";
        QTest::newRow("nearest value") << QList<int> {1, 5, 9} << 1 << 3 << "1:5 2:1 3:9";
        QTest::newRow("past the bottom") << QList<int> {1, 5, 9} << 1 << 40 << "1:9 2:5 3:1";
        QTest::newRow("no step") << QList<int> {1, 5, 9} << 2 << 0 << "1:1 2:5 3:9";
    }

    void move()
    {
        QFETCH(QList<int>, seqs);
        QFETCH(int, rule);
        QFETCH(int, step);
        QFETCH(QString, after);
        rulesAt(seqs);
        MainWindow::moveDbRule(rule, step);
        QCOMPARE(db->seqs(), after);
    }

    void turnedOffRuleCountsInMoves()
    {
        rulesAt({1, 2, 3});
        MainWindow::activateDbRule(2, false);
        MainWindow::moveDbRule(1, 1);
        QCOMPARE(db->seqs(), QStringLiteral("1:2 2:1 3:3"));
    }

    void moveTraces()
    {
        rulesAt({1, 2, 3});
        MessageCapture log;
        MainWindow::moveDbRule(3, 1);
        QCOMPARE(log.messages(),
            QStringList({QStringLiteral("max =  3"), QStringLiteral("\"SELECT seq FROM rules WHERE id = '3' \""),
                QStringLiteral("old seq =  3 , new seq =  4")}));
    }

    // The two halves of an exchange stand or fall together.
    void failedMoveChangesNothing()
    {
        rulesAt({1, 2, 3});
        QVERIFY(db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF seq ON rules WHEN NEW.id = 2 BEGIN "
                                        "SELECT RAISE(ABORT, 'refused'); END")));
        MessageCapture log;
        MainWindow::moveDbRule(2, 1);
        QVERIFY(log.contains(QStringLiteral("err2:  \"refused\"")));
        QCOMPARE(db->seqs(), QStringLiteral("1:1 2:2 3:3"));
    }
};

QTEST_GUILESS_MAIN(TestRuleStore)
#include "TestRuleStore.moc"
