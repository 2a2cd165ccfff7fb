#include "ProjectsTree.h"

#include <QAction>
#include <QDebug>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "service/ProjectsDocument.h"
#include "service/ServiceBox.h"

namespace {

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

QTreeWidgetItem* childOfType(QTreeWidgetItem* parent, const QString& type, int id)
{
    if (!parent) {
        return nullptr;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (child->data(0, ProjectsTree::TypeRole).toString() == type
            && child->data(0, ProjectsTree::IdRole).toInt() == id) {
            return child;
        }
    }
    return nullptr;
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
    QTreeWidgetItem* item = makeItem(ClientType, id, name, icon);
    addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* ProjectsTree::addProjectItem(
    QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon)
{
    return appendTo(parent, makeItem(ProjectType, id, name, icon));
}

QTreeWidgetItem* ProjectsTree::addTaskListItem(
    QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon)
{
    return appendTo(parent, makeItem(TaskListType, id, name, icon));
}

QTreeWidgetItem* ProjectsTree::addTaskItem(
    QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon)
{
    return appendTo(parent, makeItem(TaskType, id, name, icon));
}

QTreeWidgetItem* ProjectsTree::locateProjectInClientSubitems(QTreeWidgetItem* client, int projectId)
{
    return childOfType(client, ProjectType, projectId);
}

QTreeWidgetItem* ProjectsTree::locateProject(int projectId)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* client = topLevelItem(i);
        if (itemType(client) != ClientType) {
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
    return childOfType(locateProject(projectId), TaskListType, taskListId);
}

QTreeWidgetItem* ProjectsTree::locateTask(const QString& taskId)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (itemType(*it) == TaskType && (*it)->data(0, IdRole).toString() == taskId) {
            return *it;
        }
    }
    return nullptr;
}

int ProjectsTree::getSelectedTaskId()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || itemType(selected.first()) != TaskType) {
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
    if (type == TaskListType) {
        item = item->parent();
    } else if (type == TaskType) {
        item = item->parent() ? item->parent()->parent() : nullptr;
    } else if (type != ProjectType) {
        return 0;
    }
    return item ? itemId(item) : 0;
}

void ProjectsTree::initTree(const QString& xml)
{
    QDomDocument doc;
    if (!ProjectsDocument::parse(xml, doc)) {
        clear();
        ServiceBox::warn(this, tr("Error"), tr("Could not load projects tree"));
        qDebug("xml not good to load");
        return;
    }
    initTree(doc);
}

void ProjectsTree::initTree(const QDomDocument& doc)
{
    clear();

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

    // Only the children the format defines, so that the build is linear in the document's size.
    const QList<QDomElement> projects = ProjectsDocument::children(
        ProjectsDocument::child(doc.documentElement(), QStringLiteral("projects")), QStringLiteral("project"));
    for (const QDomElement& project : projects) {
        const QString projectId = project.attribute(QStringLiteral("id"));
        const QString projectName = ProjectsDocument::decode(project.attribute(QStringLiteral("name")));
        projectNames[projectId] = projectName;

        const QDomElement client = ProjectsDocument::child(project, QStringLiteral("client"));
        const QString clientId = ProjectsDocument::decode(client.attribute(QStringLiteral("id")));
        const QString clientName = ProjectsDocument::decode(client.attribute(QStringLiteral("name")));

        const QDomElement taskLists = ProjectsDocument::child(project, QStringLiteral("task_lists"));
        if (taskLists.isNull()) {
            continue;
        }
        QTreeWidgetItem* projectRow = nullptr;
        const QList<QDomElement> lists = ProjectsDocument::children(taskLists, QStringLiteral("task_list"));
        for (const QDomElement& taskList : lists) {
            const QString taskListId = taskList.attribute(QStringLiteral("id"));
            const QString taskListName = ProjectsDocument::decode(taskList.attribute(QStringLiteral("name")));
            taskListNames[taskListId] = taskListName;

            const QDomElement tasks = ProjectsDocument::child(taskList, QStringLiteral("tasks"));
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
            const QList<QDomElement> taskElements = ProjectsDocument::children(tasks, QStringLiteral("task"));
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
    values[RegistryKey::mapProjectNames] = projectNames;
    values[RegistryKey::mapTasklistNames] = taskListNames;
    values[RegistryKey::mapTaskNames] = taskNames;
    values[RegistryKey::mapTaskParentProjects] = taskProjects;
    values[RegistryKey::mapTaskParentTasklists] = taskTaskLists;
}

void ProjectsTree::applyFilter(const QString& text)
{
    filter = text;
    QMap<QString, QVariant>& values = Registry::instance()->values;
    const QString xml = values[RegistryKey::XmlProjectsList].toString();
    if (!values[RegistryKey::isLoggedIn].toBool() || xml.isEmpty()) {
        clear();
        return;
    }
    initTree(xml);
    expandAll();
}

QString ProjectsTree::itemType(const QTreeWidgetItem* item)
{
    return item->data(0, TypeRole).toString();
}

int ProjectsTree::itemId(const QTreeWidgetItem* item)
{
    return item->data(0, IdRole).toInt();
}

bool ProjectsTree::isTask(const QTreeWidgetItem* item)
{
    return item && itemType(item) == TaskType;
}
