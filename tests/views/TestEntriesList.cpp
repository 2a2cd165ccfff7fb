#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "BoxAnswer.h"
#include "DayDatabase.h"
#include "EntryViewRows.h"
#include "MessageBoxes.h"
#include "ModalAnswerer.h"
#include "core/Registry.h"
#include "views/EntriesList.h"
#include "views/TreeModel.h"

using TestSupport::answerBox;
using TestSupport::BoxAnswer;
using TestSupport::findRow;
using TestSupport::rowLabels;
using TestSupport::selectRow;

namespace {

const QDate day(2024, 3, 5);

} // namespace

class TestEntriesList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void actions();
    void contextMenu_data();
    void contextMenu();
    void unlinkFollowsSignIn();
    void columnLayoutWithoutSavedHeader();

    void unlinkQuestion_data();
    void unlinkQuestion();
    void unlinkTaskRowAloneAsksNothing();
    void unlinkApplicationRow();
    void unlinkAnsweredNo();
    void unlinkLastRowsRemovesAncestors();
    void rebuildDuringUnlinkQuestion();
    void unlinkedDuringTheEmission();
    void unlinkFailedForSomeRows();
    void unlinkFailedForPartOfARow();

    void expandedRowsSurviveSort();
    void renamedProjectKeepsItsRowOnly();

private:
    void load();
    // The main window's part: takes the links off these ids and says so.
    void unlinkInDatabase(const QStringList& only = QStringList());
    void unlinkRows(const QStringList& ids, const QStringList& only, QStringList& done);

    std::unique_ptr<DayDatabase> db;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<EntriesList> view;
};

void TestEntriesList::init()
{
    Registry::instance()->values.clear();
    db = std::make_unique<DayDatabase>();
    QVERIFY(db->isOpen());
    const int editor = db->addApp("/usr/bin/editor", "Editor");
    const int browser = db->addApp("/usr/bin/browser", "Browser");
    QCOMPARE(db->addEntry(editor, "report.txt", "2024-03-05 09:00:00", "2024-03-05 09:01:00"), 1);
    QCOMPARE(db->addEntry(editor, "notes.txt", "2024-03-05 09:05:00", "2024-03-05 09:05:45"), 2);
    QCOMPARE(db->addEntry(editor, "report.txt", "2024-03-05 10:10:00", "2024-03-05 10:10:30"), 3);
    QCOMPARE(db->addEntry(browser, "News", "2024-03-05 11:00:00", "2024-03-05 11:02:00"), 4);
    for (int id : {1, 2, 3})
        QVERIFY(db->link(id, "420", "31", "5", "Logo", "Design", "Web site"));
    QVERIFY(db->link(4, "421", "31", "5", "Banner", "Design", "Web site"));
    load();
}

void TestEntriesList::cleanup()
{
    TestSupport::closeMessageBoxes();
    view.reset();
    model.reset();
    db.reset();
}

void TestEntriesList::load()
{
    view.reset();
    model = std::make_unique<TreeModel>(true);
    model->initTree(day, 0);
    view = std::make_unique<EntriesList>();
    view->setModel(model.get());
    connect(model.get(), &TreeModel::sortStarting, view.get(), &EntriesList::saveExpandedNodes);
    connect(model.get(), &TreeModel::sortDone, view.get(), &EntriesList::restoreExpandedNodes);
    connect(model.get(), &TreeModel::collapseAll, view.get(), &EntriesList::collapseAll);
    view->resize(600, 400);
    view->expandAll();
}

void TestEntriesList::unlinkInDatabase(const QStringList& only)
{
    connect(view.get(), &EntriesList::signalUnlinkEntries, this, [this, only](const QStringList& ids) {
        QStringList done;
        unlinkRows(ids, only, done);
        return done;
    });
}

void TestEntriesList::unlinkRows(const QStringList& ids, const QStringList& only, QStringList& done)
{
    for (const QString& id : ids) {
        if (!only.isEmpty() && !only.contains(id))
            continue;
        QVERIFY(db->unlink(id.toInt()));
        done.append(id);
    }
}

void TestEntriesList::actions()
{
    const QList<QAction*> actions = view->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->text(), QString("&Unlink"));
    QCOMPARE(actions.at(0)->shortcut(), QKeySequence("Ctrl+U"));
    QCOMPARE(actions.at(1)->text(), QString("Ex&pand All"));
    QCOMPARE(actions.at(1)->shortcut(), QKeySequence(QKeySequence::ZoomIn));
    QCOMPARE(actions.at(2)->text(), QString("&Collapse All"));
    QCOMPARE(actions.at(2)->shortcut(), QKeySequence(QKeySequence::ZoomOut));
    for (const QAction* action : actions) {
        QCOMPARE(action->shortcutContext(), Qt::WidgetShortcut);
        QCOMPARE(action->parent(), view.get());
    }
    QVERIFY(!view->dragEnabled());
}

