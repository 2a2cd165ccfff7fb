#include "ProjectsTree.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkRequest>
#include <QTimer>

#include "core/Registry.h"
#include "core/util.h"
#include "service/AddTaskDialog.h"
#include "service/AddTaskListDialog.h"
#include "service/ApiRequest.h"
#include "service/EntryDragPayload.h"
#include "service/LinkOutcome.h"
#include "service/LinkTimeDialog.h"
#include "service/ProjectsDocument.h"
#include "service/ServiceChange.h"
#include "views/TimeTree.h"

namespace {

const QString kClient = QStringLiteral("client");
const QString kProject = QStringLiteral("project");
const QString kTaskList = QStringLiteral("tasklist");
const QString kTask = QStringLiteral("task");

bool allWordsIn(const QStringList& words, const QStringList& names)
{
    for (const QString& word : words) {
        bool found = false;
        for (const QString& name : names) {
            if (name.contains(word, Qt::CaseInsensitive)) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

QString itemType(const QTreeWidgetItem* item)
{
    return item->data(0, ProjectsTree::TypeRole).toString();
}

int itemId(const QTreeWidgetItem* item)
{
    return item->data(0, ProjectsTree::IdRole).toInt();
}

QTreeWidgetItem* childOfType(QTreeWidgetItem* parent, const QString& type, int id)
{
    if (!parent) {
        return nullptr;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (itemType(child) == type && itemId(child) == id) {
            return child;
        }
    }
    return nullptr;
}

// The first "task_lists" of each project whose id reads as projectId.
QList<QDomElement> containersOfProject(const QDomDocument& doc, int projectId)
{
    QList<QDomElement> containers;
    const QList<QDomElement> projects = ProjectsDocument::projects(doc);
    for (const QDomElement& project : projects) {
        if (project.attribute(QStringLiteral("id")).toInt() != projectId) {
            continue;
        }
        const QDomElement taskLists = ProjectsDocument::first(project, QStringLiteral("task_lists"));
        if (!taskLists.isNull()) {
            containers << taskLists;
        }
    }
    return containers;
}

QString writeOut(const QDomDocument& doc)
{
    return doc.toString(1);
}

QTreeWidgetItem* appendTo(QTreeWidgetItem* parent, QTreeWidgetItem* item)
{
    parent->addChild(item);
    return item;
}

} // namespace

ProjectsTree::ProjectsTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropOverwriteMode(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    createActions();
}

void ProjectsTree::createActions()
{
    addTaskAction = new QAction(tr("Add &Task"), this);
    connect(addTaskAction, &QAction::triggered, this, &ProjectsTree::onMenuAddTask);
    addTaskListAction = new QAction(tr("Add Task&list"), this);
    connect(addTaskListAction, &QAction::triggered, this, &ProjectsTree::onMenuAddTaskList);
    completeAction = new QAction(tr("Mark as &complete"), this);
    connect(completeAction, &QAction::triggered, this, &ProjectsTree::onMenuComplete);
    refreshAction = new QAction(tr("&Refresh"), this);
    expandAllAction = new QAction(tr("Ex&pand All"), this);
    expandAllAction->setShortcut(QKeySequence::ZoomIn);
    expandAllAction->setShortcutContext(Qt::WidgetShortcut);
    connect(expandAllAction, &QAction::triggered, this, &QTreeView::expandAll);
    collapseAllAction = new QAction(tr("&Collapse All"), this);
    collapseAllAction->setShortcut(QKeySequence::ZoomOut);
    collapseAllAction->setShortcutContext(Qt::WidgetShortcut);
    connect(collapseAllAction, &QAction::triggered, this, &QTreeView::collapseAll);
    addAction(expandAllAction);
    addAction(collapseAllAction);
}

QTreeWidgetItem* ProjectsTree::makeItem(const QString& type, const QString& id, const QString& name, const QIcon& icon)
{
    auto* item = new QTreeWidgetItem(QStringList(name), QTreeWidgetItem::Type);
    item->setData(0, Qt::DecorationRole, icon);
    item->setData(0, IdRole, id);
    item->setData(0, TypeRole, type);
    return item;
}

QTreeWidgetItem* ProjectsTree::addClientItem(const QString& id, const QString& name, const QIcon& icon)
{
    QTreeWidgetItem* item = makeItem(kClient, id, name, icon);
    addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* ProjectsTree::addProjectItem(
    QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon)
{
    return appendTo(parent, makeItem(kProject, id, name, icon));
}

QTreeWidgetItem* ProjectsTree::addTaskListItem(
    QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon)
{
    return appendTo(parent, makeItem(kTaskList, id, name, icon));
}

QTreeWidgetItem* ProjectsTree::addTaskItem(
    QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon)
{
    return appendTo(parent, makeItem(kTask, id, name, icon));
}

QTreeWidgetItem* ProjectsTree::locateProjectInClientSubitems(QTreeWidgetItem* client, int projectId)
{
    return childOfType(client, kProject, projectId);
}

QTreeWidgetItem* ProjectsTree::locateProject(int projectId)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* client = topLevelItem(i);
        if (itemType(client) != kClient) {
            continue;
        }
        if (QTreeWidgetItem* project = locateProjectInClientSubitems(client, projectId)) {
            return project;
        }
    }
    return nullptr;
}

QTreeWidgetItem* ProjectsTree::locateTaskList(int projectId, int taskListId)
{
    return childOfType(locateProject(projectId), kTaskList, taskListId);
}

QTreeWidgetItem* ProjectsTree::locateTask(const QString& taskId)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (itemType(*it) == kTask && (*it)->data(0, IdRole).toString() == taskId) {
            return *it;
        }
    }
    return nullptr;
}

