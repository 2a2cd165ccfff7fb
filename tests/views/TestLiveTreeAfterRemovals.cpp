#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "BoxAnswer.h"
#include "DragTree.h"
#include "EntryViewRows.h"
#include "KorviServiceFixture.h"
#include "MessageBoxes.h"
#include "ModalAnswerer.h"
#include "RecordingRig.h"
#include "TestSupport.h"
#include "TreeDump.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"
#include "service/EntryDragPayload.h"
#include "service/ProjectsTree.h"
#include "views/AwayEditDialog.h"
#include "views/EntriesList.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;
using TestSupport::findRow;
using TestSupport::reloadedTree;
using TestSupport::selectRow;

namespace {

enum class Action
{
    Delete,
    Book,
    Drag,
    Unlink,
    Retitle,
    Exclude
};

enum class Selection
{
    TitleRow,
    AppRow,
    Mixed
};

const QString editorPath = QStringLiteral("/usr/bin/editor");
const QString browserPath = QStringLiteral("/usr/bin/browser");
const QString awayPath = QStringLiteral("korvi://idle");
// Task 500 "Mockups" and task 502 "API & docs" of the stand-in service's demo user.
const QString mockups = QStringLiteral("500");
const QString apiDocs = QStringLiteral("502");

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Selection)

// Whatever leaves the day's trees (deleted, booked, dragged onto a task, unlinked, retitled or
// excluded), the live trees of the main window show what a reload of the day shows, also where the
// rest of a title falls under "Hide entries under" or rises above it.
class TestLiveTreeAfterRemovals : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KorviServiceFixture> korvi;
    std::unique_ptr<RecordingRig> rig;
    QMap<QString, int> apps;
    QMap<QString, int> ids;

    TimeTree* tree() const { return rig->window->findChild<TimeTree*>(QStringLiteral("appList")); }
    EntriesList* list() const { return rig->window->findChild<EntriesList*>(QStringLiteral("linkedEntries")); }
    ProjectsTree* projects() const { return rig->window->findChild<ProjectsTree*>(QStringLiteral("projects")); }
    TreeModel* unlinked() const { return qobject_cast<TreeModel*>(tree()->model()); }
    TreeModel* linked() const { return qobject_cast<TreeModel*>(list()->model()); }

    int app(const QString& path, const QString& name);
    int addEntry(const QString& key, const QString& path, const QString& title, const QTime& start, int seconds);
    // Books entries as a drop on a task of the projects tree does; true when the service took them.
    bool book(const QStringList& keys, const QString& task);
    void seedDay(int hideUnder, bool byHour);
    void show(int hideUnder, bool byHour);
    QModelIndex unlinkedRow(const QString& kind, const QString& label, int hour, const QString& app = QString());
    QModelIndex linkedRow(const QString& kind, const QString& label, const QString& task);
    void selectUnlinked(QTreeView* view, Action action, Selection selection);
    void selectLinked(Selection selection);
    // The unlinked tree's commands on its selection, their questions answered as a user would.
    void deleteSelected();
    void bookSelected();
    void act(Action action, Selection selection);
    void compareWithReloads();

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void liveTreesEqualReloads_data();
    void liveTreesEqualReloads();
    void titleRecordingWhileItIsCut_data();
    void titleRecordingWhileItIsCut();
    void manyRowsOfMixedSelections_data();
    void manyRowsOfMixedSelections();
};

void TestLiveTreeAfterRemovals::initTestCase()
{
    qRegisterMetaType<Action>();
    qRegisterMetaType<Selection>();
    TestSupport::cutSessionBus();
    korvi = std::make_unique<KorviServiceFixture>();
    QVERIFY(korvi->start());
    rig = std::make_unique<RecordingRig>();
    QVERIFY(rig->isValid());
    // The clock stands still on the shown day until a test moves it: nothing is recorded meanwhile.
    rig->sources.clock = QDateTime(QDate::currentDate(), QTime(12, 29));
    QVERIFY(rig->openOn(korvi->baseUrl()));
    QVERIFY(unlinked() && linked());
    QVERIFY(!korvi->signIn().isEmpty());
    QVERIFY(korvi->loadProjects(rig->window.get()));
    apps.insert(editorPath, app(editorPath, QStringLiteral("Editor")));
    apps.insert(browserPath, app(browserPath, QStringLiteral("Browser")));
    apps.insert(awayPath, app(awayPath, QStringLiteral("Away Time")));
}

