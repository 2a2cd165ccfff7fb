#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

#include "BoxRecorder.h"
#include "KorviServiceFixture.h"
#include "MessageCapture.h"
#include "ProjectsXml.h"
#include "core/Registry.h"
#include "service/AddTaskDialog.h"
#include "service/AddTaskListDialog.h"
#include "service/EntryLinker.h"
#include "service/ProjectChoice.h"
#include "service/ProjectsTree.h"

namespace {

QMap<QString, QVariant>& values()
{
    return Registry::instance()->values;
}

QStringList rows(ProjectsTree& tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        lines << (*it)->data(0, ProjectsTree::TypeRole).toString() + QLatin1Char(' ')
                + (*it)->data(0, ProjectsTree::IdRole).toString() + QLatin1Char(' ') + (*it)->text(0);
    }
    return lines;
}

// The id of the newest row of a table of the stand-in, as the program holds ids.
QString newest(const KorviServiceFixture& korvi, const char* table)
{
    return QString::number(korvi.state()[QLatin1String(table)].toArray().last().toObject()["id"].toInt());
}

QTreeWidgetItem* itemById(ProjectsTree& tree, const QString& type, const QString& id)
{
    return TestSupport::projectsRow(tree, type, id);
}

// Everything the program keeps of the projects: the tree, the document and the maps.
struct Local
{
    QStringList tree;
    QVariant document;
    QVariant taskNames;
    QVariant taskProjects;
    QVariant taskLists;
    QVariant listNames;
    bool operator==(const Local& other) const
    {
        return tree == other.tree && document == other.document && taskNames == other.taskNames
            && taskProjects == other.taskProjects && taskLists == other.taskLists && listNames == other.listNames;
    }
};

Local local(ProjectsTree& tree)
{
    return {rows(tree), values()["XmlProjectsList"], values()["mapTaskNames"], values()["mapTaskParentProjects"],
        values()["mapTaskParentTasklists"], values()["mapTasklistNames"]};
}

// Fills the next dialog of type D from inside its modal loop and presses OK (or Cancel).
template<typename D> void answerDialog(std::function<void(D*)> fill, bool ok = true)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fill, ok] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        fill(dialog);
        auto* buttons = dialog->template findChild<QDialogButtonBox*>("buttonBox");
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    timer->start(10);
}

void chooseProject(QDialog* dialog, int projectId)
{
    auto* box = dialog->findChild<QComboBox*>("cbProjects");
    const int index = box->findData(projectId);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

void chooseList(QDialog* dialog, int listId)
{
    auto* box = dialog->findChild<QComboBox*>("cbTaskLists");
    box->setCurrentIndex(box->findData(listId));
}

// Answers every "Confirm complete" question with Yes and counts them.
struct ConfirmAnswerer
{
    ConfirmAnswerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const QWidgetList widgets = QApplication::topLevelWidgets();
            for (QWidget* widget : widgets) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible() && box->windowTitle() == QLatin1String("Confirm complete")) {
                    texts << box->text();
                    formats << box->textFormat();
                    box->button(QMessageBox::Yes)->click();
                }
            }
        });
        timer.start(10);
    }
    QTimer timer;
    QStringList texts;
    QList<Qt::TextFormat> formats;
};

} // namespace

class TestTaskEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void addTaskBody();
    void addTaskToOtherList();
    void addTaskUnderHiddenList();
    void addTaskFailures_data();
    void addTaskFailures();
    void addTaskCancelled();
    void addTaskListBody();
    void addTaskListUnderHiddenProject();
    void addTaskListFailures_data();
    void addTaskListFailures();
    void completeTask();
    void completedTaskIsNoLongerBookable();
    void completeTaskWhileRebuilt();
    void completeTaskFails();
    void completeNeedsTaskRow();

private:
    void loadProjects();
    void expectUnchanged(const Local& before);

    KorviServiceFixture korvi;
    QString token;
    std::unique_ptr<ProjectsTree> tree;
};

void TestTaskEdits::initTestCase()
{
    QVERIFY(korvi.start());
}

void TestTaskEdits::init()
{
    korvi.load(ServiceState::defaultData());
    korvi.service().clearFailures();
    korvi.service().clearRequests();
    for (const QString& key : values().keys()) {
        if (key.startsWith(QLatin1String("map")) || key == QLatin1String("XmlProjectsList")) {
            values().remove(key);
        }
    }
    token = korvi.signIn();
    QVERIFY(!token.isEmpty());
    tree = std::make_unique<ProjectsTree>();
    loadProjects();
}

