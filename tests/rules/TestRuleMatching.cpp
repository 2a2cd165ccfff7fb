#include <QtTest>

#include "mainwindow/MainWindow.h"

// Which rules cover a group of entries: one application and title on one day.
class TestRuleMatching : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QStringList>("apps");
        QTest::addColumn<QString>("dateRule");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("titleRule");
        QTest::addColumn<QString>("ruleTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("app");
        QTest::addColumn<bool>("applies");

        const QDate day(2012, 3, 5);
        const QStringList apps {"3", "7"};
        const QString any = QStringLiteral("always");
        // Applications.
        QTest::newRow("no applications") << QStringList() << any << day << day << "and"
                                         << ""
                                         << "x"
                                         << "3" << false;
        QTest::newRow("listed application") << apps << any << day << day << "and"
                                            << ""
                                            << "x"
                                            << "7" << true;
        QTest::newRow("other application") << apps << any << day << day << "and"
                                           << ""
                                           << "x"
                                           << "4" << false;
        QTest::newRow("ids compare as text") << apps << any << day << day << "and"
                                             << ""
                                             << "x"
                                             << "03" << false;
        // Dates; the tested moment is the start of 2012-03-05.
        QTest::newRow("after, from that day") << apps << "after" << day << QDate() << "and"
                                              << ""
                                              << "x"
                                              << "3" << true;
        QTest::newRow("after, from the next day") << apps << "after" << day.addDays(1) << day.addDays(-9) << "and"
                                                  << ""
                                                  << "x"
                                                  << "3" << false;
        QTest::newRow("before, until that day") << apps << "before" << day.addDays(9) << day << "and"
                                                << ""
                                                << "x"
                                                << "3" << true;
        QTest::newRow("before, until the day before") << apps << "before" << day << day.addDays(-1) << "and"
                                                      << ""
                                                      << "x"
                                                      << "3" << false;
        QTest::newRow("between, first day") << apps << "between" << day << day.addDays(2) << "and"
                                            << ""
                                            << "x"
                                            << "3" << true;
        QTest::newRow("between, last day") << apps << "between" << day.addDays(-2) << day << "and"
                                           << ""
                                           << "x"
                                           << "3" << true;
        QTest::newRow("between, reversed") << apps << "between" << day.addDays(1) << day.addDays(-1) << "and"
                                           << ""
                                           << "x"
                                           << "3" << false;
        QTest::newRow("between, after it") << apps << "between" << day.addDays(-5) << day.addDays(-1) << "and"
                                           << ""
                                           << "x"
                                           << "3" << false;
        QTest::newRow("always ignores days") << apps << "always" << day.addDays(1) << day.addDays(-1) << "and"
                                             << ""
                                             << "x"
                                             << "3" << true;
        QTest::newRow("unknown date rule") << apps << "After" << day.addDays(1) << day.addDays(1) << "and"
                                           << ""
                                           << "x"
                                           << "3" << true;
        QTest::newRow("no first day, after") << apps << "after" << QDate() << QDate() << "and"
                                             << ""
                                             << "x"
                                             << "3" << true;
        QTest::newRow("no last day, before") << apps << "before" << QDate() << QDate() << "and"
                                             << ""
                                             << "x"
                                             << "3" << true;
        QTest::newRow("no last day, between") << apps << "between" << day.addDays(-1) << QDate() << "and"
                                              << ""
                                              << "x"
                                              << "3" << true;
        QTest::newRow("no first day, between, too late") << apps << "between" << QDate() << day.addDays(-1) << "and"
                                                         << ""
                                                         << "x"
                                                         << "3" << false;
        // Titles.
        QTest::newRow("empty title, exact") << apps << any << day << day << "exact"
                                            << ""
                                            << "anything"
                                            << "3" << true;
        QTest::newRow("empty title, regexp") << apps << any << day << day << "regexp"
                                             << ""
                                             << "anything"
                                             << "3" << true;
        QTest::newRow("and, word and phrase") << apps << any << day << day << "and"
                                              << "report \"q3 plan\""
                                              << "Q3 Plan - Report.xls"
                                              << "3" << true;
        QTest::newRow("and, phrase apart") << apps << any << day << day << "and"
                                           << "report \"q3 plan\""
                                           << "Q3 - plan report"
                                           << "3" << false;
        QTest::newRow("and, inside words") << apps << any << day << day << "and"
                                           << "doc"
                                           << "My Documents"
                                           << "3" << true;
        QTest::newRow("and, blanks only") << apps << any << day << day << "and"
                                          << "   "
                                          << "x"
                                          << "3" << true;
        QTest::newRow("or, one word") << apps << any << day << day << "or"
                                      << "mail invoice"
                                      << "Invoice 12"
                                      << "3" << true;
        QTest::newRow("or, none") << apps << any << day << day << "or"
                                  << "mail invoice"
                                  << "Report"
                                  << "3" << false;
        QTest::newRow("or, blanks only") << apps << any << day << day << "or"
                                         << "   "
                                         << "x"
                                         << "3" << false;
        QTest::newRow("exact, same") << apps << any << day << day << "exact"
                                     << "Inbox - Mail"
                                     << "Inbox - Mail"
                                     << "3" << true;
        QTest::newRow("exact, case") << apps << any << day << day << "exact"
                                     << "Inbox - Mail"
                                     << "inbox - mail"
                                     << "3" << false;
        QTest::newRow("exact, blanks") << apps << any << day << day << "exact"
                                       << "  "
                                       << "  "
                                       << "3" << true;
        QTest::newRow("exact, untrimmed") << apps << any << day << day << "exact"
                                          << "  "
                                          << " "
                                          << "3" << false;
        QTest::newRow("regexp, anywhere") << apps << any << day << day << "regexp"
                                          << "mail"
                                          << "Inbox - Mail"
                                          << "3" << true;
        QTest::newRow("regexp, anchored") << apps << any << day << day << "regexp"
                                          << "^mail"
                                          << "Inbox - Mail"
                                          << "3" << false;
        QTest::newRow("regexp, invalid") << apps << any << day << day << "regexp"
                                         << "[abc"
                                         << "[abc"
                                         << "3" << false;
        QTest::newRow("regexp, unicode space") << apps << any << day << day << "regexp"
                                               << "a\\sb" << QStringLiteral("a\u00a0b") << "3" << true;
        QTest::newRow("unknown title rule") << apps << any << day << day << "AND"
                                            << "zzz"
                                            << "x"
                                            << "3" << true;
    }

    void matches()
    {
        QFETCH(QStringList, apps);
        QFETCH(QString, dateRule);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, titleRule);
        QFETCH(QString, ruleTitle);
        QFETCH(QString, title);
        QFETCH(QString, app);
        QFETCH(bool, applies);
        const QMap<QString, QVariant> rule {{"app_ids", apps}, {"date_rule", dateRule}, {"date_from", from},
            {"date_to", to}, {"title_rule", titleRule}, {"title", ruleTitle}};
        QCOMPARE(MainWindow::ruleApplies(rule, title, app, QDateTime(QDate(2012, 3, 5), QTime(0, 0))), applies);
    }

    void missingKeysReadEmpty()
    {
        QVERIFY(!MainWindow::ruleApplies({}, QStringLiteral("x"), QStringLiteral("3"), QDateTime::currentDateTime()));
        const QMap<QString, QVariant> appsOnly {{"app_ids", QStringList {"3"}}};
        QVERIFY(
            MainWindow::ruleApplies(appsOnly, QStringLiteral("x"), QStringLiteral("3"), QDateTime::currentDateTime()));
    }
};

QTEST_GUILESS_MAIN(TestRuleMatching)
#include "TestRuleMatching.moc"