void TestEntriesList::contextMenu_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("expected");

    const QStringList tail {"Ex&pand All", "&Collapse All"};
    QTest::newRow("empty space") << QString() << QString() << tail;
    QTest::newRow("project row") << "project"
                                 << "Web site" << QStringList {"|"} + tail;
    QTest::newRow("task list row") << "tasklist"
                                   << "Design" << QStringList {"|"} + tail;
    QTest::newRow("task row") << "task"
                              << "Logo" << QStringList {"|"} + tail;
    QTest::newRow("app row") << "app"
                             << "Editor" << QStringList {"&Unlink", "|"} + tail;
    QTest::newRow("entry row") << "entry"
                               << "News" << QStringList {"&Unlink", "|"} + tail;
}

void TestEntriesList::contextMenu()
{
    QFETCH(QString, kind);
    QFETCH(QString, label);
    QFETCH(QStringList, expected);

    const QModelIndex index = kind.isEmpty() ? QModelIndex() : findRow(model.get(), kind, label);
    QVERIFY(kind.isEmpty() || index.isValid());
    QMenu menu;
    view->populateContextMenu(&menu, index);
    QCOMPARE(TestSupport::menuTexts(&menu), expected);
}

void TestEntriesList::unlinkFollowsSignIn()
{
    QMenu out;
    view->populateContextMenu(&out, findRow(model.get(), "entry", "News"));
    QVERIFY(!out.actions().first()->isEnabled());
    Registry::instance()->values["isLoggedIn"] = true;
    QMenu in;
    view->populateContextMenu(&in, findRow(model.get(), "app", "Editor"));
    QVERIFY(in.actions().first()->isEnabled());
    QVERIFY(view->actions().first()->isEnabled());
}

void TestEntriesList::columnLayoutWithoutSavedHeader()
{
    view->adjustColumnWidth();
    QCOMPARE(view->columnWidth(1), 80);
    QCOMPARE(view->columnWidth(2), 120);
}

void TestEntriesList::unlinkQuestion_data()
{
    QTest::addColumn<int>("entryRows");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one entry") << 1 << 45 << "Are you sure you want to unlink selected entry?\n\nTime: 45 s";
    QTest::newRow("two entries") << 2 << 90
                                 << "Are you sure you want to unlink these 2 entries?\n\nCumulated time: 1 m 30 s";
}

void TestEntriesList::unlinkQuestion()
{
    QFETCH(int, entryRows);
    QFETCH(int, seconds);
    QFETCH(QString, expected);
    QCOMPARE(EntriesList::unlinkQuestion(entryRows, seconds), expected);
}

void TestEntriesList::unlinkTaskRowAloneAsksNothing()
{
    QSignalSpy unlink(view.get(), &EntriesList::signalUnlinkEntries);
    selectRow(view.get(), findRow(model.get(), "task", "Logo"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen);
    view->onMenuUnlink();
    QVERIFY(!answer->answered());
    QCOMPARE(unlink.count(), 0);
}

void TestEntriesList::unlinkApplicationRow()
{
    unlinkInDatabase();
    QSignalSpy unlink(view.get(), &EntriesList::signalUnlinkEntries);
    QSignalSpy total(model.get(), &TreeModel::setTotalTimeText);
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen);
    view->onMenuUnlink();
    QVERIFY(answer->answered());
    QCOMPARE(seen.title, QString("Confirm unlink"));
    QCOMPARE(seen.text, EntriesList::unlinkQuestion(2, 135));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.defaultButton, QMessageBox::Yes);
    QCOMPARE(unlink.count(), 1);
    QCOMPARE(unlink.first().first().toStringList(), QStringList({"2", "1", "3"}));
    QCOMPARE(rowLabels(model.get()),
        QStringList({"project:Web site:120", "  tasklist:Design:120", "    task:Banner:120", "      app:Browser:120",
            "        entry:News:120"}));
    QCOMPARE(model->getTotalTime(), 120);
    QCOMPARE(total.last().first().toString(), QString("2 m 0 s"));
}

