#include <QComboBox>
#include <QDateEdit>
#include <QtTest>

#include "BoxAnswer.h"
#include "rules/ApplyRulesForDateRangeDialog.h"

// The date-range dialog: its presets and how a hand-made date turns it to "Custom".
class TestApplyRulesForDateRangeDialog : public QObject
{
    Q_OBJECT

private:
    static QComboBox* presets(QDialog& dialog) { return dialog.findChild<QComboBox*>(QStringLiteral("cbPresets")); }
    static QDateEdit* from(QDialog& dialog) { return dialog.findChild<QDateEdit*>(QStringLiteral("dateEditFrom")); }
    static QDateEdit* to(QDialog& dialog) { return dialog.findChild<QDateEdit*>(QStringLiteral("dateEditTo")); }

private Q_SLOTS:
    void opensOnToday()
    {
        ApplyRulesForDateRangeDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Apply Rules for Date Range"));
        QVERIFY(dialog.date_from.isNull());
        QStringList keys;
        for (int i = 0; i < presets(dialog)->count(); ++i) {
            keys << presets(dialog)->itemData(i).toString();
        }
        QCOMPARE(keys,
            QStringList(
                {"today", "yesterday", "3 days back", "this week", "prev week", "this month", "prev month", "custom"}));
        QCOMPARE(presets(dialog)->currentText(), QStringLiteral("Today"));
        dialog.getData();
        QCOMPARE(dialog.date_from, QDate::currentDate());
        QCOMPARE(dialog.date_to, QDate::currentDate());
    }

    void presets_data()
    {
        const QDate today = QDate::currentDate();
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        const QDate monthStart(today.year(), today.month(), 1);
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("yesterday") << "yesterday" << today.addDays(-1) << today.addDays(-1);
        QTest::newRow("3 days back") << "3 days back" << today.addDays(-3) << today;
        QTest::newRow("this week") << "this week" << monday << monday.addDays(6);
        QTest::newRow("prev week") << "prev week" << monday.addDays(-7) << monday.addDays(-1);
        QTest::newRow("this month") << "this month" << monthStart << monthStart.addDays(monthStart.daysInMonth() - 1);
        const QDate previous = monthStart.addDays(-1);
        QTest::newRow("prev month") << "prev month" << QDate(previous.year(), previous.month(), 1) << previous;
    }

    void presets()
    {
        QFETCH(QString, key);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        ApplyRulesForDateRangeDialog dialog;
        presets(dialog)->setCurrentIndex(presets(dialog)->findData(key));
        QCOMPARE(presets(dialog)->currentData().toString(), key);
        dialog.getData();
        QCOMPARE(dialog.date_from, first);
        QCOMPARE(dialog.date_to, last);
    }

    void handMadeDatesAreCustom()
    {
        ApplyRulesForDateRangeDialog dialog;
        presets(dialog)->setCurrentIndex(presets(dialog)->findData(QStringLiteral("yesterday")));
        const QDate yesterday = QDate::currentDate().addDays(-1);
        from(dialog)->setDate(QDate(2012, 3, 5));
        QCOMPARE(presets(dialog)->currentData().toString(), QStringLiteral("custom"));
        QCOMPARE(to(dialog)->date(), yesterday);
        to(dialog)->setDate(QDate(2012, 3, 1));
        QCOMPARE(presets(dialog)->currentData().toString(), QStringLiteral("custom"));
        dialog.getData();
        // A reversed range goes out as it is.
        QCOMPARE(dialog.date_from, QDate(2012, 3, 5));
        QCOMPARE(dialog.date_to, QDate(2012, 3, 1));
        presets(dialog)->setCurrentIndex(presets(dialog)->findData(QStringLiteral("yesterday")));
        QCOMPARE(from(dialog)->date(), yesterday);
        QCOMPARE(presets(dialog)->currentData().toString(), QStringLiteral("yesterday"));
    }

    void okRefusesAReversedRange_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("first day after the last") << QDate(2012, 3,
            5) << QDate(2012, 3, 1) << QStringLiteral("Validation Error/The first day must not be after the last day.");
        QTest::newRow("one day") << QDate(2012, 3, 5) << QDate(2012, 3, 5) << QString();
        QTest::newRow("two days") << QDate(2012, 3, 4) << QDate(2012, 3, 5) << QString();
    }

    // A refused range leaves the dialog open; set right, OK closes it.
    void okRefusesAReversedRange()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, refusal);
        ApplyRulesForDateRangeDialog dialog;
        from(dialog)->setDate(first);
        to(dialog)->setDate(last);
        QString seen;
        QCOMPARE(TestSupport::execRefusedOnce(dialog, &seen, [&dialog] { to(dialog)->setDate(from(dialog)->date()); }),
            int(QDialog::Accepted));
        QCOMPARE(seen, refusal);
        dialog.getData();
        QVERIFY(dialog.date_from <= dialog.date_to);
    }

    void cancelTakesAReversedRange()
    {
        ApplyRulesForDateRangeDialog dialog;
        from(dialog)->setDate(QDate(2012, 3, 5));
        to(dialog)->setDate(QDate(2012, 3, 1));
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestApplyRulesForDateRangeDialog)
#include "TestApplyRulesForDateRangeDialog.moc"