void TestLiveTreeAfterRemovals::cleanupTestCase()
{
    TestSupport::closeMessageBoxes();
    rig.reset();
    korvi.reset();
}

int TestLiveTreeAfterRemovals::app(const QString& path, const QString& name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
    query.bindValue(QStringLiteral(":path"), path);
    query.bindValue(QStringLiteral(":name"), name);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

int TestLiveTreeAfterRemovals::addEntry(
    const QString& key, const QString& path, const QString& title, const QTime& start, int seconds)
{
    const QDateTime from(QDate::currentDate(), start);
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) VALUES "
                                 "(:title, :app, :start, :end)"));
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":app"), apps.value(path));
    query.bindValue(QStringLiteral(":start"), from.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    query.bindValue(QStringLiteral(":end"), from.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    const int id = query.exec() ? query.lastInsertId().toInt() : 0;
    ids.insert(key, id);
    return id;
}

bool TestLiveTreeAfterRemovals::book(const QStringList& keys, const QString& task)
{
    QStringList entries;
    for (const QString& key : keys)
        entries.append(QString::number(ids.value(key)));
    return Q_EMIT projects()->signalConnectEntriesWithTask(entries, task, QString());
}

// Hidden under a minute: x.txt, News and Away in each hour alone, z.txt and Lunch on the whole
// day; booked are x.txt and z.txt to two tasks and News to one.
void TestLiveTreeAfterRemovals::seedDay(int hideUnder, bool byHour)
{
    Registry::instance()->values.remove(QStringLiteral("IgnoredApps"));
    QVERIFY(QSqlQuery().exec(QStringLiteral("DELETE FROM entries")));
    ids.clear();
    QVERIFY(addEntry("x@10", editorPath, "x.txt", QTime(10, 0), 40));
    QVERIFY(addEntry("x@11", editorPath, "x.txt", QTime(11, 0), 40));
    QVERIFY(addEntry("y@11", editorPath, "y.txt", QTime(11, 1), 120));
    QVERIFY(addEntry("z@12", editorPath, "z.txt", QTime(12, 10), 30));
    QVERIFY(addEntry("news@10", browserPath, "News", QTime(10, 30), 50));
    QVERIFY(addEntry("news@11", browserPath, "News", QTime(11, 30), 50));
    QVERIFY(addEntry("mail@11", browserPath, "Mail", QTime(11, 40), 120));
    QVERIFY(addEntry("away@10", awayPath, "Away", QTime(10, 5), 40));
    QVERIFY(addEntry("away@11", awayPath, "Away", QTime(11, 5), 40));
    QVERIFY(addEntry("lunch@12", awayPath, "Lunch", QTime(12, 0), 30));
    QVERIFY(addEntry("x@9a", editorPath, "x.txt", QTime(9, 0), 40));
    QVERIFY(addEntry("z@9a", editorPath, "z.txt", QTime(9, 20), 40));
    QVERIFY(addEntry("news@9", browserPath, "News", QTime(9, 40), 60));
    QVERIFY(addEntry("x@9b", editorPath, "x.txt", QTime(9, 10), 40));
    QVERIFY(addEntry("z@9b", editorPath, "z.txt", QTime(9, 30), 40));
    QVERIFY(book({"x@9a", "z@9a", "news@9"}, mockups));
    QVERIFY(book({"x@9b", "z@9b"}, apiDocs));
    show(hideUnder, byHour);
}

void TestLiveTreeAfterRemovals::show(int hideUnder, bool byHour)
{
    unlinked()->groupByHour = byHour;
    for (TreeModel* model : {unlinked(), linked()}) {
        model->hideUnder = hideUnder;
        model->refreshTree();
    }
    tree()->expandAll();
    list()->expandAll();
    tree()->clearSelection();
    list()->clearSelection();
    QCOMPARE(dumpTree(*unlinked()), reloadedTree(*unlinked()));
    QCOMPARE(dumpTree(*linked()), reloadedTree(*linked()));
}

QModelIndex TestLiveTreeAfterRemovals::unlinkedRow(
    const QString& kind, const QString& label, int hour, const QString& app)
{
    QModelIndex parent;
    if (unlinked()->groupByHour)
        parent = findRow(unlinked(), QStringLiteral("hour"), QStringLiteral("%1:00 - %2:00").arg(hour).arg(hour + 1));
    if (!app.isEmpty())
        parent = findRow(unlinked(), QStringLiteral("app"), app, parent);
    return findRow(unlinked(), kind, label, parent);
}

QModelIndex TestLiveTreeAfterRemovals::linkedRow(const QString& kind, const QString& label, const QString& task)
{
    const QString name = task == mockups ? QStringLiteral("Mockups") : QStringLiteral("API & docs");
    return findRow(linked(), kind, label, findRow(linked(), QStringLiteral("task"), name));
}

void TestLiveTreeAfterRemovals::selectUnlinked(QTreeView* view, Action action, Selection selection)
{
    QList<QModelIndex> rows;
    const bool away = action == Action::Retitle;
    if (selection == Selection::TitleRow) {
        rows = {away ? unlinkedRow("entry", "Away", 11, "Away Time") : unlinkedRow("entry", "x.txt", 11, "Editor")};
    } else if (selection == Selection::AppRow) {
        rows = {unlinkedRow("app", away ? "Away Time" : "Editor", 11)};
    } else {
        // Rows of three applications; grouped by hour, of two hours.
        rows = {unlinkedRow("entry", "x.txt", 11, "Editor"), unlinkedRow("app", "Browser", 10),
            unlinkedRow("entry", "Away", 11, "Away Time")};
    }
    for (const QModelIndex& row : std::as_const(rows)) {
        QVERIFY(row.isValid());
        selectRow(view, row);
    }
}

void TestLiveTreeAfterRemovals::selectLinked(Selection selection)
{
    QList<QModelIndex> rows;
    if (selection == Selection::TitleRow)
        rows = {linkedRow("entry", "z.txt", apiDocs)};
    else if (selection == Selection::AppRow)
        rows = {linkedRow("app", "Editor", apiDocs)};
    else
        rows = {linkedRow("entry", "x.txt", apiDocs), linkedRow("app", "Browser", mockups)};
    for (const QModelIndex& row : std::as_const(rows)) {
        QVERIFY(row.isValid());
        selectRow(list(), row);
    }
}

void TestLiveTreeAfterRemovals::deleteSelected()
{
    TestSupport::BoxAnswer seen;
    auto answer = TestSupport::answerBox(QMessageBox::Yes, &seen);
    tree()->onMenuDelete();
    QVERIFY(answer->answered());
    QCOMPARE(seen.title, QStringLiteral("Confirm delete"));
}

void TestLiveTreeAfterRemovals::bookSelected()
{
    ModalAnswerer answer([](QWidget* widget) {
        auto* tasks = widget->findChild<QComboBox*>(QStringLiteral("cbTasks"));
        QVERIFY(tasks);
        tasks->setCurrentIndex(tasks->findData(mockups.toInt()));
        static_cast<QDialog*>(widget)->accept();
    });
    tree()->onMenuLink();
    QVERIFY(answer.answered());
}

void TestLiveTreeAfterRemovals::act(Action action, Selection selection)
{
    switch (action) {
    case Action::Delete:
        selectUnlinked(tree(), action, selection);
        deleteSelected();
        break;
    case Action::Book:
        selectUnlinked(tree(), action, selection);
        bookSelected();
        break;
    case Action::Drag: {
        // A second view of the same model, whose drag the test drops onto a task.
        DragTree drag;
        drag.setModel(unlinked());
        drag.expandAll();
        drag.drop = [this, &drag] {
            EntryDragPayload payload;
            if (!payload.read(drag.payload))
                return Qt::IgnoreAction;
            const bool linked
                = Q_EMIT projects()->signalConnectEntriesWithTask(payload.entries, mockups, payload.notes);
            return linked ? Qt::MoveAction : Qt::IgnoreAction;
        };
        selectUnlinked(&drag, action, selection);
        drag.startDrag();
        QCOMPARE(drag.drags, 1);
        break;
    }
    case Action::Unlink: {
        selectLinked(selection);
        TestSupport::BoxAnswer seen;
        auto answer = TestSupport::answerBox(QMessageBox::Yes, &seen);
        list()->onMenuUnlink();
        QVERIFY(answer->answered());
        break;
    }
    case Action::Retitle: {
        selectUnlinked(tree(), action, selection);
        // Offered for an away entry only; an application row alone retitles nothing.
        ModalAnswerer answer([](QWidget* widget) {
            auto* dialog = qobject_cast<AwayEditDialog*>(widget);
            QVERIFY(dialog);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            dialog->findChild<QLineEdit*>(QStringLiteral("editDescription"))->setText(QStringLiteral("Lunch"));
            dialog->accept();
        });
        tree()->onEditAwayEntry();
        QCOMPARE(answer.answered(), selection != Selection::AppRow);
        break;
    }
    case Action::Exclude:
        selectUnlinked(tree(), action, selection);
        tree()->onMenuExclude();
        break;
    }
}

void TestLiveTreeAfterRemovals::compareWithReloads()
{
    QCOMPARE(dumpTree(*unlinked()), reloadedTree(*unlinked()));
    QCOMPARE(dumpTree(*linked()), reloadedTree(*linked()));
}

void TestLiveTreeAfterRemovals::liveTreesEqualReloads_data()
{
    QTest::addColumn<bool>("byHour");
    QTest::addColumn<int>("hideUnder");
    QTest::addColumn<Action>("action");
    QTest::addColumn<Selection>("selection");
    const QList<QPair<Action, const char*>> actions {{Action::Delete, "delete"}, {Action::Book, "book"},
        {Action::Drag, "drag"}, {Action::Unlink, "unlink"}, {Action::Retitle, "retitle"}, {Action::Exclude, "exclude"}};
    const QList<QPair<Selection, const char*>> selections {{Selection::TitleRow, "a title row"},
        {Selection::AppRow, "an application row"}, {Selection::Mixed, "a mixed selection"}};
    for (const bool byHour : {false, true}) {
        for (const int hideUnder : {0, 60}) {
            for (const auto& action : actions) {
                for (const auto& selection : selections) {
                    QTest::addRow("%s, %s, %s, %s", byHour ? "by hour" : "plain",
                        hideUnder > 0 ? "1 minute" : "no limit", action.second, selection.second)
                        << byHour << hideUnder << action.first << selection.first;
                }
            }
        }
    }
}

void TestLiveTreeAfterRemovals::liveTreesEqualReloads()
{
    QFETCH(bool, byHour);
    QFETCH(int, hideUnder);
    QFETCH(Action, action);
    QFETCH(Selection, selection);
    seedDay(hideUnder, byHour);
    const QStringList before = dumpTree(*unlinked()) + dumpTree(*linked());
    act(action, selection);
    compareWithReloads();
    // Retitling offers nothing for an application row, excluding nothing for an entry row.
    const bool nothing = (action == Action::Retitle && selection == Selection::AppRow)
        || (action == Action::Exclude && selection == Selection::TitleRow);
    QCOMPARE(dumpTree(*unlinked()) + dumpTree(*linked()) == before, nothing);
}

void TestLiveTreeAfterRemovals::titleRecordingWhileItIsCut_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("filter");
    QTest::newRow("delete") << Action::Delete << QString();
    QTest::newRow("book") << Action::Book << QString();
    QTest::newRow("delete, filtered") << Action::Delete << QStringLiteral("txt");
    QTest::newRow("book, filtered") << Action::Book << QStringLiteral("txt");
}