int ProjectsTree::getSelectedTaskId()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || itemType(selected.first()) != kTask) {
        return 0;
    }
    return itemId(selected.first());
}

int ProjectsTree::getSelectedProjectId()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        return 0;
    }
    QTreeWidgetItem* item = selected.first();
    const QString type = itemType(item);
    if (type == kTaskList) {
        item = item->parent();
    } else if (type == kTask) {
        item = item->parent() ? item->parent()->parent() : nullptr;
    } else if (type != kProject) {
        return 0;
    }
    return item ? itemId(item) : 0;
}

void ProjectsTree::initTree(const QString& xml)
{
    clear();

    QDomDocument doc;
    if (!ProjectsDocument::parse(xml, doc)) {
        QMessageBox::warning(this, tr("Error"), tr("Could not load projects tree"), QMessageBox::Ok);
        qDebug("xml not good to load");
        return;
    }

    QMap<QString, QVariant> projectNames;
    QMap<QString, QVariant> taskListNames;
    QMap<QString, QVariant> taskNames;
    QMap<QString, QVariant> taskProjects;
    QMap<QString, QVariant> taskTaskLists;
    QMap<QString, QTreeWidgetItem*> clientRows;

    const QIcon clientIcon(QStringLiteral(":/icons/res/client.png"));
    const QIcon projectIcon(QStringLiteral(":/icons/res/project.png"));
    const QIcon taskListIcon(QStringLiteral(":/icons/res/tasklist.png"));
    const QIcon taskIcon(QStringLiteral(":/icons/res/task.png"));
    const QStringList words = util::extractWords(filter);

    const QList<QDomElement> projects = ProjectsDocument::projects(doc);
    for (const QDomElement& project : projects) {
        const QString projectId = project.attribute(QStringLiteral("id"));
        const QString projectName = ProjectsDocument::decode(project.attribute(QStringLiteral("name")));
        projectNames[projectId] = projectName;

        const QDomElement client = ProjectsDocument::first(project, QStringLiteral("client"));
        const QString clientId = ProjectsDocument::decode(client.attribute(QStringLiteral("id")));
        const QString clientName = ProjectsDocument::decode(client.attribute(QStringLiteral("name")));

        const QDomElement taskLists = ProjectsDocument::first(project, QStringLiteral("task_lists"));
        if (taskLists.isNull()) {
            continue;
        }
        QTreeWidgetItem* projectRow = nullptr;
        const QList<QDomElement> lists = ProjectsDocument::all(taskLists, QStringLiteral("task_list"));
        for (const QDomElement& taskList : lists) {
            const QString taskListId = taskList.attribute(QStringLiteral("id"));
            const QString taskListName = ProjectsDocument::decode(taskList.attribute(QStringLiteral("name")));
            taskListNames[taskListId] = taskListName;

            const QDomElement tasks = ProjectsDocument::first(taskList, QStringLiteral("tasks"));
            if (tasks.isNull()) {
                continue;
            }
            QTreeWidgetItem* taskListRow = nullptr;
            // Rows above a shown task or task list are made on demand, top down.
            auto makeRowsAbove = [&]() {
                QTreeWidgetItem* clientRow = clientRows.value(clientId);
                if (!clientRow) {
                    clientRow = addClientItem(clientId, clientName, clientIcon);
                    clientRows.insert(clientId, clientRow);
                }
                if (!projectRow) {
                    projectRow = addProjectItem(clientRow, projectId, projectName, projectIcon);
                }
                if (!taskListRow) {
                    taskListRow = addTaskListItem(projectRow, taskListId, taskListName, taskListIcon);
                }
            };
            bool taskShown = false;
            const QList<QDomElement> taskElements = ProjectsDocument::all(tasks, QStringLiteral("task"));
            for (const QDomElement& task : taskElements) {
                const QString taskId = task.attribute(QStringLiteral("id"));
                if (task.attribute(QStringLiteral("complete")).toLatin1() != "0") {
                    continue;
                }
                const QString taskName = ProjectsDocument::decode(task.attribute(QStringLiteral("name")));
                if (allWordsIn(words, {projectName, taskListName, taskName})) {
                    makeRowsAbove();
                    addTaskItem(taskListRow, taskId, taskName, taskIcon);
                    taskShown = true;
                }
                taskNames[taskId] = taskName;
                taskProjects[taskId] = projectId;
                taskTaskLists[taskId] = taskListId;
            }
            if (!taskShown && allWordsIn(words, {projectName, taskListName})) {
                makeRowsAbove();
            }
        }
    }

    QMap<QString, QVariant>& values = Registry::instance()->values;
    values[QStringLiteral("mapProjectNames")] = projectNames;
    values[QStringLiteral("mapTasklistNames")] = taskListNames;
    values[QStringLiteral("mapTaskNames")] = taskNames;
    values[QStringLiteral("mapTaskParentProjects")] = taskProjects;
    values[QStringLiteral("mapTaskParentTasklists")] = taskTaskLists;
}

