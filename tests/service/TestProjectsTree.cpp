#include <QAbstractItemModelTester>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "MessageBoxes.h"
#include "MessageCapture.h"
#include "ProjectsXml.h"
#include "core/Registry.h"
#include "service/ProjectsDocument.h"
#include "service/ProjectsTree.h"

namespace {

QMap<QString, QVariant>& values()
{
    return Registry::instance()->values;
}

// The tree as text, one line per row: indent by depth, then "type id name".
QStringList rows(const QTreeWidget& tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        qsizetype depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) {
            ++depth;
        }
        lines << QString(depth * 2, QLatin1Char(' ')) + (*it)->data(0, ProjectsTree::TypeRole).toString()
                + QLatin1Char(' ') + (*it)->data(0, ProjectsTree::IdRole).toString() + QLatin1Char(' ')
                + (*it)->text(0);
    }
    return lines;
}

QStringList keys(const QString& map)
{
    return values()[map].toMap().keys();
}

QString decodedMap(const QString& map, const QString& key)
{
    return values()[map].toMap().value(key).toString();
}

// Closes every message box the code under test opens and counts them.
struct BoxCloser
{
    BoxCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QMessageBox* box = TestSupport::shownMessageBox()) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start(10);
    }
    QTimer timer;
    QStringList texts;
};

QTreeWidgetItem* itemById(ProjectsTree& tree, const QString& type, const QString& id)
{
    return TestSupport::projectsRow(tree, type, id);
}

} // namespace

class TestProjectsTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void fullTree();
    void filter_data();
    void filter();
    void mapsKeepFilteredTasks();
    void modelStaysConsistent();
    void badDocumentKeepsMaps_data();
    void badDocumentKeepsMaps();
    void noProjectsGivesEmptyMaps();
    void nestedShapesBuildWhatTheFormatHolds_data();
    void nestedShapesBuildWhatTheFormatHolds();
    void finders();
    void selectionReaders_data();
    void selectionReaders();
    void addTaskListToXml();
    void addTaskToXml();
    void insertionsFindNothing_data();
    void insertionsFindNothing();
    void filterOperationSignedOut();
    void filterOperationSignedIn();
    void contextMenu_data();
    void contextMenu();
    void actions();
};

void TestProjectsTree::init()
{
    values().clear();
    TestSupport::closeMessageBoxes();
}

void TestProjectsTree::fullTree()
{
    ProjectsTree tree;
    tree.initTree(TestSupport::projectsDocument());
    const QStringList expected = {
        "client 7 ACME",
        "  project 42 Website",
        "    tasklist 100 Design",
        "      task 500 Mockups",
        "    tasklist 101 Büro",
        "      task 502 Prüfen",
        "  project 44 Shop",
        "    tasklist 103 Backlog",
        "      task 504 Checkout",
        "  project 46 Done",
        "    tasklist 104 Closed",
        "client 8 Ölwerk",
        "  project 43 Intern",
        "    tasklist 102 Admin",
        "      task 503 Meeting",
    };
    QCOMPARE(rows(tree), expected);
    QTreeWidgetItem* task = itemById(tree, "task", "500");
    QVERIFY(task);
    QVERIFY(!task->icon(0).isNull());
    QCOMPARE(task->type(), int(QTreeWidgetItem::Type));
    QCOMPARE(tree.topLevelItem(0)->isExpanded(), false);
}

void TestProjectsTree::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QStringList>("lists");

    QTest::newRow("blanks only") << "   " << QStringList {"500", "502", "504", "503"}
                                 << QStringList {"100", "101", "103", "104", "102"};
    QTest::newRow("project word and task word in other case")
        << "web MOCK" << QStringList {"500"} << QStringList {"100"};
    QTest::newRow("non-ASCII word") << "prüf" << QStringList {"502"} << QStringList {"101"};
    QTest::newRow("client name is not searched") << "acme" << QStringList() << QStringList();
    QTest::newRow("phrase in order") << "\"Web\"" << QStringList {"500", "502"} << QStringList {"100", "101"};
    QTest::newRow("phrase out of order") << "\"site Web\"" << QStringList() << QStringList();
    QTest::newRow("list without open tasks by its name") << "closed" << QStringList() << QStringList {"104"};
    QTest::newRow("list whose tasks all fail") << "design zzz" << QStringList() << QStringList();
}