void TestTaskEdits::loadProjects()
{
    const QByteArray reply
        = korvi.service().state().call(QStringLiteral("korvi.projects.findByUser"), QByteArrayLiteral("GET"),
            {{"api_key", KorviServiceFixture::demoApiKey()}, {"auth_token", token}, {"user_id", "5"},
                {"include_task_lists", "1"}, {"include_tasks", "1"}});
    values()["XmlProjectsList"] = QString::fromLatin1(reply);
    tree->applyFilter(tree->filter);
    QVERIFY(itemById(*tree, "task", "500"));
}

void TestTaskEdits::expectUnchanged(const Local& before)
{
    QVERIFY(local(*tree) == before);
}

void TestTaskEdits::addTaskBody()
{
    itemById(*tree, "tasklist", "100")->setSelected(true);
    const QString name = QStringLiteral(" A & B=C+D ü ");
    answerDialog<AddTaskDialog>([&](AddTaskDialog* dialog) {
        dialog->findChild<QLineEdit*>("editTaskName")->setText(name);
        dialog->findChild<QTextEdit*>("textTaskDescription")->setPlainText(QStringLiteral("x+y"));
    });
    tree->onMenuAddTask();

    const QList<KorviService::Request> sent = korvi.requests("korvi.tasks.add");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().verb, QByteArray("POST"));
    QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(sent.first().rawBody,
        "api_key=K5demo&auth_token=" + QUrl::toPercentEncoding(token)
            + "&name=%20A%20%26%20B%3DC%2BD%20%C3%BC%20&project_id=42&tasklist_id=100&description=x%2By&billable=1");

    // The service made it under the next free id; the tree, the document and the maps have it at once.
    const QString id = newest(korvi, "tasks");
    QTreeWidgetItem* item = itemById(*tree, "task", id);
    QVERIFY(item);
    QCOMPARE(item->text(0), name);
    QCOMPARE(item->parent(), itemById(*tree, "tasklist", "100"));
    QCOMPARE(item->parent()->indexOfChild(item), item->parent()->childCount() - 1);
    QVERIFY(item->parent()->isExpanded());
    QCOMPARE(values()["mapTaskNames"].toMap().value(id).toString(), name);
    QCOMPARE(values()["mapTaskParentProjects"].toMap().value(id).toString(), QStringLiteral("42"));
    QCOMPARE(values()["mapTaskParentTasklists"].toMap().value(id).toString(), QStringLiteral("100"));
    ProjectsTree rebuilt;
    rebuilt.initTree(values()["XmlProjectsList"].toString());
    QCOMPARE(itemById(rebuilt, "task", id)->text(0), name);

    const QJsonArray tasks = korvi.state()["tasks"].toArray();
    QCOMPARE(tasks.last().toObject()["name"].toString(), name);
    QCOMPARE(tasks.last().toObject()["description"].toString(), QStringLiteral("x+y"));
}

void TestTaskEdits::addTaskToOtherList()
{
    itemById(*tree, "tasklist", "100")->setSelected(true);
    answerDialog<AddTaskDialog>([&](AddTaskDialog* dialog) {
        chooseProject(dialog, 43);
        chooseList(dialog, 102);
        dialog->findChild<QLineEdit*>("editTaskName")->setText(QStringLiteral("Beta"));
    });
    tree->onMenuAddTask();
    QCOMPARE(korvi.lastRequest().value("project_id"), QStringLiteral("43"));
    QCOMPARE(korvi.lastRequest().value("tasklist_id"), QStringLiteral("102"));
    QCOMPARE(korvi.lastRequest().value("billable"), QStringLiteral("1"));
    QCOMPARE(itemById(*tree, "task", newest(korvi, "tasks"))->parent(), itemById(*tree, "tasklist", "102"));
}

void TestTaskEdits::addTaskUnderHiddenList()
{
    tree->applyFilter(QStringLiteral("backend"));
    QVERIFY(!itemById(*tree, "tasklist", "100"));
    itemById(*tree, "tasklist", "101")->setSelected(true);
    answerDialog<AddTaskDialog>([&](AddTaskDialog* dialog) {
        chooseList(dialog, 100);
        dialog->findChild<QLineEdit*>("editTaskName")->setText(QStringLiteral("Hidden one"));
    });
    tree->onMenuAddTask();
    const QString id = newest(korvi, "tasks");
    QVERIFY(!itemById(*tree, "task", id));
    // The document and the maps have it all the same: the next filter change shows it.
    QCOMPARE(values()["mapTaskNames"].toMap().value(id).toString(), QStringLiteral("Hidden one"));
    tree->applyFilter(QString());
    QCOMPARE(itemById(*tree, "task", id)->parent(), itemById(*tree, "tasklist", "100"));
}

