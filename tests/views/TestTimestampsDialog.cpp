#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include "EntriesDatabase.h"
#include "MessageCapture.h"
#include "views/TimestampsDialog.h"

// The raw periods of a day: which rows appear, in which order, with which texts.
class TestTimestampsDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EntriesDatabase> db;
    const QDate day {2024, 3, 5};

    static QTreeWidget* list(TimestampsDialog& dialog)
    {
        return dialog.findChild<QTreeWidget*>(QStringLiteral("timestamps"));
    }
    static QStringList rows(TimestampsDialog& dialog)
    {
        QStringList result;
        QTreeWidget* tree = list(dialog);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree->topLevelItem(i);
            result << QStringList {item->text(0), item->text(1), item->text(2), item->text(3)}.join(QLatin1Char('|'));
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        db = std::make_unique<EntriesDatabase>();
        QVERIFY(db->isValid());
        const int editor = db->addApp(QStringLiteral("/usr/bin/editor"), QStringLiteral("Editor"));
        const int browser = db->addApp(QStringLiteral("/usr/bin/it's 100%"), QStringLiteral("Browser"));
        const int away = db->addApp(QStringLiteral("korvi://idle"), QStringLiteral("Away Time"));
        db->addEntry(editor, QStringLiteral("late"), "2024-03-04 23:59:59", "2024-03-05 00:10:00");
        db->addEntry(editor, QStringLiteral("notes.txt"), "2024-03-05 09:00:00", "2024-03-05 09:01:30");
        db->addEntry(browser, QStringLiteral("News \"today\" 50%"), "2024-03-05 08:00:00", "2024-03-05 08:00:20");
        db->addEntry(editor, QStringLiteral("first"), "2024-03-05 00:00:00", "2024-03-05 00:00:05");
        db->addEntry(editor, QStringLiteral("booked"), "2024-03-05 10:00:00", "2024-03-05 11:00:00", 7);
        db->addEntry(away, QStringLiteral("Lunch"), "2024-03-05 12:00:00", "2024-03-05 13:00:00");
        db->addEntry(editor, QStringLiteral("notes.txt"), "2024-03-05 23:59:59", "2024-03-06 00:30:00");
        db->addEntry(editor, QStringLiteral("other day"), "2024-03-06 09:00:00", "2024-03-06 09:30:00");
        db->addEntry(99, QStringLiteral("no application"), "2024-03-05 14:00:00", "2024-03-05 14:00:10");
    }

    void cleanup() { db.reset(); }

    void formIsSetUp()
    {
        TimestampsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Timestamps"));
        QCOMPARE(dialog.size(), QSize(731, 459));
        QVERIFY(dialog.date.isNull());
        QVERIFY(dialog.appPath.isEmpty() && dialog.appTitle.isEmpty());
        QTreeWidget* tree = list(dialog);
        QCOMPARE(tree->columnCount(), 4);
        const QTreeWidgetItem* header = tree->headerItem();
        QCOMPARE(QStringList({header->text(0), header->text(1), header->text(2), header->text(3)}),
            QStringList({"Application", "From", "To", "Duration"}));
        QVERIFY(!tree->header()->stretchLastSection());
        QCOMPARE(tree->header()->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(tree->header()->sectionResizeMode(3), QHeaderView::ResizeToContents);
        QVERIFY(!tree->rootIsDecorated());
    }

    void listsTheDayInStartOrder()
    {
        TimestampsDialog dialog;
        dialog.date = day;
        dialog.PopulateData();
        QCOMPARE(rows(dialog),
            QStringList({
                "first|00:00:00|00:00:05|5 s",
                "News \"today\" 50%|08:00:00|08:00:20|20 s",
                "notes.txt|09:00:00|09:01:30|1 m 30 s",
                "Lunch|12:00:00|13:00:00|1 h 0 m 0 s",
                "notes.txt|23:59:59|00:30:00|30 m 1 s",
            }));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelDate"))->text(),
            QLocale::system().toString(day, QLocale::LongFormat));

        // A second fill shows every period once.
        dialog.PopulateData();
        QCOMPARE(rows(dialog).size(), 5);
    }

    void limitedToApplicationAndTitle_data()
    {
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<QString>("appTitle");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("application") << "/usr/bin/editor" << QString()
                                     << QStringList {"first", "notes.txt", "notes.txt"};
        QTest::newRow("application and title") << "/usr/bin/editor"
                                               << "notes.txt" << QStringList {"notes.txt", "notes.txt"};
        QTest::newRow("title alone") << QString() << "first" << QStringList {"first"};
        QTest::newRow("quotes and percent") << "/usr/bin/it's 100%"
                                            << "News \"today\" 50%" << QStringList {"News \"today\" 50%"};
        QTest::newRow("percent is no wildcard") << "/usr/bin/it's %" << QString() << QStringList {};
        QTest::newRow("case counts") << "/usr/bin/Editor" << QString() << QStringList {};
        QTest::newRow("linked never") << "/usr/bin/editor"
                                      << "booked" << QStringList {};
        QTest::newRow("away") << "korvi://idle" << QString() << QStringList {"Lunch"};
    }

    void limitedToApplicationAndTitle()
    {
        QFETCH(QString, appPath);
        QFETCH(QString, appTitle);
        QFETCH(QStringList, titles);
        TimestampsDialog dialog;
        dialog.date = day;
        dialog.appPath = appPath;
        dialog.appTitle = appTitle;
        dialog.PopulateData();
        QStringList shown;
        for (const QString& row : rows(dialog)) {
            shown << row.section(QLatin1Char('|'), 0, 0);
        }
        QCOMPARE(shown, titles);
    }

    void failedQueryLeavesTheListEmpty()
    {
        QVERIFY(db->exec(QStringLiteral("DROP TABLE entries")));
        MessageCapture messages;
        TimestampsDialog dialog;
        dialog.date = day;
        dialog.PopulateData();
        QVERIFY(rows(dialog).isEmpty());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelDate"))->text(),
            QLocale::system().toString(day, QLocale::LongFormat));
        QVERIFY(messages.contains(QStringLiteral("no such table")));
    }

    void closeRejects()
    {
        TimestampsDialog dialog;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestTimestampsDialog)
#include "TestTimestampsDialog.moc"