void TestProjectsTree::filter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, tasks);
    QFETCH(QStringList, lists);

    ProjectsTree tree;
    tree.filter = filter;
    tree.initTree(TestSupport::projectsDocument());
    QStringList shownTasks;
    QStringList shownLists;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        const QString type = (*it)->data(0, ProjectsTree::TypeRole).toString();
        if (type == QLatin1String("task")) {
            shownTasks << (*it)->data(0, ProjectsTree::IdRole).toString();
        } else if (type == QLatin1String("tasklist")) {
            shownLists << (*it)->data(0, ProjectsTree::IdRole).toString();
            QVERIFY((*it)->parent() && (*it)->parent()->parent());
        }
    }
    QCOMPARE(shownTasks, tasks);
    QCOMPARE(shownLists, lists);
}

void TestProjectsTree::mapsKeepFilteredTasks()
{
    ProjectsTree tree;
    tree.filter = QStringLiteral("meeting");
    tree.initTree(TestSupport::projectsDocument());
    QCOMPARE(rows(tree).size(), 4);
    QCOMPARE(keys("mapProjectNames"), QStringList({"42", "43", "44", "45", "46"}));
    QCOMPARE(keys("mapTasklistNames"), QStringList({"100", "101", "102", "103", "104", "105"}));
    // Completed tasks have no entries; filtered-out open ones do.
    QCOMPARE(keys("mapTaskNames"), QStringList({"500", "502", "503", "504"}));
    QCOMPARE(decodedMap("mapTaskNames", "502"), QStringLiteral("Prüfen"));
    QCOMPARE(decodedMap("mapTasklistNames", "101"), QStringLiteral("Büro"));
    QCOMPARE(decodedMap("mapTaskParentProjects", "504"), QStringLiteral("44"));
    QCOMPARE(decodedMap("mapTaskParentTasklists", "504"), QStringLiteral("103"));
}

void TestProjectsTree::modelStaysConsistent()
{
    ProjectsTree tree;
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    tree.initTree(TestSupport::projectsDocument());
    tree.filter = QStringLiteral("shop");
    tree.initTree(TestSupport::projectsDocument());
    QCOMPARE(rows(tree).size(), 4);
    tree.clear();
}

void TestProjectsTree::badDocumentKeepsMaps_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("error reply") << R"(<rsp status="error"><error code="1" message="no"/></rsp>)";
    QTest::newRow("ok in capitals") << R"(<rsp status="OK"><projects/></rsp>)";
    QTest::newRow("not XML") << "garbage";
    QTest::newRow("empty") << "";
    // Qt keeps a partial tree of a cut reply; it must not count as a document.
    QTest::newRow("cut short") << TestSupport::projectsDocument().left(400);
}

void TestProjectsTree::badDocumentKeepsMaps()
{
    QFETCH(QString, xml);
    ProjectsTree tree;
    tree.initTree(TestSupport::projectsDocument());
    const QVariant names = values()["mapTaskNames"];

    BoxCloser closer;
    MessageCapture log;
    tree.initTree(xml);
    QCOMPARE(closer.texts, QStringList {"Could not load projects tree"});
    QVERIFY(log.contains("xml not good to load"));
    QCOMPARE(tree.topLevelItemCount(), 0);
    QCOMPARE(values()["mapTaskNames"], names);
}

void TestProjectsTree::noProjectsGivesEmptyMaps()
{
    ProjectsTree tree;
    tree.initTree(TestSupport::projectsDocument());
    tree.initTree(QStringLiteral("<rsp status=\"ok\"/>"));
    QCOMPARE(tree.topLevelItemCount(), 0);
    QVERIFY(keys("mapProjectNames").isEmpty());
    QVERIFY(keys("mapTaskParentTasklists").isEmpty());
}

