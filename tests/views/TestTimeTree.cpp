#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "EntryViewRows.h"
#include "PopupMenu.h"
#include "TimeTreeFixture.h"
#include "core/Registry.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

using TestSupport::findRow;
using TestSupport::selectRow;

class TestTimeTree : public TimeTreeFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void actions_data();
    void actions();
    void contextMenu_data();
    void contextMenu();
    void linkFollowsSignIn_data();
    void linkFollowsSignIn();
    void keyboardMenuOpensAtFirstSelectedRow();
    void rightClickOffersTheRowsMenu();
    void extendSelection();
    void removeSelectionKeepsTotal();
    void columnLayoutWithoutSavedHeader();
    void columnLayoutFromSavedHeader();
    void expandedRowsSurviveSort();
    void expandedRowsSurviveRebuild();
    void groupingChangesRememberedPaths();
};

void TestTimeTree::init()
{
    setUpDay();
}

void TestTimeTree::cleanup()
{
    tearDown();
}

void TestTimeTree::actions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("link") << 0 << "&Link Time With Task..." << QKeySequence("Ctrl+L");
    QTest::newRow("exclude") << 1 << "E&xclude Application" << QKeySequence();
    QTest::newRow("delete") << 2 << "&Delete" << QKeySequence("Delete");
    QTest::newRow("expand") << 3 << "Ex&pand All" << QKeySequence(QKeySequence::ZoomIn);
    QTest::newRow("collapse") << 4 << "&Collapse All" << QKeySequence(QKeySequence::ZoomOut);
    QTest::newRow("details") << 5 << "View &details..." << QKeySequence();
    QTest::newRow("copy title") << 6 << "Copy &title" << QKeySequence("Ctrl+C");
    QTest::newRow("rule from entry") << 7 << "Create Rule from Entry..." << QKeySequence();
    QTest::newRow("rule from app") << 8 << "Create Rule from Application..." << QKeySequence();
    QTest::newRow("description") << 9 << "Edit &description" << QKeySequence();
    QTest::newRow("not at Korvi") << 10 << "This time is not at Korvi" << QKeySequence();
}

void TestTimeTree::actions()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);

    const QList<QAction*> actions = view->actions();
    QCOMPARE(actions.size(), 11);
    QAction* action = actions.at(position);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->shortcutContext(), Qt::WidgetShortcut);
    QCOMPARE(action->parent(), view.get());
    QVERIFY(action->isEnabled());
    QCOMPARE(view->contextMenuPolicy(), Qt::DefaultContextMenu);
}

void TestTimeTree::contextMenu_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("expected");

    const QStringList tail {"Ex&pand All", "&Collapse All"};
    const QStringList app = QStringList {"&Link Time With Task...", "&Delete", "|", "Create Rule from Application...",
                                "E&xclude Application", "|", "View &details...", "Copy &title", "|"}
        + tail;
    const QStringList entry = QStringList {"&Link Time With Task...", "&Delete", "|", "Create Rule from Entry...", "|",
                                  "View &details...", "Copy &title", "|"}
        + tail;

    QTest::newRow("empty space") << false << QString() << QString() << tail;
    QTest::newRow("hour row") << true << "hour"
                              << "9:00 - 10:00" << tail;
    QTest::newRow("app row") << false << "app"
                             << "Editor" << app;
    QTest::newRow("entry row") << false << "entry"
                               << "report.txt" << entry;
    QTest::newRow("entry row under an hour") << true << "entry"
                                             << "notes.txt" << entry;
    QTest::newRow("away entry row") << false << "entry"
                                    << "Away" << QStringList {"Edit &description", "|"} + entry;
    QTest::newRow("away app row") << false << "app"
                                  << "Away Time" << app;
}

void TestTimeTree::contextMenu()
{
    QFETCH(bool, grouped);
    QFETCH(QString, kind);
    QFETCH(QString, label);
    QFETCH(QStringList, expected);

    if (grouped)
        load(true);
    const QModelIndex index = kind.isEmpty() ? QModelIndex() : findRow(model.get(), kind, label);
    QVERIFY(kind.isEmpty() || index.isValid());
    QMenu menu;
    view->populateContextMenu(&menu, index);
    QCOMPARE(TestSupport::menuTexts(&menu), expected);
}

void TestTimeTree::linkFollowsSignIn_data()
{
    QTest::addColumn<QVariant>("isLoggedIn");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("signed in") << QVariant(true) << true;
    QTest::newRow("signed out") << QVariant(false) << false;
    QTest::newRow("never signed in") << QVariant() << false;
}

void TestTimeTree::linkFollowsSignIn()
{
    QFETCH(QVariant, isLoggedIn);
    QFETCH(bool, enabled);

    if (isLoggedIn.isValid())
        Registry::instance()->values["isLoggedIn"] = isLoggedIn;
    for (const QModelIndex& index :
        {findRow(model.get(), "app", "Editor"), findRow(model.get(), "entry", "report.txt")}) {
        QMenu menu;
        view->populateContextMenu(&menu, index);
        QCOMPARE(menu.actions().first()->text(), QString("&Link Time With Task..."));
        QCOMPARE(menu.actions().first()->isEnabled(), enabled);
    }
    // The state stays with the action, and with it its shortcut.
    QCOMPARE(view->actions().first()->isEnabled(), enabled);
}

