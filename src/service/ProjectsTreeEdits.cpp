#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include "ProjectsTree.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "service/AddTaskDialog.h"
#include "service/AddTaskListDialog.h"
#include "service/ApiRequest.h"
#include "service/ProjectsDocument.h"
#include "service/ServiceBox.h"
#include "service/ServiceChange.h"

// The context menu's edits of the service's tasks and task lists.

void ProjectsTree::contextMenuEvent(QContextMenuEvent* event)
{
    const bool signedIn = Registry::instance()->values[RegistryKey::isLoggedIn].toBool();
    addTaskListAction->setEnabled(signedIn);
    addTaskAction->setEnabled(signedIn);
    completeAction->setEnabled(signedIn);

    QTreeWidgetItem* item = itemAt(event->pos());
    QMenu menu(this);
    if (item) {
        const QString type = itemType(item);
        if (type == ProjectType) {
            menu.addAction(addTaskListAction);
        } else if (type == TaskListType) {
            menu.addAction(addTaskAction);
        } else if (type == TaskType) {
            menu.addAction(completeAction);
        }
    }
    if (!menu.actions().isEmpty()) {
        menu.addSeparator();
    }
    menu.addAction(refreshAction);
    menu.addAction(expandAllAction);
    menu.addAction(collapseAllAction);
    menu.exec(event->globalPos());
}

void ProjectsTree::onMenuAddTask()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || itemType(selected.first()) != TaskListType || !selected.first()->parent()) {
        return;
    }
    QMap<QString, QVariant>& values = Registry::instance()->values;
    AddTaskDialog dialog(this);
    dialog.populateData(values[RegistryKey::XmlProjectsList].toString());
    dialog.projectId = itemId(selected.first()->parent());
    dialog.taskListId = itemId(selected.first());
    dialog.billable = true;
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    dialog.getData();
    qDebug() << "from dialog: project_id: " << dialog.projectId << ", tasklist_id: " << dialog.taskListId
             << ", name: " << dialog.name << ", description: " << dialog.description
             << ", billable: " << (dialog.billable ? "true" : "false");

    const QString taskId = postForId(QStringLiteral("korvi.tasks.add"),
        {{QStringLiteral("name"), dialog.name}, {QStringLiteral("project_id"), QString::number(dialog.projectId)},
            {QStringLiteral("tasklist_id"), QString::number(dialog.taskListId)},
            {QStringLiteral("description"), dialog.description},
            {QStringLiteral("billable"), dialog.billable ? QStringLiteral("1") : QStringLiteral("0")}},
        tr("The Korvi service did not confirm the new task, so it is not added."), QStringLiteral("task"),
        tr("Korvi did not say which id the new task has, so it is not shown."));
    if (taskId.isEmpty())
        return;

    // The tree may have been rebuilt while the dialog and the call waited: find the list again.
    if (QTreeWidgetItem* list = locateTaskList(dialog.projectId, dialog.taskListId)) {
        addTaskItem(list, taskId, dialog.name, QIcon(QStringLiteral(":/icons/res/task.png")));
        list->setExpanded(true);
    }
    // Also when the filter hides the list, so that the next filter change shows the task.
    values[RegistryKey::XmlProjectsList] = ProjectsDocument::addTaskToXml(
        values[RegistryKey::XmlProjectsList].toString(), dialog.projectId, dialog.taskListId,
        {{QStringLiteral("id"), taskId}, {QStringLiteral("name"), dialog.name},
            {QStringLiteral("billable"), dialog.billable}, {QStringLiteral("description"), dialog.description},
            {QStringLiteral("complete"), 0}, {QStringLiteral("price_per_hour"), 0},
            {QStringLiteral("due_date"), QString()}});
    setMapEntry(RegistryKey::mapTaskNames, taskId, dialog.name);
    setMapEntry(RegistryKey::mapTaskParentProjects, taskId, QString::number(dialog.projectId));
    setMapEntry(RegistryKey::mapTaskParentTasklists, taskId, QString::number(dialog.taskListId));
}

void ProjectsTree::onMenuAddTaskList()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || itemType(selected.first()) != ProjectType) {
        return;
    }
    QMap<QString, QVariant>& values = Registry::instance()->values;
    AddTaskListDialog dialog(this);
    dialog.populateData(values[RegistryKey::XmlProjectsList].toString());
    dialog.projectId = itemId(selected.first());
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    dialog.getData();
    qDebug() << "from dialog: project_id = " << dialog.projectId << ", name = " << dialog.name;

    const QString listId = postForId(QStringLiteral("korvi.tasklists.add"),
        {{QStringLiteral("name"), dialog.name}, {QStringLiteral("project_id"), QString::number(dialog.projectId)}},
        tr("The Korvi service did not confirm the new task list, so it is not added."), QStringLiteral("tasklist"),
        tr("Korvi did not say which id the new task list has, so it is not shown."));
    if (listId.isEmpty())
        return;

    if (QTreeWidgetItem* project = locateProject(dialog.projectId)) {
        addTaskListItem(project, listId, dialog.name, QIcon(QStringLiteral(":/icons/res/tasklist.png")));
        project->setExpanded(true);
    }
    values[RegistryKey::XmlProjectsList]
        = ProjectsDocument::addTaskListToXml(values[RegistryKey::XmlProjectsList].toString(), dialog.projectId,
            {{QStringLiteral("id"), listId}, {QStringLiteral("name"), dialog.name}});
    setMapEntry(RegistryKey::mapTasklistNames, listId, dialog.name);
}