void TestTaskEdits::addTaskFailures_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("boxes");
    using F = KorviService::Failure;
    const QByteArray none;
    QTest::newRow("error reply") << int(F::ApiError) << none << QStringList {"Korvi API Error"};
    QTest::newRow("HTTP 404") << int(F::Http404) << none << QStringList {"Network error"};
    QTest::newRow("HTTP 500") << int(F::Http500) << none << QStringList {"Network error"};
    // A reply nobody has told of gets the same box as a booking's.
    QTest::newRow("redirect") << int(F::Redirect) << none << QStringList {"Error"};
    QTest::newRow("no reply") << int(F::NoReply) << none << QStringList {"Network Error"};
    QTest::newRow("closed connection") << int(F::CloseConnection) << none << QStringList {"Network error"};
    QTest::newRow("garbage") << int(F::Garbage) << none << QStringList {"Error"};
    QTest::newRow("cut short") << int(F::TruncatedXml) << none << QStringList {"Error"};
    QTest::newRow("ok in capitals") << int(F::Canned) << QByteArray("<rsp status=\"OK\"><task id=\"9\"/></rsp>")
                                    << QStringList {"Error"};
    QTest::newRow("answer too large") << int(F::Huge) << none << QStringList {"Network error"};
    QTest::newRow("nested too deep") << int(F::DeepNesting) << none << QStringList {"Error"};
    QTest::newRow("ok without id") << int(F::Canned) << QByteArray("<rsp status=\"ok\"><task name=\"x\"/></rsp>")
                                   << QStringList {"Error"};
    QTest::newRow("ok with a bad id") << int(F::Canned)
                                      << QByteArray("<rsp status=\"ok\"><task id=\"5&amp;x=1\"/></rsp>")
                                      << QStringList {"Error"};
}

void TestTaskEdits::addTaskFailures()
{
    QFETCH(int, failure);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, boxes);
    const auto mode = KorviService::Failure(failure);
    if (mode == KorviService::Failure::Canned) {
        korvi.service().failWithBody("korvi.tasks.add", body);
    } else {
        korvi.service().fail("korvi.tasks.add", mode);
    }
    itemById(*tree, "tasklist", "100")->setSelected(true);
    const Local before = local(*tree);
    BoxRecorder recorder;
    MessageCapture log;
    answerDialog<AddTaskDialog>([](AddTaskDialog*) {});
    tree->onMenuAddTask();
    // Qt sends a request once more when the connection closes before the reply.
    QVERIFY(!korvi.requests("korvi.tasks.add").isEmpty());
    QTRY_COMPARE(recorder.titles(), boxes);
    QVERIFY(log.contains("add task FAILED"));
    expectUnchanged(before);
}

void TestTaskEdits::addTaskCancelled()
{
    itemById(*tree, "tasklist", "100")->setSelected(true);
    const Local before = local(*tree);
    answerDialog<AddTaskDialog>([](AddTaskDialog*) {}, false);
    tree->onMenuAddTask();
    QVERIFY(korvi.requests("korvi.tasks.add").isEmpty());
    expectUnchanged(before);

    // Only a task list starts it.
    tree->clearSelection();
    itemById(*tree, "project", "42")->setSelected(true);
    tree->onMenuAddTask();
    QVERIFY(korvi.requests("korvi.tasks.add").isEmpty());
}