void TestProjectsTree::nestedShapesBuildWhatTheFormatHolds_data()
{
    QTest::addColumn<QString>("projects");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("tasks");

    const QString open = QStringLiteral(
        "<project id=\"1\" name=\"A\"><client id=\"7\" name=\"C\"/><task_lists><task_list id=\"10\" name=\"L\"><tasks>"
        "<task id=\"100\" name=\"T\" complete=\"0\">");
    const QString close = QStringLiteral("</task></tasks></task_list></task_lists></project>");
    const QStringList shown {"client 7 C", "  project 1 A", "    tasklist 10 L", "      task 100 T"};
    const QString inner = QStringLiteral(
        "<project id=\"2\" name=\"Inner\"><client id=\"8\" name=\"D\"/><task_lists><task_list id=\"20\" "
        "name=\"IL\"><tasks><task id=\"200\" name=\"IT\" complete=\"0\"/></tasks></task_list></task_lists>"
        "</project>");
    QTest::newRow("project nested in a task") << open + inner + close << shown << QStringList {"100"};
    QTest::newRow("task nested in a task") << open + QStringLiteral("<task id=\"101\" name=\"Inner\" complete=\"0\"/>")
            + close << shown << QStringList {"100"};
    QTest::newRow("task lists nested in a task list")
        << QStringLiteral("<project id=\"1\" name=\"A\"><client id=\"7\" name=\"C\"/><task_lists><task_list "
                          "id=\"10\" name=\"L\"><tasks><task id=\"100\" name=\"T\" complete=\"0\"/></tasks>"
                          "<task_lists><task_list id=\"11\" name=\"M\"><tasks><task id=\"110\" name=\"U\" "
                          "complete=\"0\"/></tasks></task_list></task_lists></task_list></task_lists></project>")
        << shown << QStringList {"100"};
    // Projects in tasks as deep as a reply may nest, side by side until the document holds 20 KB: below a
    // second project's tasks, their own self-closed tasks stand at the deepest level.
    QString many;
    while (many.size() < qsizetype(20) * 1024)
        many += inner;
    const QString wide = open
        + QStringLiteral("<project id=\"3\" name=\"B\"><task_lists><task_list id=\"30\" name=\"M\"><tasks>") + many
        + QStringLiteral("</tasks></task_list></task_lists></project>") + close;
    QTest::newRow("20 KB of projects nested in tasks") << wide << shown << QStringList {"100"};
}

void TestProjectsTree::nestedShapesBuildWhatTheFormatHolds()
{
    QFETCH(QString, projects);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, tasks);
    ProjectsTree tree;
    BoxCloser boxes;
    tree.initTree(QStringLiteral("<rsp status=\"ok\"><projects>") + projects + QStringLiteral("</projects></rsp>"));
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(::rows(tree), rows);
    QCOMPARE(keys(QStringLiteral("mapTaskNames")), tasks);
    QCOMPARE(keys(QStringLiteral("mapProjectNames")), QStringList {"1"});
}

void TestProjectsTree::finders()
{
    ProjectsTree tree;
    const QIcon icon;
    QTreeWidgetItem* a = tree.addClientItem("1", "A", icon);
    QTreeWidgetItem* p = tree.addProjectItem(a, "0042", "P", icon);
    QTreeWidgetItem* l = tree.addTaskListItem(p, "7", "L", icon);
    tree.addTaskItem(l, "9", "T", icon);
    QTreeWidgetItem* b = tree.addClientItem("2", "B", icon);
    QTreeWidgetItem* p2 = tree.addProjectItem(b, "42", "P again", icon);
    tree.addTaskListItem(p2, "8", "L2", icon);

    QCOMPARE(tree.locateProject(42), p);
    QCOMPARE(tree.locateProject(7), nullptr);
    QCOMPARE(tree.locateProject(9), nullptr);
    QCOMPARE(tree.locateTaskList(42, 7), l);
    QCOMPARE(tree.locateTaskList(42, 8), nullptr);
    QCOMPARE(tree.locateProjectInClientSubitems(nullptr, 42), nullptr);
    QCOMPARE(tree.locateProjectInClientSubitems(b, 42), p2);
    QCOMPARE(tree.locateTask("9"), l->child(0));
    QCOMPARE(tree.locateTask("09"), nullptr);
}

void TestProjectsTree::selectionReaders_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("taskId");
    QTest::addColumn<int>("projectId");
    QTest::newRow("nothing") << ""
                             << "" << 0 << 0;
    QTest::newRow("client") << "client"
                            << "7" << 0 << 0;
    QTest::newRow("project") << "project"
                             << "42" << 0 << 42;
    QTest::newRow("task list") << "tasklist"
                               << "101" << 0 << 42;
    QTest::newRow("task") << "task"
                          << "504" << 504 << 44;
}

void TestProjectsTree::selectionReaders()
{
    QFETCH(QString, type);
    QFETCH(QString, id);
    QFETCH(int, taskId);
    QFETCH(int, projectId);
    ProjectsTree tree;
    tree.initTree(TestSupport::projectsDocument());
    if (!type.isEmpty()) {
        itemById(tree, type, id)->setSelected(true);
    }
    QCOMPARE(tree.getSelectedTaskId(), taskId);
    QCOMPARE(tree.getSelectedProjectId(), projectId);
}

