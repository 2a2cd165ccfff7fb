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

// Where a task list's rows go: made on demand, top down, once one of its tasks or the list itself is shown.
struct Place
{
    QString clientId;
    QString clientName;
    QString projectId;
    QString projectName;
    QTreeWidgetItem* projectRow = nullptr;
    QString taskListId;
    QString taskListName;
    QTreeWidgetItem* taskListRow = nullptr;
};

// One build of the tree from a projects document: the rows the filter's words let through, and the
// names of every open task, shown or not, for the Registry.
class TreeBuild
{
public:
    TreeBuild(ProjectsTree& built, const QString& filter)
        : tree(built)
        , words(util::extractWords(filter))
    {
    }

    void addProject(const QDomElement& project);
    // The five name maps into the Registry.
    void storeNames() const;

private:
    void addTasks(const QDomElement& tasks, Place& place);
    // The rows down to the place's task list, made where missing; the task list's row.
    QTreeWidgetItem* rowsAbove(Place& place);

    ProjectsTree& tree;
    const QStringList words;
    const QIcon clientIcon {QStringLiteral(":/icons/res/client.png")};
    const QIcon projectIcon {QStringLiteral(":/icons/res/project.png")};
    const QIcon taskListIcon {QStringLiteral(":/icons/res/tasklist.png")};
    const QIcon taskIcon {QStringLiteral(":/icons/res/task.png")};
    QMap<QString, QTreeWidgetItem*> clientRows;
    QMap<QString, QVariant> projectNames;
    QMap<QString, QVariant> taskListNames;
    QMap<QString, QVariant> taskNames;
    QMap<QString, QVariant> taskProjects;
    QMap<QString, QVariant> taskTaskLists;
};

void TreeBuild::addProject(const QDomElement& project)
{
    Place place;
    place.projectId = project.attribute(QStringLiteral("id"));
    place.projectName = ProjectsDocument::decode(project.attribute(QStringLiteral("name")));
    projectNames[place.projectId] = place.projectName;

    const QDomElement client = ProjectsDocument::child(project, QStringLiteral("client"));
    place.clientId = ProjectsDocument::decode(client.attribute(QStringLiteral("id")));
    place.clientName = ProjectsDocument::decode(client.attribute(QStringLiteral("name")));

    const QDomElement taskLists = ProjectsDocument::child(project, QStringLiteral("task_lists"));
    if (taskLists.isNull()) {
        return;
    }
    const QList<QDomElement> lists = ProjectsDocument::children(taskLists, QStringLiteral("task_list"));
    for (const QDomElement& taskList : lists) {
        place.taskListId = taskList.attribute(QStringLiteral("id"));
        place.taskListName = ProjectsDocument::decode(taskList.attribute(QStringLiteral("name")));
        place.taskListRow = nullptr;
        taskListNames[place.taskListId] = place.taskListName;

        const QDomElement tasks = ProjectsDocument::child(taskList, QStringLiteral("tasks"));
        if (!tasks.isNull()) {
            addTasks(tasks, place);
        }
    }
}

void TreeBuild::addTasks(const QDomElement& tasks, Place& place)
{
    bool taskShown = false;
    const QList<QDomElement> taskElements = ProjectsDocument::children(tasks, QStringLiteral("task"));
    for (const QDomElement& task : taskElements) {
        const QString taskId = task.attribute(QStringLiteral("id"));
        if (task.attribute(QStringLiteral("complete")).toLatin1() != "0") {
            continue;
        }
        const QString taskName = ProjectsDocument::decode(task.attribute(QStringLiteral("name")));
        if (allWordsIn(words, {place.projectName, place.taskListName, taskName})) {
            tree.addTaskItem(rowsAbove(place), taskId, taskName, taskIcon);
            taskShown = true;
        }
        taskNames[taskId] = taskName;
        taskProjects[taskId] = place.projectId;
        taskTaskLists[taskId] = place.taskListId;
    }
    if (!taskShown && allWordsIn(words, {place.projectName, place.taskListName})) {
        rowsAbove(place);
    }
}

QTreeWidgetItem* TreeBuild::rowsAbove(Place& place)
{
    QTreeWidgetItem* clientRow = clientRows.value(place.clientId);
    if (!clientRow) {
        clientRow = tree.addClientItem(place.clientId, place.clientName, clientIcon);
        clientRows.insert(place.clientId, clientRow);
    }
    if (!place.projectRow) {
        place.projectRow = tree.addProjectItem(clientRow, place.projectId, place.projectName, projectIcon);
    }
    if (!place.taskListRow) {
        place.taskListRow = tree.addTaskListItem(place.projectRow, place.taskListId, place.taskListName, taskListIcon);
    }
    return place.taskListRow;
}

void TreeBuild::storeNames() const
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    values[RegistryKey::mapProjectNames] = projectNames;
    values[RegistryKey::mapTasklistNames] = taskListNames;
    values[RegistryKey::mapTaskNames] = taskNames;
    values[RegistryKey::mapTaskParentProjects] = taskProjects;
    values[RegistryKey::mapTaskParentTasklists] = taskTaskLists;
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
    TreeBuild build(*this, filter);
    // Only the children the format defines, so that the build is linear in the document's size.
    const QList<QDomElement> projects = ProjectsDocument::children(
        ProjectsDocument::child(doc.documentElement(), QStringLiteral("projects")), QStringLiteral("project"));
    for (const QDomElement& project : projects)
        build.addProject(project);
    build.storeNames();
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
