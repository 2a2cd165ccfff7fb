#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>

#include "DayDatabase.h"
#include "EntryViewRows.h"
#include "TreeDump.h"
#include "views/CapturedRows.h"
#include "views/EntryViewHelper.h"
#include "views/TreeModel.h"

namespace {
const QDate day(2024, 3, 5);
constexpr int titles = 300;
} // namespace

// An application row with hundreds of titles handed over from an entry view:
// its rows are selected, read and taken out in whole steps, not one by one.
class TestEntryViewHelper : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DayDatabase> db;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<QTreeView> view;

    QModelIndex editorRow() const { return TestSupport::findRow(model.get(), "app", "Editor"); }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        db = std::make_unique<DayDatabase>();
        QVERIFY(db->isOpen());
        const int editor = db->addApp("/usr/bin/editor", "Editor");
        const int browser = db->addApp("/usr/bin/browser", "Browser");
        QVERIFY(db->exec("BEGIN"));
        QDateTime at(day, QTime(8, 0));
        for (int i = 0; i < titles; ++i) {
            QVERIFY(db->addEntry(editor, QStringLiteral("chapter %1").arg(i, 3, 10, QLatin1Char('0')),
                        at.toString("yyyy-MM-dd hh:mm:ss"), at.addSecs(10).toString("yyyy-MM-dd hh:mm:ss"))
                > 0);
            at = at.addSecs(20);
        }
        QVERIFY(db->addEntry(
                    browser, "News", at.toString("yyyy-MM-dd hh:mm:ss"), at.addSecs(30).toString("yyyy-MM-dd hh:mm:ss"))
            > 0);
        QVERIFY(db->exec("COMMIT"));
        model = std::make_unique<TreeModel>(false);
        model->initTree(day, 0);
        view = std::make_unique<QTreeView>();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setModel(model.get());
        view->expandAll();
        QCOMPARE(model->rowCount(editorRow()), titles);
    }

    void cleanup()
    {
        view.reset();
        model.reset();
        db.reset();
    }

    void applicationRowSelectsItsRowsAtOnce()
    {
        TestSupport::selectRow(view.get(), editorRow());
        QSignalSpy changed(view->selectionModel(), &QItemSelectionModel::selectionChanged);
        EntryViewHelper::extendSelection(view.get(), view->selectionModel()->selectedIndexes());
        QCOMPARE(changed.count(), 1);
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), titles + 1);
        for (int i = 0; i < titles; ++i)
            QVERIFY(view->selectionModel()->isRowSelected(i, editorRow()));
    }

    void selectionIsReadOnce()
    {
        TestSupport::selectRow(view.get(), editorRow());
        TestSupport::selectRow(view.get(), model->index(7, 0, editorRow()));
        int reads = 0;
        const QList<QModelIndex> rows = EntryViewHelper::selectedEntryRows(view.get(), [this, &reads] {
            ++reads;
            return view->selectionModel()->selectedIndexes();
        });
        QCOMPARE(reads, 1);
        QCOMPARE(rows.size(), titles);
        // Bottom of the tree first, each row once.
        for (int i = 0; i < titles; ++i)
            QCOMPARE(rows.at(i), model->index(titles - 1 - i, 0, editorRow()));
    }

    void handOverRemovesRuns_data()
    {
        QTest::addColumn<QList<int>>("taken"); // pairs of first and last row
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("left");
        QTest::newRow("the whole application") << QList<int> {0, titles - 1} << 2 << 0;
        QTest::newRow("two runs") << QList<int> {0, 99, 150, titles - 1} << 2 << 50;
        QTest::newRow("one row") << QList<int> {42, 42} << 1 << titles - 1;
    }

    void handOverRemovesRuns()
    {
        QFETCH(QList<int>, taken);
        QFETCH(int, removals);
        QFETCH(int, left);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<QModelIndex> rows;
        for (int pair = 0; pair < taken.size(); pair += 2) {
            for (int row = taken.at(pair); row <= taken.at(pair + 1); ++row)
                rows.prepend(model->index(row, 0, editorRow()));
        }
        const int before = int(model->getTotalTime());
        CapturedRows captured(model.get(), rows);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QVERIFY(!EntryViewHelper::takeOut(view.get(), captured));
        QCOMPARE(removed.count(), removals);
        QCOMPARE(model->getTotalTime(), before - 10 * int(rows.size()));
        QCOMPARE(editorRow().isValid(), left > 0);
        if (left > 0) {
            QCOMPARE(model->rowCount(editorRow()), left);
            QCOMPARE(model->hiddenData(editorRow(), "time").toInt(), 10 * left);
        }
        // What stays is what a reload of the still unbooked periods shows.
        QVERIFY(model->deleteDbEntries(captured.ids()));
        TreeModel reloaded(false);
        reloaded.initTree(day, 0);
        QCOMPARE(TestSupport::dumpTree(*model), TestSupport::dumpTree(reloaded));
    }
};

QTEST_MAIN(TestEntryViewHelper)
#include "TestEntryViewHelper.moc"