void ProjectsTree::applyFilter(const QString& text)
{
    filter = text;
    QMap<QString, QVariant>& values = Registry::instance()->values;
    const QString xml = values[QStringLiteral("XmlProjectsList")].toString();
    if (!values[QStringLiteral("isLoggedIn")].toBool() || xml.isEmpty()) {
        clear();
        return;
    }
    initTree(xml);
    expandAll();
}

QString ProjectsTree::addTaskToXml(
    const QString& xml, int projectId, int taskListId, const QMap<QString, QVariant>& fields)
{
    QDomDocument doc;
    doc.setContent(xml, false);
    const QList<QDomElement> containers = containersOfProject(doc, projectId);
    for (const QDomElement& taskLists : containers) {
        const QList<QDomElement> lists = ProjectsDocument::all(taskLists, QStringLiteral("task_list"));
        for (const QDomElement& list : lists) {
            if (list.attribute(QStringLiteral("id")).toInt() != taskListId) {
                continue;
            }
            QDomElement tasks = ProjectsDocument::first(list, QStringLiteral("tasks"));
            if (tasks.isNull()) {
                continue;
            }
            QDomElement task = doc.createElement(QStringLiteral("task"));
            task.setAttribute(QStringLiteral("id"), fields.value(QStringLiteral("id")).toInt());
            task.setAttribute(
                QStringLiteral("name"), ProjectsDocument::encode(fields.value(QStringLiteral("name")).toString()));
            task.setAttribute(QStringLiteral("tasklist_id"), taskListId);
            task.setAttribute(QStringLiteral("complete"), fields.value(QStringLiteral("complete")).toInt());
            task.setAttribute(QStringLiteral("billable"), fields.value(QStringLiteral("billable")).toInt());
            const QList<QPair<QString, QString>> children = {
                {QStringLiteral("description"),
                    ProjectsDocument::encode(fields.value(QStringLiteral("description")).toString())},
                {QStringLiteral("price_per_hour"),
                    QString::number(fields.value(QStringLiteral("price_per_hour")).toInt())},
                {QStringLiteral("due_date"), fields.value(QStringLiteral("due_date")).toString()},
            };
            for (const auto& child : children) {
                QDomElement element = doc.createElement(child.first);
                element.appendChild(doc.createTextNode(child.second));
                task.appendChild(element);
            }
            tasks.appendChild(task);
        }
    }
    return writeOut(doc);
}

