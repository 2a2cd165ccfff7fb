#include <QItemSelectionModel>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <utility>

#include "DayDatabase.h"
#include "views/TreeModel.h"

// What the views ask about their selected rows, on a day shown in a sorted view.
class TestTreeModelSelection : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DayDatabase> db;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<QTreeView> view;
    QList<int> reportIds;

    QModelIndex entry(const QString& title, const QString& appPath)
    {
        return model->findItemIndex("entry", "title", title, app(appPath));
    }
    QModelIndex app(const QString& path) { return model->findItemIndex("app", "app_path", path); }
    // Every column of each row, in the order given.
    static QModelIndexList wholeRows(const QList<QModelIndex>& rows)
    {
        QModelIndexList list;
        for (const QModelIndex& row : rows) {
            for (int column = 0; column < 4; ++column)
                list << row.siblingAtColumn(column);
        }
        return list;
    }
    // The selection as a view with whole-row selection gives it: every column of each row.
    QModelIndexList selectRows(const QList<QModelIndex>& rows)
    {
        QItemSelectionModel* selection = view->selectionModel();
        selection->clear();
        for (const QModelIndex& row : rows)
            selection->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return selection->selectedIndexes();
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        db = std::make_unique<DayDatabase>();
        QVERIFY(db->isOpen());
        const int editor = db->addApp("/usr/bin/editor", "Editor");
        const int mail = db->addApp("/usr/bin/mail", "Mail");
        const int mail2 = db->addApp("/opt/mail", "mail");
        reportIds.clear();
        reportIds << db->addEntry(editor, "Report", "2024-03-05 09:00:00", "2024-03-05 09:02:00");
        reportIds << db->addEntry(editor, "Report", "2024-03-05 09:10:00", "2024-03-05 09:12:00");
        reportIds << db->addEntry(editor, "Report", "2024-03-05 09:20:00", "2024-03-05 09:21:20");
        db->addEntry(editor, "notes", "2024-03-05 10:00:00", "2024-03-05 10:00:10");
        db->addEntry(mail, "Inbox", "2024-03-05 11:00:00", "2024-03-05 11:00:45");
        db->addEntry(mail2, "Inbox", "2024-03-05 12:00:00", "2024-03-05 12:00:05");
        model = std::make_unique<TreeModel>(false);
        model->groupByHour = false;
        model->initTree(QDate(2024, 3, 5), 0);
        view = std::make_unique<QTreeView>();
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSortingEnabled(true);
        view->setModel(model.get());
        view->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Mail"));
    }

    void cleanup()
    {
        view.reset();
        model.reset();
        db.reset();
    }

    void threeWholeEntryRows()
    {
        const QModelIndexList selected = selectRows(
            {entry("Report", "/usr/bin/editor"), entry("notes", "/usr/bin/editor"), entry("Inbox", "/usr/bin/mail")});
        QCOMPARE(selected.size(), 12);
        const QList<QModelIndex> entries = model->extractEntriesFromSelection(selected);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(model->getTimeForSelection(selected), 320 + 10 + 45);
        QStringList ids = model->getEntriesIdsForSelection(selected);
        QCOMPARE(ids.size(), 5);
        QCOMPARE(model->countItemsInSelectionMatching(selected, "type", "entry"), 3);
        QCOMPARE(model->countItemsInSelectionMatching(selected, "type", "Entry"), 0);
        QCOMPARE(model->countItemsInSelectionMatching(selected, "nothing", ""), 3);
        QStringList names = model->extractAppNamesFromSelection(selected);
        names.sort();
        QCOMPARE(names, (QStringList {"Editor", "Mail"}));
        QList<int> appIds = model->extractAppIdsFromSelection(selected);
        std::sort(appIds.begin(), appIds.end());
        QCOMPARE(appIds, (QList<int> {1, 2}));
    }

    void idsHeldAsNumbersComeOutAsTextInTheirOrder()
    {
        const QModelIndex report = entry("Report", "/usr/bin/editor");
        QStringList expected;
        for (int id : std::as_const(reportIds))
            expected << QString::number(id);
        QCOMPARE(model->getEntriesIdsForSelection({report}), expected);
    }

    void applicationRows()
    {
        const QModelIndex editor = app("/usr/bin/editor");
        QModelIndexList selected = selectRows({editor});
        QVERIFY(model->extractEntriesFromSelection(selected).isEmpty());
        QCOMPARE(model->extractAppIdsFromSelection(selected), QList<int> {1});
        selected = selectRows({editor, entry("notes", "/usr/bin/editor")});
        QCOMPARE(model->extractAppIdsFromSelection(selected), QList<int> {1});
        selected = wholeRows({entry("Inbox", "/opt/mail"), entry("Inbox", "/usr/bin/mail")});
        QCOMPARE(model->extractAppNamesFromSelection(selected), (QStringList {"mail", "Mail"}));
        QCOMPARE(model->extractAppIdsFromSelection(selected), (QList<int> {3, 2}));
        selected = selectRows({entry("Report", "/usr/bin/editor"), entry("notes", "/usr/bin/editor")});
        QCOMPARE(model->extractAppNamesFromSelection(selected), QStringList {"Editor"});
    }

    void description()
    {
        QCOMPARE(model->getDescriptionForSelection(selectRows({app("/usr/bin/mail")})), QString());
        QCOMPARE(
            model->getDescriptionForSelection({entry("notes", "/usr/bin/editor")}), QStringLiteral("(10 s) notes"));
        QCOMPARE(
            model->getDescriptionForSelection({entry("Report", "/usr/bin/editor"), entry("Inbox", "/usr/bin/mail")}),
            QStringLiteral("(5 m 20 s) Report\n(45 s) Inbox"));
    }

    void aRowGivenTwiceIsReadOnce()
    {
        const QModelIndex notes = entry("notes", "/usr/bin/editor");
        const QList<QModelIndex> twice {notes, notes.siblingAtColumn(1), notes};
        QCOMPARE(model->extractEntriesFromSelection(twice).size(), 1);
        QCOMPARE(model->getTimeForSelection(twice), 10);
        QCOMPARE(model->getEntriesIdsForSelection(twice).size(), 1);
        QCOMPARE(model->countItemsInSelectionMatching(twice, "type", "entry"), 1);
        QCOMPARE(model->getDescriptionForSelection(twice), QStringLiteral("(10 s) notes"));
        QCOMPARE(model->extractAppIdsFromSelection(twice), QList<int> {1});
    }

    void otherIndexesArePassedOver()
    {
        const QModelIndex notes = entry("notes", "/usr/bin/editor");
        const QList<QModelIndex> list {QModelIndex(), notes.siblingAtColumn(2), notes.siblingAtColumn(3)};
        QCOMPARE(model->getTimeForSelection(list), 0);
        QCOMPARE(model->countItemsInSelectionMatching(list, "nothing", ""), 0);
        QVERIFY(model->extractAppIdsFromSelection(list).isEmpty());
    }

    void allApplicationIds()
    {
        QTest::ignoreMessage(QtDebugMsg, "\"app\" ,  \"\"");
        QTest::ignoreMessage(QtDebugMsg, "\"app\" ,  \"\"");
        QTest::ignoreMessage(QtDebugMsg, "\"app\" ,  \"\"");
        QCOMPARE(model->extractAllAppIds(), (QList<int> {2, 3, 1}));
    }

    void bottomUpOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::newRow("by label") << 0 << int(Qt::AscendingOrder);
        QTest::newRow("by time") << 1 << int(Qt::DescendingOrder);
    }

    // Removing the selected rows one by one from the last upward removes exactly them.
    void bottomUpOrder()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        view->sortByColumn(column, Qt::SortOrder(order));
        const QModelIndexList selected = selectRows({entry("Report", "/usr/bin/editor"),
            entry("notes", "/usr/bin/editor"), entry("Inbox", "/usr/bin/mail"), entry("Inbox", "/opt/mail")});
        QList<QModelIndex> entries = model->extractEntriesFromSelection(selected);
        std::stable_sort(entries.begin(), entries.end(), TreeModel::modelIndexGreaterThan);
        for (int i = 1; i < entries.size(); ++i)
            QVERIFY(!TreeModel::modelIndexGreaterThan(entries.at(i), entries.at(i - 1)));
        // Read before the rows go: the removed indexes point at freed nodes.
        const int seconds = int(model->getTimeForSelection(entries));
        for (const QModelIndex& row : std::as_const(entries)) {
            model->updateTimeInParentNodes(row, -model->hiddenData(row, "time").toInt());
            model->propagateRemoveRow(row);
        }
        model->updateTotalTime(-seconds);
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->getTotalTime(), 0);
    }

    void comparator()
    {
        const QModelIndex editor = app("/usr/bin/editor");
        const QModelIndex mail = app("/usr/bin/mail");
        const QModelIndex report = entry("Report", "/usr/bin/editor");
        const QModelIndex inbox = entry("Inbox", "/usr/bin/mail");
        QVERIFY(!TreeModel::modelIndexGreaterThan(report, report));
        QCOMPARE(TreeModel::modelIndexGreaterThan(report, inbox), editor.row() > mail.row());
        QCOMPARE(TreeModel::modelIndexGreaterThan(inbox, report), mail.row() > editor.row());
        QCOMPARE(TreeModel::modelIndexGreaterThan(report, mail), report.row() > mail.row());
        QList<QModelIndex> equal {report, report.siblingAtColumn(1), report};
        std::stable_sort(equal.begin(), equal.end(), TreeModel::modelIndexGreaterThan);
        QCOMPARE(equal.at(1).column(), 1);
    }
};

QTEST_MAIN(TestTreeModelSelection)
#include "TestTreeModelSelection.moc"