void TestTaskEdits::addTaskListBody()
{
    itemById(*tree, "project", "43")->setSelected(true);
    answerDialog<AddTaskListDialog>([](AddTaskListDialog* dialog) {
        dialog->findChild<QLineEdit*>("editTaskListName")->setText(QStringLiteral(" Q&A = +1 Ü "));
    });
    tree->onMenuAddTaskList();
    QCOMPARE(korvi.lastRequest().rawBody,
        "api_key=K5demo&auth_token=" + QUrl::toPercentEncoding(token)
            + "&name=%20Q%26A%20%3D%20%2B1%20%C3%9C%20&project_id=43");
    const QString listId = newest(korvi, "task_lists");
    QTreeWidgetItem* item = itemById(*tree, "tasklist", listId);
    QVERIFY(item);
    QCOMPARE(item->text(0), QStringLiteral(" Q&A = +1 Ü "));
    QCOMPARE(item->parent(), itemById(*tree, "project", "43"));
    QCOMPARE(item->parent()->indexOfChild(item), item->parent()->childCount() - 1);
    QCOMPARE(values()["mapTasklistNames"].toMap().value(listId).toString(), QStringLiteral(" Q&A = +1 Ü "));

    // The new list takes a task without a reload.
    tree->clearSelection();
    item->setSelected(true);
    answerDialog<AddTaskDialog>(
        [](AddTaskDialog* dialog) { dialog->findChild<QLineEdit*>("editTaskName")->setText(QStringLiteral("First")); });
    tree->onMenuAddTask();
    const QString taskId = newest(korvi, "tasks");
    QCOMPARE(itemById(*tree, "task", taskId)->parent(), itemById(*tree, "tasklist", listId));
    ProjectsTree rebuilt;
    rebuilt.initTree(values()["XmlProjectsList"].toString());
    QCOMPARE(itemById(rebuilt, "task", taskId)->parent()->text(0), QStringLiteral(" Q&A = +1 Ü "));
}

void TestTaskEdits::addTaskListUnderHiddenProject()
{
    tree->applyFilter(QStringLiteral("releases"));
    QVERIFY(!itemById(*tree, "project", "42"));
    itemById(*tree, "project", "43")->setSelected(true);
    answerDialog<AddTaskListDialog>([](AddTaskListDialog* dialog) {
        chooseProject(dialog, 42);
        dialog->findChild<QLineEdit*>("editTaskListName")->setText(QStringLiteral("Releases too"));
    });
    tree->onMenuAddTaskList();
    QCOMPARE(korvi.lastRequest().value("project_id"), QStringLiteral("42"));
    const QString id = newest(korvi, "task_lists");
    QVERIFY(!itemById(*tree, "tasklist", id));
    QCOMPARE(values()["mapTasklistNames"].toMap().value(id).toString(), QStringLiteral("Releases too"));
    tree->applyFilter(QStringLiteral("releases"));
    QCOMPARE(itemById(*tree, "tasklist", id)->parent(), itemById(*tree, "project", "42"));
}

void TestTaskEdits::addTaskListFailures_data()
{
    addTaskFailures_data();
}

void TestTaskEdits::addTaskListFailures()
{
    QFETCH(int, failure);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, boxes);
    const auto mode = KorviService::Failure(failure);
    body.replace("<task ", "<tasklist ");
    if (mode == KorviService::Failure::Canned) {
        korvi.service().failWithBody("korvi.tasklists.add", body);
    } else {
        korvi.service().fail("korvi.tasklists.add", mode);
    }
    itemById(*tree, "project", "42")->setSelected(true);
    const Local before = local(*tree);
    BoxRecorder recorder;
    MessageCapture log;
    answerDialog<AddTaskListDialog>([](AddTaskListDialog*) {});
    tree->onMenuAddTaskList();
    QVERIFY(!korvi.requests("korvi.tasklists.add").isEmpty());
    QTRY_COMPARE(recorder.titles(), boxes);
    QVERIFY(log.contains("add tasklist FAILED"));
    expectUnchanged(before);
}

void TestTaskEdits::completeTask()
{
    QTreeWidgetItem* row = itemById(*tree, "task", "502");
    QFont font("Serif", 17);
    row->setFont(0, font);
    row->setSelected(true);
    const QVariant names = values()["mapTaskNames"];
    ConfirmAnswerer answerer;
    bool struckWhileSent = false;
    connect(&korvi.service(), &KorviService::requestHandled, this, [&] {
        QTreeWidgetItem* now = itemById(*tree, "task", "502");
        struckWhileSent = now && now->font(0).strikeOut() && now->font(0).pointSize() == 17;
    });
    tree->onMenuComplete();
    disconnect(&korvi.service(), nullptr, this, nullptr);

    QCOMPARE(answerer.texts, QStringList {"Are you sure you want to mark task \"API & docs\" as complete?"});
    QCOMPARE(answerer.formats, QList<Qt::TextFormat> {Qt::PlainText});
    QVERIFY(struckWhileSent);
    QVERIFY(!itemById(*tree, "task", "502"));
    QCOMPARE(korvi.lastRequest().rawBody,
        "api_key=K5demo&auth_token=" + QUrl::toPercentEncoding(token) + "&task_id=502&complete=1");
    // The document and the maps know it at once: it is complete, and no longer open.
    QVariantMap expected = names.toMap();
    expected.remove(QStringLiteral("502"));
    QCOMPARE(values()["mapTaskNames"].toMap(), expected);
    QVERIFY(!values()["mapTaskParentProjects"].toMap().contains(QStringLiteral("502")));
    QVERIFY(!values()["mapTaskParentTasklists"].toMap().contains(QStringLiteral("502")));
    QVERIFY(values()["XmlProjectsList"].toString().contains(QStringLiteral("complete=\"1\"")));
}