QString ProjectsTree::addTaskListToXml(const QString& xml, int projectId, const QMap<QString, QVariant>& fields)
{
    QDomDocument doc;
    doc.setContent(xml, false);
    const QList<QDomElement> containers = containersOfProject(doc, projectId);
    for (QDomElement taskLists : containers) {
        QDomElement list = doc.createElement(QStringLiteral("task_list"));
        list.setAttribute(QStringLiteral("id"), fields.value(QStringLiteral("id")).toInt());
        list.setAttribute(
            QStringLiteral("name"), ProjectsDocument::encode(fields.value(QStringLiteral("name")).toString()));
        list.appendChild(doc.createElement(QStringLiteral("tasks")));
        taskLists.appendChild(list);
    }
    return writeOut(doc);
}

void ProjectsTree::contextMenuEvent(QContextMenuEvent* event)
{
    const bool signedIn = Registry::instance()->values[QStringLiteral("isLoggedIn")].toBool();
    addTaskListAction->setEnabled(signedIn);
    addTaskAction->setEnabled(signedIn);
    completeAction->setEnabled(signedIn);

    QTreeWidgetItem* item = itemAt(event->pos());
    QMenu menu(this);
    if (item) {
        const QString type = itemType(item);
        if (type == kProject) {
            menu.addAction(addTaskListAction);
        } else if (type == kTaskList) {
            menu.addAction(addTaskAction);
        } else if (type == kTask) {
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
    if (selected.isEmpty() || itemType(selected.first()) != kTaskList || !selected.first()->parent()) {
        return;
    }
    QMap<QString, QVariant>& values = Registry::instance()->values;
    AddTaskDialog dialog(this);
    dialog.populateData(values[QStringLiteral("XmlProjectsList")].toString());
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

    QString reply;
    if (!post(QStringLiteral("korvi.tasks.add"),
            {{QStringLiteral("name"), dialog.name}, {QStringLiteral("project_id"), QString::number(dialog.projectId)},
                {QStringLiteral("tasklist_id"), QString::number(dialog.taskListId)},
                {QStringLiteral("description"), dialog.description},
                {QStringLiteral("billable"), dialog.billable ? QStringLiteral("1") : QStringLiteral("0")}},
            &reply)) {
        qDebug("add task FAILED ");
        return;
    }
    const QString taskId = newId(reply, QStringLiteral("task"));
    qDebug() << "API add task result: task id = " << taskId;
    if (!isServiceId(taskId)) {
        qDebug("add task FAILED ");
        QMessageBox::warning(this, tr("Error"), tr("Korvi did not say which id the new task has, so it is not shown."));
        return;
    }

    // The tree may have been rebuilt while the dialog and the call waited: find the list again.
    if (QTreeWidgetItem* list = locateTaskList(dialog.projectId, dialog.taskListId)) {
        addTaskItem(list, taskId, dialog.name, QIcon(QStringLiteral(":/icons/res/task.png")));
        list->setExpanded(true);
    }
    // Also when the filter hides the list, so that the next filter change shows the task.
    values[QStringLiteral("XmlProjectsList")]
        = addTaskToXml(values[QStringLiteral("XmlProjectsList")].toString(), dialog.projectId, dialog.taskListId,
            {{QStringLiteral("id"), taskId}, {QStringLiteral("name"), dialog.name},
                {QStringLiteral("billable"), dialog.billable}, {QStringLiteral("description"), dialog.description},
                {QStringLiteral("complete"), 0}, {QStringLiteral("price_per_hour"), 0},
                {QStringLiteral("due_date"), QString()}});
    setMapEntry(QStringLiteral("mapTaskNames"), taskId, dialog.name);
    setMapEntry(QStringLiteral("mapTaskParentProjects"), taskId, QString::number(dialog.projectId));
    setMapEntry(QStringLiteral("mapTaskParentTasklists"), taskId, QString::number(dialog.taskListId));
}

void ProjectsTree::onMenuAddTaskList()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || itemType(selected.first()) != kProject) {
        return;
    }
    QMap<QString, QVariant>& values = Registry::instance()->values;
    AddTaskListDialog dialog(this);
    dialog.populateData(values[QStringLiteral("XmlProjectsList")].toString());
    dialog.projectId = itemId(selected.first());
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    dialog.getData();
    qDebug() << "from dialog: project_id = " << dialog.projectId << ", name = " << dialog.name;

    QString reply;
    if (!post(QStringLiteral("korvi.tasklists.add"),
            {{QStringLiteral("name"), dialog.name}, {QStringLiteral("project_id"), QString::number(dialog.projectId)}},
            &reply)) {
        qDebug("add tasklist FAILED");
        return;
    }
    const QString listId = newId(reply, QStringLiteral("tasklist"));
    qDebug() << "API add tasklist result: id = " << listId;
    if (!isServiceId(listId)) {
        qDebug("add tasklist FAILED");
        QMessageBox::warning(
            this, tr("Error"), tr("Korvi did not say which id the new task list has, so it is not shown."));
        return;
    }

    if (QTreeWidgetItem* project = locateProject(dialog.projectId)) {
        addTaskListItem(project, listId, dialog.name, QIcon(QStringLiteral(":/icons/res/tasklist.png")));
        project->setExpanded(true);
    }
    values[QStringLiteral("XmlProjectsList")] = addTaskListToXml(values[QStringLiteral("XmlProjectsList")].toString(),
        dialog.projectId, {{QStringLiteral("id"), listId}, {QStringLiteral("name"), dialog.name}});
    setMapEntry(QStringLiteral("mapTasklistNames"), listId, dialog.name);
}