void ProjectsTree::onMenuComplete()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || itemType(selected.first()) != TaskType) {
        return;
    }
    // Only the id is kept across the waits below: any rebuild of the tree deletes its rows.
    const QString taskId = selected.first()->data(0, IdRole).toString();
    if (completing.contains(taskId)) {
        return;
    }
    QMessageBox question(QMessageBox::Question, tr("Confirm complete"),
        tr("Are you sure you want to mark task \"%1\" as complete?").arg(selected.first()->text(0)),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::Yes);
    // The name comes from the service and is shown as it stands.
    question.setTextFormat(Qt::PlainText);
    if (question.exec() != QMessageBox::Yes || completing.contains(taskId)) {
        return;
    }
    completing.insert(taskId);
    strikeOut(locateTask(taskId));

    const bool done = post(QStringLiteral("korvi.tasks.update"),
        {{QStringLiteral("task_id"), taskId}, {QStringLiteral("complete"), QStringLiteral("1")}},
        tr("The Korvi service did not confirm that the task is completed."))
                          .ok();
    if (done) {
        // At once, before the pause: every chooser and booking path reads these, and a
        // rebuild of the tree from the stored document must not bring the task back.
        QMap<QString, QVariant>& values = Registry::instance()->values;
        values[RegistryKey::XmlProjectsList]
            = ProjectsDocument::completeTaskInXml(values[RegistryKey::XmlProjectsList].toString(), taskId);
        for (const QLatin1String map :
            {RegistryKey::mapTaskNames, RegistryKey::mapTaskParentProjects, RegistryKey::mapTaskParentTasklists}) {
            QMap<QString, QVariant> entries = values[map].toMap();
            entries.remove(taskId);
            values[map] = entries;
        }
        strikeOut(locateTask(taskId));
        QEventLoop pause;
        QTimer::singleShot(500, &pause, &QEventLoop::quit);
        pause.exec();
        delete locateTask(taskId);
    } else {
        qDebug() << "API call to update task id=" << taskId << " failed";
    }
    completing.remove(taskId);
}

void ProjectsTree::strikeOut(QTreeWidgetItem* item)
{
    if (!item) {
        return;
    }
    const QVariant own = item->data(0, Qt::FontRole);
    QFont font = own.isValid() ? own.value<QFont>() : QFont();
    font.setStrikeOut(true);
    item->setData(0, Qt::FontRole, font);
}

QString ProjectsTree::postForId(const QString& method, const QList<QPair<QString, QString>>& params,
    const QString& failureText, const QString& tag, const QString& missingText)
{
    const ApiRequest::Result added = post(method, params, failureText);
    if (!added.ok()) {
        qDebug("add %s FAILED", qPrintable(tag));
        return QString();
    }
    QString id = ProjectsDocument::first(added.root(), tag).attribute(QStringLiteral("id"));
    qDebug() << "API add" << tag << "result: id =" << id;
    if (isServiceId(id))
        return id;
    qDebug("add %s FAILED", qPrintable(tag));
    ServiceBox::warn(this, tr("Error"), missingText);
    return QString();
}

bool ProjectsTree::isServiceId(const QString& id)
{
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return id.toLongLong() > 0;
}

void ProjectsTree::setMapEntry(const QString& map, const QString& key, const QString& value)
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    QMap<QString, QVariant> entries = values[map].toMap();
    entries[key] = value;
    values[map] = entries;
}

ApiRequest::Result ProjectsTree::post(
    const QString& method, const QList<QPair<QString, QString>>& params, const QString& failureText)
{
    // Every value is encoded: names are typed by the user, ids come from the service.
    QList<QPair<QString, QByteArray>> fields;
    for (const auto& param : params) {
        fields.append({param.first, ApiRequest::percentEncoded(param.second)});
    }
    ApiRequest::Result result;
    // An edit started now could outlive the program, which waits to end.
    if (ServiceChange::ending()) {
        qDebug() << method << "refused while exiting";
        result.title = tr("Korvi");
        result.text = ServiceChange::waitingText();
        if (auto* main = qobject_cast<QMainWindow*>(window()))
            main->statusBar()->showMessage(result.text, 0);
        return result;
    }
    {
        // The caller stores the outcome before the event loop runs again, so an exit waits for it too.
        const ServiceChange change;
        result = ApiRequest::signedInCall(method, true, fields);
    }
    if (result.untold()) {
        CallOutcome failure(tr("Error"), failureText);
        if (ServiceBox::tell(this, failure))
            result.state = CallOutcome::State::FailedTold;
    }
    return result;
}
