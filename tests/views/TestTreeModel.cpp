#include <QAbstractItemModelTester>
#include <QIcon>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "DayDatabase.h"
#include "core/util.h"
#include "views/TreeItem.h"
#include "views/TreeModel.h"

namespace {
QModelIndex addRow(TreeModel& model, const QModelIndex& parent, const QString& label, const QString& type, int time,
    const QVariantMap& hidden = {})
{
    const QModelIndex row = model.appendRow(parent, {label, util::format_time(time)});
    model.setHiddenData(row, QStringLiteral("type"), type);
    model.setHiddenData(row, QStringLiteral("time"), time);
    for (auto it = hidden.constBegin(); it != hidden.constEnd(); ++it)
        model.setHiddenData(row, it.key(), it.value());
    return row;
}

QStringList labels(const TreeModel& model, const QModelIndex& parent = QModelIndex())
{
    QStringList result;
    for (int row = 0; row < model.rowCount(parent); ++row)
        result << model.index(row, 0, parent).data().toString();
    return result;
}
} // namespace

// The item model of a day, apart from how it is loaded.
class TestTreeModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DayDatabase> db;
    std::unique_ptr<TreeModel> model;

    // hour 9 > app "Editor" > entries "b" (30 s), "a" (20 s); app "Mail" > entry "C" (10 s)
    void build()
    {
        const QModelIndex hour
            = addRow(*model, {}, QStringLiteral("9:00 - 10:00"), QStringLiteral("hour"), 60, {{"hour", 9}});
        const QModelIndex editor = addRow(*model, hour, QStringLiteral("Editor"), QStringLiteral("app"), 50,
            {{"app_path", "/usr/bin/editor"}, {"app_id", 1}, {"icon", QIcon(QStringLiteral(":/icons/res/app.png"))}});
        addRow(*model, editor, QStringLiteral("b"), QStringLiteral("entry"), 30,
            {{"title", "b"}, {"entries", QStringList {"1"}}});
        addRow(*model, editor, QStringLiteral("a"), QStringLiteral("entry"), 20,
            {{"title", "a"}, {"entries", QStringList {"2", "3"}}});
        const QModelIndex mail = addRow(*model, hour, QStringLiteral("Mail"), QStringLiteral("app"), 10,
            {{"app_path", "/usr/bin/mail"}, {"app_id", 2}});
        addRow(*model, mail, QStringLiteral("C"), QStringLiteral("entry"), 10,
            {{"title", "C"}, {"entries", QStringList {"4"}}});
    }
    QModelIndex at(std::initializer_list<int> path, int column = 0)
    {
        QModelIndex index;
        for (int row : path)
            index = model->index(row, 0, index);
        return index.siblingAtColumn(column);
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        db = std::make_unique<DayDatabase>();
        QVERIFY(db->isOpen());
        model = std::make_unique<TreeModel>(false);
        model->initTree(QDate(2024, 3, 5), 0);
    }

    void cleanup()
    {
        model.reset();
        db.reset();
    }

    void noRootBeforeTheFirstLoad()
    {
        TreeModel fresh(true);
        QAbstractItemModelTester tester(&fresh, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(fresh.rowCount(), 0);
        QCOMPARE(fresh.columnCount(), 0);
        QVERIFY(!fresh.index(0, 0).isValid());
        QVERIFY(!fresh.headerData(0, Qt::Horizontal).isValid());
        QVERIFY(!fresh.getItem(QModelIndex()));
        QVERIFY(fresh.setHiddenData(QModelIndex(), QStringLiteral("time"), 1));
        QVERIFY(!fresh.findItemIndex(QStringLiteral("app"), QStringLiteral("app_path"), QString()).isValid());
        QSignalSpy sorted(&fresh, &TreeModel::sortDone);
        fresh.sort(0);
        QCOMPARE(sorted.count(), 0);
    }

    void headerOfEachMode_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("label");
        QTest::newRow("unlinked") << false << QStringLiteral("Entries not linked with Korvi");
        QTest::newRow("linked") << true << QStringLiteral("Entries linked with Korvi");
    }

    void headerOfEachMode()
    {
        QFETCH(bool, linked);
        QFETCH(QString, label);
        TreeModel other(linked);
        other.initTree(QDate(2024, 3, 5), 0);
        QCOMPARE(other.columnCount(), 4);
        QCOMPARE(other.headerData(0, Qt::Horizontal).toString(), label);
        QCOMPARE(other.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Time"));
        QCOMPARE(other.headerData(2, Qt::Horizontal).toString(), QString());
        QVERIFY(other.headerData(2, Qt::Horizontal).isValid());
        QVERIFY(!other.headerData(4, Qt::Horizontal).isValid());
        QVERIFY(!other.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!other.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());
        QCOMPARE(other.getDisplayLinked(), linked);
    }

    void rolesOfEachCell()
    {
        build();
        const QModelIndex editor = at({0, 0});
        const QModelIndex entry = at({0, 0, 0});
        QCOMPARE(entry.data().toString(), QStringLiteral("b"));
        QCOMPARE(at({0, 0, 0}, 1).data().toString(), QStringLiteral("30 s"));
        QVERIFY(!at({0, 0, 0}, 2).data().isValid());
        QVERIFY(!at({0, 0, 0}, 3).data().isValid());
        QVERIFY(!entry.data(Qt::DecorationRole).isValid());
        QVERIFY(editor.data(Qt::DecorationRole).canConvert<QIcon>());
        QVERIFY(!at({0, 0}, 1).data(Qt::DecorationRole).isValid());
        for (const QModelIndex& row : {at({0}), editor, entry}) {
            QCOMPARE(row.siblingAtColumn(1).data(Qt::TextAlignmentRole), QVariant(int(Qt::AlignRight)));
            QVERIFY(!row.data(Qt::TextAlignmentRole).isValid());
            QVERIFY(!row.siblingAtColumn(2).data(Qt::TextAlignmentRole).isValid());
            QVERIFY(!row.data(Qt::ForegroundRole).isValid());
            QVERIFY(!row.data(Qt::EditRole).isValid());
            QCOMPARE(row.flags(), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
            QCOMPARE(model->columnCount(row), 4);
            QCOMPARE(model->rowCount(row.siblingAtColumn(1)), 0);
            QVERIFY(!model->index(0, 0, row.siblingAtColumn(1)).isValid());
        }
        const auto grey = at({0, 0, 0}, 1).data(Qt::ForegroundRole).value<QBrush>();
        QCOMPARE(grey.color(), QColor(127, 127, 127, 255));
        QCOMPARE(grey.style(), Qt::SolidPattern);
        QVERIFY(!at({0, 0}, 1).data(Qt::ForegroundRole).isValid());
        QCOMPARE(model->flags(QModelIndex()), Qt::NoItemFlags);
        QVERIFY(!model->hiddenData(editor, QStringLiteral("title")).isValid());
        QVERIFY(!model->hiddenData(QModelIndex(), QStringLiteral("type")).isValid());
    }

    void editingCellsAndHeader()
    {
        build();
        const QModelIndex entry = at({0, 0, 0});
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        QVERIFY(!model->setData(entry, QStringLiteral("x"), Qt::DisplayRole));
        QVERIFY(model->setData(entry, QStringLiteral("x"), Qt::EditRole));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), entry);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), entry);
        QCOMPARE(entry.data().toString(), QStringLiteral("x"));

        QSignalSpy header(model.get(), &QAbstractItemModel::headerDataChanged);
        QVERIFY(!model->setHeaderData(1, Qt::Vertical, QStringLiteral("T")));
        QVERIFY(!model->setHeaderData(1, Qt::Horizontal, QStringLiteral("T"), Qt::DisplayRole));
        QVERIFY(!model->setHeaderData(4, Qt::Horizontal, QStringLiteral("T")));
        QVERIFY(model->setHeaderData(1, Qt::Horizontal, QStringLiteral("T")));
        QCOMPARE(header.count(), 1);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("T"));
    }

    void hiddenValueAnnouncesTheWholeRow()
    {
        build();
        const QModelIndex editor = at({0, 0});
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        QVERIFY(model->setHiddenData(editor.siblingAtColumn(2), QStringLiteral("time"), 99));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), editor);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), editor.siblingAtColumn(3));
        QCOMPARE(model->hiddenData(editor, QStringLiteral("time")).toInt(), 99);
        QVERIFY(model->setHiddenData(QModelIndex(), QStringLiteral("x"), 1));
        QCOMPARE(changed.count(), 1);
    }

    void sortAnnouncesInOrder()
    {
        build();
        QStringList order;
        connect(model.get(), &TreeModel::sortStarting, this, [&order] { order << "sortStarting"; });
        connect(model.get(), &QAbstractItemModel::layoutAboutToBeChanged, this,
            [&order] { order << "layoutAboutToBeChanged"; });
        connect(model.get(), &TreeModel::collapseAll, this, [&order] { order << "collapseAll"; });
        connect(model.get(), &QAbstractItemModel::layoutChanged, this, [&order] { order << "layoutChanged"; });
        connect(model.get(), &TreeModel::sortDone, this, [&order] { order << "sortDone"; });
        model->sort(0, Qt::AscendingOrder);
        QCOMPARE(order,
            (QStringList {"sortStarting", "layoutAboutToBeChanged", "collapseAll", "layoutChanged", "sortDone"}));
    }

    void sortOrdersEveryLevel_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("apps");
        QTest::addColumn<QStringList>("editor");
        QTest::newRow("label ascending") << 0 << int(Qt::AscendingOrder) << QStringList {"Editor", "Mail"}
                                         << QStringList {"a", "b"};
        QTest::newRow("label descending")
            << 0 << int(Qt::DescendingOrder) << QStringList {"Mail", "Editor"} << QStringList {"b", "a"};
        QTest::newRow("time ascending") << 1 << int(Qt::AscendingOrder) << QStringList {"Mail", "Editor"}
                                        << QStringList {"a", "b"};
        QTest::newRow("time descending") << 1 << int(Qt::DescendingOrder) << QStringList {"Editor", "Mail"}
                                         << QStringList {"b", "a"};
        QTest::newRow("share column by time")
            << 2 << int(Qt::DescendingOrder) << QStringList {"Editor", "Mail"} << QStringList {"b", "a"};
    }

    void sortOrdersEveryLevel()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, apps);
        QFETCH(QStringList, editor);
        build();
        model->sort(column, Qt::SortOrder(order));
        QCOMPARE(labels(*model, at({0})), apps);
        const QModelIndex editorRow = model->findItemIndex("app", "app_path", "/usr/bin/editor");
        QCOMPARE(labels(*model, editorRow), editor);
    }

    void selectionStaysOnItsRowsAfterASort()
    {
        build();
        QItemSelectionModel selection(model.get());
        const QModelIndex b = at({0, 0, 0});
        selection.select(b, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QPersistentModelIndex held(at({0, 0, 1}, 1));
        model->sort(0, Qt::AscendingOrder);
        const QModelIndexList rows = selection.selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().data().toString(), QStringLiteral("b"));
        QCOMPARE(rows.first().row(), 1);
        QCOMPARE(held.row(), 0);
        QCOMPARE(held.column(), 1);
        QCOMPARE(QModelIndex(held).siblingAtColumn(0).data().toString(), QStringLiteral("a"));
        // Removing through the held index takes the row it names, not the one now at its old place.
        model->propagateRemoveRow(rows.first());
        QCOMPARE(labels(*model, at({0, 0})), QStringList {"a"});
    }

    void testerOnBothModes_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("unlinked") << false;
        QTest::newRow("linked") << true;
    }

    void testerOnBothModes()
    {
        QFETCH(bool, linked);
        TreeModel other(linked);
        QAbstractItemModelTester tester(&other, QAbstractItemModelTester::FailureReportingMode::QtTest);
        other.initTree(QDate(2024, 3, 5), 0);
        const QModelIndex top
            = addRow(other, {}, QStringLiteral("top"), QString::fromLatin1(linked ? "project" : "app"), 5);
        const QModelIndex mid
            = addRow(other, top, QStringLiteral("mid"), QString::fromLatin1(linked ? "tasklist" : "entry"), 5);
        addRow(other, mid, QStringLiteral("leaf"), QStringLiteral("task"), 5);
        addRow(other, {}, QStringLiteral("another"), QString::fromLatin1(linked ? "project" : "app"), 1);
        other.sort(0, Qt::AscendingOrder);
        other.sort(1, Qt::DescendingOrder);
        other.updateTimeInParentNodes(other.index(0, 0, other.index(0, 0)), 3);
        other.propagateRemoveRow(other.index(0, 0, other.index(0, 0, other.index(0, 0))));
        other.refreshTree();
        QCOMPARE(other.rowCount(), 0);
        other.initTree(QDate(2024, 3, 6), 0);
    }

    void carryingTimeUp()
    {
        build();
        const QModelIndex entry = at({0, 0, 0});
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        model->updateTimeInParentNodes(entry, -30);
        QCOMPARE(model->hiddenData(entry, "time").toInt(), 30);
        QCOMPARE(model->hiddenData(at({0, 0}), "time").toInt(), 20);
        QCOMPARE(at({0, 0}, 1).data().toString(), QStringLiteral("20 s"));
        QCOMPARE(model->hiddenData(at({0}), "time").toInt(), 30);
        QCOMPARE(at({0}, 1).data().toString(), QStringLiteral("30 s"));
        QCOMPARE(changed.count(), 4);
        QCOMPARE(model->getTotalTime(), 0);
        changed.clear();
        model->updateTimeInParentNodes(at({0}), 5);
        model->updateTimeInParentNodes(QModelIndex(), 5);
        QCOMPARE(changed.count(), 0);
    }

    void dayTotalAndItsSignals_data()
    {
        QTest::addColumn<QList<int>>("changes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("zeroSignals");
        QTest::newRow("0 to 30") << QList<int> {30} << QStringLiteral("30 s") << 1;
        QTest::newRow("back to 0") << QList<int> {30, -30} << QStringLiteral("0 s") << 2;
        QTest::newRow("30 to 40") << QList<int> {30, 10} << QStringLiteral("40 s") << 1;
        QTest::newRow("0 on 0") << QList<int> {0} << QStringLiteral("0 s") << 0;
        QTest::newRow("below 0") << QList<int> {-5} << QStringLiteral("-5 s") << 0;
        QTest::newRow("below 0 then 0") << QList<int> {-5, 5} << QStringLiteral("0 s") << 1;
        QTest::newRow("below 0 then above") << QList<int> {-5, 20} << QStringLiteral("15 s") << 0;
        QTest::newRow("hours") << QList<int> {3600, 320} << QStringLiteral("1 h 5 m 20 s") << 1;
    }

    void dayTotalAndItsSignals()
    {
        QFETCH(QList<int>, changes);
        QFETCH(QString, text);
        QFETCH(int, zeroSignals);
        QSignalSpy texts(model.get(), &TreeModel::setTotalTimeText);
        QSignalSpy zero(model.get(), &TreeModel::datesWithZeroTimeChanged);
        for (int change : changes)
            model->updateTotalTime(change);
        QCOMPARE(texts.count(), changes.size());
        QCOMPARE(texts.last().at(0).toString(), text);
        QCOMPARE(zero.count(), zeroSignals);
    }

    void removingARowTakesItsEmptiedAncestors()
    {
        build();
        model->propagateRemoveRow(at({0, 0, 1}, 2));
        QCOMPARE(labels(*model, at({0, 0})), QStringList {"b"});
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        model->propagateRemoveRow(at({0, 1, 0}));
        QCOMPARE(labels(*model, at({0})), QStringList {"Editor"});
        QCOMPARE(removed.count(), 2);
        model->propagateRemoveRow(at({0, 0, 0}));
        QCOMPARE(model->rowCount(), 0);
        model->propagateRemoveRow(QModelIndex());
    }

    void findingRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("found");
        QTest::newRow("entry by title") << "entry"
                                        << "title"
                                        << "a"
                                        << "a";
        QTest::newRow("title differs in case") << "entry"
                                               << "title"
                                               << "A"
                                               << "";
        QTest::newRow("app below hour rows") << "app"
                                             << "app_path"
                                             << "/usr/bin/mail"
                                             << "Mail";
        QTest::newRow("integer value as text") << "app"
                                               << "app_id"
                                               << "2"
                                               << "Mail";
        QTest::newRow("hour as text") << "hour"
                                      << "hour"
                                      << "9"
                                      << "9:00 - 10:00";
        QTest::newRow("empty value matches a missing key") << "app"
                                                           << "nothing"
                                                           << ""
                                                           << "Editor";
        QTest::newRow("kind absent") << "project"
                                     << "id"
                                     << ""
                                     << "";
    }

    void findingRows()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, found);
        QVERIFY(!model->findItemIndex(type, key, value).isValid());
        build();
        const QModelIndex index = model->findItemIndex(type, key, value);
        QCOMPARE(index.data().toString(), found);
        QCOMPARE(index.isValid(), !found.isEmpty());
        TreeItem* item = model->findItem(type, key, value);
        QCOMPARE(item ? item->data(0).toString() : QString(), found);
    }
};

QTEST_MAIN(TestTreeModel)
#include "TestTreeModel.moc"
