#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "EntriesDatabase.h"
#include "views/AwayEditDialog.h"

// What the away dialog shows for a row's periods and what it hands back.
class TestAwayEditDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EntriesDatabase> db;
    QStringList ids;

    template<typename T> static T* child(AwayEditDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }
    static QString text(AwayEditDialog& dialog, const char* label) { return child<QLabel>(dialog, label)->text(); }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        db = std::make_unique<EntriesDatabase>();
        QVERIFY(db->isValid());
        const int away = db->addApp(QStringLiteral("korvi://idle"), QStringLiteral("Away Time"));
        ids.clear();
        ids << QString::number(db->addEntry(away, "Away <b>time</b>", "2024-03-05 09:00:00", "2024-03-05 09:10:00"))
            << QString::number(db->addEntry(away, "Away <b>time</b>", "2024-03-05 11:00:00", "2024-03-05 11:00:30"))
            << QString::number(db->addEntry(away, "Away <b>time</b>", "2024-03-05 23:50:00", "2024-03-06 00:20:00"));
    }

    void cleanup() { db.reset(); }

    void formAndPresets()
    {
        AwayEditDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Away Time"));
        QCOMPARE(dialog.size(), QSize(400, 296));
        auto* presets = child<QListWidget>(dialog, "listPresets");
        QCOMPARE(presets->count(), 3);
        QCOMPARE(presets->item(0)->text(), QStringLiteral("On the phone"));
        QCOMPARE(presets->item(1)->text(), QStringLiteral("Meeting"));
        QCOMPARE(presets->item(2)->text(), QStringLiteral("Lunch"));
        QCOMPARE(presets->currentRow(), -1);
        QVERIFY(dialog.entryIds.isEmpty() && dialog.awayDescription.isEmpty());
        // Texts from the database must never be read as markup.
        for (const char* name : {"labelStartTime", "labelEndTime", "labelDuration"}) {
            QCOMPARE(child<QLabel>(dialog, name)->textFormat(), Qt::PlainText);
        }
        auto* buttons = child<QDialogButtonBox>(dialog, "buttonBox");
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    }

    void onePeriod()
    {
        AwayEditDialog dialog;
        dialog.entryIds = ids.mid(0, 1);
        dialog.putData();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(child<QWidget>(dialog, "widgetTimes")->isVisible());
        QCOMPARE(text(dialog, "labelStartTime"), QStringLiteral("09:00:00"));
        QCOMPARE(text(dialog, "labelEndTime"), QStringLiteral("09:10:00"));
        QCOMPARE(text(dialog, "labelDuration"), QStringLiteral("10 m 0 s"));
        auto* edit = child<QLineEdit>(dialog, "editDescription");
        QCOMPARE(edit->text(), QStringLiteral("Away <b>time</b>"));
        QCOMPARE(edit->selectedText(), edit->text());
    }

    void severalPeriods()
    {
        AwayEditDialog dialog;
        dialog.entryIds = ids;
        dialog.putData();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!child<QWidget>(dialog, "widgetTimes")->isVisible());
        QCOMPARE(text(dialog, "labelDuration"), QStringLiteral("40 m 30 s"));
    }

    void idsThatAreNoNumbersReadNothing_data()
    {
        QTest::addColumn<QStringList>("entryIds");
        QTest::newRow("statement text") << QStringList {"0) OR (1=1"};
        QTest::newRow("negative") << QStringList {"-1"};
        QTest::newRow("gone") << QStringList {"4711"};
        QTest::newRow("empty") << QStringList {};
    }

    void idsThatAreNoNumbersReadNothing()
    {
        QFETCH(QStringList, entryIds);
        AwayEditDialog dialog;
        dialog.entryIds = entryIds;
        dialog.putData();
        QCOMPARE(text(dialog, "labelStartTime"), QString());
        QCOMPARE(text(dialog, "labelEndTime"), QString());
        QCOMPARE(text(dialog, "labelDuration"), QStringLiteral("0 s"));
        QCOMPARE(child<QLineEdit>(dialog, "editDescription")->text(), QString());
    }

    void presetReplacesTypedText()
    {
        AwayEditDialog dialog;
        dialog.entryIds = ids.mid(1, 1);
        dialog.putData();
        auto* edit = child<QLineEdit>(dialog, "editDescription");
        auto* presets = child<QListWidget>(dialog, "listPresets");
        dialog.show();
        edit->setText(QStringLiteral("typed"));
        presets->setCurrentRow(1);
        QCOMPARE(edit->text(), QStringLiteral("Meeting"));
        edit->setText(QStringLiteral("Meeting with Ann"));
        presets->setCurrentRow(1); // no change of row: the typed text stays
        QCOMPARE(edit->text(), QStringLiteral("Meeting with Ann"));
        presets->setCurrentRow(-1);
        QCOMPARE(edit->text(), QStringLiteral("Meeting with Ann"));
        dialog.getData();
        QCOMPARE(dialog.awayDescription, QStringLiteral("Meeting with Ann"));
    }

    void closedDialogKeepsItsText()
    {
        AwayEditDialog dialog;
        dialog.show();
        child<QLineEdit>(dialog, "editDescription")->setText(QStringLiteral("typed"));
        dialog.accept();
        // What a late activation does to a list without a current row.
        child<QListWidget>(dialog, "listPresets")->setCurrentRow(0);
        dialog.getData();
        QCOMPARE(dialog.awayDescription, QStringLiteral("typed"));
    }

    void okAcceptsCancelRejects()
    {
        AwayEditDialog dialog;
        dialog.show();
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestAwayEditDialog)
#include "TestAwayEditDialog.moc"