void TestProjectsTree::addTaskListToXml()
{
    const QString xml = ProjectsDocument::addTaskListToXml(TestSupport::projectsDocument(), 42,
        {{"id", QStringLiteral("77")}, {"name", QStringLiteral(" Über & <Plan> ")}});
    const QString withTask = ProjectsDocument::addTaskToXml(xml, 42, 77,
        {{"id", QStringLiteral("78")}, {"name", QStringLiteral("Straße")}, {"billable", true},
            {"description", QStringLiteral("ä")}, {"complete", 0}, {"price_per_hour", 0}, {"due_date", QString()}});

    ProjectsTree tree;
    tree.initTree(withTask);
    QTreeWidgetItem* list = itemById(tree, "tasklist", "77");
    QVERIFY(list);
    QCOMPARE(list->text(0), QStringLiteral(" Über & <Plan> "));
    QCOMPARE(list->parent()->indexOfChild(list), list->parent()->childCount() - 1);
    QCOMPARE(list->childCount(), 1);
    QCOMPARE(list->child(0)->text(0), QStringLiteral("Straße"));

    QDomDocument doc;
    QVERIFY(ProjectsDocument::parse(withTask, doc));
    const QDomElement task = doc.documentElement().elementsByTagName("task").at(3).toElement();
    QCOMPARE(task.attribute("id"), QStringLiteral("78"));
    QCOMPARE(task.attribute("tasklist_id"), QStringLiteral("77"));
    QCOMPARE(task.attribute("complete"), QStringLiteral("0"));
    QCOMPARE(task.attribute("billable"), QStringLiteral("1"));
    QCOMPARE(ProjectsDocument::decode(task.firstChildElement("description").text()), QStringLiteral("ä"));
    QCOMPARE(task.firstChildElement("price_per_hour").text(), QStringLiteral("0"));
    QVERIFY(!task.firstChildElement("due_date").isNull());
    // The document holds the name's UTF-8 bytes, one per character.
    QVERIFY(withTask.contains(QString::fromLatin1("Stra\xc3\x9f"
                                                  "e")));
}

void TestProjectsTree::addTaskToXml()
{
    // Leading zeros still match; unknown content survives.
    const QString xml = TestSupport::serviceText(R"(<r status="ok" extra="x"><projects><project id="007" name="P">
        <task_lists><task_list id="0100" name="L"><tasks><task id="1" name="A" complete="0"/></tasks></task_list>
        </task_lists><task_lists><task_list id="100" name="Second"><tasks/></task_list></task_lists>
        <keep me="1"/></project></projects></r>)");
    const QString out = ProjectsDocument::addTaskToXml(xml, 7, 100, {{"id", "2"}, {"name", "B"}});
    QDomDocument doc;
    QVERIFY(ProjectsDocument::parse(out, doc));
    const QDomNodeList tasks = doc.elementsByTagName("task");
    QCOMPARE(tasks.count(), 2);
    QCOMPARE(tasks.at(1).parentNode().parentNode().toElement().attribute("name"), QStringLiteral("L"));
    QCOMPARE(tasks.at(1).toElement().attribute("complete"), QStringLiteral("0"));
    QCOMPARE(tasks.at(1).toElement().attribute("billable"), QStringLiteral("0"));
    QCOMPARE(doc.documentElement().attribute("extra"), QStringLiteral("x"));
    QCOMPARE(doc.elementsByTagName("keep").count(), 1);
}

void TestProjectsTree::insertionsFindNothing_data()
{
    QTest::addColumn<int>("projectId");
    QTest::addColumn<int>("taskListId");
    QTest::newRow("no such project") << 99 << 100;
    QTest::newRow("project without task lists") << 45 << 0;
    QTest::newRow("list of another project") << 43 << 100;
    QTest::newRow("list without tasks element") << 46 << 105;
}

void TestProjectsTree::insertionsFindNothing()
{
    QFETCH(int, projectId);
    QFETCH(int, taskListId);
    const QString in = TestSupport::projectsDocument();
    const QString out = ProjectsDocument::addTaskToXml(in, projectId, taskListId, {{"id", "9"}, {"name", "N"}});
    QDomDocument before;
    QDomDocument after;
    QVERIFY(ProjectsDocument::parse(in, before));
    QVERIFY(ProjectsDocument::parse(out, after));
    QCOMPARE(after.toString(1), before.toString(1));
    QCOMPARE(ProjectsDocument::addTaskToXml(QString(), 1, 1, {}), QString());
    QCOMPARE(ProjectsDocument::addTaskListToXml(QString(), 1, {}), QString());
}