void ProjectsTree::onMenuComplete()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || itemType(selected.first()) != kTask) {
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

    QString reply;
    const bool done = post(QStringLiteral("korvi.tasks.update"),
        {{QStringLiteral("task_id"), taskId}, {QStringLiteral("complete"), QStringLiteral("1")}}, &reply);
    if (done) {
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

QString ProjectsTree::newId(const QString& reply, const QString& tag)
{
    QDomDocument doc;
    ApiRequest::parseReply(reply, doc);
    return ProjectsDocument::first(doc.documentElement(), tag).attribute(QStringLiteral("id"));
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

bool ProjectsTree::post(const QString& method, const QList<QPair<QString, QString>>& params, QString* reply)
{
    // Every value is encoded: names are typed by the user, keys, tokens and ids come from the service.
    QList<QPair<QString, QByteArray>> fields = ApiRequest::signedInFields();
    for (const auto& param : params) {
        fields.append({param.first, ApiRequest::percentEncoded(param.second)});
    }
    QNetworkRequest request(ApiRequest::methodUrl(method));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The caller stores the outcome before the event loop runs again, so an exit waits for it too.
    const ServiceChange change;
    ApiRequest api(Registry::instance()->networkManager, false);
    return api.makeRequest(request, QStringLiteral("post"), ApiRequest::formBody(fields), *reply, false)
        && ApiRequest::replyOk(*reply);
}

// Entries dragged from the unlinked tree and dropped on a task are booked to it.

namespace {
bool isTask(const QTreeWidgetItem* item)
{
    return item && item->data(0, ProjectsTree::TypeRole).toString() == kTask;
}
} // namespace

bool ProjectsTree::fromOwnEntries(const QDropEvent* event) const
{
    // Only this window's unlinked tree drags entries; a drag from another
    // program offers the same type but names rows it has no business with.
    const auto* source = qobject_cast<const TimeTree*>(event->source());
    return source && source->window() == window();
}

void ProjectsTree::dragEnterEvent(QDragEnterEvent* event)
{
    QAbstractItemView::dragEnterEvent(event);
    event->accept();
}

void ProjectsTree::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);
    event->ignore();
    if (fromOwnEntries(event) && isTask(itemAt(event->answerRect().center())))
        event->accept();
}

void ProjectsTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    QAbstractItemView::dragLeaveEvent(event);
}