void TestTimeTree::keyboardMenuOpensAtFirstSelectedRow()
{
    QWidget host;
    host.resize(700, 500);
    view->setParent(&host);
    view->move(30, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QModelIndex row = findRow(model.get(), "entry", "notes.txt");
    selectRow(view.get(), row);
    const QRect rect = view->visualRect(row);
    QVERIFY(rect.isValid());
    const QPoint expected = view->viewport()->mapToGlobal(QPoint(rect.left() + rect.height() / 2, rect.top()));

    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    const auto [shownAt, texts] = TestSupport::popupMenuFor(view.get(), &event);
    QVERIFY(!texts.isEmpty());
    QCOMPARE(shownAt, expected);
    view->setParent(nullptr);
}

void TestTimeTree::rightClickOffersTheRowsMenu()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QPoint at = view->visualRect(findRow(model.get(), "app", "Browser")).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    const auto [shownAt, texts] = TestSupport::popupMenuFor(view->viewport(), &event);
    QCOMPARE(texts.value(3), QString("Create Rule from Application..."));
    QCOMPARE(shownAt, view->viewport()->mapToGlobal(at));
}

void TestTimeTree::extendSelection()
{
    load(true);
    const QModelIndex hour = findRow(model.get(), "hour", "9:00 - 10:00");
    selectRow(view.get(), hour);
    view->extendSelection(view->selectionModel()->selectedIndexes());
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);

    view->selectionModel()->clear();
    const QModelIndex app = findRow(model.get(), "app", "Editor", hour);
    selectRow(view.get(), app);
    view->extendSelection(view->selectionModel()->selectedIndexes());
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows.contains(app));
    QVERIFY(rows.contains(model->index(0, 0, app)));
    QVERIFY(rows.contains(model->index(1, 0, app)));
    QCOMPARE(view->currentIndex(), model->index(1, 0, app));
}

void TestTimeTree::removeSelectionKeepsTotal()
{
    load(true);
    const QModelIndex hour = findRow(model.get(), "hour", "11:00 - 12:00");
    const QModelIndex news = findRow(model.get(), "entry", "News", hour);
    QSignalSpy total(model.get(), &TreeModel::setTotalTimeText);
    view->removeSelection({news});
    QVERIFY(!findRow(model.get(), "app", "Browser").isValid());
    QVERIFY(!findRow(model.get(), "hour", "11:00 - 12:00").isValid());
    QCOMPARE(model->getTotalTime(), 555);
    QCOMPARE(total.count(), 0);
}

void TestTimeTree::columnLayoutWithoutSavedHeader()
{
    view->adjustColumnWidth();
    QCOMPARE(view->columnWidth(1), 80);
    QCOMPARE(view->columnWidth(2), 120);
}

void TestTimeTree::columnLayoutFromSavedHeader()
{
    view->setColumnWidth(1, 150);
    view->setColumnWidth(2, 60);
    Registry::instance()->values["UnlinkedListState"] = view->header()->saveState();
    DragTree other;
    other.setModel(model.get());
    other.adjustColumnWidth();
    QCOMPARE(other.columnWidth(1), 150);
    QCOMPARE(other.columnWidth(2), 60);
}

void TestTimeTree::expandedRowsSurviveSort()
{
    view->collapseAll();
    view->expand(findRow(model.get(), "app", "Editor"));
    view->expand(findRow(model.get(), "app", "Away Time"));
    model->sort(1, Qt::AscendingOrder);
    QCOMPARE(model->index(0, 0).data().toString(), QString("Browser"));
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Editor")));
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Away Time")));
    QVERIFY(!view->isExpanded(findRow(model.get(), "app", "Browser")));
}

void TestTimeTree::expandedRowsSurviveRebuild()
{
    load(true);
    view->collapseAll();
    const QModelIndex nine = findRow(model.get(), "hour", "9:00 - 10:00");
    view->expand(nine);
    view->expand(findRow(model.get(), "app", "Editor", nine));
    // Open below a closed row: not remembered.
    view->expand(findRow(model.get(), "app", "Browser"));
    view->saveExpandedNodes();
    model->refreshTree();
    view->restoreExpandedNodes();
    const QModelIndex newNine = findRow(model.get(), "hour", "9:00 - 10:00");
    QVERIFY(view->isExpanded(newNine));
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Editor", newNine)));
    QVERIFY(!view->isExpanded(findRow(model.get(), "hour", "10:00 - 11:00")));
    QVERIFY(!view->isExpanded(findRow(model.get(), "app", "Browser")));
}

void TestTimeTree::groupingChangesRememberedPaths()
{
    view->collapseAll();
    view->expand(findRow(model.get(), "app", "Editor"));
    view->saveExpandedNodes();
    model->groupByHour = true;
    model->refreshTree();
    view->restoreExpandedNodes();
    const QModelIndex nine = findRow(model.get(), "hour", "9:00 - 10:00");
    QVERIFY(!view->isExpanded(nine));
    QVERIFY(!view->isExpanded(findRow(model.get(), "app", "Editor", nine)));
    model->groupByHour = false;
    model->refreshTree();
    view->restoreExpandedNodes();
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Editor")));
    QVERIFY(!view->isExpanded(findRow(model.get(), "app", "Browser")));
}

QTEST_MAIN(TestTimeTree)
#include "TestTimeTree.moc"