// x.txt is still recording when its row of another hour leaves; its day total falls under the
// threshold and rises above it again as the open period grows.
void TestLiveTreeAfterRemovals::titleRecordingWhileItIsCut()
{
    QFETCH(Action, action);
    QFETCH(QString, filter);
    // Whatever the row before left recording ends here, before the day is laid out again.
    rig->sources.front(QStringLiteral("Editor"), editorPath, QStringLiteral("notes.txt"));
    QVERIFY(rig->tick(1));
    unlinked()->filter = filter;
    seedDay(60, true);
    rig->sources.front(QStringLiteral("Editor"), editorPath, QStringLiteral("x.txt"));
    QVERIFY(rig->tick(1));
    QVERIFY(rig->tick(10));
    const QModelIndex open = unlinkedRow("entry", "x.txt", 12, "Editor");
    QVERIFY(open.isValid());
    QCOMPARE(unlinked()->hiddenData(open, "time").toInt(), 10);
    compareWithReloads();

    selectRow(tree(), unlinkedRow("entry", "x.txt", 11, "Editor"));
    if (action == Action::Delete) {
        deleteSelected();
    } else {
        // The open row goes along; only the closed one is booked, and the open one is filed again.
        selectRow(tree(), open);
        bookSelected();
        QCoreApplication::processEvents();
    }
    // 40 s at 10:00 and 10 s still recording: under the threshold.
    QVERIFY(!findRow(unlinked(), "entry", "x.txt").isValid());
    compareWithReloads();
    QVERIFY(rig->tick(5));
    compareWithReloads();
    // A checkpoint brings the open period to 20 s: x.txt is back with its whole day.
    QVERIFY(rig->tick(5));
    QVERIFY(findRow(unlinked(), "entry", "x.txt").isValid());
    compareWithReloads();
    rig->sources.front(QStringLiteral("Editor"), editorPath, QStringLiteral("notes.txt"));
    QVERIFY(rig->tick(1));
    compareWithReloads();
    unlinked()->filter.clear();
}