Qt::DropActions ProjectsTree::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList ProjectsTree::mimeTypes() const
{
    return {EntryDragPayload::mimeType};
}

void ProjectsTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    EntryDragPayload payload;
    if (!item || !event->mimeData()->hasFormat(EntryDragPayload::mimeType) || !isTask(item) || !fromOwnEntries(event)
        || !payload.read(event->mimeData())) {
        qDebug() << "ignoring drop: doesn't match criteria";
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        QTreeWidget::dropEvent(event);
        return;
    }
    overrideProjectId = 0;
    overrideTaskId = 0;
    overrideNotes.clear();
    if (event->modifiers() & Qt::ControlModifier) {
        qDebug() << "CTRL Pressed";
        LinkTimeDialog dialog(this);
        dialog.populateData(Registry::instance()->values.value(QStringLiteral("XmlProjectsList")).toString());
        dialog.notes = payload.notes;
        dialog.time = payload.seconds;
        dialog.taskId = item->data(0, IdRole).toInt();
        const QTreeWidgetItem* project = item->parent() ? item->parent()->parent() : nullptr;
        dialog.projectId = project ? project->data(0, IdRole).toInt() : 0;
        // The dialog waits in its own loop, where a rebuild of this tree may delete the item.
        item = nullptr;
        dialog.putData();
        if (dialog.exec() != QDialog::Accepted) {
            qDebug() << "dialog CANCEL";
            event->setDropAction(Qt::IgnoreAction);
        } else {
            dialog.getData();
            qDebug() << "from dialog: notes: " << dialog.notes << ", project: " << dialog.projectId
                     << ", task: " << dialog.taskId;
            if (dialog.taskId == 0) {
                qDebug() << "no task selected - CANCEL";
                event->setDropAction(Qt::IgnoreAction);
            } else {
                overrideProjectId = dialog.projectId;
                overrideTaskId = dialog.taskId;
                overrideNotes = dialog.notes;
            }
        }
    }
    // The move is the only action the entries can take, whatever keys are held.
    if (event->dropAction() != Qt::IgnoreAction)
        event->setDropAction(Qt::MoveAction);
    QTreeWidget::dropEvent(event);
}

bool ProjectsTree::dropMimeData(QTreeWidgetItem* parent, int index, const QMimeData* data, Qt::DropAction action)
{
    Q_UNUSED(index)
    Q_UNUSED(action)
    EntryDragPayload payload;
    if (!payload.read(data))
        return false;
    QString taskId;
    QString notes = payload.notes;
    // The task picked in the dialog counts even when its project came back as 0.
    if (overrideTaskId != 0) {
        taskId = QString::number(overrideTaskId);
        notes = overrideNotes;
    } else if (isTask(parent)) {
        taskId = parent->data(0, IdRole).toString();
    } else {
        return false;
    }
    overrideProjectId = 0;
    overrideTaskId = 0;
    overrideNotes.clear();
    Q_EMIT signalConnectEntriesWithTask(payload.entries, taskId, notes);
    // The drag source takes its rows out only for a booking that went through.
    return LinkOutcome::takeLinked(this);
}