void TestEntriesList::unlinkAnsweredNo()
{
    const QStringList before = rowLabels(model.get());
    QSignalSpy unlink(view.get(), &EntriesList::signalUnlinkEntries);
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::No, &seen);
    view->onMenuUnlink();
    QVERIFY(answer->answered());
    QCOMPARE(unlink.count(), 0);
    QCOMPARE(rowLabels(model.get()), before);
    QCOMPARE(model->getTotalTime(), 255);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 3);
}

void TestEntriesList::unlinkLastRowsRemovesAncestors()
{
    unlinkInDatabase();
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen);
    view->onMenuUnlink();
    QVERIFY(answer->answered());
    QCOMPARE(seen.text, EntriesList::unlinkQuestion(3, 255));
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->getTotalTime(), 0);
}

void TestEntriesList::rebuildDuringUnlinkQuestion()
{
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen, [this] { model->refreshTree(); });
    view->onMenuUnlink();
    QVERIFY(answer->answered());
    // Nothing took the link off meanwhile, so the list stands as stored.
    QCOMPARE(rowLabels(model.get()).size(), 9);
    QVERIFY(findRow(model.get(), "entry", "News").isValid());
    QCOMPARE(model->getTotalTime(), 255);
}

void TestEntriesList::unlinkedDuringTheEmission()
{
    // The receiving slot clears the links and the list is rebuilt inside the emission.
    unlinkInDatabase();
    connect(view.get(), &EntriesList::signalUnlinkEntries, model.get(), &TreeModel::refreshTree);
    selectRow(view.get(), findRow(model.get(), "entry", "report.txt"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen);
    view->onMenuUnlink();
    QVERIFY(answer->answered());
    QVERIFY(!findRow(model.get(), "entry", "report.txt").isValid());
    QVERIFY(findRow(model.get(), "entry", "notes.txt").isValid());
    QCOMPARE(model->getTotalTime(), 165);
}

void TestEntriesList::unlinkFailedForSomeRows()
{
    unlinkInDatabase({"2"});
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen);
    view->onMenuUnlink();
    QVERIFY(answer->answered());
    QVERIFY(!findRow(model.get(), "entry", "notes.txt").isValid());
    QVERIFY(findRow(model.get(), "entry", "report.txt").isValid());
    QCOMPARE(model->getTotalTime(), 210);
}

void TestEntriesList::unlinkFailedForPartOfARow()
{
    unlinkInDatabase({"1"});
    selectRow(view.get(), findRow(model.get(), "entry", "report.txt"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen);
    view->onMenuUnlink();
    QVERIFY(answer->answered());
    // Still linked: the 30 s of entry 3, as the database now holds them.
    const QModelIndex report = findRow(model.get(), "entry", "report.txt");
    QVERIFY(report.isValid());
    QCOMPARE(model->hiddenData(report, "entries").toStringList(), QStringList {"3"});
    QCOMPARE(model->getTotalTime(), 195);
}

void TestEntriesList::expandedRowsSurviveSort()
{
    view->collapseAll();
    const QModelIndex project = findRow(model.get(), "project", "Web site");
    const QModelIndex tasklist = findRow(model.get(), "tasklist", "Design");
    const QModelIndex logo = findRow(model.get(), "task", "Logo");
    view->expand(project);
    view->expand(tasklist);
    view->expand(logo);
    view->expand(findRow(model.get(), "app", "Editor"));
    model->sort(1, Qt::AscendingOrder);
    QCOMPARE(model->index(0, 0, findRow(model.get(), "tasklist", "Design")).data().toString(), QString("Banner"));
    QVERIFY(view->isExpanded(findRow(model.get(), "project", "Web site")));
    QVERIFY(view->isExpanded(findRow(model.get(), "tasklist", "Design")));
    QVERIFY(view->isExpanded(findRow(model.get(), "task", "Logo")));
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Editor")));
    QVERIFY(!view->isExpanded(findRow(model.get(), "task", "Banner")));
}

void TestEntriesList::renamedProjectKeepsItsRowOnly()
{
    view->collapseAll();
    view->expand(findRow(model.get(), "project", "Web site"));
    view->expand(findRow(model.get(), "tasklist", "Design"));
    view->saveExpandedNodes();
    QVERIFY(db->exec("UPDATE entries SET ext_project_name = 'Site'"));
    model->refreshTree();
    view->restoreExpandedNodes();
    // Found by its id; the rows below it are known by its old name.
    QVERIFY(view->isExpanded(findRow(model.get(), "project", "Site")));
    QVERIFY(!view->isExpanded(findRow(model.get(), "tasklist", "Design")));
}

QTEST_MAIN(TestEntriesList)
#include "TestEntriesList.moc"