void TestProjectsTree::filterOperationSignedOut()
{
    ProjectsTree tree;
    values()["XmlProjectsList"] = TestSupport::projectsDocument();
    values()["isLoggedIn"] = true;
    tree.applyFilter(QString());
    QVERIFY(tree.topLevelItemCount() > 0);

    // Signed out: the previous user's projects stay hidden whatever is typed.
    values()["isLoggedIn"] = false;
    BoxCloser closer;
    tree.applyFilter(QStringLiteral("web"));
    QCOMPARE(tree.topLevelItemCount(), 0);
    QCOMPARE(tree.filter, QStringLiteral("web"));

    // Before any sign-in there is no document: no "Could not load" box.
    values().remove("XmlProjectsList");
    values()["isLoggedIn"] = true;
    tree.applyFilter(QStringLiteral("x"));
    QCOMPARE(tree.topLevelItemCount(), 0);
    QCOMPARE(closer.texts, QStringList());
}

void TestProjectsTree::filterOperationSignedIn()
{
    ProjectsTree tree;
    values()["XmlProjectsList"] = TestSupport::projectsDocument();
    values()["isLoggedIn"] = true;
    tree.applyFilter(QStringLiteral("checkout"));
    QCOMPARE(rows(tree),
        QStringList({"client 7 ACME", "  project 44 Shop", "    tasklist 103 Backlog", "      task 504 Checkout"}));
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QVERIFY((*it)->childCount() == 0 || (*it)->isExpanded());
    }
}

void TestProjectsTree::contextMenu_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("firstEnabled");

    const QStringList common = {"&Refresh", "Ex&pand All", "&Collapse All"};
    QTest::newRow("project") << "project"
                             << "42" << true << (QStringList {"Add Task&list", "-"} + common) << true;
    QTest::newRow("task list signed out") << "tasklist"
                                          << "100" << false << (QStringList {"Add &Task", "-"} + common) << false;
    QTest::newRow("task") << "task"
                          << "500" << true << (QStringList {"Mark as &complete", "-"} + common) << true;
    QTest::newRow("client") << "client"
                            << "7" << true << common << true;
    QTest::newRow("empty space") << ""
                                 << "" << true << common << true;
}

void TestProjectsTree::contextMenu()
{
    QFETCH(QString, type);
    QFETCH(QString, id);
    QFETCH(bool, signedIn);
    QFETCH(QStringList, entries);
    QFETCH(bool, firstEnabled);

    values()["isLoggedIn"] = signedIn;
    ProjectsTree tree;
    tree.resize(300, 400);
    tree.initTree(TestSupport::projectsDocument());
    tree.expandAll();
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QPoint pos(5, tree.viewport()->height() - 5);
    if (!type.isEmpty()) {
        pos = tree.visualItemRect(itemById(tree, type, id)).center();
    }

    QStringList seen;
    bool enabled = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions) {
            seen << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        enabled = actions.first()->isEnabled();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree.viewport(), &event);
    QCOMPARE(seen, entries);
    QCOMPARE(enabled, firstEnabled);
}

void TestProjectsTree::actions()
{
    ProjectsTree tree;
    QVERIFY(tree.refreshAction);
    QCOMPARE(tree.refreshAction->text(), QStringLiteral("&Refresh"));
    QSignalSpy refresh(tree.refreshAction, &QAction::triggered);
    const QList<QAction*> own = tree.actions();
    QCOMPARE(own.size(), 2);
    QCOMPARE(own.at(0)->shortcut(), QKeySequence(QKeySequence::ZoomIn));
    QCOMPARE(own.at(1)->shortcut(), QKeySequence(QKeySequence::ZoomOut));
    QCOMPARE(own.at(0)->shortcutContext(), Qt::WidgetShortcut);

    tree.initTree(TestSupport::projectsDocument());
    own.at(0)->trigger();
    QVERIFY(tree.topLevelItem(0)->isExpanded());
    own.at(1)->trigger();
    QVERIFY(!tree.topLevelItem(0)->isExpanded());
    QCOMPARE(refresh.count(), 0);
}

QTEST_MAIN(TestProjectsTree)
#include "TestProjectsTree.moc"