void TestLiveTreeAfterRemovals::manyRowsOfMixedSelections_data()
{
    QTest::addColumn<bool>("byHour");
    QTest::addColumn<int>("hideUnder");
    QTest::newRow("plain, 30 seconds") << false << 30;
    QTest::newRow("plain, 1 minute") << false << 60;
    QTest::newRow("by hour, 30 seconds") << true << 30;
    QTest::newRow("by hour, 1 minute") << true << 60;
}

// Hundreds of short periods of a few dozen titles over a working day, and selections of entry and
// application rows across hours and applications deleted and booked in turn.
void TestLiveTreeAfterRemovals::manyRowsOfMixedSelections()
{
    QFETCH(bool, byHour);
    QFETCH(int, hideUnder);
    Registry::instance()->values.remove(QStringLiteral("IgnoredApps"));
    QVERIFY(QSqlQuery().exec(QStringLiteral("DELETE FROM entries")));
    QRandomGenerator random(35);
    const QStringList paths {editorPath, browserPath, awayPath};
    QVERIFY(QSqlQuery().exec(QStringLiteral("BEGIN")));
    for (int i = 0; i < 400; ++i) {
        const QString& path = paths.at(random.bounded(int(paths.size())));
        const QString title = QStringLiteral("title %1").arg(random.bounded(40));
        const QTime start = QTime(8, 0).addSecs(random.bounded(8 * 3600));
        QVERIFY(addEntry(QString::number(i), path, title, start, 5 + random.bounded(50)));
    }
    QVERIFY(QSqlQuery().exec(QStringLiteral("COMMIT")));
    show(hideUnder, byHour);
    for (int round = 0; round < 8 && unlinked()->rowCount() > 0; ++round) {
        // Every shown entry and application row is a candidate.
        QList<QModelIndex> rows;
        QList<QModelIndex> pending {QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < unlinked()->rowCount(parent); ++row) {
                const QModelIndex index = unlinked()->index(row, 0, parent);
                if (unlinked()->hiddenData(index, "type").toString() != QLatin1String("hour"))
                    rows.append(index);
                pending.append(index);
            }
        }
        tree()->clearSelection();
        for (int pick = 0; pick < 12; ++pick)
            selectRow(tree(), rows.at(random.bounded(int(rows.size()))));
        if (round % 2 == 0)
            deleteSelected();
        else
            bookSelected();
        compareWithReloads();
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestLiveTreeAfterRemovals)
#include "TestLiveTreeAfterRemovals.moc"