// A task completed in this session is refused and hidden as one completed before the last load.
void TestTaskEdits::completedTaskIsNoLongerBookable()
{
    itemById(*tree, "task", "500")->setSelected(true);
    {
        ConfirmAnswerer answerer;
        tree->onMenuComplete();
    }
    QCOMPARE(korvi.state()["tasks"].toArray().at(0).toObject()["complete"].toBool(), true);
    const QString xml = values()["XmlProjectsList"].toString();

    // A rebuild from the stored document does not show it again.
    tree->applyFilter(QString());
    QVERIFY(!itemById(*tree, "task", "500"));
    QVERIFY(itemById(*tree, "task", "502"));
    ProjectsTree rebuilt;
    rebuilt.initTree(xml);
    QVERIFY(!itemById(rebuilt, "task", "500"));

    // The choosers of the link dialog and the rule editor do not offer it.
    QComboBox tasks;
    ProjectChoice::fillTasks(&tasks, ProjectChoice::parse(xml), 42);
    QVERIFY(tasks.findData(500) < 0);
    QVERIFY(tasks.findData(502) >= 0);

    // Every booking path links through here, and is refused as for a task completed before the load.
    const EntryLinker::Booking now = EntryLinker::link({QStringLiteral("1")}, QStringLiteral("500"), QString());
    const EntryLinker::Booking before = EntryLinker::link({QStringLiteral("1")}, QStringLiteral("501"), QString());
    QVERIFY(!now.linked());
    QVERIFY(!now.outcome.text.isEmpty());
    QCOMPARE(now.outcome, before.outcome);
    QVERIFY(korvi.requests(QStringLiteral("korvi.entries.addBulk")).isEmpty());
}

void TestTaskEdits::completeTaskWhileRebuilt()
{
    itemById(*tree, "task", "500")->setSelected(true);
    ConfirmAnswerer answerer;
    int rebuilds = 0;
    // While the call waits the filter rebuilds the tree, deleting every row, and the
    // user asks to complete the same task again.
    connect(&korvi.service(), &KorviService::requestHandled, this, [&] {
        tree->applyFilter(QString());
        ++rebuilds;
        itemById(*tree, "task", "500")->setSelected(true);
        tree->onMenuComplete();
        // And once more, most likely during the pause after the service's "ok".
        QTimer::singleShot(250, this, [&] {
            tree->applyFilter(QString());
            ++rebuilds;
        });
    });
    tree->onMenuComplete();
    disconnect(&korvi.service(), nullptr, this, nullptr);

    QCOMPARE(rebuilds, 2);
    QCOMPARE(answerer.texts.size(), 1);
    QCOMPARE(korvi.requests("korvi.tasks.update").size(), 1);
    QVERIFY(!itemById(*tree, "task", "500"));
    QVERIFY(itemById(*tree, "task", "502"));
}

void TestTaskEdits::completeTaskFails()
{
    korvi.service().failWithApiError("korvi.tasks.update", "104", "No such task");
    itemById(*tree, "task", "503")->setSelected(true);
    ConfirmAnswerer answerer;
    BoxRecorder recorder;
    MessageCapture log;
    tree->onMenuComplete();
    QTRY_COMPARE(recorder.titles(), QStringList {"Korvi API Error"});
    QTreeWidgetItem* row = itemById(*tree, "task", "503");
    QVERIFY(row);
    QVERIFY(row->font(0).strikeOut());
    QVERIFY(log.contains("API call to update task id= \"503\"  failed"));
    QVERIFY(!log.contains(token));
}

void TestTaskEdits::completeNeedsTaskRow()
{
    itemById(*tree, "tasklist", "100")->setSelected(true);
    ConfirmAnswerer answerer;
    tree->onMenuComplete();
    tree->clearSelection();
    tree->onMenuComplete();
    QVERIFY(answerer.texts.isEmpty());
    QVERIFY(korvi.requests("korvi.tasks.update").isEmpty());
}

QTEST_MAIN(TestTaskEdits)
#include "TestTaskEdits.moc"
